// The Discover dialog: the discovery options kept in theSettings, edited before a
// discovery, and the way to add a device by hand.
#pragma once

#include "platform/ui/Window.h"

#include <cstdint>

class CComandDiscoveryDlg : public ui::Dialog
{
  public:
    static constexpr const char* kCaption = "Discover";
    static constexpr int IDC_DISCOVER_DEVICES = 1088;
    static constexpr int IDC_DISCOVER_DEVICE_PROPERTIES = 1089;
    static constexpr int IDC_DISCOVER_OBJECTS = 1090;
    static constexpr int IDC_DISCOVER_OBJECT_PROPERTIES = 1091;
    static constexpr int IDC_NETWORK = 1008;
    static constexpr int IDC_ALL_NETWORKS = 1101;
    static constexpr int IDC_LOW_INSTANCE = 1099;
    static constexpr int IDC_HIGH_INSTANCE = 1100;
    static constexpr int IDC_ALL_INSTANCES = 1102;
    static constexpr int IDC_MANUAL_ADD = 1092;
    static constexpr unsigned kFillTimer = 1;
    // The network number that stands for every network.
    static constexpr uint32_t kAllNetworks = 65535;

    explicit CComandDiscoveryDlg(ui::Context& context);

    // Set by "Manually add Device/Object", which ends the dialog with IDOK without
    // storing the options; 0 after Send.
    uint8_t manualAdd = 0;

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void DoDataExchange(bool save) override;

  private:
    void BuildControls();
    void LoadOptions();
    void ApplyOptions();
    void StoreOptions() const;
    void OnBnClickedSend();
    void OnBnClickedManualAdd();

    int m_discoverDevices = 0;
    int m_discoverDeviceProperties = 0;
    int m_discoverObjects = 0;
    int m_discoverObjectProperties = 0;
    uint32_t m_network = 0;
    uint32_t m_highInstance = 0;
    uint32_t m_lowInstance = 0;
    int m_allNetworks = 0;
    int m_allInstances = 0;
};
