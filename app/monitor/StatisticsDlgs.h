// The statistics windows: received messages by APDU type, and the station addresses
// and counters of the MS/TP node. Each is a table whose "Value" column a timer rewrites.
#pragma once

#include "app/road/NetworkStats.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Window.h"

#include <array>
#include <string>

struct MSTPCounters;
class CMSTPStack;

class CNetworkStatsDlg : public ui::Dialog
{
  public:
    static constexpr const char* kCaption = "Network stats";
    static constexpr int IDC_LIST = 1109;
    static constexpr unsigned kRefreshTimer = 1;
    static constexpr int kRows = 9;

    // The counters are the main window's, which the receive dispatch counts into.
    CNetworkStatsDlg(ui::Context& context, const CNetworkStats& counters);
    ui::ListControl& List() { return *m_list; }
    // One rewrite of the "Value" column.
    void Refresh();

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;

  private:
    const CNetworkStats& m_counters;
    ui::ListControl* m_list = nullptr;
    bool m_refreshing = false;
};

class CMSTPSettingsDlg : public ui::Dialog
{
  public:
    static constexpr const char* kCaption = "MSTP Network stats";
    static constexpr int IDC_LIST = 1065;
    static constexpr unsigned kRefreshTimer = 1;
    static constexpr int kRows = 22;

    // The node whose addresses and counters are shown (the program's one node).
    CMSTPSettingsDlg(ui::Context& context, const CMSTPStack& node);
    ui::ListControl& List() { return *m_list; }
    void Refresh();

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;

  private:
    const CMSTPStack& m_node;
    std::array<int, kRows> m_rows{};
    ui::ListControl* m_list = nullptr;
    bool m_refreshing = false;
};

// "%02Xh (%dd)" of a station address: station 5 reads "05h (5d)".
std::string StationText(unsigned station);
