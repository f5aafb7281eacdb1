// Fuzz target: both monitor-list loaders on any file. The column file's identifiers
// survive a save and a reload unchanged; the monitor-list file's rows go into a list
// and out again without reading out of bounds or exhausting the stack, and each row
// becomes a record as a read of it does: an address cell that reads (a dotted address
// with its ":port") is written back as the same address and port. The log lines go
// to a folder of the target's own.
#include "FuzzLogFolder.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/monitor/MonitorListFile.h"
#include "app/monitor/MonitorPropertySet.h"
#include "app/tree/TreeObject.h"
#include "app/tree/TreeText.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Window.h"
#include "settings/AppSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A row's address cell, where it reads, is written as the list writes it and reads
// back as the same six octets (the settings' port standing for no port).
void CheckRowAddress(ui::ListControl& list, int row)
{
    BACnetTreeObject record;
    if (!record.MonitorRowToObject(&list, row) || record.ip == nullptr)
        return;
    uint8_t expected[6];
    std::memcpy(expected, record.ipAddress, sizeof expected);
    if (record.IPPort() == theSettings.bacnet_port)
        expected[4] = expected[5] = 0;
    list.SetItemText(row, 2, BIPAddressText(record.ipAddress, record.IPPort()));
    BACnetTreeObject again;
    if (!again.MonitorRowToObject(&list, row) || again.ip == nullptr ||
        std::memcmp(again.ipAddress, expected, sizeof expected) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    KeepDebugLogInOwnFolder("quarrow-fuzz-monitorlist-");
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
    for (int row = 0; row < list.GetItemCount(); ++row)
        CheckRowAddress(list, row);
    return 0;
}
