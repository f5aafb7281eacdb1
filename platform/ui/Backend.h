// The interface a back end (headless for tests, Qt for the real program) gives the widget layer.
#pragma once

#include "platform/ui/Clock.h"
#include "platform/ui/Control.h"
#include "platform/ui/Menu.h"
#include "platform/ui/UiTypes.h"

#include <optional>
#include <string>

namespace ui
{

class Window;
class Dialog;

enum class WindowChange
{
    Caption,
    ClientSize,
    MinTrackSize,
    Menu,
};

struct FileDialogRequest
{
    bool save = false;
    std::string title;
    std::string defaultExtension; // without the dot, e.g. "txt"
    std::string fileName;         // proposed name
    std::string folder;           // where the dialog opens; empty: the working directory
    std::string filter;           // "Text files (*.txt)|*.txt||" style, may be empty
};

class Backend
{
  public:
    virtual ~Backend() = default;

    // ---- windows and controls ----
    virtual void WindowCreated(Window& window) = 0;
    virtual void WindowDestroyed(Window& window) = 0;
    virtual void WindowShown(Window& window, bool shown) = 0;
    // A hidden window is shown; the keyboard stays where it is.
    virtual void WindowShownWithoutActivating(Window& window) = 0;
    // A visible window is brought to the front and activated.
    virtual void WindowRaised(Window& window) = 0;
    virtual void WindowChanged(Window& window, WindowChange change) = 0;
    virtual void ControlAdded(Window& window, Control& control) = 0;
    virtual void ModalStarted(Dialog& dialog) = 0;
    virtual void ModalEnded(Dialog& dialog) = 0;

    // ---- event sources ----
    // Gathers waiting native input into the queue and repaints; never blocks.
    virtual void Poll() = 0;
    // Nothing is queued: wait for native input, at most until `deadline` of the
    // layer's clock (none: no timer is running).
    virtual void Wait(std::optional<Millis> deadline) = 0;

    // ---- prompts ----
    virtual int MessageBox(Window* owner, const std::string& text, const std::string& caption,
                           unsigned type) = 0;
    virtual std::optional<std::string> FileDialog(Window* owner, const FileDialogRequest& request) = 0;
    // Shows a popup menu at a screen position; the chosen command, or 0.
    virtual int TrackPopupMenu(Window& owner, const Menu& menu, Point screen) = 0;

    // ---- clipboard and pointer ----
    virtual bool SetClipboardText(const std::string& text) = 0;
    virtual std::optional<std::string> GetClipboardText() = 0;
    virtual Point GetCursorPos() = 0;
};

} // namespace ui
