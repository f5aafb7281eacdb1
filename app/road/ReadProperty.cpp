// The window's reads: one confirmed ReadProperty or ReadPropertyMultiple at a time,
// sent through the request road from the user-interface thread, then waited for
// while the links are polled and the window's messages pumped, with the fall-backs
// a device's answer asks for; and the window as the road's host.
#include "app/QuarrowDlg.h"
#include "app/Resource.h"
#include "app/dialogs/ReadPropertyDlg.h"
#include "app/monitor/MonitorListDlg.h"
#include "app/notes/Channels.h"
#include "app/notes/ERRMessageDlg.h"
#include "app/notes/FYIMessages.h"
#include "app/road/Destination.h"
#include "app/road/ReplyTexts.h"
#include "app/road/WindowRoadHost.h"
#include "app/tree/TreeText.h"
#include "bacnetapi/BACnetEnumLookup.h"
#include "bacnetapi/BACnetPropertyIds.h"
#include "platform/ui/Context.h"
#include "settings/AppSettings.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

using namespace HCWBACnetAPI;

namespace
{

constexpr uint8_t kAbortSegmentationNotSupported = 4;
constexpr uint8_t kRejectUnrecognizedService = 9;

bool IsPropertyList(uint32_t property)
{
    return property == kPropertyAll || property == kPropertyRequired || property == kPropertyOptional;
}

// The record as the Read Property dialog shows it.
void FillDialog(CReadPropertyDlg& dlg, const BACnetTreeObject& object, bool useReadPropertyMultiple)
{
    if (object.ip != nullptr)
        std::memcpy(dlg.ipAddress.data(), object.ipAddress, 4);
    else
        dlg.ipAddress = {255, 255, 255, 255};
    dlg.macText[0] = '\0';
    if (object.networkType == 1)
    {
        if (object.mac != nullptr)
            std::snprintf(dlg.macText, sizeof dlg.macText, "%02X:%02X:%02X:%02X:%02X:%02X", object.mac[0],
                          object.mac[1], object.mac[2], object.mac[3], object.mac[4], object.mac[5]);
        else
            std::snprintf(dlg.macText, sizeof dlg.macText, "FF:FF:FF:FF:FF:FF");
    }
    else if (object.networkType == 3)
    {
        std::snprintf(dlg.macText, sizeof dlg.macText, "%02X", object.mac != nullptr ? object.mac[0] : 0xFF);
    }
    dlg.useReadPropertyMultiple = useReadPropertyMultiple && object.useRPM ? 1 : 0;
    dlg.network = object.network;
    dlg.deviceInstance = object.deviceInstance;
    dlg.objectType = object.objectType;
    dlg.objectInstance = object.objectInstance;
    dlg.networkType = object.networkType;
    dlg.propertyId = object.property;
}

// The dialog's record back into the tree object; the addresses only where the
// chosen link uses them (none: broadcast on that link).
void TakeDialog(const CReadPropertyDlg& dlg, BACnetTreeObject& object)
{
    object.network = static_cast<uint16_t>(dlg.network);
    object.deviceInstance = dlg.deviceInstance;
    object.objectInstance = dlg.objectInstance;
    object.objectType = static_cast<uint16_t>(dlg.objectType);
    object.networkType = dlg.networkType;
    object.property = dlg.propertyId;
    static constexpr std::array<uint8_t, 4> kNoAddress{255, 255, 255, 255};
    // The dialog shows no port: the item's port stays with its address, and an
    // address typed anew is at the settings' port.
    const bool sameAddress =
        object.ip != nullptr && std::memcmp(object.ipAddress, dlg.ipAddress.data(), 4) == 0;
    if (!sameAddress)
        object.SetIPPort(0);
    object.ip = nullptr;
    if (dlg.networkType == 0 && dlg.ipAddress != kNoAddress)
    {
        std::memcpy(object.ipAddress, dlg.ipAddress.data(), 4);
        object.ip = object.ipAddress;
    }
    object.mac = nullptr;
    unsigned m[6];
    char rest;
    if (dlg.networkType == 1 && std::sscanf(dlg.macText, "%2X:%2X:%2X:%2X:%2X:%2X%c", &m[0], &m[1], &m[2],
                                            &m[3], &m[4], &m[5], &rest) == 6)
    {
        for (int i = 0; i < 6; ++i)
            object.macAddress[i] = static_cast<uint8_t>(m[i]);
        object.mac = object.macAddress;
    }
    else if (dlg.networkType == 3 && std::sscanf(dlg.macText, "%2X%c", &m[0], &rest) == 1)
    {
        object.macAddress[0] = static_cast<uint8_t>(m[0]);
        object.mac = object.macAddress;
    }
}

} // namespace

void CQuarrowDlg::SetItemNote(ui::TreeItem item, unsigned number, bool shown)
{
    // A record without the item (a device not in the tree) leaves no note at the
    // top level, where it would name no device.
    if (!item)
        return;
    if (shown)
        theFYIMessages.AddFYITreeItem(m_tree, item, number);
    else
        theFYIMessages.RemoveFYITreeItem(m_tree, item, number, 0);
}

bool CQuarrowDlg::CheckReady()
{
    if (!theSettings.bEnabledBACnetIP && !theSettings.bEnabledBACnetEth && !theSettings.bEnabledBACnetMSTP)
    {
        // A link that failed to open is not "not enabled": the error list that
        // holds its reason comes to the front instead.
        if (NoLinkChosen())
            theFYIMessages.ShowFYI(kFyiNoLink, true, ui::MB_ICONWARNING);
        else
            m_errorList->ShowWindow(true);
        return false;
    }
    // A command dispatched from a pump inside the poll could never see its
    // answer: its wait cannot poll. It is refused like any command while busy.
    if (m_busy || g_bPolling)
    {
        theFYIMessages.ShowFYI(kFyiBusy, true, ui::MB_ICONWARNING);
        return false;
    }
    return true;
}

void CQuarrowDlg::OnAdvancedReadProperty()
{
    BACnetTreeObject object;
    const bool described = object.TreeItemToObject(m_tree, m_tree->GetSelectedItem());
    if (described && NamesNoProperty(object))
    {
        StatusMessage("%s", kNoPropertyText);
        return;
    }
    ReadProperty(false, described ? &object : nullptr, false, false, 0);
}

void CQuarrowDlg::RetargetRecord(BACnetTreeObject& object)
{
    // The operator may have named another device, object or property than the
    // selected item: the record's kind, items and remote address follow what it
    // names now, found again by its keys.
    const bool deviceObject =
        object.objectType == kDeviceObjectType && object.objectInstance == object.deviceInstance;
    object.type = deviceObject ? ItemDeviceProperty : ItemObjectProperty;
    object.networkItem = object.deviceItem = object.objectItem = object.propertyItem = {};
    object.sadrLength = 0;
    std::memset(object.sadr, 0, sizeof object.sadr);
    object.FindTreeItem(m_tree);
    const bool noMultiple = m_tree->IsValid(object.deviceItem) &&
                            FindChildFyiNote(*m_tree, object.deviceItem, kFyiNoReadPropertyMultiple);
    object.useRPM = theSettings.bEnableReadPropertyMultipleGlobal && !noMultiple ? 1 : 0;
}

bool CQuarrowDlg::ReadProperty(bool useReadPropertyMultiple, BACnetTreeObject* object, bool automatic,
                               bool hasArrayIndex, uint32_t arrayIndex)
{
    // An automatic read (discovery, refresh, reading piece by piece) sends nothing
    // once the exit command has begun.
    if (automatic && (object == nullptr || g_bShuttingDown))
        return false;
    // Only the operator's own read may go to every device; an automatic one would
    // take whichever device answers first for the one it names.
    if (automatic && IsBroadcastDestination(*object))
    {
        SetStatus(RequestStatusText("ReadProperty", *object) + ": " + kAddressUnknownText, 1);
        return false;
    }
    if (automatic && SkipSilentDevice(*object, 1))
        return false;
    BACnetTreeObject fresh;
    // The operator's read is one command from its OK on.
    std::optional<RequestRoad::Command> command;
    if (!automatic)
    {
        if (!CheckReady())
            return false;
        CReadPropertyDlg dlg(GetContext());
        if (object != nullptr)
            FillDialog(dlg, *object, useReadPropertyMultiple);
        else
            object = &fresh;
        if (dlg.DoModal() != ui::IDOK)
            return false;
        command.emplace(m_road);
        useReadPropertyMultiple = dlg.useReadPropertyMultiple != 0;
        TakeDialog(dlg, *object);
        RetargetRecord(*object);
    }

    if (useReadPropertyMultiple && !object->useRPM)
    {
        if (!automatic)
        {
            theFYIMessages.ShowFYI(kFyiNoReadPropertyMultiple, true, ui::MB_ICONWARNING);
            return false;
        }
        if (object->property == kPropertyObjectList)
        {
            if (!theSettings.bEnableReadObjectIndex)
                return false;
            ReadObjectListByIndex(object, 0, 0);
            return true;
        }
        if (IsPropertyList(object->property))
        {
            object->property = kPropertyRequired;
            return ReadPropertiesFromProfile(object, true);
        }
        return false;
    }

    const char* multiple = useReadPropertyMultiple ? "Multiple" : "";
    const BACnetPrimitiveObjectIdentifier identifier(object->objectType, object->objectInstance);
    if (!identifier.IsValid())
    {
        MessageAndLog(ui::MB_OK,
                      "Err #30 - Could not create the ReadProperty%s messsage from the parameters provided",
                      multiple);
        return false;
    }
    // The operator's device is found or confirmed at its address; a device at an
    // address it was not heard at in this run (one from a file) is confirmed there
    // before the first automatic request to it.
    if (!automatic ? !FindDeviceAddress(*object)
                   : !ConfirmDeviceAddress(*object, RequestRoad::Door::Refresh, true))
        return false;

    SetStatus(RequestStatusText(useReadPropertyMultiple ? "ReadPropertyMultiple" : "ReadProperty", *object) +
                  ", PropertyArrayIndex=" + std::to_string(arrayIndex),
              3);

    m_road.Arm(RequestRoad::kForeground, *object, PendingRequest::Kind::Read);
    m_api.SetMaxAPDUAccepted(MaxAPDUCodeForLink(object->networkType, theSettings.bEnabledBACnetMSTP != 0));
    Pending().SetMakesItems(!automatic);
    uint8_t request[PendingRequest::kMaxReply];
    const uint8_t sadrLength = static_cast<uint8_t>(object->sadrLength);
    uint16_t length = 0;
    if (useReadPropertyMultiple)
        length = m_api.ReadPropertyMultiple(request, sizeof request, object->network, object->sadr,
                                            sadrLength, &identifier, object->property);
    else
        length = m_api.ReadProperty(request, sizeof request, object->network, object->sadr, sadrLength,
                                    &identifier, object->property, hasArrayIndex, arrayIndex);
    if (length == 0)
    {
        MessageAndLog(ui::MB_OK,
                      "Err #29 - Could not create the ReadProperty%s messsage from the parameters provided",
                      multiple);
        return false;
    }

    const bool wasBusy = m_busy;
    SetBusy(true);
    if (!SendAndWait(request, length, *object, wasBusy))
        return false;

    // The items the values went under, found again where the tree changed meanwhile.
    PendingOwnerItem(Pending());
    object->networkItem = Pending().Object().networkItem;
    object->deviceItem = Pending().Object().deviceItem;
    object->objectItem = Pending().Object().objectItem;
    object->propertyItem = Pending().Object().propertyItem;

    CBACnetAPIResponce reply;
    reply.Decode(Pending().Reply(), Pending().ReplyLength());
    if (!reply.IsValid())
    {
        ShowUndecodableReply(*object);
        return false;
    }
    switch (reply.GetPDUType())
    {
    case kPDUComplexAck:
        // The rest of a device read after an abort does not take back its note: the
        // device still cannot answer all its properties at once.
        if (IsPropertyList(object->property) && !m_readingRestOfDevice)
        {
            SetItemNote(object->deviceItem, kFyiRequiredProperties, false);
            SetItemNote(object->deviceItem, kFyiNoReadPropertyMultiple, false);
        }
        PumpMessages(true);
        return true;
    case kPDUAbort:
    {
        CBACnetAbortPDU* abort = reply.GetPDUAbort();
        if (abort == nullptr || !abort->IsValid())
        {
            ShowUndecodableReply(*object);
            return false;
        }
        if (abort->abort_reason != kAbortSegmentationNotSupported ||
            (object->property != kPropertyObjectList && !IsPropertyList(object->property)))
            return false;
        return FallBackAfterAbort(*object, hasArrayIndex);
    }
    case kPDUReject:
    {
        // A device that does not know ReadPropertyMultiple at all is read as one
        // marked so: piece by piece with ReadProperty, never left unread.
        CBACnetRejectPDU* reject = reply.GetPDUReject();
        if (!automatic || !useReadPropertyMultiple || reject == nullptr || !reject->IsValid() ||
            reject->reject_reason != kRejectUnrecognizedService || !m_tree->IsValid(object->deviceItem))
            return false;
        SetItemNote(object->deviceItem, kFyiNoReadPropertyMultiple, true);
        object->useRPM = 0;
        return ReadProperty(true, object, true, hasArrayIndex, arrayIndex);
    }
    default:
        return false;
    }
}

bool CQuarrowDlg::FallBackAfterAbort(BACnetTreeObject& object, bool hasArrayIndex)
{
    const bool device = object.objectType == kDeviceObjectType;
    if (device && object.property == kPropertyObjectList)
    {
        // An element of the list that is itself too long to answer ends here:
        // reading by index again would only repeat the same request.
        if (hasArrayIndex)
            return false;
        if (theSettings.bEnableReadObjectIndex)
        {
            SetItemNote(object.deviceItem, kFyiObjectIndexDisabled, false);
            SetItemNote(object.deviceItem, kFyiObjectIndex, true);
            ReadObjectListByIndex(&object, 0, 0);
        }
        else
        {
            SetItemNote(object.deviceItem, kFyiObjectIndexDisabled, true);
            SetItemNote(object.deviceItem, kFyiObjectIndex, false);
        }
        return true;
    }
    if (device && m_readingRestOfDevice && object.property == kPropertyOptional)
    {
        // The rest does not fit in one answer either: one request per property.
        ReadPropertiesFromProfile(&object, true);
        return true;
    }
    if (device)
    {
        const bool all = object.property == kPropertyAll;
        SetItemNote(object.deviceItem, kFyiRequiredProperties, true);
        object.property = kPropertyRequired;
        ReadPropertiesFromProfile(&object, true);
        // A device is read whole: after its required properties the rest of them,
        // the optional ones as a group, which its answer holds only where it has them.
        if (all && !g_bShuttingDown)
        {
            object.property = kPropertyOptional;
            m_readingRestOfDevice = true;
            ReadProperty(true, &object, true, false, 0);
            m_readingRestOfDevice = false;
        }
        return true;
    }
    SetItemNote(object.objectItem, kFyiRequiredProperties, true);
    object.property = kPropertyRequired;
    return ReadPropertiesFromProfile(&object, true);
}

bool CQuarrowDlg::SendAndWait(const uint8_t* request, uint16_t length, const BACnetTreeObject& object,
                              bool wasBusy)
{
    if (!m_road.Send(RequestRoad::kForeground, object, request, length))
    {
        // Not sent: told at once with the system's reason, nothing waited for; the
        // link stays open for the next request.
        ShowRequestError(true, false, "Request not sent",
                         object.ToString() + "The request for the above property was not sent: " +
                             m_road.NotSentReason() + ".");
        SetBusy(wasBusy);
        return false;
    }
    const bool answered = WaitForResponse(theSettings.requestTimeout);
    if (m_silentNow->InRun())
    {
        const SilentDevices::Device device{object.networkType, object.network, object.deviceInstance};
        if (answered)
            m_silentNow->Answered(device);
        else
            m_silentNow->TimedOut(device);
    }
    if (!answered)
    {
        const bool write = Pending().GetKind() == PendingRequest::Kind::Write;
        const std::string written = Pending().Written();
        m_road.GiveUp(RequestRoad::kForeground);
        ShowRequestError(true, true, "Request timed out",
                         object.ToString() +
                             (write
                                  ? "The write of " + written +
                                        " to the above property has timed out: the device may still carry it "
                                        "out. Read the property back before writing again."
                                  : std::string("The request for the above property has timed out, Please "
                                                "try again.")));
        SetBusy(wasBusy);
        return false;
    }
    SetBusy(wasBusy);
    return true;
}

bool CQuarrowDlg::SkipSilentDevice(const BACnetTreeObject& object, uint64_t reads)
{
    const SilentDevices::Device device{object.networkType, object.network, object.deviceInstance};
    if (!m_silentNow->InRun() || !m_silentNow->IsCutOff(device))
        return false;
    m_silentNow->Skip(device, reads);
    return true;
}

void CQuarrowDlg::ShowDeviceNotAnswering(const SilentDevices::Device& device, const std::string& after)
{
    BACnetTreeObject network;
    network.type = ItemNetwork;
    network.networkType = device.networkType;
    network.network = device.network;
    char text[200];
    std::snprintf(text, sizeof text,
                  "Device Address:\t%u\nThe device did not answer %u requests in a row: ", device.instance,
                  SilentDevices::kTimeoutsInARow);
    ShowError("Device not answering", network.ToString() + text + after);
}

CQuarrowDlg::ReadRun::ReadRun(CQuarrowDlg& main, SilentDevices& record)
    : m_main(main), m_quiet(main), m_record(record), m_before(main.m_silentNow)
{
    m_record.Begin();
    m_main.m_silentNow = &m_record;
}

CQuarrowDlg::ReadRun::~ReadRun()
{
    m_main.m_silentNow = m_before;
    if (!m_record.End())
        return;
    for (const SilentDevices::CutOff& cut : m_record.TakeCutOff())
        m_main.ShowDeviceNotAnswering(cut.device, "the " + std::to_string(cut.skipped) +
                                                      " further reads of it were skipped.");
}

void CQuarrowDlg::ShowRequestError(bool pending, bool timedOut, const std::string& description,
                                   const std::string& fullDescription)
{
    // The answer to a request the monitor list has out: kept for the list.
    if (pending && m_storedNow != nullptr)
        if (const auto kept = m_keptFailures.find(m_storedNow); kept != m_keptFailures.end())
        {
            kept->second = RequestFailure{description, fullDescription, timedOut};
            return;
        }
    if (pending && m_keptFailure != nullptr)
        *m_keptFailure = RequestFailure{description, fullDescription, timedOut};
    else
        ShowError(description, fullDescription);
}

void CQuarrowDlg::KeepFailureOf(const PendingRequest& record)
{
    m_keptFailures[&record].reset();
}

std::optional<CQuarrowDlg::RequestFailure> CQuarrowDlg::TakeFailureOf(const PendingRequest& record)
{
    const auto kept = m_keptFailures.find(&record);
    if (kept == m_keptFailures.end())
        return std::nullopt;
    std::optional<RequestFailure> failure = std::move(kept->second);
    m_keptFailures.erase(kept);
    return failure;
}

void CQuarrowDlg::ShowUndecodableReply(const BACnetTreeObject& object)
{
    ShowError("Undecodable responce message",
              object.ToString() + "The responce to the above request is undecodable. Please try again.");
}

bool CQuarrowDlg::WaitForResponse(uint16_t seconds)
{
    return WaitUntil(seconds, [this] { return Pending().ReplyLength() > 0; });
}

bool CQuarrowDlg::WaitUntil(uint16_t seconds, const std::function<bool()>& done)
{
    // Whole seconds of a steady clock: a time-out of 3 lasts 2 to 3 seconds.
    const ui::Clock& clock = GetContext().GetClock();
    const auto start = std::chrono::duration_cast<std::chrono::seconds>(clock.Now()).count();
    for (;;)
    {
        if (done())
            return true;
        // Once shutdown has begun no poll runs any more: nothing can arrive.
        if (g_bShuttingDown)
            break;
        if (std::chrono::duration_cast<std::chrono::seconds>(clock.Now()).count() >= start + seconds)
            break;
        WaitOneTurn(std::chrono::milliseconds(1));
        Poll();
        PumpMessages(true);
    }
    return done();
}

void CQuarrowDlg::WaitSeconds(uint16_t seconds)
{
    const ui::Clock& clock = GetContext().GetClock();
    const auto start = std::chrono::duration_cast<std::chrono::seconds>(clock.Now()).count();
    while (!g_bShuttingDown &&
           std::chrono::duration_cast<std::chrono::seconds>(clock.Now()).count() < start + seconds)
    {
        // Wakes for every frame that arrives, so the waiting costs no latency.
        WaitOneTurn(std::chrono::milliseconds(1));
        Poll();
        PumpMessages(true);
    }
}

void CQuarrowDlg::WaitOneTurn(std::chrono::milliseconds most)
{
    if (m_turnWaiter)
        m_turnWaiter(most);
    else
        m_drivers.WaitForTraffic(static_cast<int>(most.count()));
}

namespace
{

// The window's links, wait loop, status line and error list, lent to the road.
class WindowRoadHost final : public RequestRoad::Host
{
  public:
    explicit WindowRoadHost(CQuarrowDlg& main) : m_main(main) {}

    bool Send(const BACnetTreeObject& to, const uint8_t* octets, uint16_t length) override
    {
        return m_main.Drivers().Send(octets, length, to.mac, to.ip, static_cast<NetworkType>(to.networkType),
                                     to.ip != nullptr ? RequestPort(to) : 0);
    }
    void Withdraw(const BACnetTreeObject& to, const uint8_t* octets, uint16_t length) override
    {
        m_main.Drivers().Withdraw(octets, length, to.mac, static_cast<NetworkType>(to.networkType));
    }
    std::string LastSendError() const override { return m_main.Drivers().LastSendError(); }
    void WhoIs(const BACnetTreeObject& to, std::vector<uint8_t>& sent) override
    {
        m_main.WhoIs(to.network, to.deviceInstance, to.deviceInstance, true, to.networkType, &to, &sent);
    }
    bool WaitUntil(uint16_t seconds, const std::function<bool()>& done) override
    {
        return m_main.WaitUntil(seconds, done);
    }
    void Status(const std::string& text) override { m_main.SetStatus(text, 3); }
    void Tell(const std::string& title, const std::string& text) override { m_main.ShowError(title, text); }
    unsigned ErrorListClears() const override { return m_main.ErrorList().ClearCount(); }
    bool ShuttingDown() const override { return g_bShuttingDown; }
    uint16_t RequestTimeout() const override { return theSettings.requestTimeout; }
    unsigned MarkDoubted(const DeviceAddressBook::Doubted& doubted) override
    {
        // Each place still showing what came then says where it may be from.
        const std::string mark = " (may be from device " + std::to_string(doubted.other) + ")";
        ui::TreeControl& tree = m_main.Tree();
        unsigned values = 0;
        for (const DeviceAddressBook::Shown& shown : doubted.shown)
        {
            const bool marked =
                shown.item ? tree.IsValid(shown.item) && tree.GetItemText(shown.item) == shown.text &&
                                 MarkIndexedItem(tree, shown.item, mark)
                           : theMonitorListDlg != nullptr &&
                                 theMonitorListDlg->MarkCell(shown.row, shown.column, shown.text, mark);
            if (marked && shown.value)
                ++values;
        }
        return values;
    }

  private:
    CQuarrowDlg& m_main;
};

} // namespace

std::unique_ptr<RequestRoad::Host> MakeWindowRoadHost(CQuarrowDlg& main)
{
    return std::make_unique<WindowRoadHost>(main);
}
