// Helpers of the program-logic tests: a folder of the test's own for the debug log
// and documents, the main window built headless, values and tree texts.
#pragma once

#include "app/QuarrowDlg.h"
#include "app/notes/ERRMessageDlg.h"
#include "app/tree/DeviceTree.h"
#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "platform/ui/HeadlessBackend.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"
#include "settings/Folders.h"
#include "tests/TestFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace apptest
{

// A folder made for one test and removed with everything in it.
class TempFolder : public testfolders::TempFolder
{
  public:
    TempFolder() : testfolders::TempFolder("quarrow-app-") {}
};

// Reads in binary mode, so line ends come back exactly as written. A file that cannot be opened
// gives an empty string, not an error.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

using testfolders::Env;
using testfolders::RestoreEnv;

// The options of theSettings a test may change, put back at its end.
class SavedSettings
{
  public:
    // The argument types pick the Copy overload: this one saves, the one in the destructor
    // restores.
    SavedSettings() { Copy(theSettings, m_copy); }
    ~SavedSettings() { Copy(m_copy, theSettings); }

  private:
    // An option missing here is not put back after a test. A new one needs its field in this
    // struct and a line in both Copy functions.
    struct Fields
    {
        CWTLString fileName;
        uint8_t autoUpdate, trafficLogging, ip, eth, mstp, index, rpm, started;
        uint16_t requestTimeout, port;
        char name[AppSettings::kDeviceTextSize], address[AppSettings::kDeviceTextSize];
        uint8_t selection[AppSettings::kPropertySelectionSize];
    };
    static void Copy(const AppSettings& from, Fields& to)
    {
        to.fileName = from.settingsFileName;
        to.autoUpdate = from.autoUpdate;
        to.trafficLogging = from.trafficLogging;
        to.ip = from.bEnabledBACnetIP;
        to.eth = from.bEnabledBACnetEth;
        to.mstp = from.bEnabledBACnetMSTP;
        to.index = from.bEnableReadObjectIndex;
        to.rpm = from.bEnableReadPropertyMultipleGlobal;
        to.started = from.started;
        to.requestTimeout = from.requestTimeout;
        to.port = from.bacnet_port;
        // The byte count is the size of the array in Fields, here and in the other Copy. Those
        // arrays use the size constants of AppSettings, and the whole buffer is copied, not just
        // the text up to its end.
        std::memcpy(to.name, from.csSelectedDeviceName, sizeof to.name);
        std::memcpy(to.address, from.csSelectedDeviceAddress, sizeof to.address);
        std::memcpy(to.selection, from.propertySelection, sizeof to.selection);
    }
    static void Copy(const Fields& from, AppSettings& to)
    {
        to.settingsFileName = from.fileName;
        to.autoUpdate = from.autoUpdate;
        to.trafficLogging = from.trafficLogging;
        to.bEnabledBACnetIP = from.ip;
        to.bEnabledBACnetEth = from.eth;
        to.bEnabledBACnetMSTP = from.mstp;
        to.bEnableReadObjectIndex = from.index;
        to.bEnableReadPropertyMultipleGlobal = from.rpm;
        to.started = from.started;
        to.requestTimeout = from.requestTimeout;
        to.bacnet_port = from.port;
        std::memcpy(to.csSelectedDeviceName, from.name, sizeof from.name);
        std::memcpy(to.csSelectedDeviceAddress, from.address, sizeof from.address);
        std::memcpy(to.propertySelection, from.selection, sizeof from.selection);
    }
    Fields m_copy;
};

// A fixed clock for the time stamps: 2009-12-18 09:05:03 local time.
inline std::time_t FixedTime()
{
    std::tm t{};
    // tm_year counts from 1900 and tm_mon from 0, so 109 and 11 mean December 2009.
    t.tm_year = 109;
    t.tm_mon = 11;
    t.tm_mday = 18;
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 3;
    // A negative value lets mktime work out whether summer time applies, so the local time stays
    // 09:05:03 in whatever zone the test runs.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Home, documents and the debug log in the test's own folder; the settings the
// program reads are put back afterwards; the clocks of the texts are fixed.
class AppTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A failure here ends SetUp and skips the test body, but TearDown still runs, so it has to
        // cope with members that were never filled.
        ASSERT_FALSE(home.Path().empty());
        // Must be read before SetDebugLogFolder below replaces the folder. It is empty when the
        // log path has no folder part.
        savedLog = std::filesystem::path(GetDebugLogPath()).parent_path().string();
        savedSettings = std::make_unique<SavedSettings>();
        documents = home.Path() + "/Documents";
        environment.Enter(home.Path(), documents);
        productFolder = documents + "/Quarrow/";
        // Made before the debug log is pointed at it; the call creates the Documents folder above
        // it as well.
        std::filesystem::create_directories(productFolder);
        SetDebugLogFolder(productFolder);
        ClearDebugLog();
        SetDebugLogClock(&FixedTime);
        SetLastUpdatedClock(&FixedTime);
        CERRMessageDlg::SetClock(&FixedTime);
        // These two flags are global to the process, so they are cleared both before and after a
        // test to keep one test from affecting the next.
        g_bShuttingDown = false;
        g_bPolling = false;
    }

    void TearDown() override
    {
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(h.Failures().empty()) << h.Failures().front();
        // A prompt that was scripted but did not appear is a failure too, not only an unexpected
        // one.
        EXPECT_TRUE(h.ScriptDone()) << h.ScriptLeft() << " prompts of the script were not shown";
        SetDebugLogClock(nullptr);
        SetLastUpdatedClock(nullptr);
        CERRMessageDlg::SetClock(nullptr);
        // Resetting the pointer runs the destructor of SavedSettings, which writes the options
        // back now and not when the fixture is destroyed.
        savedSettings.reset();
        // The fallback "." stands for the current folder when the saved path had no folder part or
        // SetUp stopped early.
        SetDebugLogFolder(savedLog.empty() ? "." : savedLog);
        environment.Leave();
        g_bShuttingDown = false;
        g_bPolling = false;
    }

    std::string DebugLog() const { return ReadFile(GetDebugLogPath()); }

    TempFolder home;
    std::string documents;
    std::string productFolder;
    ui::HeadlessBackend h;

  private:
    testfolders::HomeEnvironment environment;
    std::string savedLog;
    std::unique_ptr<SavedSettings> savedSettings;
};

// The main window built but not run: its tree takes new items.
class MainWindowTest : public AppTest
{
  protected:
    void SetUp() override
    {
        // The base goes first so that the window is built with the test's folders, settings and
        // clocks already in place.
        AppTest::SetUp();
        main = std::make_unique<CQuarrowDlg>(h.GetContext());
        main->SetAllowInsert(true);
    }
    void TearDown() override
    {
        // The window goes before the base cleans up, so whatever its destructor does still meets
        // the test's folder, clocks and settings.
        main.reset();
        AppTest::TearDown();
    }

    ui::TreeControl& Tree() { return main->Tree(); }

    // The whole tree in the tree text format.
    std::string Dump()
    {
        std::FILE* file = std::tmpfile();
        main->DumpTreeText(file, Tree().GetRootItem(), 0);
        // After writing, the file position equals the number of bytes written, which gives the
        // buffer its size. The rewind that follows is also what permits reading after writing on
        // the same stream.
        std::string text(static_cast<size_t>(std::ftell(file)), '\0');
        std::rewind(file);
        const size_t read = std::fread(text.data(), 1, text.size(), file);
        text.resize(read);
        std::fclose(file);
        return text;
    }

    // Goes the opposite way to Dump: the text passes through a temporary file, which must be
    // rewound or LoadTreeText would start at its end. By default the items go in at the top, at
    // depth 0.
    void Load(const std::string& text, ui::TreeItem parent = {}, int depth = 0)
    {
        std::FILE* file = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), file);
        std::rewind(file);
        main->LoadTreeText(file, parent, depth);
        std::fclose(file);
    }

    // The item at a path of texts from the top.
    ui::TreeItem Item(const std::vector<std::string>& path)
    {
        // The empty item stands for the level above the top items. At each step the first sibling
        // with the wanted text is taken, without going back: with two items "A", the path {"A",
        // "B"} looks below the first only. A missing text gives an empty item, and so does an
        // empty path.
        ui::TreeItem at{};
        for (const std::string& text : path)
        {
            ui::TreeItem c = Tree().GetChildItem(at);
            while (c && Tree().GetItemText(c) != text)
                c = Tree().GetNextSiblingItem(c);
            if (!c)
                return {};
            at = c;
        }
        return at;
    }

    std::unique_ptr<CQuarrowDlg> main;
};

// Values as the stack decodes them.
inline HCWBACnetAPI::BACnetAbstractSyntaxType UnsignedValue(uint32_t v)
{
    // The number after the primitive goes with its class: 2 for this one, 7 for text, 12 for
    // object identifiers and 8 for bit strings.
    return HCWBACnetAPI::BACnetAbstractSyntaxType(new HCWBACnetAPI::BACnetPrimitiveUINT(v), 2);
}

inline HCWBACnetAPI::BACnetAbstractSyntaxType TextValue(const std::string& text)
{
    // The length is passed as 16 bits, so the text must stay below 65536 bytes.
    return HCWBACnetAPI::BACnetAbstractSyntaxType(
        new HCWBACnetAPI::BACnetPrimitiveCharSTRING(text.c_str(), static_cast<uint16_t>(text.size())), 7);
}

inline HCWBACnetAPI::BACnetAbstractSyntaxType
ObjectListValue(const std::vector<std::pair<uint32_t, uint32_t>>& ids)
{
    // Identifiers are inserted in the order of the list, each pair being type and then instance.
    // An empty list gives a value with nothing inserted.
    HCWBACnetAPI::BACnetAbstractSyntaxType value;
    for (const auto& [type, instance] : ids)
        value.Insert(new HCWBACnetAPI::BACnetPrimitiveObjectIdentifier(type, instance), 12);
    return value;
}

// Takes one integer per bit, so {1, 0, 1} is passed with a count of 3.
inline HCWBACnetAPI::BACnetAbstractSyntaxType BitsValue(const std::vector<int32_t>& bits)
{
    return HCWBACnetAPI::BACnetAbstractSyntaxType(
        new HCWBACnetAPI::BACnetPrimitiveBitSTRING(bits.data(), static_cast<uint16_t>(bits.size())), 8);
}

} // namespace apptest
