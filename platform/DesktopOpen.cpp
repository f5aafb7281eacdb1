// Opening a file or an address with the desktop, through a replaceable opener whose
// default is ShellOpen (xdg-open, detached, with an argument vector).
#include "platform/DesktopOpen.h"

#include "platform/ShellOpen.h"

#include <mutex>

namespace
{

std::mutex g_openerMutex;
DesktopOpener g_opener;

} // namespace

bool OpenWithDesktop(const std::string& target)
{
    if (target.empty() || target.front() == '-')
        return false;
    DesktopOpener opener;
    {
        std::lock_guard<std::mutex> lock(g_openerMutex);
        opener = g_opener;
    }
    return opener ? opener(target) : ShellOpen(target) == 0;
}

void SetDesktopOpener(DesktopOpener opener)
{
    std::lock_guard<std::mutex> lock(g_openerMutex);
    g_opener = std::move(opener);
}
