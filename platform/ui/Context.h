// The widget layer's run-time: event queue, per-window timers, clock, modal loops
// and the services of the back end (boxes, file dialogs, menus, clipboard).
#pragma once

#include "platform/ui/Backend.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Event.h"

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ui
{

class Window;
class Dialog;

class Context
{
  public:
    Context(Backend& backend, Clock& clock);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    Backend& GetBackend() const { return m_backend; }
    Clock& GetClock() const { return *m_clock; }
    void SetClock(Clock& clock) { m_clock = &clock; }
    // Caption of application message boxes.
    void SetAppName(const std::string& name) { m_appName = name; }
    const std::string& AppName() const { return m_appName; }

    // ---- queue ----
    void Post(const Event& event);
    size_t PendingEvents() const { return m_queue.size(); }
    // Dispatches at most one event: a queued one, else a due timer. Never blocks,
    // and may be called again from inside the handler it dispatches.
    bool PumpMessages();
    // Nothing to dispatch: lets the back end wait for input or the next timer.
    void Idle();
    // Repaints the windows now, dispatching nothing (the keep-alive of long operations).
    void Repaint() { m_backend.Poll(); }
    // Runs a dialog's modal loop until it ends; returns its result. A dialog given
    // no owner or parent is owned, while it runs, by the window it was raised from
    // (`PromptOwner`).
    int RunModal(Dialog& dialog);
    // A dialog whose end was asked for leaves the screen at once and hands the
    // keyboard back to the window it was raised from, which comes to the front:
    // its loop may return only later (a wait nested in it runs on), and keys typed
    // meanwhile go to that window, never to the closed dialog or another window.
    void CloseModal(Dialog& dialog);
    // Ends every running modal loop with IDCANCEL (a test that stalled).
    void AbortModalLoops();
    const std::vector<Dialog*>& ModalStack() const { return m_modal; }

    // ---- timers ----
    bool SetTimer(Window& window, unsigned id, unsigned periodMs);
    bool KillTimer(Window& window, unsigned id);
    void KillTimers(Window& window);
    bool HasTimer(const Window& window, unsigned id) const;
    std::optional<Millis> NextTimerDue() const;

    // ---- windows ----
    WindowId Register(Window& window);
    void Unregister(Window& window);
    Window* Find(WindowId id) const;
    // The windows placed inside `parent` (pages of a sheet).
    std::vector<Window*> ChildrenOf(const Window& parent) const;

    // ---- services ----
    // The window a box, dialog or file dialog raised now belongs to: the top-level
    // window whose input or timer is being handled (the innermost such handler that
    // runs in a shown window; a hidden one passes to its owner), else the innermost
    // modal dialog. Closing the prompt hands the keyboard back to that window, so an
    // Escape meant for a window the main window owns never reaches the main window.
    Window* PromptOwner() const;
    // Boxes and file dialogs without an owner belong to `PromptOwner`.
    int MessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned type);
    // The application's box: its name as caption.
    int AppMessageBox(const std::string& text, unsigned type = MB_OK);
    std::optional<std::string> FileDialog(Window* owner, const FileDialogRequest& request);
    int TrackPopupMenu(Window& owner, const Menu& menu, Point screen);
    bool SetClipboardText(const std::string& text) { return m_backend.SetClipboardText(text); }
    std::optional<std::string> GetClipboardText() { return m_backend.GetClipboardText(); }
    Point GetCursorPos() { return m_backend.GetCursorPos(); }

  private:
    struct TimerKey
    {
        WindowId window;
        unsigned id;
        bool operator<(const TimerKey& o) const { return window != o.window ? window < o.window : id < o.id; }
    };
    struct Timer
    {
        Millis period;
        Millis due;
    };
    bool DispatchDueTimer();
    // Hands the keyboard to the window (or, where it is hidden or gone, to the
    // nearest shown window that owns it) and brings it to the front.
    void ReturnKeyboard(WindowId window);
    // Hands the event to its window, which is the prompts' owner meanwhile.
    void Deliver(Window& window, const Event& event);

    Backend& m_backend;
    Clock* m_clock;
    std::string m_appName = "Quarrow";
    std::deque<Event> m_queue;
    std::map<TimerKey, Timer> m_timers;
    std::map<WindowId, Window*> m_windows;
    WindowId m_nextId = 1;
    std::vector<Dialog*> m_modal;
    // The windows whose events are being handled, the innermost last.
    std::vector<WindowId> m_handling;
};

} // namespace ui
