// The program's plain channels to the operator: message boxes that are also logged,
// and the operating-system text of the start-up log and the usage statistics.
#pragma once

#include <string>

namespace ui
{
class Context;
}

// The widget layer's context of the running program; the main window sets it
// while it exists. Boxes asked for without one are not shown.
void SetUiContext(ui::Context* context);
ui::Context* GetUiContext();

// Formats the text (at most 2047 characters), logs it with the box type, shows it
// in the application's box and logs the button pressed; returns that button.
int MessageAndLog(unsigned type, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A ready text, shown with OK only.
int MessageAndLog(const std::string& text);

// "system release version" of the running kernel (never the host name).
std::string GetOSVersionText();
