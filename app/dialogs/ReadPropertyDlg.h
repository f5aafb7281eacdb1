// The Read Property dialog: the operator confirms or changes every parameter of
// one ReadProperty or ReadPropertyMultiple request before it is sent.
#pragma once

#include "app/MACAddrEdit.h"
#include "platform/ui/Window.h"

#include <array>
#include <cstdint>
#include <string>

class CReadPropertyDlg : public ui::Dialog
{
  public:
    static constexpr const char* kCaption = "Read Property";
    enum ControlId
    {
        IDC_NETWORK_TYPE = 1040,
        IDC_IP_ADDRESS = 1041,
        IDC_MAC_ADDRESS = 1043,
        IDC_NETWORK = 1008,
        IDC_DEVICE_INSTANCE = 1009,
        IDC_APDU_TYPE = 1000,
        IDC_SERVICE = 1017,
        IDC_OBJECT_TYPE = 1006,
        IDC_OBJECT_INSTANCE = 1002,
        IDC_PROPERTY = 1005,
    };
    static constexpr uint32_t kMaxInstance = 4194303;
    static constexpr uint32_t kMaxNetwork = 65535;

    explicit CReadPropertyDlg(ui::Context& context);

    // The request record: filled by the caller before the dialog runs, read back
    // after Send. These starting values serve a request without a tree item.
    uint8_t useReadPropertyMultiple = 0;
    uint32_t network = 0;
    uint32_t deviceInstance = 1;
    uint32_t objectInstance = 1;
    uint32_t objectType = 8;
    uint32_t propertyId = 77;
    uint8_t networkType = 2;
    std::array<uint8_t, 4> ipAddress{255, 255, 255, 255};
    char macText[100] = "";

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void OnNotify(const ui::Event& event) override;
    void DoDataExchange(bool save) override;

  private:
    void Fill();
    void OnSelchangeNetworkType();
    void OnBnClickedOk();
    // The first number out of range is reported and set to its maximum; false then.
    bool CheckRanges();

    CMACAddrEdit m_macEdit;
    uint32_t m_network = 0;
    uint32_t m_deviceInstance = 1;
    uint32_t m_objectInstance = 1;
    std::array<uint8_t, 4> m_ip{};
    std::string m_mac;
};
