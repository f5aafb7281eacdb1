// quarrow_gallery: opens every window, dialog and page of the program through the
// Qt back end, one after the other, for the tests that run it under a virtual X
// server. For each window it keeps a screenshot and a description, and lists every
// text that does not fit its control; the main window is also resized to check
// that its controls follow their anchors. With --bench-tree it measures instead
// how long a large device tree takes to appear.
//
// Usage: quarrow_gallery <artifact folder>
//        quarrow_gallery --bench-tree <devices> <objects> <properties>
// Exit status: 0 when every text fits and every anchor holds, 1 otherwise, 2 for a
// bad command line.
#include "app/QuarrowDlg.h"
#include "app/dialogs/AddObjectDlg.h"
#include "app/dialogs/ComandDiscoveryDlg.h"
#include "app/dialogs/CommandRefreshDlg.h"
#include "app/dialogs/CommandWriteDlg.h"
#include "app/dialogs/ProfileDlg.h"
#include "app/dialogs/ReadPropertyDlg.h"
#include "app/dialogs/ReadPropertyIndexDlg.h"
#include "app/dialogs/ReportDlg.h"
#include "app/dialogs/WhoIsDlg.h"
#include "app/dialogs/WriteSimpleDlg.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/monitor/MonitorListSettingsDlg.h"
#include "app/monitor/StatisticsDlgs.h"
#include "app/notes/ERRMessageDlg.h"
#include "app/notes/FYIMessages.h"
#include "app/settingspages/Settings_About.h"
#include "app/settingspages/Settings_Network.h"
#include "app/settingspages/Settings_Preferences.h"
#include "app/settingspages/Settings_autoupdate.h"
#include "app/window/MainWindowLayout.h"
#include "platform/qt/QtBackend.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Context.h"
#include "platform/ui/ListControl.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeWidget>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Lets the windows fill themselves (their one-shot timers) and paint.
void Settle(ui::Context& context, int ms)
{
    // The clock is the only way out of the loop, so each call lasts at least ms milliseconds even
    // when nothing is left to do, and longer when a handler runs past the end.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
    {
        // The widget layer's own messages go first; Qt gets a turn of about 20 ms at most when the
        // layer had none, after which the clock is looked at again.
        if (!context.PumpMessages())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Carries two tallies through the whole run. One window can add several failures, one per clipped
// text, so the numbers are independent. The back end and the context are only referenced and must
// outlive the gallery.
class Gallery
{
  public:
    Gallery(QtBackend& backend, ui::Context& context, QString folder)
        : m_backend(backend), m_context(context), m_folder(std::move(folder))
    {
    }

    // Shows the window, keeps its screenshot and description, counts its clipped texts.
    void Photograph(const QString& name, ui::Window& window)
    {
        if (!window.IsWindowVisible())
            window.ShowWindow(true);
        // One-shot timers and the first paint have to run before the grab, or the picture and the
        // list of clipped texts could show a half-filled window.
        Settle(m_context, 300);
        QWidget* widget = m_backend.NativeWidget(window);
        // Without a native widget there is nothing to grab or describe: the failure counts, but
        // the early return keeps the window out of m_windows.
        if (!widget)
        {
            Fail(name, "no native window");
            return;
        }
        // QWidget::window() climbs to the top-level widget, so a page embedded in a sheet is
        // pictured with the whole sheet around it, while the description is asked for the passed
        // window itself.
        widget->window()->grab().save(QDir(m_folder).filePath(name + ".png"));
        const QString description = m_backend.DescribeWindow(window);
        QFile file(QDir(m_folder).filePath(name + ".txt"));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            file.write(description.toUtf8());
        int clipped = 0;
        // The description is also the test result: each of its lines that begins with "clipped="
        // counts as one text that does not fit. Two such lines print two FAIL lines and raise
        // m_failures by 2. The prefix must stay in step with what DescribeWindow writes.
        for (const QString& line : description.split('\n'))
            if (line.startsWith("clipped="))
            {
                Fail(name, line);
                ++clipped;
            }
        std::printf("window %s: %d controls, %d clipped\n", qPrintable(name),
                    static_cast<int>(window.Controls().size()), clipped);
        ++m_windows;
    }

    // Opens a dialog on its own, photographs it and closes it again.
    template <class T> void Dialog(const QString& name, const std::function<void(T&)>& prepare = {})
    {
        T dialog(m_context);
        // The preparation runs between construction and Create, so whatever it puts into the
        // dialog's fields is there when the window is built. An empty function, the default, is
        // skipped, since calling it would throw std::bad_function_call.
        if (prepare)
            prepare(dialog);
        dialog.Create();
        Photograph(name, dialog);
        dialog.DestroyWindow();
    }

    void Fail(const QString& window, const QString& what)
    {
        std::printf("FAIL %s: %s\n", qPrintable(window), qPrintable(what));
        ++m_failures;
    }

    int Failures() const { return m_failures; }
    int Windows() const { return m_windows; }

  private:
    QtBackend& m_backend;
    ui::Context& m_context;
    QString m_folder;
    int m_failures = 0;
    int m_windows = 0;
};

// A small network in the tree, as a discovery leaves it, for the screenshots.
void FillSampleTree(ui::TreeControl& tree)
{
    // Each InsertItem returns the handle that serves as parent for the next level. The loops give
    // 35 items: link and network, then for each of 3 devices the device, 2 properties and 2
    // objects with 3 properties each, 3 x 11 = 33.
    const ui::TreeItem link = tree.InsertItem("BACnet IP");
    const ui::TreeItem network = tree.InsertItem("Network: 0 ", link);
    for (int d = 0; d < 3; ++d)
    {
        const int instance = 1001 + d;
        const ui::TreeItem device = tree.InsertItem(
            "device: " + std::to_string(instance) + " Simulated Device " + std::to_string(d + 1), network);
        tree.InsertItem("object_name: Simulated Device " + std::to_string(d + 1), device);
        tree.InsertItem("vendor_identifier: 999", device);
        for (int o = 1; o <= 2; ++o)
        {
            const ui::TreeItem object =
                tree.InsertItem("analog_input: " + std::to_string(o) + " AI-" + std::to_string(o), device);
            tree.InsertItem("present_value: " + std::to_string(20 + o) + ".5", object);
            tree.InsertItem("units: degrees_celsius", object);
            tree.InsertItem("status_flags: {false,false,false,false}", object);
            // Only the branch down to the first object of the first device is opened, once that
            // object has its properties; the other devices are not expanded here.
            if (d == 0 && o == 1)
            {
                tree.Expand(link, true);
                tree.Expand(network, true);
                tree.Expand(device, true);
                tree.Expand(object, true);
                tree.SelectItem(object);
            }
        }
    }
}

// The main window: photographed, then made larger; every anchored control must follow.
void MainWindow(Gallery& gallery, QtBackend& backend, ui::Context& context)
{
    CQuarrowDlg main(context);
    main.Create();
    // No start-up: the gallery shows the window only.
    main.KillTimer(1);
    // Both timers must be gone before the first Photograph, whose Settle handles messages for 300
    // ms and could let a pending one fire.
    main.KillTimer(5);
    main.GetDlgItem(mainwindow::kStatusLine)->SetWindowText("Ready...");
    gallery.Photograph("main-window-first-start", main);
    FillSampleTree(main.Tree());
    gallery.Photograph("main-window", main);

    QWidget* top = backend.NativeWidget(main)->window();
    // Positions are kept in the screen's pixels, since dw and dh are added to the Qt window in
    // those same pixels; in designed pixels the differences would not match on a scaled screen.
    std::vector<std::pair<int, QRect>> before;
    for (const auto& control : main.Controls())
        before.emplace_back(control->Id(), backend.ToNative(control->GetRect()));
    const int dw = 200;
    const int dh = 100;
    top->resize(top->width() + dw, top->height() + dh);
    Settle(context, 300);
    gallery.Photograph("main-window-resized", main);

    using namespace mainwindow;
    // How far each edge has to travel. Equal values left and right move a control without changing
    // its width, 0 on the left and dw on the right stretch it, and four zeros pin it to the top
    // left corner.
    struct Follow
    {
        int id;
        int dLeft, dTop, dRight, dBottom;
    };
    // The status line, for example, has 0, 100, 200, 100: it goes down with the lower border,
    // keeps its height and becomes 200 wider.
    const std::vector<Follow> rules = {
        {kTree, 0, 0, dw, dh},      {kStatusLine, 0, dh, dw, dh},  {kBanner, 0, 0, 0, 0},
        {kButtonClose, 0, 0, 0, 0}, {kButtonDiscover, 0, 0, 0, 0}, {kButtonSettings, 0, 0, 0, 0},
        {kIconIP, dw, dh, dw, dh},  {kIconEth, dw, dh, dw, dh},    {kIconMSTP, dw, dh, dw, dh},
        {kLabelIP, dw, dh, dw, dh}, {kLabelEth, dw, dh, dw, dh},   {kLabelMSTP, dw, dh, dw, dh},
    };
    for (const Follow& rule : rules)
    {
        QRect old;
        for (const auto& [id, rect] : before)
            if (id == rule.id)
                old = rect;
        const ui::Control* control = main.GetDlgItem(rule.id);
        if (!control)
        {
            gallery.Fail("main-window", QString("control %1 is missing").arg(rule.id));
            continue;
        }
        const QRect now = backend.ToNative(control->GetRect());
        // Designed pixels are rounded on the way to the screen's: one pixel either way.
        auto near = [](int got, int want) { return std::abs(got - want) <= 1; };
        // With dRight = 200 a right edge that went from 549 to 748 passes, as 199 is within one
        // pixel, and 747 fails. QRect::right() is left + width - 1, but the 1 cancels out in the
        // difference.
        if (!near(now.left() - old.left(), rule.dLeft) || !near(now.top() - old.top(), rule.dTop) ||
            !near(now.right() - old.right(), rule.dRight) || !near(now.bottom() - old.bottom(), rule.dBottom))
            gallery.Fail("main-window",
                         QString("control %1 did not follow the resize: %2,%3,%4,%5 -> %6,%7,%8,%9")
                             .arg(rule.id)
                             .arg(old.left())
                             .arg(old.top())
                             .arg(old.right())
                             .arg(old.bottom())
                             .arg(now.left())
                             .arg(now.top())
                             .arg(now.right())
                             .arg(now.bottom()));
    }
    // The monitor list and the statistics windows belong to the main window.
    gallery.Photograph("monitor-list", main.MonitorList());
    // These windows are hidden, not destroyed, because they belong to main, which is still in use
    // and is torn down last.
    main.MonitorList().ShowWindow(false);
    gallery.Photograph("network-stats", main.NetworkStatsWindow());
    gallery.Photograph("mstp-stats", main.MSTPStatsWindow());
    main.NetworkStatsWindow().ShowWindow(false);
    main.MSTPStatsWindow().ShowWindow(false);
    main.DestroyWindow();
}

void SettingsSheet(Gallery& gallery, ui::Context& context)
{
    ui::PropertySheet sheet(context, "Settings");
    CSettings_Network network(context);
    CSettings_Preferences preferences(context);
    CSettings_autoupdate autoUpdate(context);
    CSettings_About about(context);
    sheet.AddPage(network);
    sheet.AddPage(preferences);
    sheet.AddPage(autoUpdate);
    sheet.AddPage(about);
    sheet.Create();
    // One name per page, in the order of the AddPage calls above; the loop runs to GetPageCount(),
    // so a fifth page needs a fifth name here.
    const char* names[] = {"settings-network", "settings-preferences", "settings-auto-update",
                           "settings-about"};
    for (int i = 0; i < sheet.GetPageCount(); ++i)
    {
        // Each page is taken twice, within the sheet and on its own, so 4 pages make 8
        // photographs. The page has to be made active first to be on view in both.
        sheet.SetActivePage(i);
        gallery.Photograph(names[i], sheet);
        gallery.Photograph(QString(names[i]) + "-page", *sheet.GetPage(i));
    }
    sheet.DestroyWindow();
}

// A report-view list as the monitor list and the statistics windows use it.
void ListWindow(Gallery& gallery, ui::Context& context)
{
    ui::Dialog window(context, "List", {560, 300});
    auto& list = window.AddControl<ui::ListControl>(1077, ui::Rect{10, 10, 550, 250},
                                                    ui::ListStyle{.fullRowSelect = true, .checkBoxes = true});
    window.AddControl<ui::Button>(ui::IDCANCEL, ui::Rect{470, 262, 550, 288}, "Close");
    list.InsertColumn(0, "Object", 160);
    list.InsertColumn(1, "present_value", 110);
    list.InsertColumn(2, "status_flags", 150);
    list.InsertColumn(3, "units", 100);
    for (int r = 0; r < 6; ++r)
    {
        list.InsertItem(r, "analog_input: " + std::to_string(r + 1));
        list.SetItemText(r, 1, std::to_string(20 + r) + ".5");
        list.SetItemText(r, 2, "{false,false,false,false}");
        list.SetItemText(r, 3, "degrees_celsius");
        // Rows 0, 2 and 4 get a check mark, while the row selected below is 1, so the picture
        // shows the two states on different rows.
        list.SetCheck(r, r % 2 == 0);
    }
    list.SetSelected(1, true);
    window.Create();
    gallery.Photograph("list-control", window);
    window.DestroyWindow();
}

int RunGallery(QtBackend& backend, ui::Context& context, const QString& folder)
{
    QDir().mkpath(folder);
    Gallery gallery(backend, context, folder);
    MainWindow(gallery, backend, context);
    gallery.Dialog<CReadPropertyDlg>("read-property");
    gallery.Dialog<ReadPropertyIndexDlg>("read-property-index");
    gallery.Dialog<CWhoIsDlg>("who-is");
    gallery.Dialog<CCommandWriteDlg>("write");
    gallery.Dialog<CWriteSimpleDlg>("write-property");
    gallery.Dialog<CAddObjectDlg>("add-object");
    gallery.Dialog<CComandDiscoveryDlg>("discover");
    gallery.Dialog<CCommandRefreshDlg>("refresh");
    gallery.Dialog<CCommandReportDlg>("report");
    gallery.Dialog<CProfileDlg>("profile");
    gallery.Dialog<CFYIMessageDlg>("fyi-box",
                                   [](CFYIMessageDlg& box)
                                   {
                                       box.m_caption = theFYIMessages.GetFYITitle(16);
                                       box.m_text = theFYIMessages.GetFYIText(16);
                                       box.m_type = ui::MB_ICONWARNING;
                                       box.m_hideCheckBox = false;
                                   });
    gallery.Dialog<CERRMessageDlg>("error-list",
                                   [](CERRMessageDlg& list)
                                   {
                                       list.AddError("Request timed out", "Request timed out\nDevice: 1001");
                                       list.AddError("Error: property - unknown_property",
                                                     "Error class property, code unknown_property");
                                   });
    SettingsSheet(gallery, context);
    ListWindow(gallery, context);
    gallery.Dialog<CMonitorListSettingsDlg>("monitor-list-chooser");
    std::printf("%d windows, %d failures; screenshots and descriptions in %s\n", gallery.Windows(),
                gallery.Failures(), qPrintable(folder));
    // The count is reduced to 0 or 1 because an exit status keeps only eight bits: 256 failures
    // returned as they are would read as success.
    return gallery.Failures() == 0 ? 0 : 1;
}

// The time a tree of devices x objects x properties takes to appear: items go into
// the tree model device by device (as the answers of a discovery come in, with the
// window's events handled after each device), then the window is painted.
int RunTreeBench(QtBackend& backend, ui::Context& context, int devices, int objects, int properties)
{
    CQuarrowDlg main(context);
    main.Create();
    main.KillTimer(1);
    main.KillTimer(5);
    main.ShowWindow(true);
    // The empty window is shown and painted first, so opening it does not count in the times
    // below.
    Settle(context, 200);
    QWidget* top = backend.NativeWidget(main)->window();
    auto* native = top->findChild<QTreeWidget*>();
    ui::TreeControl& tree = main.Tree();

    QElapsedTimer total;
    total.start();
    qint64 slowestDevice = 0;
    const ui::TreeItem network = tree.InsertItem("Network: 0 ", tree.InsertItem("BACnet IP"));
    for (int d = 0; d < devices; ++d)
    {
        QElapsedTimer one;
        one.start();
        const ui::TreeItem device =
            tree.InsertItem("device: " + std::to_string(1001 + d) + " Device", network);
        for (int o = 0; o < objects; ++o)
        {
            const ui::TreeItem object = tree.InsertItem(
                "analog_value: " + std::to_string(o + 1) + " AV-" + std::to_string(o + 1), device);
            // std::to_string writes a double with six decimals: object index 3 gives "1.500000".
            // In all, devices x (1 + objects x (1 + properties)) + 2 items go in; 10, 20 and 30
            // make 10 x 621 + 2 = 6212.
            for (int p = 0; p < properties; ++p)
                tree.InsertItem("property_" + std::to_string(p) + ": " + std::to_string(o * 0.5), object);
        }
        // The window goes on handling its events between two answers.
        QCoreApplication::processEvents();
        slowestDevice = std::max(slowestDevice, one.elapsed());
    }
    const qint64 filled = total.elapsed();

    QElapsedTimer paint;
    paint.start();
    QCoreApplication::processEvents();
    // repaint() paints before it returns, where update() would only queue the work, so the elapsed
    // time includes the painting.
    top->repaint();
    const qint64 painted = paint.elapsed();

    paint.restart();
    native->expandAll();
    QCoreApplication::processEvents();
    top->repaint();
    const qint64 expanded = paint.elapsed();

    paint.restart();
    native->scrollToBottom();
    QCoreApplication::processEvents();
    top->repaint();
    const qint64 scrolled = paint.elapsed();

    std::printf("tree of %d devices x %d objects x %d properties: %d items\n", devices, objects, properties,
                tree.GetCount());
    std::printf("filling the tree: %lld ms (slowest device %lld ms)\n", static_cast<long long>(filled),
                static_cast<long long>(slowestDevice));
    std::printf("last answer to painted tree: %lld ms\n", static_cast<long long>(painted));
    std::printf("expanding every item and painting: %lld ms\n", static_cast<long long>(expanded));
    std::printf("scrolling to the end and painting: %lld ms\n", static_cast<long long>(scrolled));
    main.DestroyWindow();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quarrow");
    // Between two dialogs there may be no open window; by default Qt would then ask the
    // application to quit in the middle of the run.
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt takes out the options it recognises, such as -platform, so they do not disturb the counts
    // checked below.
    const QStringList args = QApplication::arguments();

    ui::SteadyClock clock;
    QtBackend backend;
    ui::Context context(backend, clock);
    backend.Attach(context);

    // toInt() gives 0 for a text that is no number, and a count of 0 skips its loop: with 0
    // devices only the link and the network remain.
    if (args.size() == 5 && args[1] == "--bench-tree")
        return RunTreeBench(backend, context, args[2].toInt(), args[3].toInt(), args[4].toInt());
    // A leading "--" is refused as a folder, so a mistyped option ends in the usage text instead
    // of a new folder.
    if (args.size() == 2 && !args[1].startsWith("--"))
        return RunGallery(backend, context, args[1]);
    std::fprintf(stderr, "usage: quarrow_gallery <folder> | --bench-tree <devices> <objects> <properties>\n");
    return 2;
}
