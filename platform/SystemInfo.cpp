// Facts about the system the program runs on.
#include "platform/SystemInfo.h"

#include <sys/utsname.h>

std::string OperatingSystemVersionText()
{
    utsname names{};
    if (uname(&names) != 0)
        return "Unknown";
    return std::string(names.sysname) + " " + names.release + " " + names.version;
}
