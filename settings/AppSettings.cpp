// AppSettings and theSettings: every run-time option of the program, stored in "Settings.xml".
#include "settings/AppSettings.h"

#include "xmlprofile/FileBytes.h"
#include "xmlprofile/WideText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <type_traits>

// Holds the constructor's values from program start until LoadSettings reads a file.
AppSettings theSettings;

namespace
{

// Reading and writing both use this section. With another name the options in existing files would
// not be found and would load as their defaults.
constexpr char16_t kSection[] = u"Quarrow";
constexpr int32_t kDefaultBaudRate = 38400;
constexpr int32_t kMaxMaster = 127;
constexpr uint8_t kMaxStation = 254; // 255 is the MS/TP broadcast address

// One stored option: its key, the text read when the key is missing, and how
// its text is turned into the member and back.
struct StoredOption
{
    const char16_t* key;
    // This can differ from the constructor's value: bEnabledBACnetIP starts as 0, but a file
    // without that key loads it as 1.
    const char16_t* loadDefault;
    // May adjust the value or leave the member as it was; nothing reports this to the caller.
    void (*load)(AppSettings&, const CWTLString&);
    CWTLString (*save)(const AppSettings&);
};

CWTLString Decimal(int32_t value)
{
    CWTLString text;
    text.Format(u"%d", value);
    return text;
}

// A flag is 1 exactly when its text reads as the number 1.
template <auto Member> void LoadFlag(AppSettings& s, const CWTLString& text)
{
    // Other numbers do not count as on: "2" gives 0.
    s.*Member = wtl::ToInt(text) == 1 ? 1 : 0;
}

// A number keeps the low bits that fit its member.
template <auto Member> void LoadNumber(AppSettings& s, const CWTLString& text)
{
    using T = std::remove_reference_t<decltype(s.*Member)>;
    // For the 16-bit bacnet_port, 70000 is stored as 4464, which is 70000 - 65536.
    s.*Member = static_cast<T>(wtl::ToInt(text));
}

template <auto Member> CWTLString SaveNumber(const AppSettings& s)
{
    return Decimal(static_cast<int32_t>(s.*Member));
}

// An adapter text is taken only when it fits the member with its NUL.
template <auto Member> void LoadText(AppSettings& s, const CWTLString& text)
{
    // A text that is too long leaves the member as it was; it is not cut.
    if (text.GetLength() >= AppSettings::kDeviceTextSize)
        return;
    const std::string narrow =
        wtl::ToUtf8(std::u16string_view(text, static_cast<std::size_t>(text.GetLength())));
    // The length is checked again in octets because UTF-8 can be longer: 60 characters of two
    // octets each pass the first check but need 120 octets.
    if (narrow.size() >= static_cast<std::size_t>(AppSettings::kDeviceTextSize))
        return;
    char* member = s.*Member;
    // The extra octet copies the NUL that SaveText and other readers of the member stop at.
    std::memcpy(member, narrow.c_str(), narrow.size() + 1);
}

template <auto Member> CWTLString SaveText(const AppSettings& s)
{
    const char* member = s.*Member;
    // strnlen keeps the read inside the array even when no NUL is found there.
    const std::string narrow(member, strnlen(member, AppSettings::kDeviceTextSize));
    CWTLString text;
    text.Format(u"%S", narrow.c_str());
    return text;
}

// The MS/TP values are brought into the range the node can work with.
void LoadBaudRate(AppSettings& s, const CWTLString& text)
{
    const int32_t rate = wtl::ToInt(text);
    s.iMSTPBaudRate = rate > 0 ? rate : kDefaultBaudRate;
}

void LoadStation(AppSettings& s, const CWTLString& text)
{
    // A stored 255 becomes 254, so the node does not take the broadcast address as its own.
    s.iMSTPMacAddress = std::min(static_cast<uint8_t>(wtl::ToInt(text)), kMaxStation);
}

void LoadMaxMaster(AppSettings& s, const CWTLString& text)
{
    // This option has no member of its own; it is one word of the timing array. 0 becomes 1, and
    // 200 becomes 127.
    s.mstpTiming[AppSettings::kNmaxMasterWord] = std::clamp(wtl::ToInt(text), 1, kMaxMaster);
}

CWTLString SaveMaxMaster(const AppSettings& s)
{
    return Decimal(s.mstpTiming[AppSettings::kNmaxMasterWord]);
}

using S = AppSettings;
// LoadSettings and SaveSettings both walk this table, so one row is enough to store a new option.
// Members without a row, such as requestTimeout and the discover values, are neither read nor
// written. The key is what files hold, so renaming it drops the value stored under the old name.
const StoredOption kStoredOptions[] = {
    {u"bacnet_port", u"47808", LoadNumber<&S::bacnet_port>, SaveNumber<&S::bacnet_port>},
    {u"bEnabledBACnetIP", u"1", LoadFlag<&S::bEnabledBACnetIP>, SaveNumber<&S::bEnabledBACnetIP>},
    {u"bEnabledBACnetEth", u"1", LoadFlag<&S::bEnabledBACnetEth>, SaveNumber<&S::bEnabledBACnetEth>},
    {u"bEnabledBACnetMSTP", u"0", LoadFlag<&S::bEnabledBACnetMSTP>, SaveNumber<&S::bEnabledBACnetMSTP>},
    {u"csSelectedDeviceName", u"", LoadText<&S::csSelectedDeviceName>, SaveText<&S::csSelectedDeviceName>},
    {u"csSelectedDeviceAddress", u"", LoadText<&S::csSelectedDeviceAddress>,
     SaveText<&S::csSelectedDeviceAddress>},
    {u"bEnableReadObjectIndex", u"1", LoadFlag<&S::bEnableReadObjectIndex>,
     SaveNumber<&S::bEnableReadObjectIndex>},
    {u"bEnableReadPropertyMultipleGlobal", u"1", LoadFlag<&S::bEnableReadPropertyMultipleGlobal>,
     SaveNumber<&S::bEnableReadPropertyMultipleGlobal>},
    {u"iMSTPBaudRate", u"38400", LoadBaudRate, SaveNumber<&S::iMSTPBaudRate>},
    {u"iMSTPCommPort", u"1", LoadNumber<&S::iMSTPCommPort>, SaveNumber<&S::iMSTPCommPort>},
    {u"iMSTPMacAddress", u"0", LoadStation, SaveNumber<&S::iMSTPMacAddress>},
    {u"iMSTPNmaxMaster", u"127", LoadMaxMaster, SaveMaxMaster},
    {u"autoUpdate", u"1", LoadFlag<&S::autoUpdate>, SaveNumber<&S::autoUpdate>},
    {u"autoUpdateTime", u"3600", LoadNumber<&S::autoUpdateTime>, SaveNumber<&S::autoUpdateTime>},
    {u"started", u"0", LoadFlag<&S::started>, SaveNumber<&S::started>},
    {u"EnableUnicastBVLL", u"0", LoadFlag<&S::EnableUnicastBVLL>, SaveNumber<&S::EnableUnicastBVLL>},
    {u"EnableNPDUBroadcastAddress", u"0", LoadFlag<&S::EnableNPDUBroadcastAddress>,
     SaveNumber<&S::EnableNPDUBroadcastAddress>},
};

// The position of each value matters: the 127 stands at index 5, which is kNmaxMasterWord, and
// agrees with the default text of iMSTPNmaxMaster.
constexpr int32_t kDefaultMSTPTiming[AppSettings::kMSTPTimingWords] = {100, 500, 300, 1,  50,  127,
                                                                       1,   1,   10,  20, 100, 1000};

} // namespace

AppSettings::AppSettings()
    : settingsFileName(u"Settings.xml"), autoUpdate(1), autoUpdateTime(3600), requestTimeout(3),
      bacnet_port(47808), trafficLogging(1), bEnabledBACnetIP(0), bEnabledBACnetEth(0),
      bEnabledBACnetMSTP(0), csSelectedDeviceName{}, csSelectedDeviceAddress{},
      iMSTPBaudRate(kDefaultBaudRate), iMSTPCommPort(1), iMSTPMacAddress(0), bEnableReadObjectIndex(1),
      bEnableReadPropertyMultipleGlobal(1), EnableUnicastBVLL(0),
      EnableNPDUBroadcastAddress(0), mstpTiming{}, propertySelection{}, started(0), discoverDevices(1),
      discoverDeviceProperties(1), discoverObjects(1), discoverObjectProperties(1), discoverNetwork(0),
      discoverLowInstance(0), discoverHighInstance(4194303)
{
    std::copy(std::begin(kDefaultMSTPTiming), std::end(kDefaultMSTPTiming), mstpTiming);
}

// Sets the value in the profile only. The matching member stays as it is, and for a key of the
// table SaveSettings overwrites the value with the member's.
bool AppSettings::WriteString(const char16_t* key, const char16_t* value)
{
    return profile.WriteProfileString(kSection, key, value);
}

CWTLString AppSettings::GetString(const char16_t* key, const char16_t* defaultValue)
{
    return profile.GetProfileString(kSection, key, defaultValue);
}

bool AppSettings::LoadSettings(const char* path)
{
    if (path == nullptr)
        return false;
    const std::u16string widePath = wtl::FromUtf8(path);
    // The name is kept before the load is tried, so after a failed load SaveSettings writes to
    // this path.
    settingsFileName = widePath.c_str();
    if (!profile.Load(settingsFileName, wtl::kEncodingAuto))
        return false;
    // Every row is loaded, so an option whose key is missing is set to its default text and does
    // not keep its current value.
    for (const StoredOption& option : kStoredOptions)
        option.load(*this, GetString(option.key, option.loadDefault));
    return true;
}

bool AppSettings::SaveSettings(std::string* reason)
{
    // The members are the source: their values replace what the profile held under these keys.
    for (const StoredOption& option : kStoredOptions)
        WriteString(option.key, option.save(*this));
    // Cleared so that an error left by an earlier call is not given as the reason for this
    // failure.
    errno = 0;
    const int saved = profile.Save(settingsFileName, wtl::kEncodingAuto);
    // Taken before Close, which may change errno.
    const int error = errno;
    profile.Close(true);
    // An empty file name has a reason of its own. When the save failed without setting errno, EIO
    // stands in, so the text never reports success.
    if (saved != 1 && reason != nullptr)
        *reason = settingsFileName.IsEmpty() ? "no file name" : std::strerror(error != 0 ? error : EIO);
    return saved == 1;
}
