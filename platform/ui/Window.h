// Windows of the widget layer: the window base with controls, timers, menu and
// commands; modal and modeless dialogs; the paged settings sheet.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Event.h"
#include "platform/ui/Menu.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ui
{

class Context;

class Window
{
  public:
    // `clientSize` is the designed size of the client area in pixels.
    Window(Context& context, std::string caption, Point clientSize);
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Context& GetContext() const { return m_context; }
    WindowId Id() const { return m_id; }

    // ---- controls ----
    template <class T, class... Args> T& AddControl(Args&&... args)
    {
        auto control = std::make_unique<T>(*this, std::forward<Args>(args)...);
        T& ref = *control;
        AttachControl(std::move(control));
        return ref;
    }
    Control* GetDlgItem(int id) const;
    template <class T> T* GetItem(int id) const { return dynamic_cast<T*>(GetDlgItem(id)); }
    const std::vector<std::unique_ptr<Control>>& Controls() const { return m_controls; }

    // ---- the keyboard ----
    // The control that has the keyboard as this model knows it: the last one given it
    // by Control::SetFocus or by a click on it (a button, a check box, a radio
    // button); null for none. Keys without a control id go to it, but for Return and
    // Escape, which are the window's. The Qt back end keeps its own native focus.
    Control* GetFocus() const { return GetDlgItem(m_focusId); }
    // The control that now has the keyboard (Control::SetFocus and clicks call it).
    void RecordFocus(int controlId) { m_focusId = controlId; }

    // ---- the window itself ----
    // Makes the native window (hidden) and runs OnInitDialog; true once created.
    bool Create();
    bool IsCreated() const { return m_created; }
    void DestroyWindow();
    void ShowWindow(bool show);
    // Shows the window without taking the keyboard from the window the operator
    // works in (for windows raised by background work); an open window stays as it is.
    void ShowWithoutActivating();
    bool IsWindowVisible() const { return m_visible; }
    void SetWindowText(const std::string& caption);
    const std::string& GetWindowText() const { return m_caption; }
    bool IsResizable() const { return m_resizable; }
    void SetResizable(bool on) { m_resizable = on; }
    // Client rectangle in client coordinates (left and top 0).
    Rect GetClientRect() const { return {0, 0, m_clientSize.x, m_clientSize.y}; }
    // Asks for a new client size; the back end reports the size it got with a size event.
    void SetClientSize(Point size);
    // Client origin on the screen, as the back end last reported it.
    Point ClientToScreen(Point p) const { return {p.x + m_screenOrigin.x, p.y + m_screenOrigin.y}; }
    void SetScreenOrigin(Point origin) { m_screenOrigin = origin; }
    // Smallest client size the operator can drag the window to.
    void SetMinTrackSize(Point size);
    Point GetMinTrackSize() const { return m_minTrack; }
    // A child window sits inside the parent's client area at `origin`.
    void SetParent(Window* parent, Point origin);
    Window* GetParent() const { return m_parent; }
    Point ChildOrigin() const { return m_childOrigin; }
    // A top-level window owned by another stays in front of its owner (before Create).
    void SetOwner(Window* owner) { m_owner = owner; }
    Window* GetOwner() const { return m_owner; }

    // ---- timers ----
    bool SetTimer(unsigned id, unsigned periodMs);
    bool KillTimer(unsigned id);

    // ---- menu bar and commands ----
    void SetMenu(std::unique_ptr<Menu> menu);
    Menu* GetMenu() const { return m_menu.get(); }
    void MapCommand(int id, std::function<void()> handler);
    bool HasCommandHandler(int id) const { return m_commands.count(id) != 0; }
    // A menu-bar command is offered when it is not grayed and something handles it.
    bool IsMenuCommandEnabled(int id) const;
    void PostCommand(int id);

    // ---- dispatch ----
    void HandleEvent(const Event& event);

    // Ends a dialog (modal or modeless); the plain window ignores it.
    virtual void OnOK() {}
    virtual void OnCancel() {}

  protected:
    virtual bool OnInitDialog() { return true; }
    virtual void OnTimer(unsigned /*id*/) {}
    virtual void OnCommand(int id);
    virtual void OnClose() { OnCommand(IDCANCEL); }
    // Escape with the keyboard in no control that takes it: cancels, as the close box does.
    virtual void OnEscape() { OnCommand(IDCANCEL); }
    virtual void OnSize(int /*width*/, int /*height*/) {}
    virtual void OnNotify(const Event& /*event*/) {}

  private:
    void AttachControl(std::unique_ptr<Control> control);
    void HandleNotify(const Event& event);

    Context& m_context;
    WindowId m_id;
    std::string m_caption;
    Point m_clientSize;
    Point m_minTrack{};
    Point m_screenOrigin{};
    Point m_childOrigin{};
    Window* m_parent = nullptr;
    Window* m_owner = nullptr;
    bool m_resizable = false;
    bool m_created = false;
    bool m_visible = false;
    int m_focusId = 0;
    std::vector<std::unique_ptr<Control>> m_controls;
    std::unique_ptr<Menu> m_menu;
    std::map<int, std::function<void()>> m_commands;
};

class Dialog : public Window
{
  public:
    using Window::Window;

    // Runs the dialog in a modal loop of its own; returns the code given to EndDialog.
    int DoModal();
    // Modal: leaves the loop with `result`, and the window goes at once, even while
    // a wait nested in its loop still runs; modeless: hides the window.
    void EndDialog(int result);
    bool IsModal() const { return m_modal; }
    bool EndRequested() const { return m_endRequested; }
    int Result() const { return m_result; }

    // Moves values between the controls and the members; false when a value is refused.
    bool UpdateData(bool save = true);

    void OnOK() override;
    void OnCancel() override;
    // Called by a data exchange that refused a value; UpdateData then returns false.
    void DataExchangeFailed() { m_ddxFailed = true; }

  protected:
    // Derived dialogs exchange their fields here (see DataExchange.h).
    virtual void DoDataExchange(bool /*save*/) {}

  private:
    friend class Context;
    bool m_modal = false;
    // Shown by its modal loop and not yet closed.
    bool m_modalShown = false;
    // The window the dialog was raised from, which takes the keyboard back.
    WindowId m_cameFrom = 0;
    bool m_endRequested = false;
    int m_result = 0;
    bool m_ddxFailed = false;
};

class PropertySheet;

// One page of a property sheet: a child dialog shown in the sheet's page area.
class PropertyPage : public Dialog
{
  public:
    PropertyPage(Context& context, std::string caption, Point clientSize)
        : Dialog(context, std::move(caption), clientSize)
    {
    }
    // The page becomes the visible one; false keeps the previous page.
    virtual bool OnSetActive() { return true; }
    // The page is left (another page, or OK); false keeps it. Saves the data by default.
    virtual bool OnKillActive() { return UpdateData(true); }
    // The sheet closed with OK or Cancel: each page that was shown is told.
    void OnOK() override {}
    void OnCancel() override {}
};

// A modal sheet of pages, listed in a tree beside the page area, with OK and Cancel.
class PropertySheet : public Dialog
{
  public:
    static constexpr int kPageTreeId = 0x3020;
    PropertySheet(Context& context, std::string caption);
    // Pages are not owned; they must live as long as the sheet runs.
    void AddPage(PropertyPage& page);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    PropertyPage* GetPage(int index) const;
    // Before DoModal: the first page shown; afterwards switches the shown page.
    bool SetActivePage(int index);
    int GetActiveIndex() const { return m_active; }

    void OnOK() override;
    void OnCancel() override;

  protected:
    bool OnInitDialog() override;
    void OnNotify(const Event& event) override;

  private:
    bool ShowPage(int index);
    void ClosePages(bool ok);

    std::vector<PropertyPage*> m_pages;
    std::vector<TreeItem> m_pageItems;
    int m_active = 0;
    bool m_switching = false;
};

} // namespace ui
