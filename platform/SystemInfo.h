// Facts about the system the program runs on.
#pragma once

#include <string>

// The operating system's name, release and version as uname gives them, joined by
// blanks (for example "Linux 6.1.0-18-amd64 #1 SMP ..."); never the host name or
// anything of the user. "Unknown" when uname fails.
std::string OperatingSystemVersionText();
