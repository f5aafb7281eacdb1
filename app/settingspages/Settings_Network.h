// CSettings_Network: the "Network" page of the settings sheet. The operator chooses
// the enabled data links, the BACnet/IP port, the capture adapter and the COM port,
// baud rate and station of the MS/TP link; the page turns its controls into plain
// members, which the sheet's launcher copies from and back into theSettings.
#pragma once

#include "platform/PacketCapture.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AppSettings;

namespace ui
{
class ListControl;
class ComboBox;
class CheckBox;
class Edit;
} // namespace ui

class CSettings_Network : public ui::PropertyPage
{
  public:
    static constexpr unsigned kTimerLoad = 1;
    static constexpr int kTextSize = 100;
    static constexpr int kComPortCount = 15;

    explicit CSettings_Network(ui::Context& context);

    // The link settings of the page, one to one with those of theSettings.
    uint8_t m_bEnabledBACnetIP = 0;
    uint8_t m_bEnabledBACnetEth = 0;
    uint8_t m_bEnabledBACnetMSTP = 0;
    char m_csSelectedDeviceName[kTextSize] = {};
    char m_csSelectedDeviceAddress[kTextSize] = {};
    int32_t m_iMSTPBaudRate = 38400;
    uint8_t m_iMSTPCommPort = 0;
    uint8_t m_iMSTPMacAddress = 0;
    uint16_t m_bacnet_port = 0;
    // The number in the port edit as last read (range 0 to 65535 checked on leaving).
    uint32_t m_portEditValue = 0;

    // Copies the link settings into the members (the launcher, before the sheet opens).
    void CopyFrom(const AppSettings& settings);

    // Refills the adapter list from the capture library.
    void RefreshAdapters();
    // Recomputes every member from the controls.
    void UpdateControls();

    // The port is checked when the page is left or the sheet closes with OK.
    bool OnKillActive() override;

    // Where the adapters come from: the capture library, or a list a test gives.
    using AdapterSource = std::function<bool(std::vector<CaptureAdapter>& adapters, std::string& error)>;
    // An empty source restores the capture library.
    static void SetAdapterSource(AdapterSource source);

    static constexpr const char* kNoDevicesText =
        "Error. Can not find any devices\nAre you sure that Winpcap is "
        "installed ?\nTry running this applcation as an administrator";
    static constexpr const char* kPortRangeText = "Please enter an integer between 0 and 65535.";

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void OnNotify(const ui::Event& event) override;

  private:
    void BuildControls();
    void LoadControls();
    void SelectAdapterRow();
    // The port edit's text as a number; false when it is no unsigned number.
    bool ReadPortEdit(uint32_t& value) const;

    ui::CheckBox* m_checkIP = nullptr;
    ui::CheckBox* m_checkEth = nullptr;
    ui::CheckBox* m_checkMSTP = nullptr;
    ui::Edit* m_portEdit = nullptr;
    ui::ComboBox* m_comPort = nullptr;
    ui::ComboBox* m_baudRate = nullptr;
    ui::ComboBox* m_station = nullptr;
    ui::ListControl* m_adapters = nullptr;
    // Until timer 1 has loaded the controls, they hold nothing worth reading back.
    bool m_loaded = false;
};
