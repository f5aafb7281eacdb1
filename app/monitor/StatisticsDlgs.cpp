// The statistics windows. Counters are shown unsigned, so a count past 2^31 reads as
// the count it is; the MS/TP node's values are atomics its own thread updates.
#include "app/monitor/StatisticsDlgs.h"

#include "app/dialogs/DialogLayout.h"
#include "mstp/MSTPStack.h"

#include <cstdio>

using namespace DialogLayout;

namespace
{

// Fills two tables of live counters from fixed row texts and a periodic timer. A layout constant
// describes each window; CStatisticsDlg builds the list from it, and every timer tick goes through
// Refresh to the derived class's WriteValues, which hands each row's text to SetValue. Texts and
// values meet only by row number, so the order of the row tables must match the order in which the
// values are written. In this table the row number is also the CNetworkStats::MessageTypeEnum
// value whose count is shown, from 0 to 8.
const StatisticsRow kNetworkRows[CNetworkStatsDlg::kRows] = {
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

// The first four rows are station addresses, in the order WriteValues loads them. The other
// eighteen pair by position with kMSTPCounterRows: row 4 takes its entry 0 and row 21 its entry
// 17. Moving a counter row here means moving its entry there as well.
const StatisticsRow kMSTPRows[CMSTPSettingsDlg::kRows] = {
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

// The unsigned parameter selects the unsigned conversion: 2147483648 is printed as such, where a
// signed 32-bit value would read -2147483648.
std::string CountText(uint32_t count)
{
    return std::to_string(count);
}

// The dialog keeps a reference to its layout and the layout a span over the row table, so both are
// constants that last for the whole run. The span takes its length from the array, which ties the
// number of rows inserted to kRows.
const StatisticsLayout kNetworkLayout = {.caption = CNetworkStatsDlg::kCaption,
                                         .size = Size(413, 251),
                                         .listId = CNetworkStatsDlg::IDC_LIST,
                                         .listRect = Units(7, 7, 399, 217),
                                         .closeId = ui::IDCANCEL,
                                         .closeRect = Units(356, 229, 50, 14),
                                         .closeIsDefault = false,
                                         .settingWidth = 200,
                                         .valueWidth = 100,
                                         .descriptionWidth = 1500,
                                         .rows = kNetworkRows,
                                         .refreshMs = 1000};

// These values are rewritten twice a second, the network counters once. The Close button here also
// has another id, ui::IDOK, and is the default button.
const StatisticsLayout kMSTPLayout = {.caption = CMSTPSettingsDlg::kCaption,
                                      .size = Size(479, 200),
                                      .listId = CMSTPSettingsDlg::IDC_LIST,
                                      .listRect = Units(7, 7, 465, 166),
                                      .closeId = ui::IDOK,
                                      .closeRect = Units(422, 179, 50, 14),
                                      .closeIsDefault = true,
                                      .settingWidth = 130,
                                      .valueWidth = 70,
                                      .descriptionWidth = 700,
                                      .rows = kMSTPRows,
                                      .refreshMs = 500};

} // namespace

std::string StationText(unsigned station)
{
    char text[32];
    // The format is %u followed by a literal d, not a length modifier, so station 16 gives "10h
    // (16d)". Two hex digits are a minimum: a larger number widens the text, and even the largest
    // 32-bit value needs just 23 characters and the terminator.
    std::snprintf(text, sizeof text, "%02Xh (%ud)", station, station);
    return text;
}

// The layout is stored by reference and read again in OnInitDialog, so a temporary must not be
// passed. Both derived classes pass constants of this file.
CStatisticsDlg::CStatisticsDlg(ui::Context& context, const StatisticsLayout& layout)
    : ui::Dialog(context, layout.caption, layout.size), m_layout(layout)
{
    m_list =
        &AddControl<ui::ListControl>(layout.listId, layout.listRect, ui::ListStyle{.lastColumnWraps = true});
    AddControl<ui::Button>(layout.closeId, layout.closeRect, "Close", layout.closeIsDefault);
}

bool CStatisticsDlg::OnInitDialog()
{
    m_list->InsertColumn(0, "Setting", m_layout.settingWidth);
    m_list->InsertColumn(1, "Value", m_layout.valueWidth);
    m_list->InsertColumn(2, "Description", m_layout.descriptionWidth);
    // Old indexes are dropped first, so that m_rows holds one entry for each layout row even if
    // initialisation runs again.
    m_rows.clear();
    for (const StatisticsRow& row : m_layout.rows)
    {
        // Inserting at the current count appends. The index the list returns is what SetValue
        // later uses to translate a layout row into a list row.
        const int index = m_list->InsertItem(m_list->GetItemCount(), row.setting);
        // Only columns 0 and 2 are filled here. The "Value" cells stay empty until the first tick,
        // after 1000 or 500 ms, unless Refresh is called sooner.
        m_list->SetItemText(index, 2, row.description);
        m_rows.push_back(index);
    }
    SetTimer(kRefreshTimer, m_layout.refreshMs);
    return true;
}

void CStatisticsDlg::OnTimer(unsigned id)
{
    // The id test keeps other timers of the dialog from causing a rewrite.
    if (id == kRefreshTimer)
        Refresh();
}

void CStatisticsDlg::Refresh()
{
    // If writing a cell leads back into Refresh, the inner call returns at once and the outer one
    // finishes the pass. The flag is a plain bool, so it covers nested calls on one thread, not
    // calls from several threads.
    if (m_refreshing)
        return;
    m_refreshing = true;
    WriteValues();
    m_refreshing = false;
}

void CStatisticsDlg::SetValue(int row, const std::string& text)
{
    // Before the window is created it has no rows to write.
    if (static_cast<size_t>(row) >= m_rows.size())
        return;
    m_list->SetItemText(m_rows[static_cast<size_t>(row)], 1, text);
}

CNetworkStatsDlg::CNetworkStatsDlg(ui::Context& context, const CNetworkStats& counters)
    : CStatisticsDlg(context, kNetworkLayout), m_counters(counters)
{
}

void CNetworkStatsDlg::WriteValues()
{
    // The loop index serves as row and as message type at once, so kRows must not exceed the
    // number of types that GetCount accepts.
    for (int i = 0; i < kRows; ++i)
        SetValue(i, CountText(m_counters.GetCount(static_cast<CNetworkStats::MessageTypeEnum>(i))));
}

CMSTPSettingsDlg::CMSTPSettingsDlg(ui::Context& context, const CMSTPStack& node)
    : CStatisticsDlg(context, kMSTPLayout), m_node(node)
{
}

void CMSTPSettingsDlg::WriteValues()
{
    // Each address is loaded atomically but separately. The node's thread can change one between
    // two loads, so the four need not belong to the same instant.
    const unsigned stations[4] = {m_node.AS.load(), m_node.TS.load(), m_node.NS.load(), m_node.PS.load()};
    for (int i = 0; i < 4; ++i)
        SetValue(i, StationText(stations[i]));
    // The pointers in kMSTPCounterRows are members of MSTPCounters, so the node is viewed as that
    // type before they are applied.
    const MSTPCounters& counters = m_node;
    // Subtracting 4 skips the station rows: row 4 reads Recv_bytes and row 21 reads
    // Wasted_CPU_cycles. Relaxed loads suffice because each number is displayed by itself and
    // nothing is inferred from their order.
    for (int i = 4; i < kRows; ++i)
        SetValue(i, CountText((counters.*kMSTPCounterRows[i - 4]).load(std::memory_order_relaxed)));
}
