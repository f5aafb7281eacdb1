// Quarrow program entry: the Qt application, the widget layer on its Qt back end, and the application object.
#include "app/QuarrowApp.h"
#include "platform/qt/QtBackend.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Context.h"

#include <QApplication>

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Quarrow");
    QApplication::setQuitOnLastWindowClosed(false);

    ui::SteadyClock clock;
    QtBackend backend;
    ui::Context context(backend, clock);
    backend.Attach(context);

    // Test hook only: the window tests name a folder for their artifacts here, and
    // the end-to-end test asks for the windows' state through it while it drives
    // the program with real input.
    if (const char* folder = std::getenv("QUARROW_TEST_HOOK"); folder && *folder)
    {
        const char* delay = std::getenv("QUARROW_TEST_HOOK_DELAY_MS");
        const char* serve = std::getenv("QUARROW_TEST_HOOK_SERVE");
        backend.EnableTestHook(folder, delay ? std::atoi(delay) : 1500, serve && std::string(serve) == "1");
    }

    CQuarrowApp theApp(context);
    theApp.InitInstance();
    return 0;
}
