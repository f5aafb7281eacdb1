// Message boxes that are logged, and the operating-system version text.
#include "app/notes/Channels.h"

#include "platform/SystemInfo.h"
#include "platform/ui/Context.h"
#include "settings/DebugLog.h"

#include <cstdarg>
#include <cstdio>

namespace
{

// Routes operator messages through one helper that logs the text, shows the box and logs the
// answer. The box needs the context given to SetUiContext; without one the text is still logged
// and the result is 0.
ui::Context* g_context = nullptr;

constexpr size_t kMaxMessage = 2047;

int ShowAndLog(unsigned type, const std::string& text)
{
    // Logged before the box opens, so the text is on record while the operator has yet to answer.
    WriteDebugLog("MessageAndLog iType=[%d] msg=[%s]", static_cast<int>(type), text.c_str());
    const int pressed = g_context ? g_context->AppMessageBox(text, type) : 0;
    WriteDebugLog("MessageAndLog return = [ %d]", pressed);
    return pressed;
}

} // namespace

void SetUiContext(ui::Context* context)
{
    g_context = context;
}

ui::Context* GetUiContext()
{
    return g_context;
}

int MessageAndLog(unsigned type, const char* format, ...)
{
    char text[kMaxMessage + 1] = "";
    if (format)
    {
        va_list args;
        va_start(args, format);
        // Longer text is cut to fit, and a null format leaves it empty.
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    return ShowAndLog(type, text);
}

int MessageAndLog(const std::string& text)
{
    // The text is never used as a format, so percent signs survive.
    return ShowAndLog(0, text);
}

std::string GetOSVersionText()
{
    // At most 99 characters, as the log line and the statistics always carried.
    return OperatingSystemVersionText().substr(0, 99);
}
