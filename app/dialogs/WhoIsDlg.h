// The Who-Is dialog: destination IP address, network and device-instance range of one
// Who-Is, confirmed or changed by the operator before it is sent.
#pragma once

#include "app/dialogs/RequestFields.h"
#include "platform/ui/Window.h"

#include <array>
#include <cstdint>
#include <string>

// The request: the caller fills network and the instance range; Send writes all four.
// The range 0 to 4194303 asks every device, 255.255.255.255 is the broadcast address
// and network 0 the local network.
struct WhoIsRequest
{
    uint32_t network = 0;
    uint32_t lowInstance = 0;
    uint32_t highInstance = kMaxInstance;
    std::array<uint8_t, 4> ipAddress = kNoIpAddress;
};

class CWhoIsDlg : public ui::Dialog
{
  public:
    static constexpr const char* kCaption = "Who Is";
    static constexpr int IDC_IP_ADDRESS = 1119;
    static constexpr int IDC_IP_BROADCAST = 1088;
    static constexpr int IDC_NETWORK = 1008;
    static constexpr int IDC_NETWORK_BROADCAST = 1014;
    static constexpr int IDC_APDU_TYPE = 1000;
    static constexpr int IDC_SERVICE_CHOICE = 1001;
    static constexpr int IDC_LOW_INSTANCE = 1006;
    static constexpr int IDC_HIGH_INSTANCE = 1015;
    static constexpr int IDC_ALL_INSTANCES = 1016;
    static constexpr unsigned kFillTimer = 1;

    explicit CWhoIsDlg(ui::Context& context);

    // Filled by the caller before DoModal; rewritten only when the dialog ends with Send
    // (IDOK), so after Cancel it holds what the caller put in.
    WhoIsRequest request;

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void DoDataExchange(bool save) override;

  private:
    void BuildControls();
    void OnBnClickedOption();
    void OnBnClickedOk();

    // The values the controls show.
    uint32_t m_network = 0;
    uint32_t m_lowInstance = 0;
    uint32_t m_highInstance = kMaxInstance;
    std::array<uint8_t, 4> m_ipAddress{};
    int m_ipBroadcast = 0;
    int m_networkBroadcast = 0;
    int m_allInstances = 0;
    std::string m_apduType;
    std::string m_serviceChoice;
};
