// The monitor list window. A row is known only by its seven fixed texts: when an
// answer comes the row, and the column of the property read, are found again by
// their texts, so rows removed or columns rebuilt meanwhile never receive another
// row's values.
#include "app/monitor/MonitorListDlg.h"

#include "app/QuarrowDlg.h"
#include "app/dialogs/DialogLayout.h"
#include "app/monitor/MonitorListSettingsDlg.h"
#include "app/monitor/MonitorPropertySet.h"
#include "app/road/Destination.h"
#include "app/road/DeviceAddress.h"
#include "app/road/ReplyTexts.h"
#include "app/tree/DeviceTree.h"
#include "app/tree/TreeObject.h"
#include "app/tree/TreeText.h"
#include "bacnetapi/BACnetEnumLookup.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "datalink/NetworkTypes.h"
#include "platform/ui/Context.h"
#include "settings/AppSettings.h"
#include "settings/Folders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

using namespace DialogLayout;
using namespace HCWBACnetAPI;

CMonitorListDlg* theMonitorListDlg = nullptr;

namespace
{

const char* const kTimeoutText = "Timeout/Error";
const char* const kErrorText = "Error";
// The cells of a device given up after its time-outs, until it answers again.
const char* const kGivenUpText = "Device not answering";
const char* const kListFileName = "monitor_list.xml";
const char* const kRowNotObjectText = "Error could not get object from monitor table";

struct FixedColumn
{
    const char* title;
    int width;
};
const FixedColumn kFixedColumnTable[CMonitorListDlg::kFixedColumns] = {
    {"Network Type", 100}, {"MAC", 0},          {"IP Address", 0}, {"Network", 75},
    {"Device", 75},        {"Object Type", 75}, {"Object ID", 75},
};

// A row's identity as one text, for the rows reported once.
std::string RowKey(const MonitorRowTexts& texts)
{
    std::string key;
    for (const std::string& text : texts)
    {
        for (const char c : text)
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        key += '\n';
    }
    return key;
}

// The cell of a row whose device's address another device answered at.
std::string AnsweredText(uint32_t other)
{
    return "Device " + std::to_string(other) + " answered";
}

// A row's fixed texts, a column a line, for the error list.
std::string RowText(const MonitorRowTexts& texts)
{
    std::string text;
    for (size_t column = 0; column < texts.size(); ++column)
        text += std::string(kFixedColumnTable[column].title) + ":\t" + texts[column] + "\n";
    return text;
}

ui::FileDialogRequest ListFileDialog(bool save)
{
    ui::FileDialogRequest request;
    request.save = save;
    request.defaultExtension = "xml";
    request.fileName = kListFileName;
    GetDocumentsFolder(request.folder);
    return request;
}

} // namespace

int GetColumnCount(const ui::ListControl* list)
{
    return list ? list->GetColumnCount() : 0;
}

std::string GetColumnHeaderText(const ui::ListControl* list, int column)
{
    const ui::ListControl::Column* c = list ? list->GetColumn(column) : nullptr;
    return c ? c->heading.substr(0, 255) : std::string();
}

MonitorRowTexts MonitorRowTextsOf(const ui::ListControl* list, int row)
{
    MonitorRowTexts texts;
    for (int i = 0; i < CMonitorListDlg::kFixedColumns; ++i)
        texts[static_cast<size_t>(i)] = list->GetItemText(row, i);
    return texts;
}

int FindMonitorRow(const ui::ListControl* list, const MonitorRowTexts& texts)
{
    if (list == nullptr)
        return -1;
    for (int row = 0; row < list->GetItemCount(); ++row)
    {
        bool same = true;
        for (int i = 0; i < CMonitorListDlg::kFixedColumns && same; ++i)
            same = ui::TextEqualNoCase(list->GetItemText(row, i), texts[static_cast<size_t>(i)]);
        if (same)
            return row;
    }
    return -1;
}

void InsertMonitorRow(ui::ListControl* list, const MonitorRowTexts& texts)
{
    list->InsertItem(0, texts[0]);
    for (int i = 1; i < CMonitorListDlg::kFixedColumns; ++i)
        list->SetItemText(0, i, texts[static_cast<size_t>(i)]);
}

MonitorRowTexts MonitorRowTextsFor(uint16_t network, uint32_t deviceInstance, uint32_t objectInstance,
                                   uint16_t objectType, const uint8_t* mac, const uint8_t* ip,
                                   int networkType, uint16_t ipPort)
{
    MonitorRowTexts texts;
    switch (networkType)
    {
    case NETWORK_BACNET_IP:
        texts[0] = "BACnet IP";
        break;
    case NETWORK_BACNET_ETHERNET:
        texts[0] = "BACnet Ethernet";
        break;
    case NETWORK_BACNET_MSTP:
        texts[0] = "BACnet MSTP";
        break;
    default:
        texts[0] = "All";
    }
    char text[100];
    if (mac == nullptr)
        texts[1] = "NULL";
    else if (networkType == NETWORK_BACNET_MSTP)
    {
        std::snprintf(text, sizeof text, "%02X", mac[0]);
        texts[1] = text;
    }
    else
    {
        std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3],
                      mac[4], mac[5]);
        texts[1] = text;
    }
    texts[2] = ip == nullptr ? "NULL" : BIPAddressText(ip, ipPort);
    texts[3] = network == 0 ? "local area" : std::to_string(network);
    texts[4] = deviceInstance == 0 ? "local device" : std::to_string(deviceInstance);
    text[0] = '\0';
    if (BACnetObjectTypeToString(objectType, text, sizeof text) > 0)
        texts[5] = text;
    texts[6] = std::to_string(objectInstance);
    return texts;
}

CMonitorListDlg::CMonitorListDlg(ui::Context& context) : CResizeDlg(context, kCaption, Size(459, 280))
{
    // The list's run of reads never ends: a load or Refresh starts it afresh.
    m_silent.Begin();
    SetResizable(true);
    AddControl<ui::Button>(IDC_LOAD, Units(7, 7, 31, 28), "Load").SetImage(166);
    AddControl<ui::Button>(IDC_SAVE, Units(38, 7, 31, 28), "Save").SetImage(167);
    AddControl<ui::Button>(IDC_REFRESH, Units(69, 7, 31, 28), "Refresh").SetImage(161);
    AddControl<ui::Button>(IDC_REMOVE, Units(100, 7, 31, 28), "Remove").SetImage(165);
    AddControl<ui::Button>(IDC_SETTINGS, Units(131, 7, 31, 28), "Settings").SetImage(145);
    AddControl<ui::Button>(IDC_CLOSE, Units(162, 7, 31, 28), "Close").SetImage(143);
    Label(*this, 202, 7, 250, 28,
          "This table is used to monitor specific properties of certain objects. You can add new objects to "
          "this "
          "list by right clicking on them in the main window and selecting \xE2\x80\x9C"
          "add this object to monitor list\xE2\x80\x9D context menu.");
    AddControl<ui::Button>(IDC_DEBUG, Units(400, 7, 1, 1), "Debug").ShowWindow(false);
    m_list = &AddControl<ui::ListControl>(IDC_LIST, Units(7, 40, 445, 233));
    // The fixed columns exist with the list, so rows added before the window is
    // first shown keep all their texts.
    for (int i = 0; i < kFixedColumns; ++i)
        m_list->InsertColumn(i, kFixedColumnTable[i].title, kFixedColumnTable[i].width);

    MapCommand(IDC_LOAD, [this] { OnBnClickedLoad(); });
    MapCommand(IDC_SAVE, [this] { OnBnClickedSave(); });
    MapCommand(IDC_REFRESH, [this] { OnBnClickedRefresh(); });
    MapCommand(IDC_REMOVE, [this] { OnBnClickedRemove(); });
    MapCommand(IDC_SETTINGS, [this] { OnBnClickedSettings(); });
    MapCommand(IDC_CLOSE, [this] { EndDialog(ui::IDOK); });
    MapCommand(IDC_DEBUG, [] {});
}

CMonitorListDlg::~CMonitorListDlg()
{
    // The road goes with the main window: what is out is left to it.
    for (RowRead& read : m_reads)
        if (read.reaching)
            read.reaching->Leave();
    if (theMonitorListDlg == this)
        theMonitorListDlg = nullptr;
}

bool CMonitorListDlg::OnInitDialog()
{
    CResizeDlg::OnInitDialog();
    CResizeDlg::AddControl(IDC_LIST, Stretch, Stretch, Stretch, Stretch, 1, -1.0, -1.0, -1.0, -1.0);
    RebuildPropertyColumns();
    ui::ListStyle style = m_list->GetStyle();
    style.fullRowSelect = true;
    m_list->SetExtendedStyle(style);
    SetTimer(kRefreshTimer, 1000);
    m_answerTimer = false;
    WatchAnswers();
    return true;
}

void CMonitorListDlg::OnTimer(unsigned id)
{
    if (id == kRefreshTimer)
        RefreshMonitorRow();
    else if (id == kAnswerTimer)
        TakeAnswers();
}

void CMonitorListDlg::Message(const std::string& text)
{
    GetContext().AppMessageBox(text, ui::MB_OK);
}

void CMonitorListDlg::AddMonitorRow(uint16_t network, uint32_t deviceInstance, uint32_t objectInstance,
                                    uint16_t objectType, const uint8_t* mac, const uint8_t* ip,
                                    int networkType, uint16_t ipPort)
{
    const MonitorRowTexts texts =
        MonitorRowTextsFor(network, deviceInstance, objectInstance, objectType, mac, ip, networkType, ipPort);
    if (FindMonitorRow(texts) < 0)
        InsertMonitorRow(m_list, texts);
}

int CMonitorListDlg::FindMonitorRow(const MonitorRowTexts& texts) const
{
    return ::FindMonitorRow(m_list, texts);
}

int CMonitorListDlg::FindPropertyColumn(const std::string& title) const
{
    for (int column = kFixedColumns; column < GetColumnCount(m_list); ++column)
        if (GetColumnHeaderText(m_list, column) == title)
            return column;
    return -1;
}

bool CMonitorListDlg::CanRead() const
{
    if (!IsWindowVisible() || m_owner == nullptr || m_list->GetItemCount() < 1 ||
        GetColumnCount(m_list) < kFixedColumns || m_refreshing)
        return false;
    // While a long operation of the main window runs, no read is started.
    return !m_owner->IsBusy() && !g_bPolling && !g_bShuttingDown;
}

bool CMonitorListDlg::StartRow(int row)
{
    const MonitorRowTexts identity = MonitorRowTextsOf(m_list, row);
    BACnetTreeObject object;
    if (!object.MonitorRowToObject(m_list, row))
    {
        // Told when the list was loaded; a row that came otherwise is told once in the
        // error list: a tick opens no box.
        if (m_reportedRows.insert(RowKey(identity)).second)
            m_owner->ShowError(kRowNotObjectText, RowText(identity));
        return false;
    }
    const SilentDevices::Device device{object.networkType, object.network, object.deviceInstance};
    // One request at a time to a device; one found silent rests until the next round.
    if (m_silentThisRound.contains(device) ||
        std::any_of(m_reads.begin(), m_reads.end(), [&](const RowRead& r) { return r.device == device; }))
        return false;
    const bool retry = m_silent.IsCutOff(device);
    if (retry)
    {
        if (!RetryDue(device))
        {
            const auto other = m_answeredBy.find(device);
            SetPropertyCells(identity, other != m_answeredBy.end() ? AnsweredText(other->second)
                                                                   : std::string(kGivenUpText));
            return false;
        }
        // One request goes to it: an answer takes the device up again, another
        // time-out gives it up until its next try.
        m_silent.Retry(device);
    }
    RowRead read;
    read.identity = identity;
    read.device = device;
    read.retry = retry;
    for (int column = kFixedColumns; column < GetColumnCount(m_list) && column < kMaxColumns; ++column)
    {
        std::string title = GetColumnHeaderText(m_list, column);
        if (const std::optional<uint32_t> property = PropertyOfItemName(title))
            read.columns.push_back({std::move(title), *property});
    }
    if (read.columns.empty())
        return false;
    // The device object's properties stand directly under its device item.
    const bool deviceObject =
        object.objectType == kDeviceObjectType && object.objectInstance == object.deviceInstance;
    object.type = deviceObject ? ItemDeviceProperty : ItemObjectProperty;
    // The row names its device's link, address and instance. The tree adds what a
    // row cannot hold: the station address behind a router, and the items the
    // answer is shown under as well. A device the tree does not hold is looked for
    // with one Who-Is on the row's own link until the list is loaded or refreshed
    // again.
    CQuarrowDlg& owner = *m_owner;
    BACnetTreeObject item = object;
    item.type = deviceObject ? ItemDevice : ItemObject;
    item.networkItem = item.deviceItem = item.objectItem = item.propertyItem = {};
    item.FindTreeItem(&owner.Tree());
    object.networkItem = item.networkItem;
    object.deviceItem = item.deviceItem;
    object.objectItem = item.objectItem;
    object.propertyItem = {};
    object.sadrLength = item.sadrLength;
    std::copy(std::begin(item.sadr), std::end(item.sadr), std::begin(object.sadr));
    // The row is read at the address the tree holds for its device now, not the one
    // it was added with, which another device may have taken since.
    BACnetTreeObject held;
    if (owner.KnownDeviceAddress(object, held))
        TakeDeviceAddress(object, held);
    if (!owner.Tree().IsValid(item.deviceItem) && !retry &&
        m_whoIsSent.emplace(object.networkType, object.network, object.deviceInstance).second)
        owner.WhoIs(object.network, object.deviceInstance, object.deviceInstance, true, object.networkType);
    read.object = object;
    m_reads.push_back(std::move(read));
    if (!StartNext(m_reads.back()))
        m_reads.pop_back();
    return true;
}

bool CMonitorListDlg::StartNext(RowRead& read)
{
    while (read.next < read.columns.size())
    {
        if (g_bShuttingDown || m_silent.IsCutOff(read.device))
            return false;
        // A read goes to the device's address only while the book vouches for the
        // device there; else the road asks first which device is there, one request
        // at a time. A given-up device's try is that one request.
        const std::optional<bool> asks =
            m_owner->Road().AsksFirst(RequestRoad::Door::MonitorRow, read.object);
        if (asks.value_or(false))
        {
            read.reaching = std::make_unique<RequestRoad::Reaching>(
                m_owner->Road(), RequestRoad::Door::MonitorRow, read.object, read.retry);
            if (!read.reaching->Step(false))
                return true;
            return Advance(read);
        }
        if (StartCell(read))
            return true;
        // Not sent, or not built: the next column.
        ++read.next;
    }
    return false;
}

bool CMonitorListDlg::StartCell(RowRead& read)
{
    CQuarrowDlg& owner = *m_owner;
    RequestRoad& road = owner.Road();
    BACnetTreeObject& object = read.object;
    object.property = read.columns[read.next].property;
    // Only the operator's own read may go to every device: the row's would take
    // whichever device answers first.
    if (IsBroadcastDestination(object))
    {
        owner.SetStatus(RequestStatusText("ReadProperty", object) + ": " + kAddressUnknownText, 1);
        SetPropertyCells(read.identity, kTimeoutText);
        read.next = read.columns.size();
        return false;
    }
    const HCWBACnetAPI::BACnetPrimitiveObjectIdentifier identifier(object.objectType, object.objectInstance);
    if (!identifier.IsValid())
        return false;
    read.handle = road.Start(object, PendingRequest::Kind::Read);
    road.SetPaced(read.handle);
    owner.KeepFailureOf(road.Record(read.handle));
    owner.Api().SetMaxAPDUAccepted(
        MaxAPDUCodeForLink(object.networkType, theSettings.bEnabledBACnetMSTP != 0));
    uint8_t request[PendingRequest::kMaxReply];
    const uint16_t length = owner.Api().ReadProperty(request, sizeof request, object.network, object.sadr,
                                                     static_cast<uint8_t>(object.sadrLength), &identifier,
                                                     object.property, false, 0);
    if (length == 0)
    {
        owner.TakeFailureOf(road.Record(read.handle));
        road.Finish(read.handle);
        read.handle = RequestRoad::kNone;
        return false;
    }
    if (road.Send(read.handle, request, length))
        return true;
    // Refused by the link: told at once with the system's reason.
    EndCell(read, false, true);
    return false;
}

void CMonitorListDlg::TakeAnswers()
{
    if (m_owner == nullptr || m_refreshing || m_reads.empty())
        return;
    m_refreshing = true;
    // The error list this raises leaves the keyboard where the operator is typing.
    const CQuarrowDlg::QuietErrors quiet(*m_owner);
    const CQuarrowDlg::ListTick tick(*m_owner);
    // What the links received is dispatched now: an answer is taken as it comes,
    // not at the main window's next poll.
    m_owner->Poll();
    for (auto read = m_reads.begin(); read != m_reads.end();)
    {
        if (Advance(*read))
            ++read;
        else
            read = m_reads.erase(read);
    }
    StartQueued();
    // The paths freed now take the requests that wait their turn.
    m_owner->Road().Release();
    m_refreshing = false;
    WatchAnswers();
}

void CMonitorListDlg::WatchAnswers()
{
    const bool wanted = !m_reads.empty();
    if (wanted == m_answerTimer)
        return;
    m_answerTimer = wanted;
    if (wanted)
        SetTimer(kAnswerTimer, kAnswerPeriodMs);
    else
        KillTimer(kAnswerTimer);
}

bool CMonitorListDlg::Late(const RowRead& read) const
{
    if (g_bShuttingDown)
        return true;
    const std::optional<ui::Millis> left =
        read.reaching ? read.reaching->LeftAt() : m_owner->Road().LeftAt(read.handle);
    return left && GetContext().GetClock().Now() >= *left + std::chrono::seconds(theSettings.requestTimeout);
}

void CMonitorListDlg::StartQueued()
{
    for (auto queued = m_queued.begin(); queued != m_queued.end() && !g_bShuttingDown;)
    {
        const int row = FindMonitorRow(*queued);
        BACnetTreeObject object;
        if (row >= 0 && object.MonitorRowToObject(m_list, row))
        {
            const SilentDevices::Device device{object.networkType, object.network, object.deviceInstance};
            if (std::any_of(m_reads.begin(), m_reads.end(),
                            [&](const RowRead& r) { return r.device == device; }))
            {
                ++queued;
                continue;
            }
        }
        // Removed meanwhile, or started now.
        if (row >= 0)
            StartRow(row);
        queued = m_queued.erase(queued);
    }
}

bool CMonitorListDlg::Advance(RowRead& read)
{
    RequestRoad& road = m_owner->Road();
    const bool late = Late(read);
    if (read.reaching)
    {
        if (!read.reaching->Step(late))
            return true;
        const RequestRoad::Reach reach = read.reaching->Result();
        read.reaching.reset();
        // The check told its requests in the status line.
        if (reach.asked && !m_owner->IsBusy())
            m_owner->SetStatus("Ready...", 3);
        if (!reach.go)
        {
            // Heard at another address while it was asked: nothing failed, the row is
            // read there in a later round.
            if (reach.moved)
                return false;
            // The row's own object and the property its check was for.
            BACnetTreeObject asked = read.object;
            asked.property = read.columns[read.next].property;
            const std::optional<CQuarrowDlg::RequestFailure> failure = CQuarrowDlg::NotReached(asked, reach);
            if (!failure)
                return false;
            // Nothing at all answered there, or another device did: a time-out of the
            // device, which is not asked again in this round and, given up, is tried
            // once a minute. A read the link refused reached no device at all.
            if (reach.silent || !reach.notSent)
            {
                m_silent.TimedOut(read.device);
                m_silentThisRound.insert(read.device);
            }
            // Where another device answered, its cells say which.
            const std::string value = reach.other ? AnsweredText(*reach.other)
                                      : failure->timedOut
                                          ? kTimeoutText
                                          : failure->description.substr(0, failure->description.find('\n'));
            read.other = reach.other;
            Failed(read, read.columns[read.next].title, *failure, value);
            return false;
        }
        // The I-Am made or moved the device item: the record's items are found again.
        if (reach.byIAm)
        {
            read.object.networkItem = read.object.deviceItem = read.object.objectItem = {};
            read.object.propertyItem = {};
            read.object.FindTreeItem(&m_owner->Tree());
        }
        if (StartCell(read))
            return true;
        ++read.next;
        return StartNext(read);
    }
    if (read.handle == RequestRoad::kNone)
        return StartNext(read);
    if (road.Refused(read.handle))
    {
        // Its turn came, and the link refused it.
        EndCell(read, false, true);
        ++read.next;
        return StartNext(read);
    }
    if (!road.Done(read.handle))
    {
        if (!late)
            return true;
        road.GiveUp(read.handle);
    }
    if (!EndCell(read, !road.Done(read.handle), false))
        return false;
    ++read.next;
    return StartNext(read);
}

bool CMonitorListDlg::EndCell(RowRead& read, bool timedOut, bool notSent)
{
    RequestRoad& road = m_owner->Road();
    PendingRequest& record = road.Record(read.handle);
    std::optional<CQuarrowDlg::RequestFailure> failure = m_owner->TakeFailureOf(record);
    const std::string column = read.columns[read.next].title;
    std::string value;
    bool answered = false;
    if (notSent)
        failure = CQuarrowDlg::RequestFailure{
            "Request not sent",
            read.object.ToString() +
                "The request for the above property was not sent: " + road.NotSentReason() + ".",
            false};
    else if (timedOut)
        failure = CQuarrowDlg::RequestFailure{
            "Request timed out",
            read.object.ToString() + "The request for the above property has timed out, Please try again.",
            true};
    else
    {
        answered = ReadPropertyReplyText(record.Reply(), record.ReplyLength(), value);
        // An answer that gives no value text is an error (an empty value is shown empty);
        // an error answer is shown as the device gave it, as the tree shows one.
        if (!answered && !ErrorReplyText(record.Reply(), record.ReplyLength(), value))
            value = failure ? failure->description.substr(0, failure->description.find('\n')) : kErrorText;
    }
    if (!notSent)
    {
        if (timedOut)
            m_silent.TimedOut(read.device);
        else
        {
            m_silent.Answered(read.device);
            m_notFoundTold.erase(read.device);
            m_answeredBy.erase(read.device);
        }
    }
    road.Finish(read.handle);
    read.handle = RequestRoad::kNone;
    if (failure)
    {
        if (timedOut || notSent)
            value = kTimeoutText;
        if (!Failed(read, column, *failure, value))
            return false;
    }
    else
    {
        // An answer: its value, or "Error" where it gives none.
        if (answered)
            ShowRowAddress(read.identity, read.object);
        TellFailure(read.identity, column, std::nullopt, value, read.retry);
    }
    if (timedOut)
    {
        // Found silent: its other cells wait for the next round.
        m_silentThisRound.insert(read.device);
        return false;
    }
    const int row = FindMonitorRow(read.identity);
    if (row < 0)
        return false; // removed while its request waited
    if (const int cell = FindPropertyColumn(column); cell >= 0)
    {
        m_list->SetItemText(row, cell, value);
        // The device's answer, kept as the device's: another device found at its
        // address later may have sent it.
        if (!failure)
            if (const std::optional<DeviceAddressBook::Address> at = DeviceAddressBook::Of(read.object))
                m_owner->AddressBook().Placed(*at, read.object.deviceInstance,
                                              {{}, read.identity, column, value, true});
    }
    return !notSent;
}

bool CMonitorListDlg::Failed(RowRead& read, const std::string& column,
                             const CQuarrowDlg::RequestFailure& failure, const std::string& value)
{
    // A device not found is told once while it stays away.
    if (failure.description != kDeviceNotFoundText || m_notFoundTold.insert(read.device).second)
        TellFailure(read.identity, column, failure, value, read.retry);
    // One entry when the device stops answering; its reads rest until it is heard
    // again, its next try, or the list is loaded or refreshed again. Where another
    // device answers at its address, its entry said so, and its cells keep saying it.
    if (m_silent.IsCutOff(read.device))
    {
        m_retryAt[read.device] = GetContext().GetClock().Now() + kGivenUpRetry;
        if (!read.retry && !read.other)
            m_owner->ShowDeviceNotAnswering(read.device,
                                            "its rows of the monitor list are tried again once a "
                                            "minute until it is heard again or the next Refresh "
                                            "or load.");
        if (read.other)
            m_answeredBy[read.device] = *read.other;
        SetPropertyCells(read.identity, read.other ? value : std::string(kGivenUpText));
        return false;
    }
    const int row = FindMonitorRow(read.identity);
    if (const int cell = row >= 0 ? FindPropertyColumn(column) : -1; cell >= 0)
        m_list->SetItemText(row, cell, value);
    return true;
}

void CMonitorListDlg::GiveUpReads()
{
    for (RowRead& read : m_reads)
    {
        if (read.reaching)
            read.reaching->GiveUp();
        if (read.handle != RequestRoad::kNone)
        {
            m_owner->TakeFailureOf(m_owner->Road().Record(read.handle));
            m_owner->Road().GiveUp(read.handle);
            m_owner->Road().Finish(read.handle);
        }
    }
    m_reads.clear();
    WatchAnswers();
}

bool CMonitorListDlg::RetryDue(const SilentDevices::Device& device)
{
    const ui::Millis now = GetContext().GetClock().Now();
    const auto [at, first] = m_retryAt.try_emplace(device, now + kGivenUpRetry);
    if (first || now < at->second)
        return false;
    at->second = now + kGivenUpRetry;
    return true;
}

void CMonitorListDlg::StartRoundsAfresh()
{
    m_queued.clear();
    m_notFoundTold.clear();
    m_answeredBy.clear();
    m_silentThisRound.clear();
    m_whoIsSent.clear();
    m_silent.TakeCutOff();
    m_retryAt.clear();
    m_toldErrors.clear();
}

bool CMonitorListDlg::MarkCell(const MonitorRowTexts& identity, const std::string& column,
                               const std::string& shown, const std::string& mark)
{
    const int row = FindMonitorRow(identity);
    const int cell = row >= 0 ? FindPropertyColumn(column) : -1;
    if (cell < 0 || m_list->GetItemText(row, cell) != shown)
        return false;
    m_list->SetItemText(row, cell, shown + mark);
    return true;
}

void CMonitorListDlg::SetPropertyCells(const MonitorRowTexts& identity, const std::string& text)
{
    const int row = FindMonitorRow(identity);
    for (int column = kFixedColumns; row >= 0 && column < GetColumnCount(m_list); ++column)
        m_list->SetItemText(row, column, text);
}

void CMonitorListDlg::RefreshMonitorRow()
{
    TakeAnswers();
    // Left out while the road is taken, the rotation stays where it is.
    if (!CanRead())
        return;
    // The error list this raises leaves the keyboard where the operator is typing.
    const CQuarrowDlg::QuietErrors quiet(*m_owner);
    const CQuarrowDlg::ListTick tick(*m_owner);
    m_refreshing = true;
    // A row that is not read now (not an object, its device busy, silent in this
    // round or given up) is passed over, so the tick goes to the next row that can.
    for (int tried = 0; tried < m_list->GetItemCount(); ++tried)
    {
        int row = m_nextRow++;
        if (m_nextRow > m_list->GetItemCount())
        {
            // A new round: the devices found silent in the last are asked again.
            m_nextRow = 1;
            row = 0;
            m_silentThisRound.clear();
        }
        if (StartRow(row))
            break;
    }
    m_refreshing = false;
    WatchAnswers();
}

void CMonitorListDlg::ShowRowAddress(MonitorRowTexts& identity, const BACnetTreeObject& object)
{
    const MonitorRowTexts now = MonitorRowTextsFor(
        object.network, object.deviceInstance, object.objectInstance, object.objectType, object.mac,
        object.ip, object.networkType, object.ip != nullptr ? object.IPPort() : 0);
    const int row = FindMonitorRow(identity);
    if (row < 0 || now == identity)
        return;
    for (int column = 0; column < kFixedColumns; ++column)
        m_list->SetItemText(row, column, now[static_cast<size_t>(column)]);
    identity = now;
}

void CMonitorListDlg::TellFailure(const MonitorRowTexts& identity, const std::string& column,
                                  const std::optional<CQuarrowDlg::RequestFailure>& failure,
                                  const std::string& value, bool retry)
{
    const auto key = std::make_pair(RowKey(identity), column);
    if (!failure || failure->timedOut)
        m_toldErrors.erase(key);
    if (!failure)
        return;
    if (failure->timedOut)
    {
        // A given-up device was told once; its tries again add nothing.
        if (!retry)
            m_owner->ShowError(failure->description, failure->fullDescription);
        return;
    }
    const std::string answer = failure->description + "\n" + value;
    const auto [told, first] = m_toldErrors.try_emplace(key, answer);
    if (!first && told->second == answer)
        return;
    told->second = answer;
    m_owner->ShowError(failure->description, failure->fullDescription);
}

void CMonitorListDlg::RebuildPropertyColumns()
{
    while (GetColumnCount(m_list) > kFixedColumns)
        m_list->DeleteColumn(kFixedColumns);
    MonitorPropertySet set;
    set.Load(MonitorColumnFilePath());
    const std::vector<uint32_t> selected = set.Selected();
    if (static_cast<int>(selected.size()) > kMaxPropertyColumns)
    {
        Message("Too many properties selected.");
        return;
    }
    // Titled as the tree names the property ("property_<n>" without a name), and
    // read back from the title by the same rule.
    for (const uint32_t property : selected)
        AddPropertyColumn(PropertyItemName(property));
}

void CMonitorListDlg::AddPropertyColumn(const std::string& title)
{
    const int count = GetColumnCount(m_list);
    if (count < kMaxColumns)
        m_list->InsertColumn(count, title, 75);
}

void CMonitorListDlg::OnBnClickedLoad()
{
    const std::optional<std::string> path = GetContext().FileDialog(this, ListFileDialog(false));
    if (!path)
        return;
    if (LoadMonitorListXml(*path, m_list))
    {
        // The rows read now may be gone: what is out is given up.
        GiveUpReads();
        StartRoundsAfresh();
        Message("The file has been loaded.");
        // Rows the file cannot supply an object for are told now, once.
        bool unusable = false;
        for (int row = 0; row < m_list->GetItemCount(); ++row)
        {
            BACnetTreeObject object;
            if (!object.MonitorRowToObject(m_list, row) &&
                m_reportedRows.insert(RowKey(MonitorRowTextsOf(m_list, row))).second)
                unusable = true;
        }
        if (unusable)
            Message(kRowNotObjectText);
    }
    else
        Message("Err #32: Could not load monitor list profile");
}

void CMonitorListDlg::OnBnClickedSave()
{
    const std::optional<std::string> path = GetContext().FileDialog(this, ListFileDialog(true));
    if (!path)
        return;
    if (WriteMonitorListXml(*path, m_list))
        Message("The file has been saved.");
    else // the file's writer leaves the system's reason in errno
        Message("Err #??: Could not save profile\n" + *path + ": " + std::strerror(errno));
}

void CMonitorListDlg::OnBnClickedRefresh()
{
    const int rows = m_list->GetItemCount();
    if (rows == 0)
    {
        Message("No objects to refresh");
        return;
    }
    if (GetColumnCount(m_list) <= kFixedColumns)
    {
        Message("No properties to refresh");
        return;
    }
    if (!CanRead())
        return;
    // Every row from the top starts to be read afresh, a device's rows one after
    // another. A read out goes on: its device's rows follow once it ends, and the
    // device's confirmation at its address stands.
    StartRoundsAfresh();
    m_refreshing = true;
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        m_queued.push_back(MonitorRowTextsOf(m_list, row));
    StartQueued();
    m_refreshing = false;
    WatchAnswers();
}

void CMonitorListDlg::OnBnClickedRemove()
{
    for (int row = m_list->GetNextSelected(); row >= 0; row = m_list->GetNextSelected())
        m_list->DeleteItem(row);
}

void CMonitorListDlg::OnBnClickedSettings()
{
    CMonitorListSettingsDlg chooser(GetContext());
    chooser.DoModal();
    RebuildPropertyColumns();
}
