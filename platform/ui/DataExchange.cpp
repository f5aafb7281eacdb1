// Data exchange helpers of the dialogs.
#include "platform/ui/DataExchange.h"

#include "platform/ui/Context.h"

#include <charconv>

namespace ui
{

namespace
{

// Moves one value between a dialog's control and a variable, the direction set by `save`. Each
// function looks the control up by id; when it is missing, the function marks the exchange failed
// through the dialog and returns false. Check boxes, radio groups and combo boxes share one
// template that takes the getter and setter as member pointers, while numbers and addresses are
// also checked on reading, with a prompt on refusal.
template <class T> T* Find(Dialog& dlg, int id)
{
    T* control = dlg.GetItem<T>(id);
    if (!control)
        dlg.DataExchangeFailed();
    return control;
}

} // namespace

bool DDX_Text(Dialog& dlg, bool save, int id, std::string& value)
{
    Control* control = dlg.GetDlgItem(id);
    if (!control)
    {
        dlg.DataExchangeFailed();
        return false;
    }
    if (save)
        value = control->GetWindowText();
    else
        control->SetWindowText(value);
    return true;
}

bool DDX_Unsigned(Dialog& dlg, bool save, int id, uint32_t& value)
{
    Control* control = dlg.GetDlgItem(id);
    if (!control)
    {
        dlg.DataExchangeFailed();
        return false;
    }
    if (!save)
    {
        control->SetWindowText(std::to_string(value));
        return true;
    }
    std::string text = control->GetWindowText();
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    // Only blanks at the ends go: " 42 " becomes "42", while "4 2" keeps its inner blank and is
    // refused below. A text of blanks alone has no first position and becomes empty.
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    uint32_t parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // from_chars takes no sign for an unsigned type, stops at the first non-digit and reports
    // overflow. So "-1", "12a" (end stops before the "a") and "4294967296" are all refused, and
    // `value` is still untouched.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    {
        dlg.GetContext().AppMessageBox(kUnsignedPrompt, MB_OK | MB_ICONWARNING);
        dlg.DataExchangeFailed();
        return false;
    }
    value = parsed;
    return true;
}

namespace
{

// One control value read with `get` or written with `set`.
template <class T, class Get, class Set>
bool Exchange(Dialog& dlg, bool save, int id, int& value, Get get, Set set)
{
    T* control = Find<T>(dlg, id);
    if (!control)
        return false;
    if (save)
        value = (control->*get)();
    else
        (control->*set)(value);
    return true;
}

} // namespace

bool DDX_Check(Dialog& dlg, bool save, int id, int& value)
{
    return Exchange<CheckBox>(dlg, save, id, value, &CheckBox::GetCheck, &CheckBox::SetCheck);
}

bool DDX_Radio(Dialog& dlg, bool save, int firstId, int& value)
{
    return Exchange<RadioGroup>(dlg, save, firstId, value, &RadioGroup::GetSelected,
                                &RadioGroup::SetSelected);
}

bool DDX_CBIndex(Dialog& dlg, bool save, int id, int& value)
{
    return Exchange<ComboBox>(dlg, save, id, value, &ComboBox::GetCurSel, &ComboBox::SetCurSel);
}

bool DDX_IPAddress(Dialog& dlg, bool save, int id, std::array<uint8_t, 4>& value)
{
    auto* field = Find<IpAddressField>(dlg, id);
    if (!field)
        return false;
    if (!save)
    {
        field->SetAddress(value);
        return true;
    }
    std::array<uint8_t, 4> octets{};
    // With 10 and 0 typed and two fields blank, `filled` is 2 and an enabled field is refused; a
    // disabled one passes, its blanks read as 0.
    const int filled = field->GetAddress(octets);
    // An address typed in part is no address: taken as one, its blank fields would
    // silently become zeros. A blank field is left to the dialog, as is a field the
    // operator cannot reach to finish it.
    if (filled != 0 && filled != 4 && field->IsEnabled())
    {
        dlg.GetContext().AppMessageBox(kIpAddressPrompt, MB_OK | MB_ICONWARNING);
        dlg.DataExchangeFailed();
        return false;
    }
    value = octets;
    return true;
}

} // namespace ui
