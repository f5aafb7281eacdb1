// Headless back end for tests: scripted answers to every prompt, a transcript of
// everything shown, operator input posted as events, and a manual clock.
#pragma once

#include "platform/ui/Backend.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Context.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ui
{

class HeadlessBackend final : public Backend
{
  public:
    HeadlessBackend();
    ~HeadlessBackend() override;

    // The context these prompts and events belong to; its clock is this back end's.
    Context& GetContext() { return m_context; }
    ManualClock& GetClock() { return m_clock; }

    // ---- the script: prompts must come in this order ----
    // A message box whose text contains `textPart`, answered with `button`.
    void ExpectMessageBox(const std::string& textPart, int button);
    // A modal dialog with this caption; `operatorAction` runs once the dialog waits
    // for input and plays the operator (set controls, click, RunFor ...).
    void ExpectDialog(const std::string& caption, std::function<void(Dialog&)> operatorAction);
    // A popup menu, answered with a command (0: dismissed).
    void ExpectMenu(int command);
    // A file dialog, answered with a path (none: cancelled).
    void ExpectFileDialog(std::optional<std::string> path);
    bool ScriptDone() const { return m_script.empty(); }
    size_t ScriptLeft() const { return m_script.size(); }

    // Everything shown, one line each; and what went against the script.
    const std::vector<std::string>& Transcript() const { return m_transcript; }
    const std::vector<std::string>& Failures() const { return m_failures; }
    bool TranscriptHas(const std::string& part) const;

    // ---- operator input ----
    void Click(Window& window, int controlId);
    void Command(Window& window, int id);
    void TypeText(Window& window, int controlId, const std::string& text);
    void KeyDown(Window& window, int controlId, unsigned key, unsigned modifiers = 0);
    void KeyUp(Window& window, int controlId, unsigned key, unsigned modifiers = 0);
    // Key down and up, with Ctrl held around it when `ctrl` is set.
    void PressKey(Window& window, int controlId, unsigned key, bool ctrl = false);
    void Notify(Window& window, int controlId, ui::Notify code, TreeItem item = {}, int row = -1);
    void Resize(Window& window, int width, int height);
    void Close(Window& window);
    void SetCursorPos(Point p) { m_cursor = p; }

    // ---- time ----
    // Dispatches events and timers while the clock moves `span` forward.
    void RunFor(Millis span);
    // Dispatches until nothing is queued and no timer is due now.
    void RunPending();
    // How far RunFor may move the clock at once: given the span it would move it,
    // the span it may (a test whose program waits for real traffic waits for it
    // here and lets the clock move a little); none: as far as the next timer.
    void SetPace(std::function<Millis(Millis)> pace) { m_pace = std::move(pace); }

    // ---- Backend ----
    void WindowCreated(Window& window) override;
    void WindowDestroyed(Window& window) override;
    void WindowShown(Window& window, bool shown) override;
    void WindowShownWithoutActivating(Window& window) override;
    void WindowRaised(Window& window) override;
    void WindowChanged(Window& window, WindowChange change) override;
    void ControlAdded(Window&, Control&) override {}
    void ModalStarted(Dialog& dialog) override;
    void ModalEnded(Dialog& dialog) override;
    void Poll() override {}
    void Wait(std::optional<Millis> deadline) override;
    int MessageBox(Window* owner, const std::string& text, const std::string& caption,
                   unsigned type) override;
    std::optional<std::string> FileDialog(Window* owner, const FileDialogRequest& request) override;
    int TrackPopupMenu(Window& owner, const Menu& menu, Point screen) override;
    bool SetClipboardText(const std::string& text) override;
    std::optional<std::string> GetClipboardText() override { return m_clipboard; }
    Point GetCursorPos() override { return m_cursor; }

    // Clipboard content put there by the test.
    void SetClipboard(std::optional<std::string> text) { m_clipboard = std::move(text); }
    // Simulated time a modal loop may idle before the test is failed.
    void SetStallLimit(Millis limit) { m_stallLimit = limit; }

  private:
    enum class Prompt
    {
        MessageBox,
        Dialog,
        Menu,
        FileDialog
    };
    struct Entry
    {
        Prompt kind;
        std::string text;
        int answer = 0;
        std::optional<std::string> path;
        std::function<void(Dialog&)> action;
    };
    std::optional<Entry> Next(Prompt kind, const std::string& what);
    void Fail(const std::string& what);
    void Record(const std::string& line) { m_transcript.push_back(line); }
    Event MakeEvent(Window& window, EventKind kind, int id);

    ManualClock m_clock;
    Context m_context;
    std::deque<Entry> m_script;
    std::vector<std::string> m_transcript;
    std::vector<std::string> m_failures;
    std::map<const Dialog*, std::function<void(Dialog&)>> m_pendingActions;
    std::map<const Dialog*, Millis> m_modalSince;
    std::optional<std::string> m_clipboard;
    Point m_cursor{};
    Millis m_stallLimit{24 * 3600 * 1000};
    std::function<Millis(Millis)> m_pace;
};

} // namespace ui
