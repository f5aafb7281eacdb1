// Discover and Refresh dialogs: options loaded from and stored to the settings, the "All"
// boxes, range messages, manual add; the refresh question.
#include "app/dialogs/ComandDiscoveryDlg.h"
#include "app/dialogs/CommandRefreshDlg.h"
#include "platform/ui/HeadlessBackend.h"
#include "settings/AppSettings.h"
#include "tests/app/DialogTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using D = CComandDiscoveryDlg;

// The seven discovery options of the settings.
struct Options
{
    int32_t devices, deviceProperties, objects, objectProperties;
    uint16_t network;
    int32_t low, high;
    // Compares member by member, so one EXPECT_EQ on Options notices a change in any of the seven.
    bool operator==(const Options&) const = default;
};

// Takes a snapshot of the settings. The values are matched to Options by position, so their order
// must follow the struct; low and high swapped would still compile.
Options Stored()
{
    const AppSettings& s = theSettings;
    return {s.discoverDevices, s.discoverDeviceProperties, s.discoverObjects,     s.discoverObjectProperties,
            s.discoverNetwork, s.discoverLowInstance,      s.discoverHighInstance};
}

// Writes the settings directly, without the dialog, to give a test its starting state and to put
// the saved options back.
void Store(const Options& o)
{
    AppSettings& s = theSettings;
    s.discoverDevices = o.devices;
    s.discoverDeviceProperties = o.deviceProperties;
    s.discoverObjects = o.objects;
    s.discoverObjectProperties = o.objectProperties;
    s.discoverNetwork = o.network;
    s.discoverLowInstance = o.low;
    s.discoverHighInstance = o.high;
}

using DialogTest = dialogtest::DialogTest;

class DiscoveryDlgTest : public DialogTest
{
  protected:
    // Filled while the fixture is built, before a test body can call Store.
    Options saved = Stored();
    D dlg{h.GetContext()};
    // Runs even after a failed ASSERT in the test, so the options of this test do not leak into
    // the next.
    void TearDown() override
    {
        Store(saved);
        DialogTest::TearDown();
    }
};

struct LoadCase
{
    const char* name;
    Options stored;
    // Expected ticks of the two "All" boxes, 1 or 0. The edits beside a box are expected to be
    // enabled exactly when it is 0.
    int allNetworks, allInstances;
};

TEST_F(DiscoveryDlgTest, OpensWithTheStoredOptionsAndCancelKeepsThemWhateverWasClicked)
{
    // Network 0 and network 65535 both tick "All" of the networks. The instances' box needs the
    // full range 0 to 4194303: the second row starts at 5 and leaves it unticked.
    const LoadCase cases[] = {
        {"local network, every instance", {1, 0, 1, 0, 0, 0, 4194303}, 1, 1},
        {"every network", {0, 1, 0, 1, 65535, 5, 4194303}, 1, 0},
        {"one network, a range", {1, 1, 1, 1, 5, 10, 20}, 0, 0},
    };
    for (const LoadCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same dialog object serves all rows, so the checks below also prove that it loads the
        // settings again on each opening.
        Store(c.stored);
        const int result =
            Run(dlg,
                [&](ui::Dialog& d)
                {
                    EXPECT_EQ(Check(d, D::IDC_DISCOVER_DEVICES), c.stored.devices);
                    EXPECT_EQ(Check(d, D::IDC_DISCOVER_DEVICE_PROPERTIES), c.stored.deviceProperties);
                    EXPECT_EQ(Check(d, D::IDC_DISCOVER_OBJECTS), c.stored.objects);
                    EXPECT_EQ(Check(d, D::IDC_DISCOVER_OBJECT_PROPERTIES), c.stored.objectProperties);
                    EXPECT_EQ(Check(d, D::IDC_ALL_NETWORKS), c.allNetworks);
                    EXPECT_EQ(Check(d, D::IDC_ALL_INSTANCES), c.allInstances);
                    EXPECT_EQ(Enabled(d, D::IDC_NETWORK), c.allNetworks == 0);
                    EXPECT_EQ(Enabled(d, D::IDC_LOW_INSTANCE), c.allInstances == 0);
                    EXPECT_EQ(Enabled(d, D::IDC_HIGH_INSTANCE), c.allInstances == 0);
                    // A disabled edit still shows the stored number, for example 65535 in the
                    // second row.
                    EXPECT_EQ(Text(d, D::IDC_NETWORK), std::to_string(c.stored.network));
                    EXPECT_EQ(Text(d, D::IDC_LOW_INSTANCE), std::to_string(c.stored.low));
                    EXPECT_EQ(Text(d, D::IDC_HIGH_INSTANCE), std::to_string(c.stored.high));
                    // Ticks and "All" clicks are not stored until Send.
                    h.Click(d, D::IDC_DISCOVER_OBJECTS);
                    // The rows start with different ticks, so these clicks untick the boxes in the
                    // first row and tick them in the third; Cancel must drop both kinds of change.
                    h.Click(d, D::IDC_ALL_INSTANCES);
                    h.Click(d, D::IDC_ALL_NETWORKS);
                    h.RunPending();
                    h.Command(d, ui::IDCANCEL);
                });
        EXPECT_EQ(result, ui::IDCANCEL);
        EXPECT_EQ(Stored(), c.stored);
    }
}

TEST_F(DiscoveryDlgTest, SendStoresTheOptionsWithWhatTheAllBoxesStandFor)
{
    // The instance range is full and the network is 0, so both "All" boxes start ticked and the
    // edits start disabled.
    Store({1, 1, 1, 1, 0, 0, 4194303});
    const int result = Run(dlg,
                           [&](ui::Dialog& d)
                           {
                               h.Click(d, D::IDC_DISCOVER_OBJECT_PROPERTIES);
                               // Unticking "All" of the instances enables the edits with the numbers they
                               // show.
                               h.Click(d, D::IDC_ALL_INSTANCES);
                               h.RunPending();
                               EXPECT_TRUE(Enabled(d, D::IDC_LOW_INSTANCE));
                               // Only the high end is changed. The low edit keeps the 0 it showed,
                               // so 0 to 300 is stored.
                               SetText(d, D::IDC_HIGH_INSTANCE, "300");
                               h.Click(d, ui::IDOK);
                           });
    EXPECT_EQ(result, ui::IDOK);
    // Send and manual add both end with ui::IDOK; this field is what tells them apart.
    EXPECT_EQ(dlg.manualAdd, 0);
    // The network's "All" (ticked for network 0) stands for every network.
    EXPECT_EQ(Stored(), (Options{1, 1, 1, 0, 65535, 0, 300}));
}

struct DiscoveryRangeCase
{
    const char* name;
    const char* network;
    const char* low;
    const char* high;
    const char* message;
    // The edit whose number is refused; afterwards it must show the maximum given in shown.
    int editId;
    const char* shown;
    Options stored; // after the second Send
};

TEST_F(DiscoveryDlgTest, NumbersOutOfRangeAreRefusedNotCut)
{
    // Each row has one number too large. Cut to 16 bits, 70000 would become 4464, and 4294967295
    // would become -1 as a signed 32-bit number, so the check has to come before the number is
    // narrowed. The second row ends with low 4194303 and high 2, which shows that the two ends are
    // not compared.
    const DiscoveryRangeCase cases[] = {
        {"network",
         "70000",
         "1",
         "2",
         "Invalid NPDU network address.\nPlease enter a number between 0-65535",
         D::IDC_NETWORK,
         "65535",
         {1, 1, 1, 1, 65535, 1, 2}},
        {"low",
         "7",
         "4194304",
         "2",
         "Invalid NPDU low device instance.\nPlease enter a number between 0-4194303",
         D::IDC_LOW_INSTANCE,
         "4194303",
         {1, 1, 1, 1, 7, 4194303, 2}},
        {"high",
         "7",
         "1",
         "4294967295",
         "Invalid NPDU high device instance.\nPlease enter a number between 0-4194303",
         D::IDC_HIGH_INSTANCE,
         "4194303",
         {1, 1, 1, 1, 7, 1, 4194303}},
    };
    for (const DiscoveryRangeCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Network 5 and the range 10 to 20 leave both "All" boxes unticked, so the numbers typed
        // below are the ones that count.
        const Options before{1, 1, 1, 1, 5, 10, 20};
        Store(before);
        const int result = Run(dlg,
                               [&](ui::Dialog& d)
                               {
                                   SetText(d, D::IDC_NETWORK, c.network);
                                   SetText(d, D::IDC_LOW_INSTANCE, c.low);
                                   SetText(d, D::IDC_HIGH_INSTANCE, c.high);
                                   // One box is scripted for two Sends: the first must be refused,
                                   // the second must pass without a message.
                                   h.ExpectMessageBox(c.message, ui::IDOK);
                                   h.Click(d, ui::IDOK);
                                   h.RunPending();
                                   EXPECT_FALSE(static_cast<ui::Dialog&>(d).EndRequested());
                                   EXPECT_EQ(Text(d, c.editId), c.shown);
                                   // A refused Send stores nothing, not even the two numbers that
                                   // were in range.
                                   EXPECT_EQ(Stored(), before);
                                   // Nothing is typed in between. The edit now holds the maximum,
                                   // which is valid, so this Send stores it.
                                   h.Click(d, ui::IDOK);
                               });
        EXPECT_EQ(result, ui::IDOK);
        EXPECT_EQ(Stored(), c.stored);
    }
}

TEST_F(DiscoveryDlgTest, ManualAddEndsWithOKAndStoresNothing)
{
    const Options before{1, 1, 1, 1, 5, 10, 20};
    Store(before);
    const int result = Run(dlg,
                           [&](ui::Dialog& d)
                           {
                               // The tick, the network and the instance range are all changed
                               // first, so the unchanged settings at the end show that manual add
                               // drops the entries although it returns ui::IDOK.
                               h.Click(d, D::IDC_DISCOVER_DEVICES);
                               SetText(d, D::IDC_NETWORK, "9");
                               h.Click(d, D::IDC_ALL_INSTANCES);
                               h.Click(d, D::IDC_MANUAL_ADD);
                           });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_EQ(dlg.manualAdd, 1);
    EXPECT_EQ(Stored(), before);
}

// ---- Refresh ----

TEST_F(DialogTest, RefreshExplainsItselfAndReturnsTheButtonPressed)
{
    // The button's id is both what is clicked and what Run must return, so one loop covers both
    // ways out.
    for (const int button : {ui::IDOK, ui::IDCANCEL})
    {
        CCommandRefreshDlg dlg(h.GetContext());
        const int result = Run(dlg,
                               [&](ui::Dialog& d)
                               {
                                   // The adjacent literals form one string, compared exactly: the
                                   // space before the line breaks and the one at the end belong to
                                   // the expected text.
                                   EXPECT_EQ(Text(d, CCommandRefreshDlg::IDC_EXPLANATION),
                                             "Refresh will update the values in the BACnet tree without "
                                             "adding any new items. Refresh will "
                                             "only update the elements that are below your selection in the "
                                             "BACnet tree. \n\nUse Discover "
                                             "to find new Devices/Objects/Properties. ");
                                   // Pressing Enter triggers the default button, so this fixes
                                   // that Enter confirms the refresh.
                                   EXPECT_TRUE(d.GetItem<ui::Button>(ui::IDOK)->IsDefault());
                                   h.Click(d, button);
                               });
        EXPECT_EQ(result, button);
    }
}

} // namespace
