// Qt 6 back end of the widget layer: native windows mirror the models, and Qt's
// input becomes events of the layer's queue.
#pragma once

#include "platform/ui/Backend.h"
#include "platform/ui/Context.h"

#include <QPointer>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QObject;
class QTimer;
class QtWindow;
class QWidget;
class QWindow;

class QtBackend final : public ui::Backend
{
  public:
    // Made after the QApplication; sets LC_NUMERIC back to "C".
    QtBackend();
    ~QtBackend() override;

    void Attach(ui::Context& context) { m_context = &context; }
    ui::Context& GetContext() const { return *m_context; }
    void Post(const ui::Event& event) { m_context->Post(event); }

    // Test hook: with QUARROW_TEST_HOOK naming a folder, the first main window is
    // described and photographed there a moment after it appears, then quit
    // through its File > Quit menu item. With `serve` it is not quit: instead each
    // file "request-NAME" that appears in the folder is answered with a description
    // of every window and of an open popup menu ("state-NAME.txt"), a screenshot
    // ("NAME.png") and, last, the file "done-NAME".
    void EnableTestHook(const std::string& folder, int delayMs, bool serve = false);

    // ---- designed pixels to the screen's ----
    // Windows are designed for a dialog font of 6 x 13 pixels (average character
    // width x height); the back end scales them by the font the widgets really
    // use, so that texts keep fitting their controls at any font size or DPI.
    double ScaleX() const { return m_scaleX; }
    double ScaleY() const { return m_scaleY; }
    int ToNativeX(int x) const;
    int ToNativeY(int y) const;
    QRect ToNative(const ui::Rect& r) const;
    int FromNativeX(int x) const;
    int FromNativeY(int y) const;
    // Measures the application font (at the first window, once Qt is running).
    void MeasureFont();

    // For tests: each window's description and the texts that do not fit their
    // controls, one line each; and the window's native widget.
    QString DescribeWindows() const;
    QString DescribeWindow(const ui::Window& window) const;
    QWidget* NativeWidget(const ui::Window& window) const;

    // ui::Backend
    void WindowCreated(ui::Window& window) override;
    void WindowDestroyed(ui::Window& window) override;
    void WindowShown(ui::Window& window, bool shown) override;
    void WindowShownWithoutActivating(ui::Window& window) override;
    void WindowRaised(ui::Window& window) override;
    void WindowChanged(ui::Window& window, ui::WindowChange change) override;
    void ControlAdded(ui::Window& window, ui::Control& control) override;
    void ModalStarted(ui::Dialog& dialog) override;
    void ModalEnded(ui::Dialog& dialog) override;
    void Poll() override;
    void Wait(std::optional<ui::Millis> deadline) override;
    int MessageBox(ui::Window* owner, const std::string& text, const std::string& caption,
                   unsigned type) override;
    std::optional<std::string> FileDialog(ui::Window* owner, const ui::FileDialogRequest& request) override;
    int TrackPopupMenu(ui::Window& owner, const ui::Menu& menu, ui::Point screen) override;
    bool SetClipboardText(const std::string& text) override;
    std::optional<std::string> GetClipboardText() override;
    ui::Point GetCursorPos() override;

  private:
    QtWindow* Find(const ui::Window& window) const;
    QWidget* OwnerWidget(ui::Window* owner) const;
    void RunTestHook(QtWindow& window);
    void ServeTestRequests();

    // The program's own window that last had the keyboard (none at first).
    QWidget* LastActive() const;
    void FocusWindowChanged(QWindow* focus);
    // The keyboard is to stay with the window the program has just handed it to.
    void KeyboardHandedTo(QWidget* top);
    // A mouse press on one of the program's windows: it takes the keyboard.
    void WindowPressed(QWindow* pressed);

    // Watches the mouse presses, and keeps the program running inside every loop
    // that Qt runs itself (a box the file dialog opens, a drag): at the first window.
    void WatchPressesAndQtLoops();
    // Set for the program's next timer or queued input when a loop of Qt's own, deeper
    // than the layer's, is about to wait.
    void ArmKeeper();
    // Dispatches what the layer has due, from inside such a loop.
    void RunInsideQtLoop();
    // The layer's modal loop, run until `finished` holds: its timers and queue go on.
    void RunLayerLoopUntil(const std::function<bool()>& finished);

    ui::Context* m_context = nullptr;
    QPointer<QWidget> m_lastActive;
    // The window the program last raised and handed the keyboard, for a moment: where
    // the window manager hands the keyboard first to a window that came up without it
    // (the error list, shown while a dialog was open, is next in its focus order when
    // the dialog closes), the keyboard goes on to this one.
    QPointer<QWidget> m_keyboardBack;
    std::chrono::steady_clock::time_point m_keyboardBackUntil;
    bool m_watchingFocus = false;
    std::unique_ptr<QObject> m_pressWatch;
    std::unique_ptr<QTimer> m_keeper;
    // The depth of Qt's loops at which the layer's loop runs (the program's own loop
    // runs at 0: it never enters one of Qt's).
    int m_layerLoopLevel = 0;
    std::map<ui::WindowId, std::unique_ptr<QtWindow>> m_windows;
    std::string m_hookFolder;
    int m_hookDelayMs = 0;
    bool m_hookArmed = false;
    bool m_hookServe = false;
    bool m_measured = false;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
};
