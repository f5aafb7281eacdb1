// Qt 6 back end: windows, prompts, clipboard, the wait for input, and the test hook.
#include "platform/qt/QtBackend.h"

#include "platform/qt/QtMenus.h"
#include "platform/qt/QtWindow.h"
#include "platform/ui/Window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <utility>

namespace
{

QString Q(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// "Text files (*.txt)|*.txt|All (*.*)|*.*||" -> "Text files (*.txt);;All (*.*)"
QString QtFilter(const std::string& filter)
{
    const QStringList parts = Q(filter).split('|', Qt::SkipEmptyParts);
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i];
    return out.join(";;");
}

// Whether the box or modal dialog `modal` takes the input of the window `window`,
// as Qt decides it: a window opened from the box is not blocked; an application
// modal box blocks every other window; a window modal one blocks the windows of
// its owner's line, each with the windows opened beside it.
bool Blocks(const QWidget& modal, const QWidget& window)
{
    for (const QWidget* w = &window; w; w = w->parentWidget())
        if (w == &modal)
            return false;
    const QWidget* owner = modal.parentWidget();
    if (modal.windowModality() == Qt::ApplicationModal || !owner)
        return true;
    for (const QWidget* w = &window; w; w = w->parentWidget())
        for (const QWidget* o = owner; o; o = o->parentWidget())
            if (w == o)
                return true;
    return false;
}

// Tells of each mouse press on a native window, before the window takes it.
class PressWatch final : public QObject
{
  public:
    explicit PressWatch(std::function<void(QWindow*)> pressed) : m_pressed(std::move(pressed)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWindowType())
            m_pressed(static_cast<QWindow*>(watched));
        return false;
    }

  private:
    std::function<void(QWindow*)> m_pressed;
};

} // namespace

QtBackend::QtBackend()
{
    // The Qt application has taken the desktop's locale for the C library. Numbers
    // are read and written with a point whatever the desktop's language, so the C
    // library's number formatting stays at "C"; texts, dates and collation keep
    // the desktop's settings.
    std::setlocale(LC_NUMERIC, "C");
}

QtBackend::~QtBackend()
{
    if (QCoreApplication* application = QCoreApplication::instance(); application && m_pressWatch)
        application->removeEventFilter(m_pressWatch.get());
}

void QtBackend::MeasureFont()
{
    if (m_measured)
        return;
    m_measured = true;
    // The average character width as dialog units count it: the letters A-Z and a-z.
    const QFontMetricsF metrics(QApplication::font());
    const double average =
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52.0;
    // A window is never drawn smaller than designed.
    m_scaleX = std::max(1.0, average / 6.0);
    m_scaleY = std::max(1.0, metrics.height() / 13.0);
}

int QtBackend::ToNativeX(int x) const
{
    return static_cast<int>(std::lround(x * m_scaleX));
}

int QtBackend::ToNativeY(int y) const
{
    return static_cast<int>(std::lround(y * m_scaleY));
}

QRect QtBackend::ToNative(const ui::Rect& r) const
{
    // The corner is rounded, the size rounded up: a control never loses the pixel
    // its text needs to rounding.
    const int width = static_cast<int>(std::ceil(r.Width() * m_scaleX - 0.01));
    const int height = static_cast<int>(std::ceil(r.Height() * m_scaleY - 0.01));
    return {ToNativeX(r.left), ToNativeY(r.top), width, height};
}

int QtBackend::FromNativeX(int x) const
{
    return static_cast<int>(std::lround(x / m_scaleX));
}

int QtBackend::FromNativeY(int y) const
{
    return static_cast<int>(std::lround(y / m_scaleY));
}

QWidget* QtBackend::NativeWidget(const ui::Window& window) const
{
    QtWindow* w = Find(window);
    return w ? w->Widget() : nullptr;
}

QtWindow* QtBackend::Find(const ui::Window& window) const
{
    const auto it = m_windows.find(window.Id());
    return it == m_windows.end() ? nullptr : it->second.get();
}

QWidget* QtBackend::OwnerWidget(ui::Window* owner) const
{
    QWidget* ownerWidget = nullptr;
    if (owner)
        if (QtWindow* w = Find(*owner))
            ownerWidget = w->Widget()->window();
    // A window the owner owns (the monitor list beside the main window, while a box
    // comes from the main window's timer) is where the operator works when it last
    // had the keyboard: the box belongs to it, so the box is stacked over it and the
    // window manager hands it the keyboard back when the box closes.
    if (QWidget* last = LastActive())
        for (QWidget* w = last; w; w = w->parentWidget())
            if (!ownerWidget || w == ownerWidget)
                return last;
    if (ownerWidget)
        return ownerWidget;
    return QApplication::activeWindow();
}

QWidget* QtBackend::LastActive() const
{
    return m_lastActive && m_lastActive->isVisible() ? m_lastActive.data() : nullptr;
}

void QtBackend::FocusWindowChanged(QWindow* focus)
{
    if (!focus)
        return;
    for (const auto& [id, w] : m_windows)
    {
        QMainWindow* top = w->MainWindow();
        if (!top || top->windowHandle() != focus)
            continue;
        // The keyboard handed to a window that an open box or modal dialog blocks
        // (the window manager's choice when another window came or went, or the
        // operator's click) would be lost there: it goes on to the box, which
        // comes to the front.
        if (QWidget* modal = QApplication::activeModalWidget();
            modal && modal->isVisible() && Blocks(*modal, *top))
        {
            modal->raise();
            modal->activateWindow();
            return;
        }
        // The window manager may hand the keyboard on after the window it was handed to
        // had it, once it sees the dialog gone.
        if (m_keyboardBack && m_keyboardBack != top)
        {
            if (w->ShownWithoutKeyboard() && m_keyboardBack->isVisible() &&
                std::chrono::steady_clock::now() < m_keyboardBackUntil)
            {
                m_keyboardBack->raise();
                m_keyboardBack->activateWindow();
                return;
            }
            m_keyboardBack = nullptr;
        }
        m_lastActive = top;
    }
}

void QtBackend::WatchPressesAndQtLoops()
{
    if (m_keeper)
        return;
    m_pressWatch = std::make_unique<PressWatch>([this](QWindow* pressed) { WindowPressed(pressed); });
    QCoreApplication::instance()->installEventFilter(m_pressWatch.get());
    m_keeper = std::make_unique<QTimer>();
    m_keeper->setSingleShot(true);
    QObject::connect(m_keeper.get(), &QTimer::timeout, m_keeper.get(), [this] { RunInsideQtLoop(); });
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, m_keeper.get(),
                         [this] { ArmKeeper(); });
}

void QtBackend::WindowPressed(QWindow* pressed)
{
    for (const auto& [id, w] : m_windows)
    {
        QMainWindow* top = w->MainWindow();
        if (!top || top->windowHandle() != pressed)
            continue;
        // The operator's click gives its window the keyboard, also where the program
        // has just handed it to another window: only the window manager's own choice
        // of a moment ago is sent back. (A window that a box or modal dialog blocks
        // gets no press.)
        const bool handedElsewhere = m_keyboardBack && m_keyboardBack != top;
        m_keyboardBack = nullptr;
        if (handedElsewhere || QApplication::activeWindow() != top)
        {
            top->raise();
            top->activateWindow();
        }
        return;
    }
}

void QtBackend::ArmKeeper()
{
    // The layer's own loop runs its timers and queue itself; a loop that Qt runs
    // deeper down (a box of the file dialog's own, a drag) does not.
    if (!m_context || QThread::currentThread()->loopLevel() <= m_layerLoopLevel)
        return;
    long long wait = 0;
    if (m_context->PendingEvents() == 0)
    {
        const std::optional<ui::Millis> due = m_context->NextTimerDue();
        if (!due)
            return;
        wait = std::clamp<long long>((*due - m_context->GetClock().Now()).count(), 0, 60000);
    }
    if (!m_keeper->isActive() || m_keeper->remainingTime() > wait)
        m_keeper->start(static_cast<int>(wait));
}

void QtBackend::RunInsideQtLoop()
{
    const int level = QThread::currentThread()->loopLevel();
    if (!m_context || level <= m_layerLoopLevel)
        return;
    // The program's timers and queued input run here, as in the layer's own loop;
    // a loop of the layer's that a handler starts meanwhile (a box) runs at this
    // level and needs no keeper.
    // A few at a time: Qt's loop gets its turn between, and the keeper is armed again
    // when it next waits.
    const int outer = std::exchange(m_layerLoopLevel, level);
    for (int i = 0; i < 32 && m_context->PumpMessages(); ++i)
    {
    }
    m_layerLoopLevel = outer;
}

void QtBackend::RunLayerLoopUntil(const std::function<bool()>& finished)
{
    while (!finished())
    {
        if (!m_context->PumpMessages())
            m_context->Idle();
    }
}

void QtBackend::WindowCreated(ui::Window& window)
{
    MeasureFont();
    if (!std::exchange(m_watchingFocus, true))
        QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, qGuiApp,
                         [this](QWindow* focus) { FocusWindowChanged(focus); });
    WatchPressesAndQtLoops();
    QWidget* parent = nullptr;
    if (window.GetParent())
    {
        if (QtWindow* p = Find(*window.GetParent()))
            parent = p->Client();
    }
    else if (window.GetOwner())
    {
        // An owned window is transient for its owner: it stays above it, and the
        // window manager gives the owner the keyboard back when it closes.
        if (QtWindow* owner = Find(*window.GetOwner()))
            parent = owner->Widget()->window();
    }
    else if (!m_windows.empty())
    {
        // Dialogs stay above the window that was open first (the main window).
        for (const auto& [id, w] : m_windows)
            if (w->MainWindow() && w->Widget()->isVisible())
            {
                parent = w->Widget();
                break;
            }
    }
    m_windows[window.Id()] = std::make_unique<QtWindow>(*this, window, parent);
}

void QtBackend::WindowDestroyed(ui::Window& window)
{
    m_windows.erase(window.Id());
}

void QtBackend::WindowShown(ui::Window& window, bool shown)
{
    QtWindow* w = Find(window);
    if (!w)
        return;
    w->Show(shown);
    if (shown && m_hookArmed && window.GetMenu())
    {
        m_hookArmed = false;
        const ui::WindowId id = window.Id();
        QTimer::singleShot(m_hookDelayMs,
                           [this, id]
                           {
                               const auto it = m_windows.find(id);
                               if (it != m_windows.end())
                                   RunTestHook(*it->second);
                           });
    }
}

void QtBackend::WindowShownWithoutActivating(ui::Window& window)
{
    if (QtWindow* w = Find(window))
        w->ShowWithoutActivating();
}

void QtBackend::WindowRaised(ui::Window& window)
{
    if (QtWindow* w = Find(window))
    {
        w->Raise();
        KeyboardHandedTo(w->MainWindow());
    }
}

void QtBackend::KeyboardHandedTo(QWidget* top)
{
    // The window manager's own choice, when it comes within this time, is not the
    // operator's.
    m_keyboardBack = top;
    m_keyboardBackUntil = std::chrono::steady_clock::now() + std::chrono::seconds(1);
}

void QtBackend::WindowChanged(ui::Window& window, ui::WindowChange change)
{
    QtWindow* w = Find(window);
    if (!w)
        return;
    switch (change)
    {
    case ui::WindowChange::Caption:
        w->UpdateCaption();
        break;
    case ui::WindowChange::ClientSize:
        w->UpdateClientSize();
        break;
    case ui::WindowChange::MinTrackSize:
        w->UpdateMinTrackSize();
        break;
    case ui::WindowChange::Menu:
        w->RebuildMenuBar();
        break;
    }
}

void QtBackend::ControlAdded(ui::Window& window, ui::Control& control)
{
    if (QtWindow* w = Find(window))
        w->AddControl(control);
}

void QtBackend::ModalStarted(ui::Dialog&) {}

void QtBackend::ModalEnded(ui::Dialog&) {}

void QtBackend::Poll()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtBackend::Wait(std::optional<ui::Millis> deadline)
{
    QTimer wake;
    wake.setSingleShot(true);
    if (deadline)
    {
        const auto left = *deadline - m_context->GetClock().Now();
        if (left.count() <= 0)
        {
            Poll();
            return;
        }
        wake.start(static_cast<int>(std::min<long long>(left.count(), 60000)));
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

int QtBackend::MessageBox(ui::Window* owner, const std::string& text, const std::string& caption,
                          unsigned type)
{
    QMessageBox box(OwnerWidget(owner));
    box.setWindowTitle(Q(caption));
    box.setText(Q(text));
    switch (type & ui::MB_ICONMASK)
    {
    case ui::MB_ICONERROR:
        box.setIcon(QMessageBox::Critical);
        break;
    case ui::MB_ICONQUESTION:
        box.setIcon(QMessageBox::Question);
        break;
    case ui::MB_ICONWARNING:
        box.setIcon(QMessageBox::Warning);
        break;
    case ui::MB_ICONINFORMATION:
        box.setIcon(QMessageBox::Information);
        break;
    default:
        break;
    }
    switch (type & ui::MB_TYPEMASK)
    {
    case ui::MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case ui::MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case ui::MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // Return and Escape answer every box, whichever of its buttons has the keyboard.
    const auto standard = [](int id)
    {
        switch (id)
        {
        case ui::IDYES:
            return QMessageBox::Yes;
        case ui::IDNO:
            return QMessageBox::No;
        case ui::IDCANCEL:
            return QMessageBox::Cancel;
        default:
            return QMessageBox::Ok;
        }
    };
    const ui::MessageBoxKeys keys = ui::KeysOfMessageBox(type);
    box.setDefaultButton(standard(keys.returnButton));
    box.setEscapeButton(standard(keys.escapeButton));
    box.setWindowModality(Qt::ApplicationModal);
    bool done = false;
    QObject::connect(&box, &QMessageBox::finished, &box, [&done](int) { done = true; });
    box.open();
    // The layer's own loop keeps the timers of the windows running meanwhile.
    RunLayerLoopUntil([&done] { return done; });
    // The keyboard goes back to the box's window, which comes to the front, also
    // where the window manager would hand it to a window that came up meanwhile
    // without it (the error list raised by a background read) or leave that window
    // covered by it.
    if (QWidget* back = box.parentWidget(); back != nullptr && back->isVisible())
    {
        back->raise();
        back->activateWindow();
        KeyboardHandedTo(back->window());
    }
    switch (box.standardButton(box.clickedButton()))
    {
    case QMessageBox::Ok:
        return ui::IDOK;
    case QMessageBox::Yes:
        return ui::IDYES;
    case QMessageBox::No:
        return ui::IDNO;
    default:
        return (type & ui::MB_TYPEMASK) == ui::MB_OK ? ui::IDOK : ui::IDCANCEL;
    }
}

std::optional<std::string> QtBackend::FileDialog(ui::Window* owner, const ui::FileDialogRequest& request)
{
    // Made on the heap and watched: the window it belongs to may go while it is open
    // (the program runs on meanwhile), taking the dialog with it.
    const QPointer<QFileDialog> dialog = new QFileDialog(OwnerWidget(owner), Q(request.title));
    dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!request.defaultExtension.empty() && request.defaultExtension.find('*') == std::string::npos)
        dialog->setDefaultSuffix(Q(request.defaultExtension));
    if (!request.folder.empty())
        dialog->setDirectory(Q(request.folder));
    if (!request.fileName.empty())
        dialog->selectFile(Q(request.fileName));
    if (!request.filter.empty())
        dialog->setNameFilter(QtFilter(request.filter));
    dialog->setWindowModality(Qt::ApplicationModal);
    bool done = false;
    QStringList chosen;
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [&done, &chosen, &dialog](int result)
                     {
                         done = true;
                         if (result == QDialog::Accepted)
                             chosen = dialog->selectedFiles();
                     });
    dialog->show();
    // The layer's own loop, not Qt's: the program's timers, its links and the
    // capture go on while the operator chooses.
    RunLayerLoopUntil([&done, &dialog] { return done || !dialog; });
    delete dialog.data();
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.front().toStdString();
}

int QtBackend::TrackPopupMenu(ui::Window& owner, const ui::Menu& menu, ui::Point screen)
{
    QtWindow* w = Find(owner);
    const QPointer<QMenu> popup = new QMenu(w ? w->Widget() : nullptr);
    FillQMenu(*popup, menu, [](int) { return true; });
    int chosen = 0;
    QObject::connect(popup, &QMenu::triggered, popup,
                     [&chosen](QAction* action) { chosen = action->data().toInt(); });
    popup->popup(QPoint(ToNativeX(screen.x), ToNativeY(screen.y)));
    // Open, the menu runs in the layer's loop: the program goes on meanwhile. The
    // chosen item is told in the same turn that closes the menu.
    RunLayerLoopUntil([&popup] { return !popup || !popup->isVisible(); });
    delete popup.data();
    return chosen;
}

bool QtBackend::SetClipboardText(const std::string& text)
{
    QGuiApplication::clipboard()->setText(Q(text));
    return true;
}

std::optional<std::string> QtBackend::GetClipboardText()
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text().toStdString();
}

ui::Point QtBackend::GetCursorPos()
{
    const QPoint p = QCursor::pos();
    return {FromNativeX(p.x()), FromNativeY(p.y())};
}

void QtBackend::EnableTestHook(const std::string& folder, int delayMs, bool serve)
{
    m_hookFolder = folder;
    m_hookDelayMs = delayMs;
    m_hookServe = serve;
    m_hookArmed = !serve;
    if (serve)
    {
        auto* poll = new QTimer(QCoreApplication::instance());
        QObject::connect(poll, &QTimer::timeout, poll, [this] { ServeTestRequests(); });
        poll->start(100);
    }
}

QString QtBackend::DescribeWindows() const
{
    QString out;
    for (const auto& [id, window] : m_windows)
    {
        if (!window->Widget() || !window->Widget()->isVisible())
            continue;
        out += window->Describe();
    }
    return out;
}

QString QtBackend::DescribeWindow(const ui::Window& window) const
{
    QtWindow* w = Find(window);
    return w ? w->Describe() : QString();
}

void QtBackend::ServeTestRequests()
{
    QDir folder(Q(m_hookFolder));
    const QStringList requests = folder.entryList({"request-*"}, QDir::Files, QDir::Name);
    for (const QString& request : requests)
    {
        const QString name = request.mid(8);
        folder.remove(request);
        QFile state(folder.filePath("state-" + name + ".txt"));
        if (state.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        {
            // The C library's numeric locale first: the program keeps it at "C".
            state.write(QString("numeric_locale=%1\n").arg(std::setlocale(LC_NUMERIC, nullptr)).toUtf8());
            state.write(DescribeWindows().toUtf8());
            // An open popup menu (a context menu), with its items' texts: keys typed
            // for it reach it only once it is up.
            if (QWidget* popup = QApplication::activePopupWidget())
            {
                QStringList items;
                for (const QAction* action : popup->actions())
                    items << (action->isSeparator() ? QString("-") : action->text());
                state.write(QString("popup=%1\n").arg(items.join('|')).toUtf8());
            }
        }
        state.close();
        if (QScreen* screen = QGuiApplication::primaryScreen())
            screen->grabWindow(0).save(folder.filePath(name + ".png"));
        QFile done(folder.filePath("done-" + name));
        if (done.open(QIODevice::WriteOnly))
            done.close();
    }
}

namespace
{

void AppendState(const std::string& folder, const QString& text)
{
    QFile state(Q(folder + "/quarrow-state.txt"));
    if (state.open(QIODevice::Append | QIODevice::Text))
        state.write(text.toUtf8());
}

} // namespace

void QtBackend::RunTestHook(QtWindow& window)
{
    QMainWindow* main = window.MainWindow();
    QStringList menus;
    for (QAction* top : main->menuBar()->actions())
        menus << top->text().remove('&');
    QFile::remove(Q(m_hookFolder + "/quarrow-state.txt"));
    AppendState(m_hookFolder,
                QString("title=%1\nvisible=%2\ntree_items=%3\nstatus=%4\nmenus=%5\nsize=%6x%7\ntree=%8\n")
                    .arg(main->windowTitle())
                    .arg(main->isVisible() ? 1 : 0)
                    .arg(window.TreeItemCount())
                    .arg(window.StatusText())
                    .arg(menus.join(','))
                    .arg(main->width())
                    .arg(main->height())
                    .arg(window.TreeGeometry()));
    main->grab().save(Q(m_hookFolder + "/quarrow-main-window.png"));

    // Then the window is made larger: the tree must follow its edges.
    main->resize(main->width() + 200, main->height() + 100);
    const ui::WindowId id = window.Model().Id();
    QTimer::singleShot(m_hookDelayMs / 2 + 200,
                       [this, id]
                       {
                           const auto it = m_windows.find(id);
                           if (it == m_windows.end())
                               return;
                           QtWindow& w = *it->second;
                           QMainWindow* m = w.MainWindow();
                           AppendState(m_hookFolder, QString("resized=%1x%2\nresized_tree=%3\n")
                                                         .arg(m->width())
                                                         .arg(m->height())
                                                         .arg(w.TreeGeometry()));
                           m->grab().save(Q(m_hookFolder + "/quarrow-main-window-resized.png"));
                           // Quit the way the operator does: File > Quit.
                           for (QAction* top : m->menuBar()->actions())
                           {
                               if (top->text().remove('&') != "File" || !top->menu())
                                   continue;
                               for (QAction* action : top->menu()->actions())
                                   if (action->text() == "Quit")
                                       action->trigger();
                           }
                       });
}
