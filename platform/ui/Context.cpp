// The widget layer's run-time: queue, timers, modal loops and back-end services.
#include "platform/ui/Context.h"

#include "platform/ui/Window.h"

#include <algorithm>

namespace ui
{

// Runs the event side of the widget layer on one thread of control: each pump polls the back end,
// then hands one queued event or, with the queue empty, one due timer to its window. Modal dialogs
// are nested loops over that same pump, so handlers can be re-entered. Queue, timers and the stack
// of running handlers refer to windows by id and look them up when needed, so a window may vanish
// at any point in between. That handler stack also decides which window owns a prompt.
Context::Context(Backend& backend, Clock& clock) : m_backend(backend), m_clock(&clock) {}

Context::~Context() = default;

void Context::Post(const Event& event)
{
    m_queue.push_back(event);
}

bool Context::PumpMessages()
{
    // Polled before the queue is tested, so input that has just arrived goes ahead of timers,
    // which get a turn only when the queue is empty.
    m_backend.Poll();
    if (!m_queue.empty())
    {
        // Taken off the queue before dispatch, so a nested pump sees the next one.
        const Event event = m_queue.front();
        m_queue.pop_front();
        if (event.kind == EventKind::Timer &&
            !m_timers.count({event.window, static_cast<unsigned>(event.id)}))
            return true; // the timer was killed after the event was posted
        if (Window* window = Find(event.window))
            Deliver(*window, event);
        // True even if the window is gone: an event was used up, so the caller pumps again instead
        // of going idle.
        return true;
    }
    return DispatchDueTimer();
}

void Context::Deliver(Window& window, const Event& event)
{
    // The id is kept rather than the pointer, because the handler may destroy its own window while
    // nested prompts still read this stack.
    m_handling.push_back(window.Id());
    try
    {
        window.HandleEvent(event);
    }
    catch (...)
    {
        m_handling.pop_back();
        throw;
    }
    m_handling.pop_back();
}

bool Context::DispatchDueTimer()
{
    const Millis now = m_clock->Now();
    auto best = m_timers.end();
    // Picks the longest overdue timer; on equal due times the strict comparison keeps the first in
    // key order, the lower window id and then the lower timer id.
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
        if (it->second.due <= now && (best == m_timers.end() || it->second.due < best->second.due))
            best = it;
    if (best == m_timers.end())
        return false;
    // Counted from now, not from the old due time, so missed periods collapse into one event:
    // period 100, due at 1000, dispatched at 1350, next due at 1450. Set before the handler runs,
    // or a pump nested in it would find the same timer still due.
    best->second.due = now + best->second.period;
    const TimerKey key = best->first;
    Window* window = Find(key.window);
    if (!window)
        return true;
    Event event;
    event.kind = EventKind::Timer;
    event.window = key.window;
    event.id = static_cast<int>(key.id);
    Deliver(*window, event);
    return true;
}

void Context::Idle()
{
    m_backend.Wait(NextTimerDue());
}

int Context::RunModal(Dialog& dialog)
{
    dialog.m_modal = true;
    // Cleared before Create, so that an end requested during creation survives and the loop is
    // skipped.
    dialog.m_endRequested = false;
    dialog.m_result = 0;
    // Owned, for this run, by the window it was raised from: stacked over that window,
    // which takes the keyboard back when the dialog closes.
    Window* from = PromptOwner();
    // PromptOwner names the dialog itself when one of its own events is being handled; it must not
    // become its own owner.
    if (from == &dialog)
        from = nullptr;
    dialog.m_cameFrom = from ? from->Id() : 0;
    // Remembered so that finish takes away only an owner lent here, never one the dialog already
    // had.
    const bool lent = !dialog.GetOwner() && !dialog.GetParent();
    if (lent && from)
        dialog.SetOwner(from);
    m_modal.push_back(&dialog);
    bool started = false;
    // A handler that throws ends the loop too: the dialog still leaves the modal
    // stack and its window goes, so that no stale dialog is left behind.
    const auto finish = [&]
    {
        if (started)
            m_backend.ModalEnded(dialog);
        m_modal.erase(std::remove(m_modal.begin(), m_modal.end(), &dialog), m_modal.end());
        // Comes before DestroyWindow so that the dialog is hidden and the keyboard handed back
        // first; does nothing if the dialog was already closed when its end was requested.
        CloseModal(dialog);
        dialog.DestroyWindow();
        dialog.m_modal = false;
        if (lent)
            dialog.SetOwner(nullptr);
    };
    try
    {
        if (dialog.Create() && !dialog.m_endRequested)
        {
            dialog.ShowWindow(true);
            dialog.m_modalShown = true;
            m_backend.ModalStarted(dialog);
            started = true;
            while (!dialog.m_endRequested)
            {
                if (!PumpMessages())
                    Idle();
            }
        }
    }
    catch (...)
    {
        finish();
        throw;
    }
    finish();
    return dialog.m_result;
}

void Context::CloseModal(Dialog& dialog)
{
    // The flag lets only the first call after a showing act. A second one would raise the earlier
    // window again, over whatever the user has moved to since.
    if (!dialog.m_modalShown)
        return;
    dialog.m_modalShown = false;
    dialog.ShowWindow(false);
    ReturnKeyboard(dialog.m_cameFrom);
}

void Context::ReturnKeyboard(WindowId id)
{
    // An id of 0, meaning no earlier window, finds nothing because ids start at 1, and then no
    // window is raised.
    Window* window = Find(id);
    while (window && window->GetParent())
        window = window->GetParent();
    while (window && !(window->IsCreated() && window->IsWindowVisible()))
        window = window->GetOwner();
    if (window)
        m_backend.WindowRaised(*window);
}

void Context::AbortModalLoops()
{
    for (Dialog* dialog : m_modal)
    {
        // Dialogs already ending keep their own result. Only flags are set here; each loop stops
        // when control returns to its test in RunModal.
        if (!dialog->m_endRequested)
        {
            dialog->m_endRequested = true;
            dialog->m_result = IDCANCEL;
        }
    }
}

bool Context::SetTimer(Window& window, unsigned id, unsigned periodMs)
{
    // A period of 0 becomes 1 ms; otherwise the timer would be due again at once and the pump
    // would never run dry. Setting an existing id replaces its period and restarts it.
    const Millis period{std::max(1u, periodMs)};
    m_timers[{window.Id(), id}] = Timer{period, m_clock->Now() + period};
    return true;
}

bool Context::KillTimer(Window& window, unsigned id)
{
    return m_timers.erase({window.Id(), id}) != 0;
}

void Context::KillTimers(Window& window)
{
    for (auto it = m_timers.begin(); it != m_timers.end();)
    {
        if (it->first.window == window.Id())
            it = m_timers.erase(it);
        else
            ++it;
    }
}

bool Context::HasTimer(const Window& window, unsigned id) const
{
    return m_timers.count({window.Id(), id}) != 0;
}

std::optional<Millis> Context::NextTimerDue() const
{
    std::optional<Millis> next;
    for (const auto& [key, timer] : m_timers)
        if (!next || timer.due < *next)
            next = timer.due;
    return next;
}

WindowId Context::Register(Window& window)
{
    // Ids count up and are not handed out again after Unregister, so a stale event cannot reach a
    // newer window.
    const WindowId id = m_nextId++;
    m_windows[id] = &window;
    return id;
}

void Context::Unregister(Window& window)
{
    KillTimers(window);
    m_windows.erase(window.Id());
    // Events still queued for it are dropped when they come up.
}

Window* Context::Find(WindowId id) const
{
    const auto it = m_windows.find(id);
    return it == m_windows.end() ? nullptr : it->second;
}

std::vector<Window*> Context::ChildrenOf(const Window& parent) const
{
    std::vector<Window*> out;
    for (const auto& [id, window] : m_windows)
        if (window->GetParent() == &parent)
            out.push_back(window);
    return out;
}

Window* Context::PromptOwner() const
{
    // Searched from the innermost handler outwards; a window that is gone, or has no shown window
    // in its owner chain, yields to the next handler.
    for (auto it = m_handling.rbegin(); it != m_handling.rend(); ++it)
    {
        Window* window = Find(*it);
        // A page's events belong to its sheet.
        while (window && window->GetParent())
            window = window->GetParent();
        // A window that has hidden itself hands its prompts to its owner.
        while (window && !(window->IsCreated() && window->IsWindowVisible()))
            window = window->GetOwner();
        if (window)
            return window;
    }
    return m_modal.empty() ? nullptr : m_modal.back();
}

int Context::MessageBox(Window* owner, const std::string& text, const std::string& caption, unsigned type)
{
    return m_backend.MessageBox(owner ? owner : PromptOwner(), text, caption, type);
}

int Context::AppMessageBox(const std::string& text, unsigned type)
{
    return MessageBox(nullptr, text, m_appName, type);
}

std::optional<std::string> Context::FileDialog(Window* owner, const FileDialogRequest& request)
{
    return m_backend.FileDialog(owner ? owner : PromptOwner(), request);
}

int Context::TrackPopupMenu(Window& owner, const Menu& menu, Point screen)
{
    return m_backend.TrackPopupMenu(owner, menu, screen);
}

} // namespace ui
