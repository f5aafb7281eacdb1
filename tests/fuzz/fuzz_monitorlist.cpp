// Fuzz target: both monitor-list loaders on any file. The column file's identifiers
// survive a save and a reload unchanged; the monitor-list file's rows go into a list
// and out again without reading out of bounds or exhausting the stack.
#include "app/monitor/MonitorListDlg.h"
#include "app/monitor/MonitorListFile.h"
#include "app/monitor/MonitorPropertySet.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Window.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    MonitorPropertySet set;
    set.Parse(text);
    MonitorPropertySet again;
    again.Parse(set.Text());
    if (again.Selected() != set.Selected())
        std::abort();

    std::vector<MonitorRowTexts> rows;
    if (!ParseMonitorListXml(text.c_str(), rows))
        return 0;
    static ui::HeadlessBackend backend;
    ui::Window window(backend.GetContext(), "fuzz", {100, 100});
    auto& list = window.AddControl<ui::ListControl>(1, ui::Rect{0, 0, 100, 100});
    for (int column = 0; column < 7; ++column)
        list.InsertColumn(column, "c", 10);
    for (const MonitorRowTexts& row : rows)
        if (FindMonitorRow(&list, row) < 0)
            InsertMonitorRow(&list, row);
    if (list.GetItemCount() > static_cast<int>(rows.size()))
        std::abort();
    std::vector<MonitorRowTexts> written;
    ParseMonitorListXml(MonitorListXmlText(&list), written);
    return 0;
}
