// Tests of AppSettings: "Settings.xml" byte for byte, load rules, ranges and failures.
#include "settings/AppSettings.h"

#include "tests/xmlprofile/TestFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{

using testfiles::PrintTo;

using testfiles::ReadAll;
using testfiles::Utf16le;
using testfiles::WriteAll;

using Keys = std::vector<std::pair<std::u16string, std::u16string>>;

// A "Settings.xml" in the layout the program writes.
std::string SettingsFile(const Keys& keys)
{
    // Names and values go in exactly as given, with no escaping, so a caller passes XML text that
    // is escaped already, as "a&amp;b" is below. Every line ends in CRLF because the tests compare
    // whole files octet for octet.
    std::u16string text =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<profile>\r\n\t<section name=\"Quarrow\">\r\n";
    for (const auto& [name, value] : keys)
        text += u"\t\t<key name=\"" + name + u"\" value=\"" + value + u"\"/>\r\n";
    text += u"\t</section>\r\n</profile>\r\n";
    return Utf16le(text);
}

// The order counts, since this list is compared byte for byte with a saved file. The values are
// those of the constructor, which differ from the defaults of a load: bEnabledBACnetIP is 0 here,
// but becomes 1 when a loaded file lacks the key.
const Keys kDefaultKeys = {
    {u"bacnet_port", u"47808"},
    {u"bEnabledBACnetIP", u"0"},
    {u"bEnabledBACnetEth", u"0"},
    {u"bEnabledBACnetMSTP", u"0"},
    {u"csSelectedDeviceName", u""},
    {u"csSelectedDeviceAddress", u""},
    {u"bEnableReadObjectIndex", u"1"},
    {u"bEnableReadPropertyMultipleGlobal", u"1"},
    {u"iMSTPBaudRate", u"38400"},
    {u"iMSTPCommPort", u"1"},
    {u"iMSTPMacAddress", u"0"},
    {u"iMSTPNmaxMaster", u"127"},
    {u"autoUpdate", u"1"},
    {u"autoUpdateTime", u"3600"},
    {u"started", u"0"},
    {u"EnableUnicastBVLL", u"0"},
    {u"EnableNPDUBroadcastAddress", u"0"},
};

// Each test gets a temporary folder and a settings object of its own, so no file or value passes
// from one test to the next.
class AppSettingsFile : public testing::Test
{
  protected:
    // Only the name is built here. Until a test writes or saves the file, a load of this path
    // meets a missing file.
    std::string Path() const { return dir.File("Settings.xml"); }

    testfiles::TempDir dir;
    AppSettings settings;
};

TEST_F(AppSettingsFile, FirstRunKeepsTheConstructorValuesAndSaveCreatesTheFile)
{
    // The load fails because there is no file, yet the call is needed: SaveSettings takes no path
    // and writes to the one given here.
    EXPECT_FALSE(settings.LoadSettings(Path().c_str()));
    EXPECT_EQ(settings.bEnabledBACnetIP, 0);
    EXPECT_EQ(settings.bEnabledBACnetEth, 0);
    EXPECT_EQ(settings.bEnabledBACnetMSTP, 0);
    EXPECT_EQ(settings.bacnet_port, 47808);
    EXPECT_EQ(settings.iMSTPBaudRate, 38400);
    EXPECT_EQ(settings.iMSTPCommPort, 1);
    EXPECT_EQ(settings.iMSTPMacAddress, 0);
    EXPECT_EQ(settings.requestTimeout, 3);
    EXPECT_EQ(settings.discoverHighInstance, 4194303);
    // The comparison is of raw memory, so the array has to hold 32-bit integers in this order.
    // Element 5, here 127, is the one stored under the key iMSTPNmaxMaster.
    const int32_t timing[] = {100, 500, 300, 1, 50, 127, 1, 1, 10, 20, 100, 1000};
    EXPECT_EQ(0, std::memcmp(settings.mstpTiming, timing, sizeof timing));

    ASSERT_TRUE(settings.SaveSettings());
    EXPECT_EQ(ReadAll(Path()), SettingsFile(kDefaultKeys));
}

// The save has to give back the order it read, with autoUpdate first, and not the order of
// kDefaultKeys. The value "a&amp;b" must also come out escaped again, or the files differ.
TEST_F(AppSettingsFile, LoadThenSaveKeepsARealFileByteForByte)
{
    // Another key order, an unknown key and non-default values: all kept.
    const std::string original = SettingsFile({
        {u"autoUpdate", u"0"},
        {u"bacnet_port", u"47809"},
        {u"bEnabledBACnetIP", u"1"},
        {u"bEnabledBACnetEth", u"0"},
        {u"bEnabledBACnetMSTP", u"1"},
        {u"csSelectedDeviceName", u"enp3s0"},
        {u"csSelectedDeviceAddress", u"192.168.1.10"},
        {u"legacyOption", u"a&amp;b"},
        {u"bEnableReadObjectIndex", u"0"},
        {u"bEnableReadPropertyMultipleGlobal", u"0"},
        {u"iMSTPBaudRate", u"76800"},
        {u"iMSTPCommPort", u"3"},
        {u"iMSTPMacAddress", u"25"},
        {u"iMSTPNmaxMaster", u"64"},
        {u"autoUpdateTime", u"7200"},
        {u"started", u"1"},
        {u"EnableUnicastBVLL", u"1"},
        {u"EnableNPDUBroadcastAddress", u"1"},
    });
    WriteAll(Path(), original);
    ASSERT_TRUE(settings.LoadSettings(Path().c_str()));
    EXPECT_EQ(settings.bacnet_port, 47809);
    EXPECT_STREQ(settings.csSelectedDeviceName, "enp3s0");
    EXPECT_STREQ(settings.csSelectedDeviceAddress, "192.168.1.10");
    // The key iMSTPNmaxMaster is read into the timing array, so its 64 is looked for there.
    EXPECT_EQ(settings.mstpTiming[5], 64);
    EXPECT_EQ(settings.started, 1);
    ASSERT_TRUE(settings.SaveSettings());
    EXPECT_EQ(ReadAll(Path()), original);
}

TEST_F(AppSettingsFile, SaveThenLoadGivesBackEveryStoredMember)
{
    // The result is ignored since the file does not exist yet. The call is made for the path,
    // which the save below uses.
    settings.LoadSettings(Path().c_str());
    settings.bacnet_port = 47810;
    settings.bEnabledBACnetIP = 1;
    settings.bEnabledBACnetEth = 0;
    settings.bEnabledBACnetMSTP = 1;
    // The octets C3 A4 are one character in UTF-8, U+00E4. The file is UTF-16, so this name
    // survives only if the save and the load convert in opposite ways.
    std::strcpy(settings.csSelectedDeviceName, "w\xC3\xA4lan0");
    std::strcpy(settings.csSelectedDeviceAddress, "10.0.0.2");
    settings.iMSTPBaudRate = 19200;
    // 200 does not fit a signed 8-bit number, so it would come back as -56 if the value were read
    // as signed.
    settings.iMSTPCommPort = 200;
    settings.iMSTPMacAddress = 12;
    settings.mstpTiming[5] = 33;
    settings.autoUpdate = 0;
    // A negative time is stored and read back as it is, unlike a negative baud rate, which a load
    // replaces with 38400.
    settings.autoUpdateTime = -5;
    settings.started = 1;
    settings.EnableUnicastBVLL = 1;
    settings.bEnableReadObjectIndex = 0;
    ASSERT_TRUE(settings.SaveSettings());

    // A second object is loaded, so the values checked below can only come from the file and not
    // from what was set above.
    AppSettings loaded;
    ASSERT_TRUE(loaded.LoadSettings(Path().c_str()));
    EXPECT_EQ(loaded.bacnet_port, 47810);
    EXPECT_EQ(loaded.bEnabledBACnetIP, 1);
    EXPECT_EQ(loaded.bEnabledBACnetEth, 0);
    EXPECT_EQ(loaded.bEnabledBACnetMSTP, 1);
    EXPECT_STREQ(loaded.csSelectedDeviceName, "w\xC3\xA4lan0");
    EXPECT_STREQ(loaded.csSelectedDeviceAddress, "10.0.0.2");
    EXPECT_EQ(loaded.iMSTPBaudRate, 19200);
    EXPECT_EQ(loaded.iMSTPCommPort, 200);
    EXPECT_EQ(loaded.iMSTPMacAddress, 12);
    EXPECT_EQ(loaded.mstpTiming[5], 33);
    EXPECT_EQ(loaded.autoUpdate, 0);
    EXPECT_EQ(loaded.autoUpdateTime, -5);
    EXPECT_EQ(loaded.started, 1);
    EXPECT_EQ(loaded.EnableUnicastBVLL, 1);
    EXPECT_EQ(loaded.bEnableReadObjectIndex, 0);
}

// One row of the load table: a single key with its text in the file, and the number that should
// then be found in the settings.
struct LoadCase
{
    const char* name;
    const char16_t* key;
    const char16_t* value; // null: the key is missing from the file
    // A function is used in place of a pointer to a member because the members differ in type and
    // one is an array element. The lambdas below capture nothing, so they convert to this pointer.
    int (*member)(const AppSettings&);
    int expected;
};

// clang-format off
constexpr auto Port = [](const AppSettings& s) -> int { return s.bacnet_port; };
constexpr auto CommPort = [](const AppSettings& s) -> int { return s.iMSTPCommPort; };
constexpr auto Ip = [](const AppSettings& s) -> int { return s.bEnabledBACnetIP; };
constexpr auto Eth = [](const AppSettings& s) -> int { return s.bEnabledBACnetEth; };
constexpr auto Mstp = [](const AppSettings& s) -> int { return s.bEnabledBACnetMSTP; };
constexpr auto MaxMaster = [](const AppSettings& s) -> int { return s.mstpTiming[5]; };
constexpr auto Station = [](const AppSettings& s) -> int { return s.iMSTPMacAddress; };
constexpr auto Baud = [](const AppSettings& s) -> int { return s.iMSTPBaudRate; };
constexpr auto UpdateTime = [](const AppSettings& s) -> int { return s.autoUpdateTime; };
// clang-format on

class AppSettingsLoad : public testing::TestWithParam<LoadCase>
{
};

TEST_P(AppSettingsLoad, ReadsTheValue)
{
    testfiles::TempDir dir;
    // This key keeps the section in the file even when the tested key is left out, so those rows
    // test a missing key and not an empty or missing section.
    Keys keys = {{u"unrelated", u"1"}};
    if (GetParam().value != nullptr)
        keys.emplace_back(GetParam().key, GetParam().value);
    WriteAll(dir.File("Settings.xml"), SettingsFile(keys));
    AppSettings settings;
    // Every row has to load with success: a value out of range or not a number is corrected or
    // replaced, and does not make the load fail.
    ASSERT_TRUE(settings.LoadSettings(dir.File("Settings.xml").c_str()));
    EXPECT_EQ(GetParam().member(settings), GetParam().expected);
}

// The port keeps 16 bits: 70000 - 65536 = 4464. The station is cut to 8 bits before its upper
// limit is applied: 300 - 256 = 44 stays 44, while 255 is lowered to 254. In the other order 300
// would give 254. A flag is on when its text reads as the number 1, so "+1" and "01" are on but
// "2" and "true" are off. The max master is held within 1 to 127, and a baud rate of zero or less
// becomes 38400.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppSettingsLoad,
    testing::Values(LoadCase{"port_keeps_low_16_bits", u"bacnet_port", u"70000", Port, 4464},
                    LoadCase{"comm_port_keeps_low_8_bits", u"iMSTPCommPort", u"257", CommPort, 1},
                    LoadCase{"flag_yes", u"bEnabledBACnetIP", u"yes", Ip, 0},
                    LoadCase{"flag_trailing_blank", u"bEnabledBACnetIP", u"1 ", Ip, 1},
                    LoadCase{"flag_leading_blank", u"bEnabledBACnetIP", u" 1", Ip, 1},
                    LoadCase{"flag_plus", u"bEnabledBACnetIP", u"+1", Ip, 1},
                    LoadCase{"flag_leading_zero", u"bEnabledBACnetIP", u"01", Ip, 1},
                    LoadCase{"flag_two", u"bEnabledBACnetIP", u"2", Ip, 0},
                    LoadCase{"flag_true", u"bEnabledBACnetIP", u"true", Ip, 0},
                    LoadCase{"missing_ip_defaults_on", u"bEnabledBACnetIP", nullptr, Ip, 1},
                    LoadCase{"missing_eth_defaults_on", u"bEnabledBACnetEth", nullptr, Eth, 1},
                    LoadCase{"missing_mstp_defaults_off", u"bEnabledBACnetMSTP", nullptr, Mstp, 0},
                    LoadCase{"max_master_in_range", u"iMSTPNmaxMaster", u"64", MaxMaster, 64},
                    LoadCase{"max_master_zero_raised", u"iMSTPNmaxMaster", u"0", MaxMaster, 1},
                    LoadCase{"max_master_negative_raised", u"iMSTPNmaxMaster", u"-3", MaxMaster, 1},
                    LoadCase{"max_master_above_lowered", u"iMSTPNmaxMaster", u"200", MaxMaster, 127},
                    LoadCase{"station_in_range", u"iMSTPMacAddress", u"254", Station, 254},
                    LoadCase{"station_broadcast_lowered", u"iMSTPMacAddress", u"255", Station, 254},
                    LoadCase{"station_keeps_low_8_bits", u"iMSTPMacAddress", u"300", Station, 44},
                    LoadCase{"baud_zero_defaults", u"iMSTPBaudRate", u"0", Baud, 38400},
                    LoadCase{"baud_negative_defaults", u"iMSTPBaudRate", u"-9600", Baud, 38400},
                    LoadCase{"baud_kept", u"iMSTPBaudRate", u"76800", Baud, 76800},
                    LoadCase{"huge_number_saturates", u"autoUpdateTime", u"99999999999", UpdateTime,
                             INT_MAX}),
    testfiles::CaseName());

// A text that is too long is refused whole and not cut short: the member keeps what it held before
// the load.
TEST_F(AppSettingsFile, AdapterTextsThatDoNotFitLeaveTheMember)
{
    std::strcpy(settings.csSelectedDeviceName, "previous");
    std::strcpy(settings.csSelectedDeviceAddress, "previous");
    // 99 characters are taken and 100 are refused, which leaves one octet of a hundred for the
    // closing null.
    const std::u16string fits(99, u'a');
    WriteAll(Path(), SettingsFile({{u"csSelectedDeviceName", std::u16string(100, u'n')},
                                   {u"csSelectedDeviceAddress", fits}}));
    // One refused text does not fail the load, and the other key of the same file is still read.
    ASSERT_TRUE(settings.LoadSettings(Path().c_str()));
    EXPECT_STREQ(settings.csSelectedDeviceName, "previous");
    EXPECT_EQ(std::string(settings.csSelectedDeviceAddress), std::string(99, 'a'));

    // 60 characters, but 120 octets once narrow: does not fit either.
    WriteAll(Path(), SettingsFile({{u"csSelectedDeviceName", std::u16string(60, u'\u00e9')}}));
    ASSERT_TRUE(settings.LoadSettings(Path().c_str()));
    EXPECT_STREQ(settings.csSelectedDeviceName, "previous");
}

// Section names are matched without regard to case, so "QUARROW" counts as a second "Quarrow"
// section and the load fails.
TEST_F(AppSettingsFile, TwoQuarrowSectionsFailAndTheNextSaveDropsTheSecond)
{
    const std::u16string text =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<profile>\r\n"
        u"\t<section name=\"Quarrow\">\r\n\t\t<key name=\"bacnet_port\" value=\"1\"/>\r\n"
        u"\t</section>\r\n"
        u"\t<section name=\"QUARROW\">\r\n\t\t<key name=\"other\" value=\"2\"/>\r\n"
        u"\t</section>\r\n</profile>\r\n";
    WriteAll(Path(), Utf16le(text));
    EXPECT_FALSE(settings.LoadSettings(Path().c_str()));
    // The first section holds the port 1, but a failed load takes nothing from the file.
    EXPECT_EQ(settings.bacnet_port, 47808);
    ASSERT_TRUE(settings.SaveSettings());
    // The saved file has one section with the constructor values. Neither the port 1 nor the key
    // "other" is carried over.
    EXPECT_EQ(ReadAll(Path()), SettingsFile(kDefaultKeys));
}

TEST_F(AppSettingsFile, AnotherRootGivesTheLoadDefaults)
{
    WriteAll(Path(), Utf16le(u"<settings><section name=\"Quarrow\"><key name=\"bacnet_port\" value=\"1\"/>"
                             u"</section></settings>"));
    // The file is well formed, so the load succeeds, but a section under a root other than
    // "profile" is not found and the port 1 is ignored. The two flags turn to 1, the default of a
    // load for a missing key, although the constructor left them at 0.
    ASSERT_TRUE(settings.LoadSettings(Path().c_str()));
    EXPECT_EQ(settings.bacnet_port, 47808);
    EXPECT_EQ(settings.bEnabledBACnetIP, 1);
    EXPECT_EQ(settings.bEnabledBACnetEth, 1);
}

TEST_F(AppSettingsFile, HostileFilesNeverCrash)
{
    // The first text needs its length, 6, because it holds null octets and would otherwise end
    // after FF FE. The others bring an overlong UTF-8 sequence, unclosed elements, long runs of
    // one character and attributes given twice.
    const std::string files[] = {
        std::string("\xFF\xFE\x00\xD8<\x00", 6), // a lone surrogate
        "<profile><section name=\"Quarrow\"><key name=\"bacnet_port\" value=\"\xC0\xAF\"/>",
        std::string(1000, '<'),
        std::string(1000, '>'),
        Utf16le(std::u16string(5000, u'\uFFFF')),
        "<profile><section name=\"Quarrow\" name=\"x\"><key value=\"1\" name=\"started\" value=\"2\"/>",
    };
    for (const std::string& bytes : files)
    {
        WriteAll(Path(), bytes);
        // A new object for each file, so that no file is tested with the state an earlier one
        // left.
        AppSettings loaded;
        // The result is left open, as the test does not say which of these files load. What counts
        // is that a save works afterwards.
        loaded.LoadSettings(Path().c_str());
        EXPECT_TRUE(loaded.SaveSettings());
    }
}

TEST_F(AppSettingsFile, SaveToAMissingFolderFails)
{
    // This load fails as well, but it sets the path for the save. The save does not create the
    // missing folder, so it returns false.
    settings.LoadSettings(dir.File("missing/Settings.xml").c_str());
    EXPECT_FALSE(settings.SaveSettings());
}

// This reads the global object itself, so it holds only while no other test in the same program
// loads or changes theSettings. The tests above use objects of their own for that reason.
TEST(AppSettings, TheGlobalStartsWithTheConstructorValues)
{
    EXPECT_EQ(theSettings.bacnet_port, 47808);
    EXPECT_EQ(std::u16string(theSettings.settingsFileName), u"Settings.xml");
    EXPECT_EQ(theSettings.bEnabledBACnetIP, 0);
}

} // namespace
