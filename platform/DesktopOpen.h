// Opening a file or an address with the desktop's preferred application: xdg-open,
// run with an argument vector (never through a shell) and never waited for.
#pragma once

#include <functional>
#include <string>

// Hands the target to the opener. False when it was refused (empty, or starting with
// '-', which xdg-open would read as an option) or xdg-open could not be started.
bool OpenWithDesktop(const std::string& target);

// Something that opens a target; tests put one in place so that nothing opens.
using DesktopOpener = std::function<bool(const std::string& target)>;
// Replaces the opener; an empty one restores xdg-open.
void SetDesktopOpener(DesktopOpener opener);
