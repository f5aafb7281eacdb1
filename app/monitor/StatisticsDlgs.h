// The statistics windows: received messages by APDU type, and the station addresses
// and counters of the MS/TP node. Each is a table whose "Value" column a timer rewrites.
#pragma once

#include "app/road/NetworkStats.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Window.h"

#include <span>
#include <string>
#include <vector>

struct MSTPCounters;
class CMSTPStack;

// One row of a statistics table: its "Setting" and "Description" texts.
struct StatisticsRow
{
    const char* setting;
    const char* description;
};

// What sets one statistics window apart: its look, its rows, and how often its
// values are rewritten.
struct StatisticsLayout
{
    const char* caption;
    ui::Point size;
    int listId;
    ui::Rect listRect;
    int closeId;
    ui::Rect closeRect;
    bool closeIsDefault;
    int settingWidth;
    int valueWidth;
    int descriptionWidth;
    std::span<const StatisticsRow> rows;
    unsigned refreshMs;
};

// A "Setting", "Value", "Description" table with a "Close" button; a timer
// rewrites the "Value" column through WriteValues.
class CStatisticsDlg : public ui::Dialog
{
  public:
    static constexpr unsigned kRefreshTimer = 1;

    ui::ListControl& List() { return *m_list; }
    // One rewrite of the "Value" column.
    void Refresh();

  protected:
    CStatisticsDlg(ui::Context& context, const StatisticsLayout& layout);
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    // Writes every row's value through SetValue.
    virtual void WriteValues() = 0;
    // The "Value" cell of the row-th row of the layout.
    void SetValue(int row, const std::string& text);

  private:
    const StatisticsLayout& m_layout;
    std::vector<int> m_rows;
    ui::ListControl* m_list = nullptr;
    bool m_refreshing = false;
};

class CNetworkStatsDlg : public CStatisticsDlg
{
  public:
    static constexpr const char* kCaption = "Network stats";
    static constexpr int IDC_LIST = 1109;
    static constexpr int kRows = 9;

    // The counters are the main window's, which the receive dispatch counts into.
    CNetworkStatsDlg(ui::Context& context, const CNetworkStats& counters);

  protected:
    void WriteValues() override;

  private:
    const CNetworkStats& m_counters;
};

class CMSTPSettingsDlg : public CStatisticsDlg
{
  public:
    static constexpr const char* kCaption = "MSTP Network stats";
    static constexpr int IDC_LIST = 1065;
    static constexpr int kRows = 22;

    // The node whose addresses and counters are shown (the program's one node).
    CMSTPSettingsDlg(ui::Context& context, const CMSTPStack& node);

  protected:
    void WriteValues() override;

  private:
    const CMSTPStack& m_node;
};

// "%02Xh (%dd)" of a station address: station 5 reads "05h (5d)".
std::string StationText(unsigned station);
