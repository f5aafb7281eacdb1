// Control models of the widget layer: state changes and the edit's own key handling.
#include "platform/ui/Control.h"

#include "platform/ui/Context.h"
#include "platform/ui/IpAddressText.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace ui
{

// Holds the state of each control apart from any native widget and reports changes to a single
// observer. Program calls go through setters that store the value first and then notify, so the
// observer reads the new state. In the other direction, the edit and the combo box take over what
// the user did natively without notifying, which keeps the change from echoing back. Key events
// sent to an edit pass its hook first and reach the default handling only if the hook declines
// them.
Control::Control(Window& owner, int id, ControlKind kind, Rect rect, std::string text)
    : m_owner(owner), m_id(id), m_kind(kind), m_rect(rect), m_text(std::move(text))
{
}

void Control::Notify(const Change& change)
{
    if (m_observer)
        m_observer->ControlChanged(*this, change);
}

void Control::MoveWindow(const Rect& rect)
{
    // An unchanged rectangle is not reported, which spares the observer needless work; showing and
    // enabling follow the same rule.
    if (rect == m_rect)
        return;
    m_rect = rect;
    Notify({ChangeKind::Geometry});
}

void Control::ShowWindow(bool show)
{
    if (show == m_visible)
        return;
    m_visible = show;
    Notify({ChangeKind::Visible});
}

void Control::SetFocus()
{
    // Recorded with the owner before the observer hears of it, so the owner's record is already
    // current during the notification.
    m_owner.RecordFocus(m_id);
    Notify({ChangeKind::Focus});
}

void Control::EnableWindow(bool enable)
{
    if (enable == m_enabled)
        return;
    m_enabled = enable;
    Notify({ChangeKind::Enabled});
}

void Control::SetWindowText(const std::string& text)
{
    // Reported even when the text is the same, unlike geometry or visibility.
    m_text = text;
    Notify({ChangeKind::Text});
}

void Button::SetImage(int image)
{
    if (image == m_image)
        return;
    m_image = image;
    Notify({ChangeKind::Value});
}

void CheckBox::SetCheck(int state)
{
    // States run from 0 to 2; anything else is ignored and the present state stays.
    if (state < 0 || state > 2 || state == m_check)
        return;
    m_check = state;
    Notify({ChangeKind::Value});
}

RadioGroup::RadioGroup(Window& owner, int firstId, std::vector<Option> options)
    : Control(owner, firstId, ControlKind::RadioGroup, {}, {}), m_options(std::move(options))
{
    if (m_options.empty())
        return;
    // The group's area is the smallest rectangle around its options. Starting from the first
    // option rather than an empty rectangle keeps the origin out of it: (10,10,50,20) and
    // (10,30,60,40) give (10,10,60,40).
    Rect r = m_options.front().rect;
    for (const Option& o : m_options)
    {
        r.left = std::min(r.left, o.rect.left);
        r.top = std::min(r.top, o.rect.top);
        r.right = std::max(r.right, o.rect.right);
        r.bottom = std::max(r.bottom, o.rect.bottom);
    }
    MoveWindow(r);
}

void RadioGroup::SetSelected(int index)
{
    // -1 is valid and means that no option is selected.
    if (index < -1 || index >= static_cast<int>(m_options.size()) || index == m_selected)
        return;
    m_selected = index;
    Notify({ChangeKind::Value});
}

int RadioGroup::IndexOfId(int id) const
{
    for (size_t i = 0; i < m_options.size(); ++i)
        if (m_options[i].id == id)
            return static_cast<int>(i);
    return -1;
}

void Image::SetImage(int image)
{
    if (image == m_image)
        return;
    m_image = image;
    Notify({ChangeKind::Value});
}

void IpAddressField::SetAddress(const std::array<uint8_t, 4>& octets)
{
    m_octets = octets;
    m_filled = 4;
    Notify({ChangeKind::Value});
}

int IpAddressField::GetAddress(std::array<uint8_t, 4>& octets) const
{
    // Octets are handed out only if some are filled; a blank field gives zeros whatever m_octets
    // holds. With a partly filled field the caller must check the returned count.
    octets = m_filled ? m_octets : std::array<uint8_t, 4>{};
    return m_filled;
}

void IpAddressField::ClearAddress()
{
    m_octets = {};
    m_filled = 0;
    Notify({ChangeKind::Value});
}

bool IpAddressField::SetFromText(const std::string& text)
{
    if (text.empty())
    {
        ClearAddress();
        return true;
    }
    std::array<uint8_t, 4> octets{};
    int filled = 0;
    // Text that parses but fills only one to three octets is refused as well, and the field keeps
    // its former address.
    if (!IpAddressText::Parse(text, octets, filled) || (filled != 0 && filled != 4))
        return false;
    if (filled == 0)
        ClearAddress();
    else
        SetAddress(octets);
    return true;
}

void IpAddressField::TakeTypedText(const std::string& text)
{
    std::array<uint8_t, 4> octets{};
    int filled = 0;
    // Unlike SetFromText, this accepts a partly typed address, since the user may still be in the
    // middle of it. Text that does not parse leaves the last good state in place.
    if (!IpAddressText::Parse(text, octets, filled))
        return;
    m_octets = octets;
    m_filled = filled;
    Notify({ChangeKind::Value});
}

// ---- Edit ----

void Edit::SetReadOnly(bool on)
{
    m_style.readOnly = on;
    Notify({ChangeKind::Enabled});
}

std::u32string Edit::GetText32() const
{
    // Selection and caret positions count code points, not bytes of the stored UTF-8, so text is
    // decoded before it is indexed. A two-byte letter counts as one position.
    return Utf8ToU32(GetWindowText());
}

int Edit::Length() const
{
    return static_cast<int>(GetText32().size());
}

void Edit::SetWindowText(const std::string& text)
{
    SetTextSilently(text);
    // New text puts the caret at the start, since old positions could lie beyond its end. Callers
    // that want the caret elsewhere must call SetSel afterwards.
    m_selStart = m_selEnd = m_anchor = m_caret = 0;
    Notify({ChangeKind::Text});
}

void Edit::TakeNativeText(const std::string& text, int selStart, int selEnd)
{
    SetTextSilently(text);
    const int len = Length();
    // The anchor is the fixed end and the caret the moving one, so they may come in either order:
    // 5 and 2 give anchor 5, caret 2 and the ordered selection 2 to 5. Clamping keeps both inside
    // the text.
    m_anchor = std::clamp(selStart, 0, len);
    m_caret = std::clamp(selEnd, 0, len);
    m_selStart = std::min(m_anchor, m_caret);
    m_selEnd = std::max(m_anchor, m_caret);
}

void Edit::SetSel(int start, int end)
{
    const int len = Length();
    // A negative position means the end of the text: in a text of length 4, SetSel(0, -1) selects
    // 0 to 4 and SetSel(-1, -1) puts the caret at 4.
    if (start < 0)
        start = len;
    if (end < 0)
        end = len;
    m_anchor = std::min(start, len);
    m_caret = std::min(end, len);
    m_selStart = std::min(m_anchor, m_caret);
    m_selEnd = std::max(m_anchor, m_caret);
    Notify({ChangeKind::Selection});
}

void Edit::ReplaceSel(const std::string& text)
{
    std::u32string t = GetText32();
    const std::u32string add = Utf8ToU32(text);
    t.replace(static_cast<size_t>(m_selStart), static_cast<size_t>(m_selEnd - m_selStart), add);
    // Worked out before SetWindowText, which resets the selection to 0. Replacing 1 to 3 of "abcd"
    // with "X" gives "aXd" and caret 2. The observer gets a text change followed by a selection
    // change.
    const int caret = m_selStart + static_cast<int>(add.size());
    SetWindowText(U32ToUtf8(t));
    SetSel(caret, caret);
}

void Edit::DeleteSelection()
{
    if (m_selStart == m_selEnd || m_style.readOnly)
        return;
    ReplaceSel({});
}

void Edit::Copy()
{
    // With nothing selected the clipboard keeps what it has.
    if (m_selStart == m_selEnd)
        return;
    const std::u32string t = GetText32();
    Owner().GetContext().SetClipboardText(
        U32ToUtf8(t.substr(static_cast<size_t>(m_selStart), static_cast<size_t>(m_selEnd - m_selStart))));
}

void Edit::Cut()
{
    // A hook that returns true has dealt with the cut itself. Otherwise a read-only edit still
    // copies, while DeleteSelection leaves its text alone.
    if (m_hook && m_hook->OnCut(*this))
        return;
    Copy();
    DeleteSelection();
}

void Edit::Clear()
{
    if (m_hook && m_hook->OnClear(*this))
        return;
    DeleteSelection();
}

void Edit::Paste()
{
    if (m_hook && m_hook->OnPaste(*this))
        return;
    if (m_style.readOnly)
        return;
    if (auto text = Owner().GetContext().GetClipboardText())
        ReplaceSel(*text);
}

void Edit::HandleKey(const Event& ev)
{
    switch (ev.kind)
    {
    case EventKind::Char:
        // A hook returning true swallows the key. For KeyUp the hook is merely told, as there is
        // no default action to suppress.
        if (!(m_hook && m_hook->OnChar(*this, ev.ch)))
            DefaultChar(ev.ch);
        break;
    case EventKind::KeyDown:
        if (!(m_hook && m_hook->OnKeyDown(*this, ev.key)))
            DefaultKeyDown(ev.key, ev.modifiers);
        break;
    case EventKind::KeyUp:
        if (m_hook)
            m_hook->OnKeyUp(*this, ev.key);
        break;
    default:
        break;
    }
}

void Edit::DefaultChar(char32_t ch)
{
    if (m_style.readOnly)
        return;
    if (ch == VK_BACK)
    {
        // With no selection, Backspace first selects the character before the caret so that
        // DeleteSelection can remove it; at position 0 there is nothing to delete.
        if (m_selStart == m_selEnd && m_selStart > 0)
            m_selStart -= 1;
        DeleteSelection();
        return;
    }
    // Control characters would otherwise be inserted as text; a line feed gets through only in a
    // multi-line edit.
    if (ch < 0x20 && !(ch == '\n' && m_style.multiLine))
        return;
    if (m_style.number && (ch < '0' || ch > '9'))
        return;
    ReplaceSel(U32ToUtf8(std::u32string(1, ch)));
}

void Edit::DefaultKeyDown(unsigned key, unsigned modifiers)
{
    const bool shift = (modifiers & KM_SHIFT) != 0;
    const bool ctrl = (modifiers & KM_CONTROL) != 0;
    const int len = Length();
    const bool collapsed = m_selStart == m_selEnd;
    auto moveCaret = [&](int to)
    {
        // Clamped before SetSel, which reads a negative position as the end: Left at position 0
        // would otherwise jump there from -1.
        to = std::clamp(to, 0, len);
        if (shift)
            SetSel(m_anchor, to);
        else
            SetSel(to, to);
    };
    switch (key)
    {
    case VK_LEFT:
        // Without Shift, an arrow key collapses a selection to its edge instead of moving one
        // step: with 2 to 5 selected, Left goes to 2 and Right to 5. With Shift the caret moves by
        // one and the anchor stays.
        moveCaret(shift || collapsed ? m_caret - 1 : m_selStart);
        break;
    case VK_RIGHT:
        moveCaret(shift || collapsed ? m_caret + 1 : m_selEnd);
        break;
    case VK_HOME:
        moveCaret(0);
        break;
    case VK_END:
        moveCaret(len);
        break;
    case VK_DELETE:
        if (m_selStart == m_selEnd && m_selEnd < len)
            m_selEnd += 1;
        Clear();
        break;
    case VK_KEY_C:
        if (ctrl)
            Copy();
        break;
    case VK_KEY_X:
        if (ctrl)
            Cut();
        break;
    case VK_KEY_V:
        if (ctrl)
            Paste();
        break;
    default:
        break;
    }
}

// ---- ComboBox ----

bool TextLess(const std::string& a, const std::string& b)
{
    // Compares byte by byte; the cast matters because std::tolower is undefined for negative char
    // values, which UTF-8 bytes above 127 can be.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) {
                                            return std::tolower(static_cast<unsigned char>(x)) <
                                                   std::tolower(static_cast<unsigned char>(y));
                                        });
}

bool TextEqualNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

int ComboBox::AddString(const std::string& text)
{
    if (!m_style.sorted)
        return InsertString(-1, text);
    // The upper bound places a new row after those that compare equal, so equal texts keep the
    // order they were added in. This relies on the rows already being sorted by TextLess.
    const auto at = std::upper_bound(m_rows.begin(), m_rows.end(), text,
                                     [](const std::string& t, const Row& r) { return TextLess(t, r.text); });
    return InsertString(static_cast<int>(at - m_rows.begin()), text);
}

int ComboBox::InsertString(int index, const std::string& text)
{
    if (index == -1)
        index = GetCount();
    if (index < 0 || index > GetCount())
        return -1;
    m_rows.insert(m_rows.begin() + index, Row{text, 0});
    // Keeps the same row selected when it moves down: with row 2 selected, inserting at 1 makes it
    // row 3. Without a selection, -1 stays as it is.
    if (m_cur >= index)
        ++m_cur;
    Notify({ChangeKind::ItemInserted, {}, index});
    return index;
}

int ComboBox::DeleteString(int index)
{
    if (index < 0 || index >= GetCount())
        return -1;
    m_rows.erase(m_rows.begin() + index);
    // Deleting the selected row leaves none selected; deleting one above it moves the index up by
    // one so that it still names the same row.
    if (m_cur == index)
        m_cur = -1;
    else if (m_cur > index)
        --m_cur;
    Notify({ChangeKind::ItemDeleted, {}, index});
    return GetCount();
}

void ComboBox::ResetContent()
{
    m_rows.clear();
    m_cur = -1;
    SetTextSilently({});
    Notify({ChangeKind::Cleared});
}

int ComboBox::SetCurSel(int index)
{
    // An index out of range clears the selection and the text, and this is reported too.
    // TakeNativeSelection instead ignores such an index.
    if (index < -1 || index >= GetCount())
        index = -1;
    m_cur = index;
    SetTextSilently(index >= 0 ? m_rows[static_cast<size_t>(index)].text : std::string());
    Notify({ChangeKind::Value});
    return index;
}

void ComboBox::TakeNativeSelection(int index)
{
    if (index < -1 || index >= GetCount())
        return;
    m_cur = index;
    SetTextSilently(index >= 0 ? m_rows[static_cast<size_t>(index)].text : std::string());
}

bool ComboBox::GetLBText(int index, std::string& text) const
{
    if (index < 0 || index >= GetCount())
        return false;
    text = m_rows[static_cast<size_t>(index)].text;
    return true;
}

std::string ComboBox::GetLBText(int index) const
{
    // Gives an empty string for a bad index; use the other overload to tell that from an empty
    // row.
    std::string text;
    GetLBText(index, text);
    return text;
}

int ComboBox::FindStringExact(int startAfter, const std::string& text) const
{
    const int n = GetCount();
    for (int k = 1; k <= n; ++k)
    {
        // Wraps round and looks at the row startAfter last: with three rows and startAfter 1 the
        // order is 2, 0, 1. A negative startAfter begins at row 0. With no rows the loop does not
        // run, so there is no division by zero.
        const int i = ((startAfter < 0 ? -1 : startAfter) + k) % n;
        if (TextEqualNoCase(m_rows[static_cast<size_t>(i)].text, text))
            return i;
    }
    return -1;
}

void ComboBox::SetItemData(int index, uint32_t data)
{
    if (index >= 0 && index < GetCount())
        m_rows[static_cast<size_t>(index)].data = data;
}

uint32_t ComboBox::GetItemData(int index) const
{
    // A bad index gives 0, the same as a row whose data was never set.
    return index >= 0 && index < GetCount() ? m_rows[static_cast<size_t>(index)].data : 0;
}

} // namespace ui
