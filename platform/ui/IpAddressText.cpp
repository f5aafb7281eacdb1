// Key-by-key editing of an IP address field's text.
#include "platform/ui/IpAddressText.h"

#include <utility>

namespace ui
{

namespace
{

// Edits a dotted four-field text one key at a time, keeping its three dots in place so that a
// field can be found by counting them. The constructor lets Parse decide whether a text has this
// form, and the field helpers rely on it from then on. Type saves the whole state before TypeDigit
// edits directly, and puts it back if the digit is refused partway. A flag carries an automatic
// move to the next field over to the following key, so that a dot typed right then does not skip
// another field.
bool IsDigit(char32_t ch)
{
    return ch >= '0' && ch <= '9';
}

} // namespace

std::string IpAddressText::Format(const std::array<uint8_t, 4>& octets, int filled)
{
    if (filled == 0)
        return "...";
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." + std::to_string(octets[2]) +
           "." + std::to_string(octets[3]);
}

// The outputs are written only on success, so a failed call leaves the caller's values alone.
// "1...4" gives 1, 0, 0, 4 with a count of 2: blank fields read as 0 but are not counted.
bool IpAddressText::Parse(const std::string& text, std::array<uint8_t, 4>& octets, int& filled)
{
    std::array<uint8_t, 4> read{};
    int count = 0;
    size_t pos = 0;
    for (size_t field = 0; field < 4; ++field)
    {
        size_t end = text.find('.', pos);
        if (field == 3)
        {
            if (end != std::string::npos)
                return false;
            end = text.size();
        }
        else if (end == std::string::npos)
        {
            return false;
        }
        // Three digits at most keep the value below 1000, so the sum cannot overflow before the
        // range check.
        if (end - pos > 3)
            return false;
        unsigned value = 0;
        for (size_t k = pos; k < end; ++k)
        {
            if (!IsDigit(static_cast<unsigned char>(text[k])))
                return false;
            value = value * 10 + static_cast<unsigned>(text[k] - '0');
        }
        if (value > 255)
            return false;
        read[field] = static_cast<uint8_t>(value);
        count += end > pos ? 1 : 0;
        pos = end + 1;
    }
    octets = read;
    filled = count;
    return true;
}

IpAddressText::IpAddressText(std::string text) : m_text(std::move(text))
{
    std::array<uint8_t, 4> octets{};
    int filled = 0;
    if (!Parse(m_text, octets, filled))
        m_text = "...";
}

void IpAddressText::Select(int anchor, int caret)
{
    m_movedOn = false;
    const int size = static_cast<int>(m_text.size());
    m_anchor = std::clamp(anchor, 0, size);
    m_caret = std::clamp(caret, 0, size);
}

int IpAddressText::FieldAt(int pos) const
{
    // A position directly before a dot still belongs to the field that dot ends: in "10.2.."
    // position 2 is field 0 and position 3 is field 1.
    return static_cast<int>(std::count(m_text.begin(), m_text.begin() + pos, '.'));
}

int IpAddressText::FieldStart(int field) const
{
    int pos = 0;
    // The search result is not checked: the text must hold its three dots and the field must be 0
    // to 3.
    for (int f = 0; f < field; ++f)
        pos = static_cast<int>(m_text.find('.', static_cast<size_t>(pos))) + 1;
    return pos;
}

int IpAddressText::FieldEnd(int field) const
{
    const size_t dot = m_text.find('.', static_cast<size_t>(FieldStart(field)));
    return dot == std::string::npos ? static_cast<int>(m_text.size()) : static_cast<int>(dot);
}

void IpAddressText::SelectField(int field)
{
    m_anchor = FieldStart(field);
    m_caret = FieldEnd(field);
}

bool IpAddressText::RemoveSelectedDigits()
{
    if (!HasSelection())
        return false;
    const int start = SelectionStart();
    const int end = SelectionEnd();
    std::string kept = m_text.substr(0, static_cast<size_t>(start));
    // Dots inside the selection are carried over. Selecting positions 1 to 4 of "12.34.." leaves
    // "1.4.." with the caret at 1.
    for (int i = start; i < end; ++i)
        if (m_text[static_cast<size_t>(i)] == '.')
            kept += '.';
    kept += m_text.substr(static_cast<size_t>(end));
    m_text = std::move(kept);
    m_anchor = m_caret = start;
    return true;
}

bool IpAddressText::Type(char32_t ch)
{
    // The flag lasts for one key only, whether that key is accepted or refused.
    const bool movedOn = std::exchange(m_movedOn, false);
    if (ch == '.' || ch == ' ')
    {
        // The dot that follows three digits has been taken care of by the move.
        if (movedOn)
            return true;
        const int field = FieldAt(m_caret);
        if (field == 3 || FieldEnd(field) == FieldStart(field))
            return false;
        SelectField(field + 1);
        return true;
    }
    if (!IsDigit(ch))
        return false;
    // Taken after the flag is cleared, so restoring it does not bring the flag back.
    const IpAddressText before = *this;
    if (!TypeDigit(static_cast<char>(ch)))
    {
        *this = before;
        return false;
    }
    return true;
}

bool IpAddressText::TypeDigit(char ch)
{
    RemoveSelectedDigits();
    int field = FieldAt(m_caret);
    if (FieldEnd(field) - FieldStart(field) >= 3)
    {
        // A full field takes no more digits: at its end the digit starts the next field.
        if (m_caret != FieldEnd(field) || field == 3)
            return false;
        // The digit replaces whatever the next field held: 5 typed after "192" in "192.168.."
        // gives "192.5..".
        ++field;
        SelectField(field);
        RemoveSelectedDigits();
    }
    m_text.insert(static_cast<size_t>(m_caret), 1, ch);
    m_anchor = ++m_caret;
    const int start = FieldStart(field);
    const int end = FieldEnd(field);
    // The field holds one to three digits here, so the conversion cannot fail. A 6 typed after
    // "25" makes 256 and is refused, and Type undoes the insertion.
    if (std::stoi(m_text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start))) > 255)
        return false;
    // A third digit typed in the middle of a field leaves the caret there; only one typed at the
    // end moves on.
    if (field < 3 && end - start == 3 && m_caret == end)
    {
        SelectField(field + 1);
        m_movedOn = true;
    }
    return true;
}

void IpAddressText::Backspace()
{
    m_movedOn = false;
    if (RemoveSelectedDigits() || m_caret == 0)
        return;
    if (m_text[static_cast<size_t>(m_caret - 1)] != '.')
        m_text.erase(static_cast<size_t>(m_caret - 1), 1);
    // The caret steps back over a dot as well, which is how it reaches the end of the field
    // before.
    m_anchor = --m_caret;
}

void IpAddressText::Delete()
{
    m_movedOn = false;
    if (RemoveSelectedDigits() || m_caret >= static_cast<int>(m_text.size()))
        return;
    if (m_text[static_cast<size_t>(m_caret)] != '.')
        m_text.erase(static_cast<size_t>(m_caret), 1);
}

} // namespace ui
