// The statistics windows. Counters are shown unsigned, so a count past 2^31 reads as
// the count it is; the MS/TP node's values are atomics its own thread updates.
#include "app/monitor/StatisticsDlgs.h"

#include "app/dialogs/DialogLayout.h"
#include "mstp/MSTPStack.h"

#include <cstdio>

using namespace DialogLayout;

namespace
{

struct RowText
{
    const char* setting;
    const char* description;
};

const RowText kNetworkRows[CNetworkStatsDlg::kRows] = {
    {"Confirmed_request messages",
     "Requests for information from the server BACnet device. Example messages: Read "
     "property request, Read property multiple request"},
    {"Unconfirmed_request messages", "Example messages: Who-is"},
    {"SimpleACK messages", "Example messages: Write property ack"},
    {"ComplexACK messages", "Example messages: Read property ack, Read property multiple ack"},
    {"SegmentAck messages", "Example messages: Read property multiple ack"},
    {"Error messages", "Errors responces to Confirmed Request type messages"},
    {"Reject messages", "Rejects responces to Confirmed Request type messages"},
    {"Abort messages", "Abort responces to Confirmed Request type messages"},
    {"Unknown messages", "Vendor prioatary PDU messages that could not be decoded."},
};

const RowText kMSTPRows[CMSTPSettingsDlg::kRows] = {
    {"AS", "'Previous station', this station was the last station to send this station the token. "},
    {"TS", "'This Station,' the MAC address of this node. "},
    {"NS", "'Next Station,' the MAC address of the node to which This Station passes the token. If the Next "
           "Station is unknown, NS shall be equal to TS."},
    {"PS",
     "'Poll Station,' the MAC address of the node to which This Station last sent a Poll For Master. This "
     "is used during token maintenance."},
    {"Recv_bytes", "The amount of BYTES that this station has received."},
    {"Recv_frame", "The amount of MSTP frames that this station has received."},
    {"Recv_token", "The amount of MSTP token frames that this station has received."},
    {"Recv_frame_with_data", "The amount of MSTP frames with data that this station has received."},
    {"Recv_frame_not_for_us", "The amount of MSTP frames that where not ment for this station, received."},
    {"Sent_bytes", "The amount of BYTES that this station has sent."},
    {"Sent_frame", "The amount of MSTP frames that this station has sent."},
    {"Sent_token", "The amount of MSTP token frames that this station has sent."},
    {"Sent_frame_with_data", "The amount of MSTP frames with data that this station has sent."},
    {"Eat_an_octel", "The number of BYTES that where skipped while processing MSTP frames"},
    {"Header_crc_error", "The number of MSTP frames that had header CRC errors"},
    {"Data_crc_error", "The number of MSTP frames that had data CRC errors"},
    {"Resend_token", "The number of times this station has had to resent the token to a slow responding next "
                     "station."},
    {"Find_new_successor", "The number of times this station has had to find a new successor"},
    {"Generate_token", "The number of times this station has had to generate a token on the network."},
    {"Lost_token", "The number of times this station has lost the token."},
    {"Resource_problems",
     "The number of times this station could not keep up with the network traffic and had "
     "to restart."},
    {"Wasted CPU cycles", "Wasted CPU cycles "},
};

// The counters of rows 4 to 21, in row order.
const MSTPCounter MSTPCounters::*const kMSTPCounterRows[CMSTPSettingsDlg::kRows - 4] = {
    &MSTPCounters::Recv_bytes,
    &MSTPCounters::Recv_frame,
    &MSTPCounters::Recv_token,
    &MSTPCounters::Recv_frame_with_data,
    &MSTPCounters::Recv_frame_not_for_us,
    &MSTPCounters::Sent_bytes,
    &MSTPCounters::Sent_frame,
    &MSTPCounters::Sent_token,
    &MSTPCounters::Sent_frame_with_data,
    &MSTPCounters::Eat_an_octel,
    &MSTPCounters::Header_crc_error,
    &MSTPCounters::Data_crc_error,
    &MSTPCounters::Resend_token,
    &MSTPCounters::Find_new_successor,
    &MSTPCounters::Generate_token,
    &MSTPCounters::Lost_token,
    &MSTPCounters::Resource_problems,
    &MSTPCounters::Wasted_CPU_cycles,
};

std::string CountText(uint32_t count)
{
    return std::to_string(count);
}

void AddColumns(ui::ListControl& list, int settingWidth, int valueWidth, int descriptionWidth)
{
    list.InsertColumn(0, "Setting", settingWidth);
    list.InsertColumn(1, "Value", valueWidth);
    list.InsertColumn(2, "Description", descriptionWidth);
}

// Appends a row; its index.
int AddRow(ui::ListControl& list, const RowText& row)
{
    const int index = list.InsertItem(list.GetItemCount(), row.setting);
    list.SetItemText(index, 2, row.description);
    return index;
}

} // namespace

std::string StationText(unsigned station)
{
    char text[32];
    std::snprintf(text, sizeof text, "%02Xh (%ud)", station, station);
    return text;
}

CNetworkStatsDlg::CNetworkStatsDlg(ui::Context& context, const CNetworkStats& counters)
    : ui::Dialog(context, kCaption, Size(413, 251)), m_counters(counters)
{
    m_list = &AddControl<ui::ListControl>(IDC_LIST, Units(7, 7, 399, 217));
    AddControl<ui::Button>(ui::IDCANCEL, Units(356, 229, 50, 14), "Close");
}

bool CNetworkStatsDlg::OnInitDialog()
{
    AddColumns(*m_list, 200, 100, 1500);
    for (const RowText& row : kNetworkRows)
        AddRow(*m_list, row);
    SetTimer(kRefreshTimer, 1000);
    return true;
}

void CNetworkStatsDlg::OnTimer(unsigned id)
{
    if (id == kRefreshTimer)
        Refresh();
}

void CNetworkStatsDlg::Refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    for (int i = 0; i < kRows; ++i)
        m_list->SetItemText(i, 1,
                            CountText(m_counters.GetCount(static_cast<CNetworkStats::MessageTypeEnum>(i))));
    m_refreshing = false;
}

CMSTPSettingsDlg::CMSTPSettingsDlg(ui::Context& context, const CMSTPStack& node)
    : ui::Dialog(context, kCaption, Size(479, 200)), m_node(node)
{
    m_list = &AddControl<ui::ListControl>(IDC_LIST, Units(7, 7, 465, 166));
    AddControl<ui::Button>(ui::IDOK, Units(422, 179, 50, 14), "Close", true);
}

bool CMSTPSettingsDlg::OnInitDialog()
{
    AddColumns(*m_list, 130, 70, 700);
    for (int i = 0; i < kRows; ++i)
        m_rows[static_cast<size_t>(i)] = AddRow(*m_list, kMSTPRows[i]);
    SetTimer(kRefreshTimer, 500);
    return true;
}

void CMSTPSettingsDlg::OnTimer(unsigned id)
{
    if (id == kRefreshTimer)
        Refresh();
}

void CMSTPSettingsDlg::Refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    const unsigned stations[4] = {m_node.AS.load(), m_node.TS.load(), m_node.NS.load(), m_node.PS.load()};
    for (int i = 0; i < 4; ++i)
        m_list->SetItemText(m_rows[static_cast<size_t>(i)], 1, StationText(stations[i]));
    const MSTPCounters& counters = m_node;
    for (int i = 4; i < kRows; ++i)
        m_list->SetItemText(m_rows[static_cast<size_t>(i)], 1,
                            CountText((counters.*kMSTPCounterRows[i - 4]).load(std::memory_order_relaxed)));
    m_refreshing = false;
}
