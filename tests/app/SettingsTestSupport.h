// Test helpers for the settings sheet and the web client: a fixture with its own
// home, documents and log folders and its own "Settings.xml", the main window's
// seams recorded, the settings it touches put back afterwards, and the operator's
// hand on the sheet's pages.
#pragma once

#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/settingspages/MainWindowSeams.h"
#include "app/settingspages/SettingsResource.h"
#include "app/settingspages/SettingsSheet.h"
#include "app/settingspages/Settings_Network.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/TreeControl.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"
#include "settings/Folders.h"
#include "tests/TestFolders.h"
#include "tests/xmlprofile/TestFiles.h"
#include "xmlprofile/WTLString.h"
#include "xmlprofile/WideText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace settingstest
{

// The options the sheet and the web client read or write.
struct StoredOptions
{
    // The flags stay raw bytes rather than bool, so a comparison sees exactly what was stored: 1
    // and 2 count as different.
    uint8_t ip, eth, mstp;
    std::string adapter, address;
    int32_t baud;
    uint8_t com, station;
    uint16_t port;
    uint8_t objectIndex, readPropertyMultiple, autoUpdate;
    int32_t autoUpdateTime;

    // The values are listed by position, so their order must follow the field declarations above.
    // The device name and address are fixed-size arrays; strnlen stops at the array's end, so one
    // filled without a terminator is still read within bounds.
    static StoredOptions Of(const AppSettings& s)
    {
        return {s.bEnabledBACnetIP,
                s.bEnabledBACnetEth,
                s.bEnabledBACnetMSTP,
                std::string(s.csSelectedDeviceName,
                            strnlen(s.csSelectedDeviceName, sizeof s.csSelectedDeviceName)),
                std::string(s.csSelectedDeviceAddress,
                            strnlen(s.csSelectedDeviceAddress, sizeof s.csSelectedDeviceAddress)),
                s.iMSTPBaudRate,
                s.iMSTPCommPort,
                s.iMSTPMacAddress,
                s.bacnet_port,
                s.bEnableReadObjectIndex,
                s.bEnableReadPropertyMultipleGlobal,
                s.autoUpdate,
                s.autoUpdateTime};
    }
    // Writes back just the fields held here and leaves the rest of the settings alone. snprintf
    // cuts text to the array size less one and terminates it.
    void ApplyTo(AppSettings& s) const
    {
        s.bEnabledBACnetIP = ip;
        s.bEnabledBACnetEth = eth;
        s.bEnabledBACnetMSTP = mstp;
        std::snprintf(s.csSelectedDeviceName, sizeof s.csSelectedDeviceName, "%s", adapter.c_str());
        std::snprintf(s.csSelectedDeviceAddress, sizeof s.csSelectedDeviceAddress, "%s", address.c_str());
        s.iMSTPBaudRate = baud;
        s.iMSTPCommPort = com;
        s.iMSTPMacAddress = station;
        s.bacnet_port = port;
        s.bEnableReadObjectIndex = objectIndex;
        s.bEnableReadPropertyMultipleGlobal = readPropertyMultiple;
        s.autoUpdate = autoUpdate;
        s.autoUpdateTime = autoUpdateTime;
    }
    // Compares member by member, so a new field joins the comparison by itself, but it has to be
    // added by hand to Of, ApplyTo and the printer below.
    bool operator==(const StoredOptions&) const = default;
};

// GoogleTest finds this operator through the namespace and uses it to print both sides of a failed
// comparison. The uint8_t fields are cast to int because a stream would otherwise write them as
// characters: a station of 65 would show as "A".
inline std::ostream& operator<<(std::ostream& os, const StoredOptions& o)
{
    return os << "{ip " << int(o.ip) << " eth " << int(o.eth) << " mstp " << int(o.mstp) << " adapter '"
              << o.adapter << "' '" << o.address << "' baud " << o.baud << " com " << int(o.com)
              << " station " << int(o.station) << " port " << o.port << " index " << int(o.objectIndex)
              << " rpm " << int(o.readPropertyMultiple) << " auto " << int(o.autoUpdate) << "/"
              << o.autoUpdateTime << "}";
}

// One scripted adapter of the capture library.
inline CaptureAdapter Adapter(const std::string& name, const std::string& description,
                              const std::vector<std::string>& addresses)
{
    CaptureAdapter a;
    a.name = name;
    a.description = description;
    for (const std::string& text : addresses)
    {
        uint8_t o[4] = {};
        std::sscanf(text.c_str(), "%hhu.%hhu.%hhu.%hhu", &o[0], &o[1], &o[2], &o[3]);
        uint32_t networkOrder = 0;
        std::memcpy(&networkOrder, o, 4);
        a.ipv4.push_back(networkOrder);
    }
    return a;
}

class SettingsFixture : public ::testing::Test
{
  public:
    void SetUp() override
    {
        ASSERT_FALSE(dir.Path().empty());
        // Has to be read before the log folder is redirected below. parent_path drops the trailing
        // slash, which TearDown adds again.
        savedLogFolder = std::filesystem::path(GetDebugLogPath()).parent_path().string();
        environment.Enter(dir.Path().string(), (dir.Path() / "docs").string());
        std::filesystem::create_directories(dir.Path() / "docs" / "Quarrow");
        SetDebugLogFolder((dir.Path() / "docs" / "Quarrow").string() + "/");
        // Taken before the window is built and the test runs, so TearDown restores the values from
        // before either could change them.
        savedOptions = StoredOptions::Of(theSettings);
        savedTrafficLogging = theSettings.trafficLogging;
        savedFileName = theSettings.settingsFileName;
        // Redirected before the window is constructed, so the window already finds the test's own
        // file name in the settings.
        theSettings.settingsFileName = CWTLString(wtl::FromUtf8(SettingsPath()).c_str());
        theSettings.trafficLogging = 0;
        fyis.clear();
        // The window fills in its own seams when it is built; the test's stand-ins
        // replace them afterwards.
        main = std::make_unique<CQuarrowDlg>(h.GetContext());
        // Starts from an empty set, so seams not assigned below don't keep the window's own
        // functions.
        theMainWindowSeams = MainWindowSeams{};
        // Number and type are pushed together, so the same index in fyis and fyiTypes belongs to
        // one message. fyiAnswer is read at each call, so a test can change the reply midway.
        theMainWindowSeams.showFYI = [this](unsigned number, bool hide, unsigned type)
        {
            EXPECT_TRUE(hide);
            fyis.push_back(number);
            fyiTypes.push_back(type);
            return fyiAnswer;
        };
        theMainWindowSeams.updateFYINotes = [this] { ++fyiUpdates; };
        // The list is copied from adapters on each query, so a test may fill or change it after
        // SetUp.
        CSettings_Network::SetAdapterSource(
            [this](std::vector<CaptureAdapter>& list, std::string&)
            {
                list = adapters;
                return true;
            });
    }

    void TearDown() override
    {
        // The conditional keeps front() from being called on an empty list.
        EXPECT_TRUE(h.Failures().empty()) << (h.Failures().empty() ? "" : h.Failures().front());
        EXPECT_TRUE(h.ScriptDone());
        // The window goes first, while the test's settings file name and log folder are still in
        // force.
        main.reset();
        // The recorders and the adapter source capture this fixture, so they must be dropped
        // before it is destroyed.
        theMainWindowSeams = MainWindowSeams{};
        CSettings_Network::SetAdapterSource({});
        savedOptions.ApplyTo(theSettings);
        theSettings.trafficLogging = savedTrafficLogging;
        theSettings.settingsFileName = savedFileName;
        SetDebugLogFolder(savedLogFolder + "/");
        environment.Leave();
    }

    std::string SettingsPath() const { return dir.File("Settings.xml"); }
    std::string DebugLog() const { return testfiles::ReadAll(GetDebugLogPath()); }

    // What "Settings.xml" holds, read back by a settings object of its own.
    std::optional<StoredOptions> SavedOptions() const
    {
        // A missing file and one that fails to load both give nullopt.
        if (!std::filesystem::exists(SettingsPath()))
            return std::nullopt;
        auto fresh = std::make_unique<AppSettings>();
        if (!fresh->LoadSettings(SettingsPath().c_str()))
            return std::nullopt;
        return StoredOptions::Of(*fresh);
    }

    // ---- the operator on the sheet ----
    static ui::PropertySheet& Sheet(ui::Dialog& d) { return static_cast<ui::PropertySheet&>(d); }
    // The cast is unchecked: Page must be the real type of the page at that index.
    template <class Page> static Page& PageOf(ui::Dialog& d, int index)
    {
        return *static_cast<Page*>(Sheet(d).GetPage(index));
    }
    void Settle() { h.RunFor(ui::Millis(2)); }
    // Index counts from zero among the tree's top-level items: 2 starts at the root item and steps
    // to the next sibling twice.
    void ShowPage(ui::Dialog& d, int index)
    {
        auto* tree = d.GetItem<ui::TreeControl>(ui::PropertySheet::kPageTreeId);
        ui::TreeItem item = tree->GetRootItem();
        for (int i = 0; i < index; ++i)
            item = tree->GetNextSiblingItem(item);
        h.Notify(d, ui::PropertySheet::kPageTreeId, ui::Notify::SelChange, item);
        Settle();
    }
    void Click(ui::Window& page, int id)
    {
        h.Click(page, id);
        Settle();
    }
    void Type(ui::Window& page, int id, const std::string& text)
    {
        // Selects the whole text first, so that typing replaces the old content instead of adding
        // to it.
        page.GetItem<ui::Edit>(id)->SetSel(0, -1);
        h.TypeText(page, id, text);
        h.Notify(page, id, ui::Notify::TextChanged);
        Settle();
    }
    void Choose(ui::Window& page, int id, int index)
    {
        h.Notify(page, id, ui::Notify::SelChange, {}, index);
        Settle();
    }
    void ChooseRow(ui::Window& page, int row)
    {
        // The list takes the selection before the notification goes out, so a handler that asks
        // the control finds the new row.
        page.GetItem<ui::ListControl>(IDC_LIST_ADAPTERS)->TakeNativeSelection({row});
        h.Notify(page, IDC_LIST_ADAPTERS, ui::Notify::SelChange, {}, row);
        Settle();
    }
    void Close(ui::Dialog& d, int button)
    {
        h.Command(d, button);
        Settle();
    }

    // Declared before main, which is built on its context, so it is also destroyed after it.
    ui::HeadlessBackend h;
    testfiles::TempDir dir;
    std::unique_ptr<CQuarrowDlg> main;
    std::vector<CaptureAdapter> adapters;
    std::vector<unsigned> fyis;
    std::vector<unsigned> fyiTypes;
    int fyiAnswer = ui::IDOK;
    int fyiUpdates = 0;

  private:
    testfolders::HomeEnvironment environment;
    std::string savedLogFolder;
    StoredOptions savedOptions{};
    uint8_t savedTrafficLogging = 0;
    CWTLString savedFileName;
};

} // namespace settingstest
