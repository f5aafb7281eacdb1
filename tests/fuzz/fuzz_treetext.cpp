// Fuzz target: the tree text loader on any file. Whatever it reads, loading what
// it wrote back gives the same text again, and nothing reads out of bounds.
#include "app/tree/DeviceTree.h"
#include "app/tree/TreeObject.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/Window.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

std::string DumpOf(const ui::TreeControl& tree)
{
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    if (file == nullptr)
        return {};
    DumpTreeTextFrom(tree, file, tree.GetRootItem(), 0);
    std::fclose(file);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

void LoadFrom(ui::TreeControl& tree, const void* data, size_t size)
{
    if (size == 0)
        return;
    std::FILE* file = fmemopen(const_cast<void*>(data), size, "rb");
    if (file == nullptr)
        return;
    LoadTreeTextInto(tree, file, {}, 0);
    std::fclose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static ui::HeadlessBackend backend;
    ui::Window window(backend.GetContext(), "fuzz", {100, 100});
    ui::TreeControl& first = window.AddControl<ui::TreeControl>(1, ui::Rect{});
    LoadFrom(first, data, size);
    const std::string written = DumpOf(first);

    // Every item parses into a record without reading past anything.
    for (const ui::TreeItem item : first.PreOrder())
    {
        BACnetTreeObject record;
        if (record.TreeItemToObject(&first, item))
            record.FindTreeItem(&first);
    }

    ui::TreeControl& second = window.AddControl<ui::TreeControl>(2, ui::Rect{});
    LoadFrom(second, written.data(), written.size());
    if (DumpOf(second) != written)
        std::abort();
    return 0;
}
