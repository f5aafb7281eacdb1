// Headless back end: scripted prompts, transcript, posted operator input, manual time.
#include "platform/ui/HeadlessBackend.h"

#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdio>

namespace ui
{

namespace
{

// Plays the operator and the native toolkit without a screen. Tests queue the expected prompts and
// post input as events; RunFor and RunPending then pump the context, which stores and delivers
// those events. A prompt takes the front script entry as its answer, so the script must list
// prompts in the order they appear. Time is a manual clock moved by RunFor and Wait, and what
// happens goes into a transcript, with mismatches also kept as failures.
std::string Hex(unsigned value)
{
    char buf[16];
    // Pads to at least two digits, so 4 gives "0x04" and 0x124 gives "0x124".
    std::snprintf(buf, sizeof buf, "0x%02X", value);
    return buf;
}

// Where a prompt is shown: over its owner, named by its caption.
std::string Over(const Window* owner)
{
    return owner ? " over \"" + owner->GetWindowText() + "\"" : std::string();
}

const char* PromptName(int kind)
{
    // Indexed by a Prompt value cast to int, so the names must stay in the order of that enum.
    static const char* const names[] = {"message box", "dialog", "menu", "file dialog"};
    return names[kind];
}

} // namespace

HeadlessBackend::HeadlessBackend() : m_context(*this, m_clock) {}

HeadlessBackend::~HeadlessBackend() = default;

void HeadlessBackend::ExpectMessageBox(const std::string& textPart, int button)
{
    m_script.push_back({Prompt::MessageBox, textPart, button, {}, {}});
}

void HeadlessBackend::ExpectDialog(const std::string& caption, std::function<void(Dialog&)> operatorAction)
{
    // The action is only stored here; Wait runs it once the dialog is on top of the modal stack.
    m_script.push_back({Prompt::Dialog, caption, 0, {}, std::move(operatorAction)});
}

void HeadlessBackend::ExpectMenu(int command)
{
    m_script.push_back({Prompt::Menu, {}, command, {}, {}});
}

void HeadlessBackend::ExpectFileDialog(std::optional<std::string> path)
{
    m_script.push_back({Prompt::FileDialog, {}, 0, std::move(path), {}});
}

bool HeadlessBackend::TranscriptHas(const std::string& part) const
{
    // Looks within one line at a time, so a part that spans two records is not found.
    for (const std::string& line : m_transcript)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

void HeadlessBackend::Fail(const std::string& what)
{
    // Execution goes on after a failure; the line in the transcript shows where among the other
    // records it happened.
    m_failures.push_back(what);
    Record("FAILURE: " + what);
}

std::optional<HeadlessBackend::Entry> HeadlessBackend::Next(Prompt kind, const std::string& what)
{
    if (m_script.empty())
    {
        Fail(std::string("unexpected ") + PromptName(static_cast<int>(kind)) + ": " + what);
        return std::nullopt;
    }
    // The entry is used up even when it turns out not to match, so the next prompt is compared
    // with the one after it.
    Entry entry = std::move(m_script.front());
    m_script.pop_front();
    // A message box needs only to contain the scripted text, a dialog caption must be equal, and
    // menus and file dialogs match by kind alone.
    const bool textOk = kind == Prompt::MessageBox ? what.find(entry.text) != std::string::npos
                        : kind == Prompt::Dialog   ? what == entry.text
                                                   : true;
    if (entry.kind != kind || !textOk)
    {
        Fail(std::string("expected ") + PromptName(static_cast<int>(entry.kind)) + " \"" + entry.text +
             "\", got " + PromptName(static_cast<int>(kind)) + ": " + what);
        return std::nullopt;
    }
    return entry;
}

// ---- operator input ----

Event HeadlessBackend::MakeEvent(Window& window, EventKind kind, int id)
{
    Event event;
    event.kind = kind;
    event.window = window.Id();
    event.id = id;
    // The pointer position is taken when the event is made, so moving the pointer later does not
    // change events already posted.
    event.cursor = m_cursor;
    return event;
}

void HeadlessBackend::Click(Window& window, int controlId)
{
    Notify(window, controlId, ui::Notify::Click);
}

void HeadlessBackend::Command(Window& window, int id)
{
    m_context.Post(MakeEvent(window, EventKind::Command, id));
}

void HeadlessBackend::TypeText(Window& window, int controlId, const std::string& text)
{
    // One Char event per code point, not per byte, and with no KeyDown or KeyUp around it.
    for (char32_t ch : Utf8ToU32(text))
    {
        Event event = MakeEvent(window, EventKind::Char, controlId);
        event.ch = ch;
        m_context.Post(event);
    }
}

void HeadlessBackend::KeyDown(Window& window, int controlId, unsigned key, unsigned modifiers)
{
    Event event = MakeEvent(window, EventKind::KeyDown, controlId);
    event.key = key;
    event.modifiers = modifiers;
    m_context.Post(event);
}

void HeadlessBackend::KeyUp(Window& window, int controlId, unsigned key, unsigned modifiers)
{
    Event event = MakeEvent(window, EventKind::KeyUp, controlId);
    event.key = key;
    event.modifiers = modifiers;
    m_context.Post(event);
}

void HeadlessBackend::PressKey(Window& window, int controlId, unsigned key, bool ctrl)
{
    // With `ctrl` this posts four events: Ctrl down, key down, key up, Ctrl up. The last carries
    // no modifiers because Ctrl is released by then.
    const unsigned mods = ctrl ? static_cast<unsigned>(KM_CONTROL) : 0u;
    if (ctrl)
        KeyDown(window, controlId, VK_CONTROL, mods);
    KeyDown(window, controlId, key, mods);
    KeyUp(window, controlId, key, mods);
    if (ctrl)
        KeyUp(window, controlId, VK_CONTROL, 0);
}

void HeadlessBackend::Notify(Window& window, int controlId, ui::Notify code, TreeItem item, int row)
{
    Event event = MakeEvent(window, EventKind::Notify, controlId);
    event.notify = code;
    event.item = item;
    event.row = row;
    m_context.Post(event);
}

void HeadlessBackend::Resize(Window& window, int width, int height)
{
    Event event = MakeEvent(window, EventKind::Size, 0);
    event.size = {width, height};
    m_context.Post(event);
}

void HeadlessBackend::Close(Window& window)
{
    m_context.Post(MakeEvent(window, EventKind::Close, 0));
}

// ---- time ----

void HeadlessBackend::RunFor(Millis span)
{
    const Millis target = m_clock.Now() + span;
    for (;;)
    {
        // Pending work is drained before the clock moves, so handlers see the time at which their
        // events became due.
        if (m_context.PumpMessages())
            continue;
        const auto next = m_context.NextTimerDue();
        // The next stop is the earliest timer up to and including the target, else the target
        // itself. The max keeps an overdue timer from giving a stop in the past. From 0 with a
        // span of 100 and a timer every 40, the stops are 40, 80 and 100.
        const Millis to = next && *next <= target ? std::max(*next, m_clock.Now()) : target;
        if (m_pace && to > m_clock.Now())
        {
            // The pace function may cut the way to the stop into smaller steps, of at least 1 ms
            // so that the loop advances. With 50 ms to go and a pace of 20, the clock moves 20 and
            // 20, pumping after each; the last 10 fall through to the exact setting below.
            const Millis step = std::max(Millis(1), m_pace(to - m_clock.Now()));
            if (step < to - m_clock.Now())
            {
                m_clock.Advance(step);
                continue;
            }
        }
        if (next && *next <= target)
        {
            if (*next > m_clock.Now())
                m_clock.Set(*next);
            continue;
        }
        // A nested loop may have moved the clock past the target already.
        if (target > m_clock.Now())
            m_clock.Set(target);
        break;
    }
}

void HeadlessBackend::RunPending()
{
    // Handles what is ready now without moving the clock, so timers due later stay pending.
    while (m_context.PumpMessages())
    {
    }
}

// ---- Backend ----

void HeadlessBackend::WindowCreated(Window& window)
{
    Record("window \"" + window.GetWindowText() + "\" created");
}

void HeadlessBackend::WindowDestroyed(Window& window)
{
    Record("window \"" + window.GetWindowText() + "\" destroyed");
}

void HeadlessBackend::WindowShown(Window& window, bool shown)
{
    Record("window \"" + window.GetWindowText() + (shown ? "\" shown" : "\" hidden"));
}

void HeadlessBackend::WindowShownWithoutActivating(Window& window)
{
    Record("window \"" + window.GetWindowText() + "\" shown without activating");
}

void HeadlessBackend::WindowRaised(Window& window)
{
    Record("window \"" + window.GetWindowText() + "\" raised");
}

void HeadlessBackend::WindowChanged(Window& window, WindowChange change)
{
    if (change == WindowChange::Caption)
        Record("window caption \"" + window.GetWindowText() + "\"");
    if (change == WindowChange::Menu && window.GetMenu())
        Record("window \"" + window.GetWindowText() + "\" menu: " + window.GetMenu()->Describe());
}

void HeadlessBackend::ModalStarted(Dialog& dialog)
{
    Record("dialog \"" + dialog.GetWindowText() + "\" opened" + Over(dialog.GetOwner()));
    // Wait measures its stall limit from this moment.
    m_modalSince[&dialog] = m_clock.Now();
    if (auto entry = Next(Prompt::Dialog, dialog.GetWindowText()))
    {
        // Wait takes an empty function to mean that the action has already run, so an entry
        // without an action gets one that does nothing.
        m_pendingActions[&dialog] = entry->action ? entry->action : [](Dialog&) {};
    }
    else
    {
        // Not in the script: the operator cancels it, and the test has failed.
        m_pendingActions[&dialog] = [](Dialog& d) { d.EndDialog(IDCANCEL); };
    }
}

void HeadlessBackend::ModalEnded(Dialog& dialog)
{
    // Both maps are keyed by the dialog's address, which a later dialog may reuse; a leftover
    // entry would then be taken for its own.
    m_pendingActions.erase(&dialog);
    m_modalSince.erase(&dialog);
    Record("dialog \"" + dialog.GetWindowText() + "\" closed -> " + std::to_string(dialog.Result()));
}

void HeadlessBackend::Wait(std::optional<Millis> deadline)
{
    const auto& stack = m_context.ModalStack();
    Dialog* top = stack.empty() ? nullptr : stack.back();
    if (top)
    {
        const auto it = m_pendingActions.find(top);
        if (it != m_pendingActions.end() && it->second)
        {
            // The action is moved out and its slot emptied before the call. It may open a nested
            // dialog or end this one, which re-enters Wait or erases the entry, and it must run
            // only once.
            const auto action = std::move(it->second);
            it->second = nullptr;
            action(*top);
            return;
        }
    }
    // Counted from the opening of the dialog rather than from now, so a repeating timer cannot
    // keep an unanswered dialog waiting forever. With a limit of 5000 ms, a dialog opened at 1000
    // may wait until 6000 but not 6001. With no deadline nothing could wake it, and it fails at
    // once.
    const Millis since = top && m_modalSince.count(top) ? m_modalSince[top] : m_clock.Now();
    if (!deadline || *deadline - since > m_stallLimit)
    {
        Fail("dialog \"" + (top ? top->GetWindowText() : std::string()) +
             "\" waits for input the test never gives");
        m_context.AbortModalLoops();
        return;
    }
    if (*deadline > m_clock.Now())
        m_clock.Set(*deadline);
}

int HeadlessBackend::MessageBox(Window* owner, const std::string& text, const std::string& caption,
                                unsigned type)
{
    // The script is matched against the text; the caption only reaches the transcript.
    const auto entry = Next(Prompt::MessageBox, text);
    // An unexpected box is answered as Escape would answer it.
    const int answer = entry ? entry->answer : KeysOfMessageBox(type).escapeButton;
    Record("message box \"" + caption + "\" " + Hex(type) + ": " + text + " -> " + std::to_string(answer) +
           Over(owner));
    return answer;
}

std::optional<std::string> HeadlessBackend::FileDialog(Window* owner, const FileDialogRequest& request)
{
    std::string what = std::string(request.save ? "save" : "open") + " file \"" + request.fileName + "\"";
    if (!request.folder.empty())
        what += " in \"" + request.folder + "\"";
    const auto entry = Next(Prompt::FileDialog, what);
    // No path means cancelled, whether the script asked for that or the prompt was unexpected;
    // only the latter is also a failure.
    const std::optional<std::string> answer = entry ? entry->path : std::nullopt;
    Record(what + " -> " + (answer ? *answer : std::string("cancelled")) + Over(owner));
    return answer;
}

int HeadlessBackend::TrackPopupMenu(Window&, const Menu& menu, Point)
{
    const std::string what = menu.Describe();
    const auto entry = Next(Prompt::Menu, what);
    int answer = entry ? entry->answer : 0;
    // 0 stands for a menu closed without a choice. A scripted command must exist and not be
    // grayed, as the operator could not pick it otherwise; if so, it is a failure and the answer
    // falls back to 0.
    if (answer != 0)
    {
        const Menu::Item* item = menu.FindCommand(answer);
        if (!item || item->grayed)
        {
            Fail("menu has no enabled command " + std::to_string(answer) + ": " + what);
            answer = 0;
        }
    }
    Record("menu: " + what + " -> " + std::to_string(answer));
    return answer;
}

bool HeadlessBackend::SetClipboardText(const std::string& text)
{
    m_clipboard = text;
    Record("clipboard <- " + text);
    return true;
}

} // namespace ui
