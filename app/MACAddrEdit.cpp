// Masked MAC address edit: typing, deleting, cutting and pasting rules over the edit's text.
#include "app/MACAddrEdit.h"

#include "platform/ui/Context.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace
{

// Keeps an edit's text in the shape of a mask. Each handler that changes the text reads it and the
// selection into a State, alters that copy and hands it to Commit, which writes both back. Delete,
// Ctrl+X, cut and clear all end in ClearSelection; Ctrl+V and paste end in PasteMasked. Attach
// must come before the first character arrives, because Read uses m_edit without a check, while
// ClearSelection and PasteMasked return false without an edit.
char32_t Upper(char32_t ch)
{
    return ch >= U'a' && ch <= U'z' ? ch - U'a' + U'A' : ch;
}

} // namespace

CMACAddrEdit::CMACAddrEdit() : m_mask(U"##:##:##:##:##:##")
{
    for (unsigned c = '0'; c <= '9'; ++c)
        m_allowed.push_back(c);
    // Capitals are enough here: OnChar and PastedAt raise a letter to upper case before they ask
    // Accepted.
    for (unsigned c = 'A'; c <= 'F'; ++c)
        m_allowed.push_back(c);
}

void CMACAddrEdit::Attach(ui::Edit& edit)
{
    // Only a pointer is kept, so the edit must outlive its use here.
    m_edit = &edit;
    edit.SetKeyHook(this);
}

CMACAddrEdit::State CMACAddrEdit::Read() const
{
    State st;
    st.text = m_edit->GetText32();
    m_edit->GetSel(st.s, st.e);
    // The selection never reaches past the text, whatever the edit reported.
    const int len = static_cast<int>(st.text.size());
    st.s = std::clamp(st.s, 0, len);
    // The lower bound is st.s, so a reversed selection such as 5 to 2 becomes an empty one at 5.
    st.e = std::clamp(st.e, st.s, len);
    return st;
}

void CMACAddrEdit::Commit(const State& st)
{
    m_edit->SetWindowText(ui::U32ToUtf8(st.text));
    const int len = static_cast<int>(st.text.size());
    // Clamped against the new text, which callers may have shortened: after erasing 3 to 17 of 17
    // characters, st.e is still 17 and becomes 3.
    const int s = std::clamp(st.s, 0, len);
    m_edit->SetSel(s, std::clamp(st.e, s, len));
}

bool CMACAddrEdit::IsDigitPosition(int p) const
{
    return p >= 0 && p < static_cast<int>(m_mask.size()) && m_mask[static_cast<size_t>(p)] == U'#';
}

bool CMACAddrEdit::Accepted(char32_t ch) const
{
    return std::find(m_allowed.begin(), m_allowed.end(), static_cast<unsigned>(ch)) != m_allowed.end();
}

char32_t CMACAddrEdit::PastedAt(int p, char32_t ch) const
{
    // The mask wins over the clipboard at a literal: a pasted "-" at position 2 of the default
    // mask becomes ":". At a digit position an unaccepted character becomes "0", so the positions
    // after it do not shift.
    if (!IsDigitPosition(p))
        return m_mask[static_cast<size_t>(p)];
    ch = Upper(ch);
    return Accepted(ch) ? ch : U'0';
}

void CMACAddrEdit::WriteAt(std::u32string& text, int p, char32_t ch)
{
    // Overwrites inside the text and appends exactly at its end; a position further out is
    // ignored, so no gap can arise.
    if (p < static_cast<int>(text.size()))
        text[static_cast<size_t>(p)] = ch;
    else if (p == static_cast<int>(text.size()))
        text.push_back(ch);
}

bool CMACAddrEdit::SetMask(const std::string& mask)
{
    const std::u32string m = ui::Utf8ToU32(mask);
    if (m.size() < 2 || m.size() > 254 || m.find(U'#') == std::u32string::npos)
        return false;
    m_mask = m;
    // Without an edit the mask is still stored, so it may be set before Attach.
    if (m_edit)
        ClearSelection();
    return true;
}

std::string CMACAddrEdit::GetMask() const
{
    return ui::U32ToUtf8(m_mask);
}

bool CMACAddrEdit::SetAllowedChars(const std::vector<unsigned>& chars)
{
    if (chars.empty())
        return false;
    m_allowed = chars;
    // The old text may hold characters the new set lacks, so it is emptied.
    if (m_edit)
        m_edit->SetWindowText({});
    return true;
}

bool CMACAddrEdit::OnChar(ui::Edit&, char32_t ch)
{
    ch = Upper(ch);
    State st = Read();
    const int maskLen = static_cast<int>(m_mask.size());
    if (ch == 8)
    {
        // With no selection, Backspace takes the character before the caret as a selection of one;
        // at position 0 nothing changes.
        if (st.s == st.e && st.s > 0)
            st.s -= 1;
        // Only a tail may be erased, since removing characters further in would shift the rest off
        // their mask positions. So "12:34" with the caret at 5 becomes "12:3", but with the caret
        // at 2 it becomes "10:34".
        if (st.e == static_cast<int>(st.text.size()))
        {
            st.text.erase(static_cast<size_t>(st.s), static_cast<size_t>(st.e - st.s));
        }
        else
        {
            for (int p = st.s; p < st.e; ++p)
                if (IsDigitPosition(p))
                    st.text[static_cast<size_t>(p)] = U'0';
        }
        st.e = st.s;
        Commit(st);
    }
    else if (Accepted(ch))
    {
        if (st.s >= maskLen)
            return true;
        // Steps over one literal first, writing it if need be: "A" typed at the end of "12" gives
        // "12:A" with the caret at 4.
        if (!IsDigitPosition(st.s))
        {
            WriteAt(st.text, st.s, m_mask[static_cast<size_t>(st.s)]);
            st.s += 1;
        }
        // A literal at the mask's end, or two literals in a row, drop the character.
        if (IsDigitPosition(st.s))
        {
            WriteAt(st.text, st.s, ch);
            st.s += 1;
        }
        // A selection is not deleted by typing; it shrinks to a caret behind what was written.
        st.e = st.s;
        Commit(st);
    }
    else if (st.s < maskLen && ch == m_mask[static_cast<size_t>(st.s)])
    {
        WriteAt(st.text, st.s, ch);
        st.s += 1;
        st.e = st.s;
        Commit(st);
    }
    // True also for characters that were dropped.
    return true;
}

bool CMACAddrEdit::OnKeyDown(ui::Edit& edit, unsigned key)
{
    switch (key)
    {
    case ui::VK_INSERT:
        return true;
    case ui::VK_CONTROL:
        // Remembered until OnKeyUp sees Control released, because the shortcuts below arrive as
        // separate keys.
        m_controlKey = 1;
        return false;
    case ui::VK_DELETE:
        ClearSelection();
        return true;
    default:
        break;
    }
    if (m_controlKey == 1)
    {
        if (key == ui::VK_KEY_X)
        {
            ClearSelection();
            return true;
        }
        if (key == ui::VK_KEY_C)
        {
            edit.Copy();
            return true;
        }
        if (key == ui::VK_KEY_V)
        {
            PasteMasked();
            return true;
        }
    }
    return false;
}

bool CMACAddrEdit::OnKeyUp(ui::Edit&, unsigned key)
{
    if (key == ui::VK_CONTROL)
        m_controlKey = 0;
    return false;
}

bool CMACAddrEdit::OnCut(ui::Edit&)
{
    ClearSelection();
    return true;
}

bool CMACAddrEdit::OnClear(ui::Edit&)
{
    ClearSelection();
    return true;
}

bool CMACAddrEdit::OnPaste(ui::Edit&)
{
    PasteMasked();
    return true;
}

bool CMACAddrEdit::ClearSelection()
{
    if (!m_edit)
        return false;
    State st = Read();
    if (st.s != st.e)
    {
        // As with Backspace, a tail is erased and an inner range keeps its length, but here
        // literals are rewritten from the mask too: clearing 1 to 4 of "12:34:56" gives
        // "10:04:56".
        if (st.e == static_cast<int>(st.text.size()))
        {
            st.text.erase(static_cast<size_t>(st.s), static_cast<size_t>(st.e - st.s));
        }
        else
        {
            // Positions beyond the mask have no mask character to take: they stay.
            for (int p = st.s; p < st.e && p < static_cast<int>(m_mask.size()); ++p)
                st.text[static_cast<size_t>(p)] = IsDigitPosition(p) ? U'0' : m_mask[static_cast<size_t>(p)];
        }
    }
    Commit(st);
    return true;
}

bool CMACAddrEdit::PasteMasked()
{
    if (!m_edit)
        return false;
    const auto clip = m_edit->Owner().GetContext().GetClipboardText();
    if (!clip)
        return false;
    const std::u32string pasted = ui::Utf8ToU32(*clip);
    const int plen = static_cast<int>(pasted.size());
    const int maskLen = static_cast<int>(m_mask.size());
    State st = Read();
    if (st.s != st.e)
    {
        // Replaces in place and never changes the length: a longer clipboard is cut off, a shorter
        // one leaves the rest of the selection. "ABCD" over the first two characters of "12:34"
        // gives "AB:34".
        for (int i = st.s; i < st.e && i - st.s < plen && i < maskLen; ++i)
            st.text[static_cast<size_t>(i)] = PastedAt(i, pasted[static_cast<size_t>(i - st.s)]);
    }
    else
    {
        // The mask positions the text has not filled yet, counted from the caret: 5 characters
        // under a 17-character mask with the caret at 2 give n = 14, so at most 12 positions are
        // written. A full text takes nothing.
        const int n = maskLen + st.s - static_cast<int>(st.text.size());
        for (int j = st.s; j < n && j - st.s < plen && j < maskLen; ++j)
            WriteAt(st.text, j, PastedAt(j, pasted[static_cast<size_t>(j - st.s)]));
        // This may lie beyond the text or before st.s; Commit clamps it.
        st.e = st.e + (n - st.s) - 1;
    }
    Commit(st);
    return true;
}
