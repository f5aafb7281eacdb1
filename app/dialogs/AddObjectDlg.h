// The Add Object dialog: a device, and optionally one of its objects, entered by hand for
// a device that does not answer Who-Is.
#pragma once

#include "app/dialogs/RequestFields.h"
#include "platform/ui/Window.h"

#include <array>
#include <cstdint>

// What Add returns (the caller passes nothing in).
struct AddObjectResult
{
    uint32_t network = 0;
    uint32_t objectInstance = 0;
    uint32_t deviceInstance = 0;
    uint32_t objectType = 0; // the device type (8) asks for the device item alone
    int32_t networkType = NETWORK_BACNET_IP;
    // BACnet/IP only; 0.0.0.0 on the other links.
    std::array<uint8_t, 4> ipAddress{};
    // Six octets on BACnet/IP and Ethernet; on MS/TP the station in the first octet and
    // the other five 0.
    std::array<uint8_t, 6> macAddress{};
};

class CAddObjectDlg : public ui::Dialog, public RequestFieldIds
{
  public:
    static constexpr const char* kCaption = "Add Object";
    static constexpr unsigned kFillTimer = 1;
    static constexpr uint32_t kDeviceObjectType = 8;

    // A MAC text that does not hold the link's octets (six for Ethernet, one station).
    static constexpr const char* kMsgEthernetMac =
        "Invalid MAC address.\nPlease enter six octets in hexadecimal, for example 00:1B:2C:3D:4E:5F";
    static constexpr const char* kMsgMSTPMac = "Invalid MAC address.\nPlease enter a station between 00-FF";

    explicit CAddObjectDlg(ui::Context& context);

    // Written by Add (IDOK) only.
    AddObjectResult result;

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void OnNotify(const ui::Event& event) override;
    void DoDataExchange(bool save) override;

  private:
    void BuildControls();
    // linkChanged: the network-type list changed (or the dialog is filled).
    void OnSelchange(bool linkChanged);
    void OnBnClickedOk();

    CAddressEntry m_address;
    uint32_t m_network = 0;
    uint32_t m_objectInstance = 0;
    uint32_t m_deviceInstance = 0;
    std::array<uint8_t, 4> m_ipAddress{};
};
