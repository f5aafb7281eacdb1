// Window base, dialogs and the property sheet of the widget layer.
#include "platform/ui/Window.h"

#include "platform/ui/Context.h"
#include "platform/ui/TreeControl.h"

#include <algorithm>

namespace ui
{

// Keeps the model of a window, owns its controls and tells the back end of changes once the window
// is created. Events enter through HandleEvent: commands go to mapped handlers or to OnOK and
// OnCancel, keys to a control or the window, and notices through HandleNotify, which updates the
// control first. Dialog adds data exchange and a result, ended through EndDialog. PropertySheet
// shows one page at a time as a child window and keeps its tree, its page list and the active
// index in step.
Window::Window(Context& context, std::string caption, Point clientSize)
    : m_context(context), m_id(context.Register(*this)), m_caption(std::move(caption)),
      m_clientSize(clientSize)
{
}

Window::~Window()
{
    // The native side is torn down while the controls still exist and the window is still
    // registered with the context.
    DestroyWindow();
    m_context.Unregister(*this);
}

void Window::AttachControl(std::unique_ptr<Control> control)
{
    Control& ref = *control;
    m_controls.push_back(std::move(control));
    // Controls added before Create are not announced one by one; those added later, including in
    // OnInitDialog, are.
    if (m_created)
        m_context.GetBackend().ControlAdded(*this, ref);
}

Control* Window::GetDlgItem(int id) const
{
    for (const auto& c : m_controls)
    {
        if (c->Id() == id)
            return c.get();
        // A radio group answers for the id of each of its buttons, so the control returned may
        // have another Id() than the one asked for.
        if (c->Kind() == ControlKind::RadioGroup && static_cast<RadioGroup&>(*c).IndexOfId(id) >= 0)
            return c.get();
    }
    return nullptr;
}

bool Window::Create()
{
    if (m_created)
        return true;
    // Set before OnInitDialog runs, so that controls added there reach the back end and a nested
    // Create returns at once.
    m_created = true;
    m_context.GetBackend().WindowCreated(*this);
    OnInitDialog();
    // The flag is read again because OnInitDialog may have destroyed the window, in which case the
    // caller gets false.
    return m_created;
}

void Window::DestroyWindow()
{
    if (!m_created)
        return;
    // Child windows live inside this one: they go first.
    for (Window* child : m_context.ChildrenOf(*this))
        child->DestroyWindow();
    m_context.KillTimers(*this);
    if (m_visible)
    {
        m_visible = false;
        m_context.GetBackend().WindowShown(*this, false);
    }
    // Only the native window ends here. The controls stay in m_controls, so a later Create runs
    // OnInitDialog with them already present.
    m_created = false;
    m_context.GetBackend().WindowDestroyed(*this);
    for (auto& c : m_controls)
        c->SetObserver(nullptr);
}

void Window::ShowWindow(bool show)
{
    if (show && !m_created && !Create())
        return;
    // Shown again while it is open (perhaps covered by other windows): it comes to
    // the front and takes the input.
    if (show && m_visible)
    {
        m_context.GetBackend().WindowRaised(*this);
        return;
    }
    if (show == m_visible || !m_created)
        return;
    m_visible = show;
    m_context.GetBackend().WindowShown(*this, show);
}

void Window::ShowWithoutActivating()
{
    if (!m_created && !Create())
        return;
    if (m_visible)
        return;
    m_visible = true;
    m_context.GetBackend().WindowShownWithoutActivating(*this);
}

void Window::SetWindowText(const std::string& caption)
{
    m_caption = caption;
    if (m_created)
        m_context.GetBackend().WindowChanged(*this, WindowChange::Caption);
}

void Window::SetClientSize(Point size)
{
    m_clientSize = size;
    if (m_created)
        m_context.GetBackend().WindowChanged(*this, WindowChange::ClientSize);
}

void Window::SetMinTrackSize(Point size)
{
    m_minTrack = size;
    if (m_created)
        m_context.GetBackend().WindowChanged(*this, WindowChange::MinTrackSize);
}

void Window::SetParent(Window* parent, Point origin)
{
    // Only records the placement and tells the back end nothing, unlike the setters above;
    // PropertySheet calls it before it creates a page.
    m_parent = parent;
    m_childOrigin = origin;
}

bool Window::SetTimer(unsigned id, unsigned periodMs)
{
    return m_context.SetTimer(*this, id, periodMs);
}

bool Window::KillTimer(unsigned id)
{
    return m_context.KillTimer(*this, id);
}

void Window::SetMenu(std::unique_ptr<Menu> menu)
{
    m_menu = std::move(menu);
    if (m_created)
        m_context.GetBackend().WindowChanged(*this, WindowChange::Menu);
}

void Window::MapCommand(int id, std::function<void()> handler)
{
    m_commands[id] = std::move(handler);
}

bool Window::IsMenuCommandEnabled(int id) const
{
    // Only mapped commands count here, so an unmapped IDOK is reported as disabled although
    // OnCommand would pass it to OnOK.
    if (!HasCommandHandler(id))
        return false;
    return !(m_menu && m_menu->IsGrayed(id));
}

void Window::PostCommand(int id)
{
    Event event;
    event.kind = EventKind::Command;
    event.window = m_id;
    event.id = id;
    m_context.Post(event);
}

void Window::OnCommand(int id)
{
    // Mapped handlers come first, so mapping IDOK or IDCANCEL replaces the call to OnOK or
    // OnCancel. Other unmapped ids are ignored.
    const auto it = m_commands.find(id);
    if (it != m_commands.end())
    {
        // A copy, so that a handler may remap its own command.
        const auto handler = it->second;
        handler();
    }
    else if (id == IDOK)
    {
        OnOK();
    }
    else if (id == IDCANCEL)
    {
        OnCancel();
    }
}

void Window::HandleEvent(const Event& event)
{
    switch (event.kind)
    {
    case EventKind::Command:
        OnCommand(event.id);
        break;
    case EventKind::Timer:
        OnTimer(static_cast<unsigned>(event.id));
        break;
    case EventKind::Close:
        OnClose();
        break;
    case EventKind::Size:
        // Stored before OnSize, so GetClientRect already gives the new size there.
        m_clientSize = event.size;
        OnSize(event.size.x, event.size.y);
        break;
    case EventKind::Char:
    case EventKind::KeyDown:
    case EventKind::KeyUp:
    {
        // Return and Escape without a control id skip the focused control, and only their key-down
        // acts, as IDOK or OnEscape. A Char event still goes to the focused control. An id that
        // matches no control drops the key.
        const bool windowKey =
            event.kind != EventKind::Char && (event.key == VK_ESCAPE || event.key == VK_RETURN);
        // A key without a control goes where the keyboard is, but for the window's own keys.
        Control* target = event.id != 0 ? GetDlgItem(event.id) : windowKey ? nullptr : GetFocus();
        if (target != nullptr)
            target->HandleKey(event);
        else if (event.id == 0 && event.kind == EventKind::KeyDown && event.key == VK_ESCAPE)
            OnEscape();
        else if (event.id == 0 && event.kind == EventKind::KeyDown && event.key == VK_RETURN)
            OnCommand(IDOK);
        break;
    }
    case EventKind::Notify:
        HandleNotify(event);
        break;
    }
}

void Window::HandleNotify(const Event& event)
{
    Control* control = GetDlgItem(event.id);
    // A click on a disabled control skips this block and ends up in OnNotify instead of running a
    // command.
    if (control && event.notify == Notify::Click && control->IsEnabled())
    {
        // A click on a button moves the keyboard to it, as the pointer does on a desktop.
        const ControlKind kind = control->Kind();
        if (kind == ControlKind::Button || kind == ControlKind::CheckBox || kind == ControlKind::RadioGroup)
            RecordFocus(event.id);
        switch (control->Kind())
        {
        case ControlKind::Button:
            OnCommand(event.id);
            return;
        case ControlKind::CheckBox:
        {
            auto& box = static_cast<CheckBox&>(*control);
            // The box is toggled before the command runs, so the handler reads the new state; any
            // nonzero state becomes 0.
            box.SetCheck(box.GetCheck() ? 0 : 1);
            OnCommand(event.id);
            return;
        }
        case ControlKind::RadioGroup:
        {
            auto& group = static_cast<RadioGroup&>(*control);
            // The event carries the id of the clicked button, which the group turns into an index;
            // the command is then sent under that same button id.
            group.SetSelected(group.IndexOfId(event.id));
            OnCommand(event.id);
            return;
        }
        case ControlKind::Image:
        case ControlKind::Static:
            if (control->NotifiesClicks())
                OnCommand(event.id);
            return;
        default:
            break;
        }
    }
    // The model takes over the native selection before OnNotify, so an override already sees the
    // new state.
    if (control && event.notify == Notify::SelChange)
    {
        if (control->Kind() == ControlKind::Tree)
            static_cast<TreeControl&>(*control).TakeNativeSelection(event.item);
        if (control->Kind() == ControlKind::Combo)
            static_cast<ComboBox&>(*control).TakeNativeSelection(event.row);
    }
    if (control && control->Kind() == ControlKind::Tree &&
        (event.notify == Notify::ItemExpanded || event.notify == Notify::ItemCollapsed))
        static_cast<TreeControl&>(*control).TakeNativeExpansion(event.item,
                                                                event.notify == Notify::ItemExpanded);
    OnNotify(event);
}

// ---- Dialog ----

int Dialog::DoModal()
{
    return GetContext().RunModal(*this);
}

void Dialog::EndDialog(int result)
{
    // A modal dialog stores its result before CloseModal is called. A modeless one is only hidden
    // and stays created, so showing it again does not run OnInitDialog.
    if (m_modal)
    {
        m_endRequested = true;
        m_result = result;
        GetContext().CloseModal(*this);
    }
    else
    {
        m_result = result;
        ShowWindow(false);
    }
}

bool Dialog::UpdateData(bool save)
{
    // Cleared on each run, since DataExchangeFailed only ever sets it; one refused value makes the
    // whole exchange fail.
    m_ddxFailed = false;
    DoDataExchange(save);
    return !m_ddxFailed;
}

void Dialog::OnOK()
{
    // A refused value leaves the dialog open.
    if (UpdateData(true))
        EndDialog(IDOK);
}

void Dialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// ---- PropertySheet ----

namespace
{
constexpr int kTreeWidth = 150;
constexpr int kMargin = 8;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
} // namespace

PropertySheet::PropertySheet(Context& context, std::string caption)
    : Dialog(context, std::move(caption), {kTreeWidth + 3 * kMargin, 2 * kMargin})
{
}

void PropertySheet::AddPage(PropertyPage& page)
{
    // Pages must be added before the sheet is created: OnInitDialog makes their tree items, and
    // ShowPage looks the item up by page index.
    m_pages.push_back(&page);
}

PropertyPage* PropertySheet::GetPage(int index) const
{
    // Any index out of range gives null, including the -1 that m_active holds while no page is
    // shown.
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<size_t>(index)] : nullptr;
}

bool PropertySheet::OnInitDialog()
{
    int pageWidth = 0;
    int pageHeight = 0;
    for (PropertyPage* page : m_pages)
    {
        pageWidth = std::max(pageWidth, page->GetClientRect().Width());
        pageHeight = std::max(pageHeight, page->GetClientRect().Height());
    }
    // The area fits the largest page in each direction. For pages of at most 400 by 300, the width
    // is 150 + 400 + 24 = 574 and the height 300 + 24 + 26 = 350.
    const int width = kTreeWidth + pageWidth + 3 * kMargin;
    const int height = pageHeight + 3 * kMargin + kButtonHeight;
    auto* tree = GetItem<TreeControl>(kPageTreeId);
    // The controls outlive DestroyWindow, so a sheet run again reuses them instead of adding a
    // second set.
    if (!tree)
    {
        tree = &AddControl<TreeControl>(kPageTreeId,
                                        Rect{kMargin, kMargin, kMargin + kTreeWidth, kMargin + pageHeight});
        // With the 574 by 350 sheet, the button row starts at 316, one margin below the pages; OK
        // spans 398 to 478 and Cancel 486 to 566.
        const int top = height - kMargin - kButtonHeight;
        AddControl<Button>(IDOK,
                           Rect{width - 2 * (kButtonWidth + kMargin), top, width - kButtonWidth - 2 * kMargin,
                                top + kButtonHeight},
                           "OK", true);
        AddControl<Button>(IDCANCEL,
                           Rect{width - kButtonWidth - kMargin, top, width - kMargin, top + kButtonHeight},
                           "Cancel");
    }
    tree->DeleteAllItems();
    // Rebuilt together with the tree, so that item i always belongs to page i.
    m_pageItems.clear();
    for (PropertyPage* page : m_pages)
    {
        m_pageItems.push_back(tree->InsertItem(page->GetWindowText()));
        page->SetParent(this, {2 * kMargin + kTreeWidth, kMargin});
    }
    SetClientSize({width, height});
    // An index stored before creation may be too large: 5 with three pages becomes 2. The upper
    // bound stays 0 for an empty sheet, as clamp needs a valid range.
    const int first = std::clamp(m_active, 0, std::max(0, GetPageCount() - 1));
    // With no page active, ShowPage neither rejects the first page as already shown nor asks a
    // page to be left.
    m_active = -1;
    if (!m_pages.empty())
        ShowPage(first);
    return true;
}

bool PropertySheet::ShowPage(int index)
{
    PropertyPage* next = GetPage(index);
    if (!next || index == m_active)
        return false;
    if (PropertyPage* current = GetPage(m_active))
    {
        // Asked before anything changes, so a refusal leaves the page, the index and m_active as
        // they were.
        if (!current->OnKillActive())
            return false;
        current->ShowWindow(false);
    }
    // Does nothing for a page visited before; pages left are only hidden, and keep their controls'
    // contents until ClosePages.
    next->Create();
    next->ShowWindow(true);
    next->OnSetActive();
    m_active = index;
    if (auto* tree = GetItem<TreeControl>(kPageTreeId))
    {
        // While this is set, OnNotify ignores selection notices, so selecting the item here cannot
        // start another page switch.
        m_switching = true;
        tree->SelectItem(m_pageItems[static_cast<size_t>(index)]);
        m_switching = false;
    }
    return true;
}

bool PropertySheet::SetActivePage(int index)
{
    // Before creation the index is only checked and stored; OnInitDialog shows that page.
    if (!IsCreated())
    {
        if (index < 0 || index >= GetPageCount())
            return false;
        m_active = index;
        return true;
    }
    return ShowPage(index);
}

void PropertySheet::OnNotify(const Event& event)
{
    if (event.id != kPageTreeId || event.notify != Notify::SelChange || m_switching)
        return;
    // Handles match by slot and generation, so one from an earlier filling of the tree finds no
    // page.
    const auto it = std::find(m_pageItems.begin(), m_pageItems.end(), event.item);
    if (it == m_pageItems.end())
        return;
    // False also comes back when the page is already shown; selecting its item again then changes
    // no page.
    if (!ShowPage(static_cast<int>(it - m_pageItems.begin())))
    {
        // The page refused to be left: the tree shows it again.
        if (auto* tree = GetItem<TreeControl>(kPageTreeId); tree && m_active >= 0)
            tree->SelectItem(m_pageItems[static_cast<size_t>(m_active)]);
    }
}

void PropertySheet::ClosePages(bool ok)
{
    for (PropertyPage* page : m_pages)
    {
        // Pages the operator never opened were not created, so they get neither OnOK nor OnCancel.
        if (!page->IsCreated())
            continue;
        if (ok)
            page->OnOK();
        else
            page->OnCancel();
        // Comes after the page was told, so its handler still has a created window. The page
        // object itself is not owned and lives on; the next run creates it afresh.
        page->DestroyWindow();
    }
}

void PropertySheet::OnOK()
{
    // Only the active page is asked, since the others agreed when they were left. A refusal keeps
    // the sheet open with no page closed.
    if (PropertyPage* current = GetPage(m_active); current && !current->OnKillActive())
        return;
    ClosePages(true);
    EndDialog(IDOK);
}

void PropertySheet::OnCancel()
{
    // Cancel does not call OnKillActive, so no page can hold the sheet open. Pages left earlier
    // have already been through theirs, which by default saves their data to members.
    ClosePages(false);
    EndDialog(IDCANCEL);
}

} // namespace ui
