// AppSettings and theSettings: every run-time option of the program, stored in "Settings.xml".
#pragma once

#include "xmlprofile/WTLString.h"
#include "xmlprofile/XmlProfile.h"

#include <cstdint>
#include <string>

class AppSettings
{
  public:
    AppSettings();

    // Loads the stored options from the file (narrow path); false, with every
    // member unchanged, when the file cannot be loaded.
    bool LoadSettings(const char* path);
    // Writes every stored option to settingsFileName; true only when the file
    // was written whole. On failure `reason`, when given, receives the system's reason.
    bool SaveSettings(std::string* reason = nullptr);

    bool WriteString(const char16_t* key, const char16_t* value);
    CWTLString GetString(const char16_t* key, const char16_t* defaultValue);

    static constexpr int kDeviceTextSize = 100;
    static constexpr int kMSTPTimingWords = 12;
    static constexpr int kNmaxMasterWord = 5;
    static constexpr int kPropertySelectionSize = 1000;

    CXmlProfile profile;
    CWTLString settingsFileName;
    uint8_t autoUpdate;
    int32_t autoUpdateTime;
    uint16_t requestTimeout;
    uint16_t bacnet_port;
    uint8_t trafficLogging;
    uint8_t bEnabledBACnetIP;
    uint8_t bEnabledBACnetEth;
    uint8_t bEnabledBACnetMSTP;
    char csSelectedDeviceName[kDeviceTextSize];
    char csSelectedDeviceAddress[kDeviceTextSize];
    int32_t iMSTPBaudRate;
    uint8_t iMSTPCommPort;
    uint8_t iMSTPMacAddress;
    uint8_t bEnableReadObjectIndex;
    uint8_t bEnableReadPropertyMultipleGlobal;
    uint8_t EnableUnicastBVLL;
    uint8_t EnableNPDUBroadcastAddress;
    int32_t mstpTiming[kMSTPTimingWords];
    uint8_t propertySelection[kPropertySelectionSize];
    uint8_t started;
    int32_t discoverDevices;
    int32_t discoverDeviceProperties;
    int32_t discoverObjects;
    int32_t discoverObjectProperties;
    uint16_t discoverNetwork;
    int32_t discoverLowInstance;
    int32_t discoverHighInstance;
};

// The one settings object of the program.
extern AppSettings theSettings;
