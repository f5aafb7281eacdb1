// Data exchange between a dialog's controls and its fields, in either direction.
#pragma once

#include "platform/ui/Window.h"

#include <array>
#include <cstdint>
#include <string>

namespace ui
{

// Each moves one value: save = true reads the control into the field, false writes
// the field into the control. A refused value (a number edit that holds no unsigned
// number) shows the dialog's prompt, marks the exchange failed and returns false;
// the field then keeps its value. A missing control is a failure without a prompt.
bool DDX_Text(Dialog& dlg, bool save, int id, std::string& value);
bool DDX_Unsigned(Dialog& dlg, bool save, int id, uint32_t& value);
bool DDX_Check(Dialog& dlg, bool save, int id, int& value);
// The index of the chosen button of the radio group whose first button is `firstId` (-1: none).
bool DDX_Radio(Dialog& dlg, bool save, int firstId, int& value);
// The index of the selected row of a combo box (-1: none).
bool DDX_CBIndex(Dialog& dlg, bool save, int id, int& value);
// The four octets of an IP address field; a blank field reads 0.0.0.0. An enabled
// field with some of its four numbers blank is refused with kIpAddressPrompt.
bool DDX_IPAddress(Dialog& dlg, bool save, int id, std::array<uint8_t, 4>& value);

inline constexpr const char* kUnsignedPrompt = "Please enter a positive integer.";
inline constexpr const char* kIpAddressPrompt = "Please enter all four numbers of the IP address.";

} // namespace ui
