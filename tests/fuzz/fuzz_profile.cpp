// Fuzz target: the profile loader on any file. A file it accepts is loaded into a
// tree and saved again, and that save is accepted and loads the same tree; a file it
// refuses names a reason. Nothing reads out of bounds.
#include "app/commands/ProfileText.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/Window.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static ui::HeadlessBackend backend;
    const ProfileParse profile = ParseProfile(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!profile.ok)
    {
        if (profile.reason.empty())
            std::abort();
        return 0;
    }
    ui::Window window(backend.GetContext(), "fuzz", {100, 100});
    ui::TreeControl& first = window.AddControl<ui::TreeControl>(1, ui::Rect{});
    InsertTreeTextLines(first, profile.lines, {}, 0);
    const std::string saved = ProfileBytes(first);

    const ProfileParse again = ParseProfile(saved);
    if (!again.ok)
        std::abort();
    ui::TreeControl& second = window.AddControl<ui::TreeControl>(2, ui::Rect{});
    InsertTreeTextLines(second, again.lines, {}, 0);
    if (ProfileBytes(second) != saved)
        std::abort();
    return 0;
}
