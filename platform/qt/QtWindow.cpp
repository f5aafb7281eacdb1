// Native Qt window mirroring a window model: top-level or page widget, client area,
// menu bar, and one native widget per control.
#include "platform/qt/QtWindow.h"

#include "platform/qt/QtBackend.h"
#include "platform/qt/QtMenus.h"
#include "platform/ui/IpAddressText.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/TreeControl.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSizeGrip>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include <set>
#include <utility>

namespace
{

QString Q(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string S(const QString& s)
{
    return s.toStdString();
}

quint64 KeyOf(ui::TreeItem item)
{
    return (static_cast<quint64>(item.slot) << 32) | item.generation;
}

ui::TreeItem ItemOf(quint64 key)
{
    return {static_cast<uint32_t>(key >> 32), static_cast<uint32_t>(key & 0xFFFFFFFFu)};
}

ui::TreeItem ItemOf(const QTreeWidgetItem* item)
{
    return item ? ItemOf(item->data(0, Qt::UserRole).toULongLong()) : ui::TreeItem{};
}

class TopLevel final : public QMainWindow
{
  public:
    TopLevel(QtWindow& owner, QWidget* parent)
        : QMainWindow(parent, parent ? Qt::Dialog : Qt::Window), m_owner(owner)
    {
    }

  protected:
    void closeEvent(QCloseEvent* event) override
    {
        event->ignore();
        m_owner.CloseRequested();
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Escape)
            m_owner.WindowKey(ui::VK_ESCAPE);
        else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            m_owner.WindowKey(ui::VK_RETURN);
        else
            QMainWindow::keyPressEvent(event);
    }

  private:
    QtWindow& m_owner;
};

class ClientArea final : public QWidget
{
  public:
    ClientArea(QtWindow& owner, QWidget* parent) : QWidget(parent), m_owner(owner) {}

  protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        m_owner.ClientResized(width(), height());
    }

  private:
    QtWindow& m_owner;
};

class ClickLabel final : public QLabel
{
  public:
    ClickLabel(const ui::Control& control, std::function<void()> clicked, QWidget* parent)
        : QLabel(parent), m_control(control), m_clicked(std::move(clicked))
    {
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (m_control.NotifiesClicks())
            m_clicked();
        QLabel::mousePressEvent(event);
    }

  private:
    const ui::Control& m_control;
    std::function<void()> m_clicked;
};

// A check box takes a click anywhere in its control's rectangle, as the dialog lays
// it out, not only on its indicator and text.
class DialogCheckBox : public QCheckBox
{
  public:
    using QCheckBox::QCheckBox;

  protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A check box taller than one line wraps its text beside the box, as a multi-line
// check box does.
class WrappingCheckBox final : public DialogCheckBox
{
  public:
    using DialogCheckBox::DialogCheckBox;

    // Where the text goes: beside the indicator, over the full height.
    QRect TextRect() const
    {
        QStyleOptionButton option;
        initStyleOption(&option);
        QRect r = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
        r.setTop(0);
        r.setBottom(height() - 1);
        return r;
    }

  protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        // The indicator at the top, level with the first line.
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        option.rect.setHeight(
            std::min(option.rect.height(), std::max(indicator.height(), fontMetrics().height()) + 2));
        painter.drawControl(QStyle::CE_CheckBox, option);
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(TextRect(), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
    }
};

// A line edit whose keys go through the layer's queue while the model has a key hook.
class HookedLineEdit final : public QLineEdit
{
  public:
    HookedLineEdit(ui::Edit& model, std::function<void(const ui::Event&)> post, QWidget* parent)
        : QLineEdit(parent), m_model(model), m_post(std::move(post))
    {
    }

  protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (!m_model.HasKeyHook() || !Translate(event, true))
            QLineEdit::keyPressEvent(event);
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (!m_model.HasKeyHook() || !Translate(event, false))
            QLineEdit::keyReleaseEvent(event);
    }

  private:
    static unsigned VirtualKey(int key)
    {
        switch (key)
        {
        case Qt::Key_Delete:
            return ui::VK_DELETE;
        case Qt::Key_Insert:
            return ui::VK_INSERT;
        case Qt::Key_Left:
            return ui::VK_LEFT;
        case Qt::Key_Right:
            return ui::VK_RIGHT;
        case Qt::Key_Home:
            return ui::VK_HOME;
        case Qt::Key_End:
            return ui::VK_END;
        case Qt::Key_Control:
            return ui::VK_CONTROL;
        case Qt::Key_X:
            return ui::VK_KEY_X;
        case Qt::Key_C:
            return ui::VK_KEY_C;
        case Qt::Key_V:
            return ui::VK_KEY_V;
        default:
            return 0;
        }
    }

    // True when the key was handed to the queue.
    bool Translate(QKeyEvent* event, bool press)
    {
        const int key = event->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return || key == Qt::Key_Enter ||
            key == Qt::Key_Escape)
            return false;
        ui::Event ev;
        ev.id = m_model.Id();
        ev.modifiers = (event->modifiers() & Qt::ShiftModifier ? ui::KM_SHIFT : 0u) |
                       (event->modifiers() & Qt::ControlModifier ? ui::KM_CONTROL : 0u);
        const bool ctrl = (ev.modifiers & ui::KM_CONTROL) != 0;
        const unsigned vk = VirtualKey(key);
        const bool letterKey = vk == ui::VK_KEY_X || vk == ui::VK_KEY_C || vk == ui::VK_KEY_V;
        if (vk != 0 && (!letterKey || ctrl))
        {
            ev.kind = press ? ui::EventKind::KeyDown : ui::EventKind::KeyUp;
            ev.key = vk;
            m_post(ev);
            return true;
        }
        if (!press)
            return true;
        if (key == Qt::Key_Backspace)
        {
            ev.kind = ui::EventKind::Char;
            ev.ch = 8;
            m_post(ev);
            return true;
        }
        if (ctrl)
            return true;
        for (char32_t ch : event->text().toStdU32String())
        {
            if (ch < 0x20)
                continue;
            ev.kind = ui::EventKind::Char;
            ev.ch = ch;
            m_post(ev);
        }
        return true;
    }

    ui::Edit& m_model;
    std::function<void(const ui::Event&)> m_post;
};

// An IP address field: a plain dotted address, edited field by field as an IP
// address control is. Whatever the operator does ends with the address typed, or
// with a refusal he hears (a beep, counted for the window tests): the text the
// field shows is always one the model holds.
class IpAddressEdit final : public QLineEdit
{
  public:
    IpAddressEdit(std::function<void(const QString&)> typed, QWidget* parent)
        : QLineEdit(parent), m_typed(std::move(typed))
    {
        setContextMenuPolicy(Qt::NoContextMenu);
        setAcceptDrops(false);
        // Text that reaches the line edit by any other road than the keys below (an
        // input method's, say) is held to the same form; the model follows it.
        QObject::connect(this, &QLineEdit::textChanged, this, [this](const QString& now) { Guard(now); });
    }

    int Refusals() const { return m_refusals; }

    // The model's address shown. With the focus already in the field (a dialog that
    // fills its fields after it opened), the whole address is selected, as when the
    // field takes the focus, so that what the operator types replaces it.
    void ShowAddress(const QString& address)
    {
        Set(address);
        if (hasFocus())
            SelectWhole();
    }

  protected:
    void focusInEvent(QFocusEvent* event) override
    {
        QLineEdit::focusInEvent(event);
        // Back from another window or a menu, the field keeps its caret and selection.
        const bool back =
            event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason;
        const bool first = !std::exchange(m_hadFocus, true);
        if (!back || first)
            SelectWhole();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        m_keepSelection = false;
        QLineEdit::focusOutEvent(event);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // The first click into a field whose whole address is selected (the focus came
        // before the click, or with a key, or from the dialog) keeps the selection; a
        // later click places the caret.
        const bool keep = std::exchange(m_keepSelection, false) && selectedText() == text();
        if (event->button() == Qt::MiddleButton || (keep && event->button() == Qt::LeftButton))
        {
            event->accept();
            return;
        }
        QLineEdit::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The X selection, pasted with the middle button, is a whole address or refused.
        if (event->button() == Qt::MiddleButton)
        {
            event->accept();
            if (QApplication::clipboard()->supportsSelection())
                Paste(QClipboard::Selection);
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (hasSelectedText() && selectedText() == text() && (event->buttons() & Qt::LeftButton))
            return;
        QLineEdit::mouseMoveEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        m_keepSelection = false;
        // The field's text and selection as the line edit has them; the editing state
        // (a third digit that just moved on) lives while nothing else changed them.
        const int caret = cursorPosition();
        const int start = hasSelectedText() ? selectionStart() : caret;
        const int end = hasSelectedText() ? start + static_cast<int>(selectedText().size()) : caret;
        const int anchor = caret == start ? end : start;
        if (m_field.Text() != S(text()) || m_field.Caret() != caret || m_field.Anchor() != anchor)
        {
            m_field = ui::IpAddressText(S(text()));
            m_field.Select(anchor, caret);
        }
        const bool command =
            (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
        if (event->matches(QKeySequence::Paste))
        {
            Paste(QClipboard::Clipboard);
            return;
        }
        if (event->matches(QKeySequence::Cut))
        {
            copy();
            m_field.Delete();
            Apply();
            return;
        }
        if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        {
            Refuse();
            return;
        }
        if (event->key() == Qt::Key_Backspace && !command)
        {
            m_field.Backspace();
            Apply();
            return;
        }
        if (event->key() == Qt::Key_Delete && !command)
        {
            m_field.Delete();
            Apply();
            return;
        }
        const QString typed = event->text();
        if (!command && !typed.isEmpty() && typed.at(0).isPrint())
        {
            for (char32_t ch : typed.toStdU32String())
                if (!m_field.Type(ch))
                    Refuse();
            Apply();
            return;
        }
        // Moving, selecting, copying and the dialog's keys: the line edit's own; the
        // guard holds whatever they do to the text to the field's form.
        QLineEdit::keyPressEvent(event);
    }

  private:
    void Refuse()
    {
        QApplication::beep();
        ++m_refusals;
    }
    void SelectWhole()
    {
        QLineEdit::selectAll();
        m_keepSelection = true;
    }
    // Shows `now` without the guard: a text of the field's form.
    void Set(const QString& now)
    {
        m_setting = true;
        setText(now);
        m_setting = false;
        m_shown = now;
    }
    // The edited text shown with its caret and selection, and handed to the model.
    void Apply()
    {
        const QString now = QString::fromStdString(m_field.Text());
        const bool changed = now != text();
        Set(now);
        if (m_field.HasSelection())
            setSelection(m_field.Anchor(), m_field.Caret() - m_field.Anchor());
        else
            setCursorPosition(m_field.Caret());
        if (changed)
            m_typed(now);
    }
    // A whole address from the clipboard or the X selection replaces the field's.
    void Paste(QClipboard::Mode mode)
    {
        std::array<uint8_t, 4> octets{};
        int filled = 0;
        const std::string pasted = S(QApplication::clipboard()->text(mode).trimmed());
        if (!ui::IpAddressText::Parse(pasted, octets, filled) || filled != 4)
        {
            Refuse();
            return;
        }
        const QString now = QString::fromStdString(ui::IpAddressText::Format(octets, filled));
        const bool changed = now != text();
        Set(now);
        QLineEdit::selectAll();
        if (changed)
            m_typed(now);
    }
    void Guard(const QString& now)
    {
        if (m_setting || now == m_shown)
            return;
        std::array<uint8_t, 4> octets{};
        int filled = 0;
        if (ui::IpAddressText::Parse(S(now), octets, filled))
        {
            m_shown = now;
            m_typed(now);
            return;
        }
        // Put back after the line edit has finished its own change.
        const int caret = std::min(cursorPosition(), static_cast<int>(m_shown.size()));
        Set(m_shown);
        setCursorPosition(caret);
        Refuse();
    }

    std::function<void(const QString&)> m_typed;
    ui::IpAddressText m_field;
    // The text last shown by the field itself or accepted from the line edit.
    QString m_shown = "...";
    bool m_setting = false;
    bool m_keepSelection = false;
    bool m_hadFocus = false;
    int m_refusals = 0;
};

// A report-view list. When its last column fills, that column takes the width the
// others leave and its texts wrap onto as many lines as they need. Its rows are laid
// out again once the changes of a turn are in, and while it is shown: a window that
// fills a table cell by cell lays each row out once, not once per cell, and a hidden
// table whose values a timer rewrites lays nothing out until it shows.
class ListTable final : public QTableWidget
{
  public:
    using QTableWidget::QTableWidget;

    void SetLastColumnFills(bool on)
    {
        m_fills = on;
        setWordWrap(on);
        setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        FitLastColumn();
    }

    // The row's height follows its texts, soon.
    void LayOutRowLater(int row)
    {
        if (!wordWrap())
            return;
        m_rows.insert(row);
        Schedule();
    }

  protected:
    bool viewportEvent(QEvent* event) override
    {
        const bool handled = QTableWidget::viewportEvent(event);
        if (event->type() == QEvent::Resize)
            FitLastColumn();
        return handled;
    }

    void showEvent(QShowEvent* event) override
    {
        QTableWidget::showEvent(event);
        if (m_allRows || !m_rows.empty())
            Schedule();
    }

  private:
    void FitLastColumn()
    {
        if (!m_fills || columnCount() == 0)
            return;
        int others = 0;
        for (int c = 0; c + 1 < columnCount(); ++c)
            others += isColumnHidden(c) ? 0 : columnWidth(c);
        const int width = std::max(viewport()->width() - others, 40);
        if (columnWidth(columnCount() - 1) != width)
            setColumnWidth(columnCount() - 1, width);
        m_allRows = true;
        Schedule();
    }

    void Schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        QTimer::singleShot(0, this, [this] { LayOutRows(); });
    }

    void LayOutRows()
    {
        m_scheduled = false;
        if (!isVisible())
            return; // laid out when it shows
        if (m_allRows)
            resizeRowsToContents();
        else
            for (int row : m_rows)
                if (row < rowCount())
                    resizeRowToContents(row);
        m_allRows = false;
        m_rows.clear();
    }

    bool m_fills = false;
    bool m_scheduled = false;
    bool m_allRows = false;
    std::set<int> m_rows;
};

// Scope guard for changes we make to native widgets.
struct Updating
{
    explicit Updating(int& n) : count(n) { ++count; }
    ~Updating() { --count; }
    int& count;
};

} // namespace

QtWindow::QtWindow(QtBackend& backend, ui::Window& model, QWidget* parentClient)
    : m_backend(backend), m_model(model)
{
    if (model.GetParent() && parentClient)
    {
        m_client = new ClientArea(*this, parentClient);
        m_top = m_client;
        m_client->move(backend.ToNativeX(model.ChildOrigin().x), backend.ToNativeY(model.ChildOrigin().y));
    }
    else
    {
        m_main = new TopLevel(*this, parentClient);
        m_top = m_main;
        m_client = new ClientArea(*this, m_main);
        m_main->setCentralWidget(m_client);
        // A modal dialog blocks every other window while it runs, except the
        // outermost one: that is the program's main window, and the windows it
        // opens beside itself (the monitor list, the statistics) must take input.
        auto* dialog = dynamic_cast<ui::Dialog*>(&model);
        if (dialog && dialog->IsModal() && model.GetContext().ModalStack().size() > 1)
            m_main->setWindowModality(Qt::ApplicationModal);
    }
    UpdateCaption();
    RebuildMenuBar();
    for (const auto& control : model.Controls())
        AddControl(*control);
    UpdateMinTrackSize();
    UpdateClientSize();
}

QtWindow::~QtWindow()
{
    for (const auto& control : m_model.Controls())
        control->SetObserver(nullptr);
    // The windows this one owns outlive it in the model: they leave with their own
    // window, not with their owner's.
    if (m_main)
        for (QObject* child : QObjectList(m_main->children()))
            if (auto* owned = dynamic_cast<TopLevel*>(child))
            {
                owned->hide();
                owned->setParent(nullptr, owned->windowFlags());
            }
    // A page's widget may already have gone with its sheet.
    delete m_top.data();
}

ui::Event QtWindow::MakeEvent(ui::EventKind kind, int id, bool withCursor) const
{
    ui::Event ev;
    ev.kind = kind;
    ev.window = m_model.Id();
    ev.id = id;
    // Asking for the pointer is a round trip to the display server: only the
    // operator's clicks carry it, never the flood of a tree's expansion.
    if (withCursor)
    {
        const QPoint p = QCursor::pos();
        ev.cursor = {m_backend.FromNativeX(p.x()), m_backend.FromNativeY(p.y())};
    }
    return ev;
}

void QtWindow::PostNotify(int id, ui::Notify code, ui::TreeItem item, int row)
{
    const bool click =
        code == ui::Notify::Click || code == ui::Notify::DoubleClick || code == ui::Notify::RightClick;
    ui::Event ev = MakeEvent(ui::EventKind::Notify, id, click);
    ev.notify = code;
    ev.item = item;
    ev.row = row;
    m_backend.Post(ev);
}

void QtWindow::UpdateCaption()
{
    m_top->setWindowTitle(Q(m_model.GetWindowText()));
}

void QtWindow::UpdateClientSize()
{
    const ui::Rect r = m_model.GetClientRect();
    const int width = m_backend.ToNativeX(r.Width());
    const int height = m_backend.ToNativeY(r.Height());
    if (!m_main)
    {
        m_client->resize(width, height);
        return;
    }
    const int extra = m_main->menuWidget() && m_model.GetMenu() ? m_main->menuBar()->sizeHint().height() : 0;
    if (m_model.IsResizable())
        m_main->resize(width, height + extra);
    else
        m_main->setFixedSize(width, height + extra);
}

void QtWindow::UpdateMinTrackSize()
{
    const ui::Point min = m_model.GetMinTrackSize();
    m_client->setMinimumSize(m_backend.ToNativeX(min.x), m_backend.ToNativeY(min.y));
}

void QtWindow::RebuildMenuBar()
{
    if (!m_main || !m_model.GetMenu())
        return;
    QMenuBar* bar = m_main->menuBar();
    bar->clear();
    ui::Window& model = m_model;
    QtBackend& backend = m_backend;
    const ui::WindowId id = model.Id();
    for (const ui::Menu::Item& item : m_model.GetMenu()->Items())
    {
        if (!item.submenu)
            continue;
        QMenu* menu = bar->addMenu(Q(item.text));
        FillQMenu(*menu, *item.submenu,
                  [&model](int command) { return model.IsMenuCommandEnabled(command); });
        // Commands may gain handlers later: the state is read again each time the menu opens.
        QObject::connect(menu, &QMenu::aboutToShow, menu,
                         [menu, &model]
                         {
                             for (QAction* action : menu->actions())
                                 if (!action->isSeparator() && !action->menu())
                                     action->setEnabled(model.IsMenuCommandEnabled(action->data().toInt()));
                         });
        QObject::connect(menu, &QMenu::triggered, menu,
                         [&backend, id](QAction* action)
                         {
                             ui::Event ev;
                             ev.kind = ui::EventKind::Command;
                             ev.window = id;
                             ev.id = action->data().toInt();
                             backend.Post(ev);
                         });
    }
}

void QtWindow::Show(bool shown)
{
    if (shown)
    {
        const QPoint origin = m_client->mapToGlobal(QPoint(0, 0));
        m_model.SetScreenOrigin({m_backend.FromNativeX(origin.x()), m_backend.FromNativeY(origin.y())});
        m_shownWithoutKeyboard = false;
        m_top->show();
        Raise();
    }
    else
    {
        m_top->hide();
    }
}

void QtWindow::ShowWithoutActivating()
{
    const QPoint origin = m_client->mapToGlobal(QPoint(0, 0));
    m_model.SetScreenOrigin({m_backend.FromNativeX(origin.x()), m_backend.FromNativeY(origin.y())});
    // The native window carries a mark for the window manager (a user time of 0 on
    // X11), which then leaves the focus where it is. Qt sets the mark from the
    // widget's attribute only when it makes the native window, at the first show:
    // a window hidden and shown again is marked here each time. The mark is taken
    // off again so that a later show of this window takes the keyboard as usual.
    m_shownWithoutKeyboard = true;
    m_top->setAttribute(Qt::WA_ShowWithoutActivating, true);
    m_top->winId();
    QWindow* native = m_top->windowHandle();
    if (native)
        native->setProperty("_q_showWithoutActivating", true);
    m_top->show();
    m_top->setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (native)
        native->setProperty("_q_showWithoutActivating", false);
    // The window manager puts the new window on top; an open box (or modal dialog)
    // goes back above it, where the operator answers it.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_top && modal->isVisible())
        modal->raise();
}

void QtWindow::Raise()
{
    if (!m_main)
        return;
    if (m_main->isMinimized())
        m_main->showNormal();
    m_main->raise();
    m_main->activateWindow();
}

void QtWindow::ClientResized(int width, int height)
{
    const QPoint origin = m_client->mapToGlobal(QPoint(0, 0));
    m_model.SetScreenOrigin({m_backend.FromNativeX(origin.x()), m_backend.FromNativeY(origin.y())});
    // A size that is the model's own, scaled, is reported as the model's own.
    const ui::Rect now = m_model.GetClientRect();
    ui::Event ev = MakeEvent(ui::EventKind::Size, 0);
    ev.size = {m_backend.ToNativeX(now.Width()) == width ? now.Width() : m_backend.FromNativeX(width),
               m_backend.ToNativeY(now.Height()) == height ? now.Height() : m_backend.FromNativeY(height)};
    m_backend.Post(ev);
}

void QtWindow::CloseRequested()
{
    m_backend.Post(MakeEvent(ui::EventKind::Close, 0));
}

void QtWindow::WindowKey(unsigned key)
{
    ui::Event ev = MakeEvent(ui::EventKind::KeyDown, 0);
    ev.key = key;
    m_backend.Post(ev);
}

void QtWindow::AddControl(ui::Control& control)
{
    QWidget* widget = CreateWidget(control);
    m_widgets[&control] = widget;
    control.SetObserver(this);
    ApplyCommon(control, widget);
    SyncValue(control, widget);
    if (control.Kind() == ui::ControlKind::GroupBox)
        widget->lower();
}

// A one-line label whose text runs a little wider in this font than its designed
// width is widened to its text, into the free space beside it (the fit check
// reports a text that runs under another control).
void QtWindow::FitLabel(QLabel* label, const ui::Control& control)
{
    if (label->wordWrap() || !label->pixmap().isNull() ||
        control.GetWindowText().find('\n') != std::string::npos)
        return;
    const QRect designed = m_backend.ToNative(control.GetRect());
    const int needs = label->fontMetrics().horizontalAdvance(label->text()) + 2;
    label->resize(std::max(designed.width(), needs), designed.height());
}

void QtWindow::ApplyCommon(ui::Control& control, QWidget* widget)
{
    QRect geometry = m_backend.ToNative(control.GetRect());
    // A combo box's rectangle includes its drop-down list: the box itself is one line high.
    if (control.Kind() == ui::ControlKind::Combo)
        geometry.setHeight(std::min(geometry.height(), widget->sizeHint().height()));
    widget->setGeometry(geometry);
    if (control.Kind() == ui::ControlKind::Static)
        FitLabel(static_cast<QLabel*>(widget), control);
    // A control that loses the focus by being disabled (the tree while the window is
    // busy) takes it back when it is enabled again, as the focus stays with a
    // disabled control of a desktop dialog.
    const bool hadFocus = !control.IsEnabled() && widget->isEnabled() && m_top->focusWidget() == widget;
    widget->setHidden(!control.IsVisible());
    widget->setEnabled(control.IsEnabled());
    if (hadFocus)
        m_focusOwner = &control;
    const bool focusBack = control.IsEnabled() && m_focusOwner == &control;
    if (focusBack)
        m_focusOwner = nullptr;
    // A control enabled again takes the focus when nothing in the window has it.
    if (control.IsEnabled() && control.IsVisible() && (widget->focusPolicy() & Qt::TabFocus) &&
        (!m_top->focusWidget() || focusBack))
        widget->setFocus();
}

QWidget* QtWindow::CreateWidget(ui::Control& control)
{
    switch (control.Kind())
    {
    case ui::ControlKind::Static:
    case ui::ControlKind::Image:
        return BuildLabel(control);
    case ui::ControlKind::GroupBox:
        return new QGroupBox(m_client);
    case ui::ControlKind::SizeGrip:
        return new QSizeGrip(m_client);
    case ui::ControlKind::Button:
        return BuildButton(static_cast<ui::Button&>(control));
    case ui::ControlKind::CheckBox:
        return BuildCheckBox(control);
    case ui::ControlKind::RadioGroup:
        return BuildRadioGroup(static_cast<ui::RadioGroup&>(control));
    case ui::ControlKind::IpAddress:
        return BuildIpAddress(static_cast<ui::IpAddressField&>(control));
    case ui::ControlKind::Edit:
    {
        auto& edit = static_cast<ui::Edit&>(control);
        return edit.GetStyle().multiLine ? BuildMultiLineEdit(edit) : BuildLineEdit(edit);
    }
    case ui::ControlKind::Combo:
        return BuildCombo(static_cast<ui::ComboBox&>(control));
    case ui::ControlKind::Tree:
        return BuildTree(static_cast<ui::TreeControl&>(control));
    case ui::ControlKind::List:
        return BuildList(static_cast<ui::ListControl&>(control));
    }
    return new QWidget(m_client);
}

QWidget* QtWindow::BuildLabel(ui::Control& control)
{
    const int id = control.Id();
    auto* label = new ClickLabel(
        control, [this, id] { PostNotify(id, ui::Notify::Click); }, m_client);
    label->setWordWrap(control.Kind() == ui::ControlKind::Static && control.GetRect().Height() > 24);
    // A picture keeps its size and sits in the middle of its control.
    if (control.Kind() == ui::ControlKind::Image)
        label->setAlignment(Qt::AlignCenter);
    return label;
}

QWidget* QtWindow::BuildButton(ui::Button& control)
{
    const int id = control.Id();
    if (control.GetImage() != 0)
    {
        // A picture button: its picture above its caption.
        auto* tool = new QToolButton(m_client);
        tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tool->setFocusPolicy(Qt::StrongFocus);
        QObject::connect(tool, &QToolButton::clicked, tool,
                         [this, id] { PostNotify(id, ui::Notify::Click); });
        return tool;
    }
    auto* button = new QPushButton(m_client);
    button->setAutoDefault(false);
    button->setDefault(control.IsDefault());
    QObject::connect(button, &QPushButton::clicked, button,
                     [this, id] { PostNotify(id, ui::Notify::Click); });
    return button;
}

QWidget* QtWindow::BuildCheckBox(ui::Control& control)
{
    const int id = control.Id();
    // Taller than a line and a half of the dialog font: a multi-line check box.
    const bool wraps = control.GetRect().Height() * 2 > 13 * 3;
    QCheckBox* box = wraps ? new WrappingCheckBox(m_client) : new DialogCheckBox(m_client);
    QObject::connect(box, &QCheckBox::clicked, box, [this, id] { PostNotify(id, ui::Notify::Click); });
    return box;
}

// The group's widget is a transparent holder; the buttons sit on the client.
QWidget* QtWindow::BuildRadioGroup(ui::RadioGroup& control)
{
    auto* holder = new QWidget(m_client);
    holder->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* group = new QButtonGroup(holder);
    for (const auto& option : control.Options())
    {
        auto* radio = new QRadioButton(Q(option.text), m_client);
        radio->setGeometry(m_backend.ToNative(option.rect));
        group->addButton(radio, option.id);
        const int optionId = option.id;
        QObject::connect(radio, &QRadioButton::clicked, radio,
                         [this, optionId] { PostNotify(optionId, ui::Notify::Click); });
    }
    return holder;
}

QWidget* QtWindow::BuildIpAddress(ui::IpAddressField& field)
{
    return new IpAddressEdit(
        [this, &field](const QString& text)
        {
            Updating guard(m_updating);
            field.TakeTypedText(S(text));
        },
        m_client);
}

QWidget* QtWindow::BuildMultiLineEdit(ui::Edit& edit)
{
    auto* text = new QPlainTextEdit(m_client);
    QObject::connect(text, &QPlainTextEdit::textChanged, text,
                     [this, text, &edit]
                     {
                         if (m_updating)
                             return;
                         edit.TakeNativeText(S(text->toPlainText()), 0, 0);
                     });
    return text;
}

QWidget* QtWindow::BuildLineEdit(ui::Edit& edit)
{
    const int id = edit.Id();
    auto post = [this](const ui::Event& ev)
    {
        ui::Event e = ev;
        e.window = m_model.Id();
        m_backend.Post(e);
    };
    auto* line = new HookedLineEdit(edit, post, m_client);
    QObject::connect(line, &QLineEdit::textEdited, line,
                     [this, line, &edit, id](const QString& text)
                     {
                         if (m_updating)
                             return;
                         const int caret = line->cursorPosition();
                         edit.TakeNativeText(S(text), caret, caret);
                         PostNotify(id, ui::Notify::TextChanged);
                     });
    QObject::connect(line, &QLineEdit::selectionChanged, line,
                     [this, line, &edit]
                     {
                         if (m_updating)
                             return;
                         const int start =
                             line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
                         edit.TakeNativeText(edit.GetWindowText(), start,
                                             start + static_cast<int>(line->selectedText().size()));
                     });
    QObject::connect(line, &QLineEdit::cursorPositionChanged, line,
                     [this, line, &edit](int, int now)
                     {
                         if (m_updating || line->hasSelectedText())
                             return;
                         edit.TakeNativeText(edit.GetWindowText(), now, now);
                     });
    return line;
}

QWidget* QtWindow::BuildCombo(ui::ComboBox& control)
{
    const int id = control.Id();
    auto* combo = new QComboBox(m_client);
    combo->setEditable(!control.GetStyle().dropList);
    QObject::connect(combo, &QComboBox::activated, combo,
                     [this, id](int index) { PostNotify(id, ui::Notify::SelChange, {}, index); });
    return combo;
}

QWidget* QtWindow::BuildTree(ui::TreeControl& model)
{
    const int id = model.Id();
    auto* tree = new QTreeWidget(m_client);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setUniformRowHeights(true);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                     [this, id](QTreeWidgetItem* now, QTreeWidgetItem*)
                     {
                         if (!m_updating && now)
                             PostNotify(id, ui::Notify::SelChange, ItemOf(now));
                     });
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree,
                     [this, id](QTreeWidgetItem* item)
                     {
                         if (!m_updating)
                             PostNotify(id, ui::Notify::ItemExpanded, ItemOf(item));
                     });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree,
                     [this, id](QTreeWidgetItem* item)
                     {
                         if (!m_updating)
                             PostNotify(id, ui::Notify::ItemCollapsed, ItemOf(item));
                     });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree,
                     [this, id](QTreeWidgetItem* item, int)
                     { PostNotify(id, ui::Notify::DoubleClick, ItemOf(item)); });
    QObject::connect(tree, &QTreeWidget::customContextMenuRequested, tree,
                     [this, tree, id](const QPoint& pos)
                     {
                         // From the mouse or the keyboard (the menu key, Shift+F10): the event carries
                         // the point the menu belongs to, the item's place for the keyboard.
                         ui::Event ev = MakeEvent(ui::EventKind::Notify, id, false);
                         const QPoint at = tree->viewport()->mapToGlobal(pos);
                         ev.cursor = {m_backend.FromNativeX(at.x()), m_backend.FromNativeY(at.y())};
                         ev.notify = ui::Notify::RightClick;
                         ev.item = ItemOf(tree->itemAt(pos));
                         m_backend.Post(ev);
                     });
    for (ui::TreeItem item : model.PreOrder())
        InsertTreeItem(model, tree, item);
    return tree;
}

QWidget* QtWindow::BuildList(ui::ListControl& list)
{
    const int id = list.Id();
    auto* table = new ListTable(m_client);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setVisible(false);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(table, &QTableWidget::itemSelectionChanged, table,
                     [this, table, &list, id]
                     {
                         if (m_updating)
                             return;
                         std::vector<int> rows;
                         for (const QModelIndex& index : table->selectionModel()->selectedRows())
                             rows.push_back(index.row());
                         list.TakeNativeSelection(rows);
                         PostNotify(id, ui::Notify::SelChange, {}, rows.empty() ? -1 : rows.front());
                     });
    QObject::connect(table, &QTableWidget::itemChanged, table,
                     [this, &list](QTableWidgetItem* item)
                     {
                         if (!m_updating && item->column() == 0 && (item->flags() & Qt::ItemIsUserCheckable))
                             list.TakeNativeCheck(item->row(), item->checkState() == Qt::Checked);
                     });
    QObject::connect(table, &QTableWidget::cellDoubleClicked, table,
                     [this, id](int row, int) { PostNotify(id, ui::Notify::DoubleClick, {}, row); });
    QObject::connect(table, &QTableWidget::customContextMenuRequested, table,
                     [this, table, id](const QPoint& pos)
                     { PostNotify(id, ui::Notify::RightClick, {}, table->rowAt(pos.y())); });
    return table;
}

void QtWindow::SyncEdit(ui::Edit& edit, QWidget* widget)
{
    Updating guard(m_updating);
    int s = 0;
    int e = 0;
    edit.GetSel(s, e);
    if (auto* text = dynamic_cast<QPlainTextEdit*>(widget))
    {
        if (text->toPlainText() != Q(edit.GetWindowText()))
            text->setPlainText(Q(edit.GetWindowText()));
        text->setReadOnly(edit.GetStyle().readOnly);
        return;
    }
    auto* line = static_cast<QLineEdit*>(widget);
    if (line->text() != Q(edit.GetWindowText()))
        line->setText(Q(edit.GetWindowText()));
    if (line->isReadOnly() != edit.GetStyle().readOnly)
    {
        // Read-only fields (the status line) look like panels and take focus only by click.
        line->setReadOnly(edit.GetStyle().readOnly);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Base, edit.GetStyle().readOnly
                                             ? palette.color(QPalette::Window)
                                             : QApplication::palette().color(QPalette::Base));
        line->setPalette(palette);
        line->setFocusPolicy(edit.GetStyle().readOnly ? Qt::ClickFocus : Qt::StrongFocus);
    }
    line->setContextMenuPolicy(edit.HasKeyHook() ? Qt::NoContextMenu : Qt::DefaultContextMenu);
    line->setAcceptDrops(!edit.HasKeyHook());
    if (s == e)
        line->setCursorPosition(s);
    else
        line->setSelection(s, e - s);
}

void QtWindow::SyncValue(ui::Control& control, QWidget* widget)
{
    Updating guard(m_updating);
    const QString text = Q(control.GetWindowText());
    switch (control.Kind())
    {
    case ui::ControlKind::Static:
        static_cast<QLabel*>(widget)->setText(text);
        FitLabel(static_cast<QLabel*>(widget), control);
        break;
    case ui::ControlKind::GroupBox:
        static_cast<QGroupBox*>(widget)->setTitle(text);
        break;
    case ui::ControlKind::Button:
    {
        auto* button = static_cast<QAbstractButton*>(widget);
        const QPixmap picture = QtImage(static_cast<ui::Button&>(control).GetImage());
        button->setIcon(picture.isNull() ? QIcon() : QIcon(picture));
        if (!picture.isNull())
            button->setIconSize(picture.size());
        button->setText(text);
        break;
    }
    case ui::ControlKind::CheckBox:
    {
        auto* box = static_cast<QCheckBox*>(widget);
        box->setText(text);
        const int state = static_cast<ui::CheckBox&>(control).GetCheck();
        box->setCheckState(state == 0 ? Qt::Unchecked : state == 1 ? Qt::Checked : Qt::PartiallyChecked);
        break;
    }
    case ui::ControlKind::RadioGroup:
    {
        auto& group = static_cast<ui::RadioGroup&>(control);
        if (auto* buttons = widget->findChild<QButtonGroup*>())
        {
            buttons->setExclusive(false);
            for (QAbstractButton* b : buttons->buttons())
            {
                b->setChecked(group.IndexOfId(buttons->id(b)) == group.GetSelected());
                b->setEnabled(control.IsEnabled());
                b->setHidden(!control.IsVisible());
            }
            buttons->setExclusive(true);
        }
        break;
    }
    case ui::ControlKind::Image:
        static_cast<QLabel*>(widget)->setPixmap(QtImage(static_cast<ui::Image&>(control).GetImage()));
        break;
    case ui::ControlKind::IpAddress:
    {
        // The text is kept while it shows the model's address (blank fields and all).
        auto* line = static_cast<QLineEdit*>(widget);
        std::array<uint8_t, 4> model{};
        const int filled = static_cast<ui::IpAddressField&>(control).GetAddress(model);
        std::array<uint8_t, 4> shown{};
        int shownFilled = 0;
        if (!ui::IpAddressText::Parse(S(line->text()), shown, shownFilled) || shown != model ||
            shownFilled != filled)
            static_cast<IpAddressEdit*>(widget)->ShowAddress(Q(ui::IpAddressText::Format(model, filled)));
        break;
    }
    case ui::ControlKind::Edit:
        SyncEdit(static_cast<ui::Edit&>(control), widget);
        break;
    case ui::ControlKind::Combo:
    {
        auto& model = static_cast<ui::ComboBox&>(control);
        auto* combo = static_cast<QComboBox*>(widget);
        combo->clear();
        for (int i = 0; i < model.GetCount(); ++i)
            combo->addItem(Q(model.GetLBText(i)));
        combo->setCurrentIndex(model.GetCurSel());
        if (combo->isEditable() && model.GetCurSel() < 0)
            combo->setEditText(text);
        break;
    }
    case ui::ControlKind::List:
        RebuildTable(static_cast<ui::ListControl&>(control), static_cast<QTableWidget*>(widget));
        break;
    case ui::ControlKind::Tree:
    case ui::ControlKind::SizeGrip:
        break;
    }
}

void QtWindow::InsertTreeItem(ui::TreeControl& tree, QTreeWidget* widget, ui::TreeItem item)
{
    const ui::TreeItem parent = tree.GetParentItem(item);
    auto* node = new QTreeWidgetItem(QStringList{Q(tree.GetItemText(item))});
    node->setData(0, Qt::UserRole, KeyOf(item));
    const auto it = parent.IsNull() ? m_treeItems.end() : m_treeItems.find(KeyOf(parent));
    if (it != m_treeItems.end())
        it->second->addChild(node);
    else
        widget->addTopLevelItem(node);
    m_treeItems[KeyOf(item)] = node;
}

void QtWindow::SyncTreeChange(ui::TreeControl& tree, QTreeWidget* widget, const ui::Change& change)
{
    Updating guard(m_updating);
    const auto it = m_treeItems.find(KeyOf(change.item));
    QTreeWidgetItem* node = it == m_treeItems.end() ? nullptr : it->second;
    switch (change.kind)
    {
    case ui::ChangeKind::ItemInserted:
        InsertTreeItem(tree, widget, change.item);
        break;
    case ui::ChangeKind::ItemDeleted:
        if (node)
        {
            std::vector<QTreeWidgetItem*> stack{node};
            while (!stack.empty())
            {
                QTreeWidgetItem* n = stack.back();
                stack.pop_back();
                m_treeItems.erase(n->data(0, Qt::UserRole).toULongLong());
                for (int i = 0; i < n->childCount(); ++i)
                    stack.push_back(n->child(i));
            }
            delete node;
        }
        break;
    case ui::ChangeKind::ItemText:
        if (node)
            node->setText(0, Q(tree.GetItemText(change.item)));
        break;
    case ui::ChangeKind::Selection:
        widget->setCurrentItem(node);
        break;
    case ui::ChangeKind::ItemExpanded:
        if (node)
            node->setExpanded(tree.IsExpanded(change.item));
        break;
    case ui::ChangeKind::Cleared:
        widget->clear();
        m_treeItems.clear();
        break;
    default:
        break;
    }
}

void QtWindow::RebuildTable(ui::ListControl& list, QTableWidget* table)
{
    Updating guard(m_updating);
    const auto& style = list.GetStyle();
    table->setSelectionBehavior(style.fullRowSelect ? QAbstractItemView::SelectRows
                                                    : QAbstractItemView::SelectItems);
    table->setSelectionMode(style.singleSelection ? QAbstractItemView::SingleSelection
                                                  : QAbstractItemView::ExtendedSelection);
    table->setShowGrid(style.gridLines);
    table->clear();
    table->setColumnCount(list.GetColumnCount());
    table->setRowCount(list.GetItemCount());
    for (int c = 0; c < list.GetColumnCount(); ++c)
    {
        const auto* column = list.GetColumn(c);
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(Q(column->heading)));
        table->setColumnHidden(c, column->width == 0);
        if (column->width > 0)
            table->setColumnWidth(c, m_backend.ToNativeX(column->width));
    }

    for (int r = 0; r < list.GetItemCount(); ++r)
    {
        for (int c = 0; c < std::max(1, list.GetColumnCount()); ++c)
        {
            auto* cell = new QTableWidgetItem(Q(list.GetItemText(r, c)));
            if (c == 0 && style.checkBoxes)
            {
                cell->setFlags(cell->flags() | Qt::ItemIsUserCheckable);
                cell->setCheckState(list.GetCheck(r) ? Qt::Checked : Qt::Unchecked);
            }
            table->setItem(r, c, cell);
        }
        if (list.IsSelected(r))
            table->selectRow(r);
    }
    static_cast<ListTable*>(table)->SetLastColumnFills(style.lastColumnWraps);
}

void QtWindow::ControlChanged(ui::Control& control, const ui::Change& change)
{
    const auto it = m_widgets.find(&control);
    if (it == m_widgets.end())
        return;
    QWidget* widget = it->second;
    switch (change.kind)
    {
    case ui::ChangeKind::Focus:
        // Also while a message box of the window is up: the window's focus widget, which
        // takes the keyboard when the window is active again.
        widget->setFocus(Qt::OtherFocusReason);
        return;
    case ui::ChangeKind::Geometry:
    case ui::ChangeKind::Visible:
    case ui::ChangeKind::Enabled:
        ApplyCommon(control, widget);
        if (control.Kind() == ui::ControlKind::Edit || control.Kind() == ui::ControlKind::RadioGroup)
            SyncValue(control, widget);
        return;
    default:
        break;
    }
    if (control.Kind() == ui::ControlKind::Tree)
    {
        SyncTreeChange(static_cast<ui::TreeControl&>(control), static_cast<QTreeWidget*>(widget), change);
        return;
    }
    if (control.Kind() == ui::ControlKind::List && change.kind == ui::ChangeKind::ItemInserted)
    {
        // One row in, the others kept as they are: a table filled row by row is not
        // rebuilt whole for each row.
        Updating guard(m_updating);
        auto& list = static_cast<ui::ListControl&>(control);
        auto* table = static_cast<ListTable*>(widget);
        if (change.row >= 0 && change.row <= table->rowCount() &&
            table->rowCount() + 1 == list.GetItemCount() &&
            table->columnCount() == std::max(1, list.GetColumnCount()))
        {
            table->insertRow(change.row);
            for (int c = 0; c < table->columnCount(); ++c)
            {
                auto* cell = new QTableWidgetItem(Q(list.GetItemText(change.row, c)));
                if (c == 0 && list.GetStyle().checkBoxes)
                {
                    cell->setFlags(cell->flags() | Qt::ItemIsUserCheckable);
                    cell->setCheckState(list.GetCheck(change.row) ? Qt::Checked : Qt::Unchecked);
                }
                table->setItem(change.row, c, cell);
            }
            if (list.IsSelected(change.row))
                table->selectRow(change.row);
            table->LayOutRowLater(change.row);
            return;
        }
    }
    if (control.Kind() == ui::ControlKind::List && change.kind == ui::ChangeKind::ItemText)
    {
        Updating guard(m_updating);
        auto& list = static_cast<ui::ListControl&>(control);
        auto* table = static_cast<QTableWidget*>(widget);
        if (QTableWidgetItem* cell = table->item(change.row, change.column))
        {
            cell->setText(Q(list.GetItemText(change.row, change.column)));
            static_cast<ListTable*>(table)->LayOutRowLater(change.row);
            return;
        }
    }
    SyncValue(control, widget);
}

int QtWindow::TreeItemCount() const
{
    for (const auto& [control, widget] : m_widgets)
    {
        if (auto* tree = dynamic_cast<QTreeWidget*>(widget))
        {
            int count = 0;
            std::vector<QTreeWidgetItem*> stack;
            for (int i = 0; i < tree->topLevelItemCount(); ++i)
                stack.push_back(tree->topLevelItem(i));
            while (!stack.empty())
            {
                QTreeWidgetItem* n = stack.back();
                stack.pop_back();
                ++count;
                for (int i = 0; i < n->childCount(); ++i)
                    stack.push_back(n->child(i));
            }
            return count;
        }
    }
    return -1;
}

QString QtWindow::StatusText() const
{
    for (const auto& [control, widget] : m_widgets)
        if (auto* line = dynamic_cast<QLineEdit*>(widget); line && line->isReadOnly())
            return line->text();
    return {};
}

QString QtWindow::TreeGeometry() const
{
    for (const auto& [control, widget] : m_widgets)
    {
        if (dynamic_cast<QTreeWidget*>(widget))
        {
            const QRect g = widget->geometry();
            return QString("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
        }
    }
    return {};
}

namespace
{

// The space a text needs in a widget's font, one line per line break; wrapped
// labels need the height their text takes at the label's width.
QSize TextNeeds(const QWidget* widget, const QString& text, bool wrapped)
{
    const QFontMetrics metrics(widget->font());
    const QString plain = QString(text).remove('&');
    if (wrapped)
    {
        const QRect bound = metrics.boundingRect(QRect(0, 0, widget->contentsRect().width(), 100000),
                                                 Qt::TextWordWrap, plain);
        return {0, bound.height()};
    }
    int width = 0;
    const QStringList lines = plain.split('\n');
    for (const QString& line : lines)
        width = std::max(width, metrics.horizontalAdvance(line));
    return {width, static_cast<int>(lines.size()) * metrics.height()};
}

} // namespace

QStringList QtWindow::ClippedTexts() const
{
    QStringList out;
    auto check =
        [&out](const ui::Control& control, const QWidget* widget, const QString& text, QSize needs, QSize has)
    {
        if (text.trimmed().isEmpty() || !widget->isVisibleTo(widget->window()))
            return;
        if (needs.width() <= has.width() && needs.height() <= has.height())
            return;
        out << QString("%1|%2|needs %3x%4|has %5x%6")
                   .arg(control.Id())
                   .arg(QString(text).replace('\n', "\\n"))
                   .arg(needs.width())
                   .arg(needs.height())
                   .arg(has.width())
                   .arg(has.height());
    };
    for (const auto& [control, widget] : m_widgets)
    {
        // A picture control whose picture is not in the program shows an empty space.
        if (control->Kind() == ui::ControlKind::Image)
        {
            const int picture = static_cast<const ui::Image&>(*control).GetImage();
            if (picture != 0 && QtImage(picture).isNull())
                out << QString("%1|picture %2|is not in the program").arg(control->Id()).arg(picture);
            continue;
        }
        if (auto* label = dynamic_cast<QLabel*>(widget); label && label->pixmap().isNull())
        {
            const QRect inside = label->contentsRect();
            const QSize needs = TextNeeds(label, label->text(), label->wordWrap());
            check(*control, label, label->text(), needs,
                  label->wordWrap() ? QSize(inside.width(), inside.height()) : inside.size());
            // Nor may the text run under another control.
            const QRect text(label->geometry().topLeft(),
                             QSize(label->wordWrap() ? label->width() : needs.width(),
                                   std::min(needs.height(), label->height())));
            for (const auto& [other, otherWidget] : m_widgets)
            {
                if (other == control || other->Kind() == ui::ControlKind::GroupBox ||
                    other->Kind() == ui::ControlKind::RadioGroup || !otherWidget->isVisibleTo(m_top.data()) ||
                    label->text().trimmed().isEmpty() || !label->isVisibleTo(m_top.data()))
                    continue;
                // Sizes are rounded up on the way to the screen: neighbours may share a pixel.
                if (text.intersects(otherWidget->geometry().adjusted(1, 1, -1, -1)))
                    out << QString("%1|%2|runs under control %3")
                               .arg(control->Id())
                               .arg(label->text().replace('\n', "\\n"))
                               .arg(other->Id());
            }
        }
        else if (auto* group = dynamic_cast<QGroupBox*>(widget))
        {
            // The title sits in the frame's top edge, indented on both sides.
            const QSize needs = TextNeeds(group, group->title(), false);
            check(*control, group, group->title(), {needs.width() + 16, 0}, group->size());
        }
        else if (auto* tool = dynamic_cast<QToolButton*>(widget))
        {
            const QSize text = TextNeeds(tool, tool->text(), false);
            const int picture = tool->icon().isNull() ? 0 : tool->iconSize().height() + 2;
            check(*control, tool, tool->text(), {text.width() + 6, text.height() + picture + 4},
                  tool->size());
        }
        else if (auto* button = dynamic_cast<QPushButton*>(widget))
        {
            const QSize text = TextNeeds(button, button->text(), false);
            check(*control, button, button->text(), {text.width() + 8, text.height() + 2}, button->size());
        }
        else if (auto* wrapping = dynamic_cast<WrappingCheckBox*>(widget))
        {
            const QRect inside = wrapping->TextRect();
            const QFontMetrics metrics(wrapping->font());
            const QRect bound =
                metrics.boundingRect(QRect(0, 0, inside.width(), 100000), Qt::TextWordWrap, wrapping->text());
            check(*control, wrapping, wrapping->text(), {0, bound.height()},
                  {inside.width(), inside.height()});
            // A text that runs on in a label right below must not leave a blank line before it.
            if (inside.height() - bound.height() >= metrics.height())
                for (const auto& [other, otherWidget] : m_widgets)
                {
                    auto* label = dynamic_cast<QLabel*>(otherWidget);
                    const QRect below = otherWidget->geometry();
                    if (label && !label->text().trimmed().isEmpty() && label->isVisibleTo(m_top.data()) &&
                        std::abs(below.top() - wrapping->geometry().bottom()) <= metrics.height() &&
                        below.left() < wrapping->geometry().right() &&
                        below.right() > wrapping->geometry().left())
                        out << QString("%1|%2|leaves a blank line before the text of control %3")
                                   .arg(control->Id())
                                   .arg(wrapping->text().replace('\n', "\\n"))
                                   .arg(other->Id());
                }
        }
        else if (auto* box = dynamic_cast<QCheckBox*>(widget))
        {
            // The box's own hint holds the indicator, its spacing and the text.
            check(*control, box, box->text(),
                  {box->sizeHint().width(), TextNeeds(box, box->text(), false).height()}, box->size());
        }
        else if (auto* table = dynamic_cast<QTableWidget*>(widget))
        {
            // A cell's text can be read whole: never wider than the list itself, and a
            // wrapped text has the height it needs.
            // The item views' own margin on either side of a cell's text.
            const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
            for (int row = 0; row < table->rowCount(); ++row)
                for (int column = 0; column < table->columnCount(); ++column)
                {
                    const QTableWidgetItem* cell = table->item(row, column);
                    if (!cell || cell->text().trimmed().isEmpty() || table->isColumnHidden(column))
                        continue;
                    const int width =
                        table->columnWidth(column) - 2 * margin -
                        ((cell->flags() & Qt::ItemIsUserCheckable) ? table->iconSize().width() + 8 : 0);
                    const QRect bound = table->fontMetrics().boundingRect(
                        QRect(0, 0, width, 100000), table->wordWrap() ? Qt::TextWordWrap : 0, cell->text());
                    // Wider than the list itself: no scrolling shows it whole.
                    const bool wider = bound.width() > table->viewport()->width() - 2 * margin;
                    // A wrapped text needs the height the list's own measure gives its row.
                    const int needs = table->wordWrap()
                                          ? static_cast<const QAbstractItemView*>(table)->sizeHintForRow(row)
                                          : bound.height();
                    if (wider || needs > table->rowHeight(row))
                        out << QString("%1|%2|cut in its list cell (needs %3x%4, has %5x%6)")
                                   .arg(control->Id())
                                   .arg(cell->text())
                                   .arg(bound.width())
                                   .arg(needs)
                                   .arg(width)
                                   .arg(table->rowHeight(row));
                }
        }
        else if (control->Kind() == ui::ControlKind::RadioGroup)
        {
            if (auto* group = widget->findChild<QButtonGroup*>())
            {
                for (QAbstractButton* radio : group->buttons())
                    check(*control, radio, radio->text(),
                          {radio->sizeHint().width(), TextNeeds(radio, radio->text(), false).height()},
                          radio->size());
            }
        }
    }
    return out;
}

QString QtWindow::Describe() const
{
    QString out;
    const QWidget* top = m_top.data();
    const QRect g = top->geometry();
    out += QString("window=%1\n").arg(m_top->windowTitle());
    out += QString("geometry=%1,%2,%3,%4\n").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height());
    out += QString("scale=%1,%2\n").arg(m_backend.ScaleX(), 0, 'f', 3).arg(m_backend.ScaleY(), 0, 'f', 3);
    for (const auto& [control, widget] : m_widgets)
    {
        const QRect r = widget->geometry();
        // An IP address field shows its address as the operator sees it.
        QString text = control->Kind() == ui::ControlKind::IpAddress ? static_cast<QLineEdit*>(widget)->text()
                                                                     : Q(control->GetWindowText());
        const QPoint centre = widget->mapToGlobal(widget->rect().center());
        out += QString("controlat=%1|%2,%3\n").arg(control->Id()).arg(centre.x()).arg(centre.y());
        out += QString("control=%1|%2|%3,%4,%5,%6|%7\n")
                   .arg(control->Id())
                   .arg(widget->metaObject()->className())
                   .arg(r.x())
                   .arg(r.y())
                   .arg(r.width())
                   .arg(r.height())
                   .arg(text.replace('\n', "\\n"));
        // An IP address field's model (the address it holds and how many of its
        // numbers are filled) and the keys it has refused so far.
        if (auto* ip = dynamic_cast<IpAddressEdit*>(widget))
        {
            std::array<uint8_t, 4> octets{};
            const int filled = static_cast<const ui::IpAddressField*>(control)->GetAddress(octets);
            out += QString("ipaddress=%1|%2|%3\n")
                       .arg(control->Id())
                       .arg(Q(ui::IpAddressText::Format(octets, filled)))
                       .arg(filled);
            out += QString("refused=%1|%2\n").arg(control->Id()).arg(ip->Refusals());
        }
        // A check box's state as the screen shows it: 0 clear, 1 ticked, 2 indeterminate.
        if (auto* box = dynamic_cast<QCheckBox*>(widget))
            out += QString("check=%1|%2\n")
                       .arg(control->Id())
                       .arg(box->checkState() == Qt::Unchecked ? 0
                            : box->checkState() == Qt::Checked ? 1
                                                               : 2);
        // A table's rows, their cells side by side, for a test to find what a list shows.
        if (auto* table = dynamic_cast<QTableWidget*>(widget))
        {
            for (int row = 0; row < table->rowCount(); ++row)
            {
                QStringList cells;
                for (int column = 0; column < table->columnCount(); ++column)
                {
                    const QTableWidgetItem* cell = table->item(row, column);
                    cells << (cell ? cell->text() : QString());
                }
                out += QString("row=%1|%2\n").arg(control->Id()).arg(cells.join('|'));
            }
        }
        if (auto* tree = dynamic_cast<QTreeWidget*>(widget))
        {
            std::vector<std::pair<QTreeWidgetItem*, int>> stack;
            for (int i = tree->topLevelItemCount() - 1; i >= 0; --i)
                stack.emplace_back(tree->topLevelItem(i), 0);
            while (!stack.empty())
            {
                auto [item, depth] = stack.back();
                stack.pop_back();
                out += QString("item=%1%2\n").arg(QString(depth, '\t'), item->text(0));
                // Where an item the operator can see is on the screen, for a test's pointer.
                const QRect shown = tree->visualItemRect(item);
                if (shown.isValid() && tree->viewport()->rect().contains(shown.center()))
                {
                    const QPoint at = tree->viewport()->mapToGlobal(shown.center());
                    out += QString("itemat=%1,%2|%3\n").arg(at.x()).arg(at.y()).arg(item->text(0));
                    if (item == tree->currentItem())
                        out += QString("currentat=%1,%2|%3\n").arg(at.x()).arg(at.y()).arg(item->text(0));
                }
                for (int i = item->childCount() - 1; i >= 0; --i)
                    stack.emplace_back(item->child(i), depth + 1);
            }
        }
    }
    if (const ui::Menu* menu = m_model.GetMenu())
    {
        QStringList handled;
        std::vector<const ui::Menu*> menus{menu};
        while (!menus.empty())
        {
            const ui::Menu* m = menus.back();
            menus.pop_back();
            for (const ui::Menu::Item& item : m->Items())
            {
                if (item.submenu)
                    menus.push_back(item.submenu.get());
                else if (!item.separator && m_model.IsMenuCommandEnabled(item.id))
                    handled << QString::number(item.id);
            }
        }
        for (const auto& control : m_model.Controls())
            if (control->Kind() == ui::ControlKind::Button && m_model.HasCommandHandler(control->Id()))
                handled << QString::number(control->Id());
        handled.sort();
        out += "commands=" + handled.join(',') + "\n";
    }
    // The control that has the keyboard focus in this window.
    if (QWidget* focus = m_top->focusWidget())
        for (const auto& [control, widget] : m_widgets)
            if (widget == focus || widget->isAncestorOf(focus))
                out += QString("focus=%1\n").arg(control->Id());
    for (const QString& clipped : ClippedTexts())
        out += "clipped=" + clipped + "\n";
    return out;
}
