// Receive dispatch: every NPDU the data links hand over is decoded, counted and
// passed to the handler of its APDU type; announcements go into the tree, answers
// to the requests out into their records (RequestRoad) and the tree, errors into the list.
#include "app/QuarrowDlg.h"
#include "app/road/Destination.h"
#include "app/road/DeviceAddress.h"
#include "app/road/DeviceAddressBook.h"
#include "app/road/ReplyTexts.h"
#include "app/road/UndecodableKind.h"
#include "app/tree/DeviceTree.h"
#include "app/tree/TreeText.h"
#include "bacnetapi/BACnetDiscoveryServices.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/BACnetReadPropertyMultipleAck.h"
#include "datalink/NetworkTypes.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"
#include "settings/RepeatLimit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace HCWBACnetAPI;

namespace
{

enum : uint8_t
{
    kServiceIAmChoice = 0,
    kServiceWhoIsChoice = 8,
    kAckReadProperty = 12,
    kAckReadPropertyMultiple = 14,
};
constexpr uint32_t kPropertyVendorIdentifier = 120;
constexpr uint8_t kDataTypeUnsigned = 2;
constexpr uint32_t kErrorUnknownObject = 31;

// A message that cannot be read, logged with its octets and its sender: the first
// few of each sender in each minute, the rest counted by kind, so that a flood
// cannot outrun the kept logs.
void LogWithOctets(const std::string& text, const uint8_t* npdu, uint16_t length, int networkType,
                   const uint8_t* ip, const uint8_t* mac)
{
    const std::string sender = UndecodableSender(networkType, ip, mac, npdu, length);
    if (!DebugLogTakesRepeat(text, sender))
        return;
    WriteDebugLog(FromSenderText(text, sender).c_str());
    DumpMemoryToDebugLog(npdu, length);
}

// The message as XML, logged as a line of its own when there is any.
void LogXml(CBACnetAPIResponce* message, int size)
{
    std::vector<char> xml(static_cast<size_t>(size), '\0');
    if (message->ToXML(xml.data(), size, nullptr) > 0 && xml[0] != '\0')
        WriteDebugLog(xml.data());
}

// The UDP port of a sender's B/IP address; 0 on the other links.
uint16_t PortOf(const uint8_t* ip)
{
    return ip != nullptr ? BIPAddressPort(ip) : 0;
}

// The device record of a sender: its link, the address the frame came from, and the
// network and station its header names.
BACnetTreeObject SenderRecord(uint32_t instance, int networkType, const CBACnetAPINPDU& header,
                              const uint8_t* ip, const uint8_t* mac)
{
    BACnetTreeObject sender;
    sender.type = ItemDevice;
    sender.networkType = static_cast<uint8_t>(networkType);
    sender.network = header.source_network;
    sender.deviceInstance = instance;
    sender.objectInstance = instance;
    sender.objectType = kDeviceObjectType;
    if (ip != nullptr)
        sender.ip = static_cast<uint8_t*>(std::memcpy(sender.ipAddress, ip, kBIPAddressLength));
    if (mac != nullptr)
        sender.mac = static_cast<uint8_t*>(
            std::memcpy(sender.macAddress, mac, networkType == NETWORK_BACNET_MSTP ? 1 : 6));
    sender.sadrLength =
        static_cast<uint16_t>(std::min<int>(header.source_address_length, CBACnetAPINPDU::kMaxSourceAddress));
    std::memcpy(sender.sadr, header.source_address, sender.sadrLength);
    return sender;
}

// Who sent an answer, as the link and the answer's network header say.
PendingRequest::Source SourceOf(const CBACnetAPINPDU& header, int networkType, const uint8_t* ip,
                                const uint8_t* mac)
{
    PendingRequest::Source source;
    source.networkType = networkType;
    source.network = header.source_network;
    source.sadr = header.source_address;
    source.sadrLength = header.source_address_length;
    source.ip = ip;
    source.mac = mac;
    return source;
}

// An answer (Error, Reject, Abort: `what` its text) that answers no request out but
// one the program had given up on is told as late; false otherwise.
bool TakeLateAnswer(RequestRoad& road, uint8_t invokeId, uint8_t pduType, const std::string& what,
                    const CBACnetAPINPDU& header, int networkType, const uint8_t* ip, const uint8_t* mac)
{
    const std::optional<PendingRequest::GivenUp> late =
        road.TakeLate(invokeId, SourceOf(header, networkType, ip, mac));
    if (!late)
        return false;
    road.TellLate(*late, pduType, what);
    return true;
}

// A value placed in the tree from the request's address, kept in the book as the
// request's device's with the "Last updated" line of the item it went under: another
// device found there later may have sent it.
void KeepPlaced(DeviceAddressBook& book, const ui::TreeControl& tree,
                const std::optional<DeviceAddressBook::Address>& at, uint32_t instance, ui::TreeItem parent,
                ui::TreeItem item)
{
    if (!at || !tree.IsValid(item))
        return;
    book.Placed(*at, instance, {item, {}, {}, tree.GetItemText(item), true});
    if (const ui::TreeItem updated = FindChildByName(tree, parent, kLastUpdatedName))
        book.Placed(*at, instance, {updated, {}, {}, tree.GetItemText(updated), false});
}

} // namespace

void CQuarrowDlg::OnReceive(void* context, int networkType, const uint8_t* npdu, uint16_t length,
                            const uint8_t* sourceIP, const uint8_t* sourceMAC)
{
    if (context != nullptr)
        static_cast<CQuarrowDlg*>(context)->ProcessMessage(networkType, npdu, length, sourceIP, sourceMAC);
}

void CQuarrowDlg::ProcessMessage(int networkType, const uint8_t* npdu, uint16_t length, const uint8_t* ip,
                                 const uint8_t* mac)
{
    CBACnetAPIResponce message;
    const uint16_t consumed = npdu != nullptr ? message.Decode(npdu, length) : 0;
    if (consumed != length || !message.IsValid())
    {
        // The kind of fault follows, so that each kind is told and counted apart.
        LogWithOctets("Err #001. Message can not be decoded. " +
                          UndecodableKind(npdu, npdu != nullptr ? length : 0, consumed),
                      npdu, npdu != nullptr ? length : 0, networkType, ip, mac);
        return;
    }
    CBACnetAPINPDU* header = message.GetNPDU();
    if (header == nullptr)
    {
        LogWithOctets("Err #002. Message NPDU can not be decoded.", npdu, length, networkType, ip, mac);
        return;
    }
    if (!header->IsValid())
    {
        LogWithOctets("Err #003. Message NPDU can not be decoded.", npdu, length, networkType, ip, mac);
        return;
    }
    const uint8_t type = message.GetPDUType();
    switch (type)
    {
    case 0:
    case 4:
        m_networkStats.Increment(static_cast<CNetworkStats::MessageTypeEnum>(type));
        break;
    case 1:
        m_networkStats.Increment(CNetworkStats::UnconfirmedRequestPDU);
        OnUnconfirmedRequest(npdu, length, header, &message, networkType, ip, mac);
        break;
    case 2:
        m_networkStats.Increment(CNetworkStats::SimpleAckPDU);
        OnSimpleAck(npdu, length, header, &message, networkType, ip, mac);
        break;
    case 3:
        m_networkStats.Increment(CNetworkStats::ComplexAckPDU);
        OnComplexAck(npdu, length, header, &message, networkType, ip, mac);
        break;
    case 5:
        m_networkStats.Increment(CNetworkStats::ErrorPDU);
        OnErrorPDU(npdu, length, header, &message, networkType, ip, mac);
        break;
    case 6:
        m_networkStats.Increment(CNetworkStats::RejectPDU);
        OnRejectPDU(npdu, length, header, &message, networkType, ip, mac);
        break;
    case 7:
        m_networkStats.Increment(CNetworkStats::AbortPDU);
        OnAbortPDU(npdu, length, header, &message, networkType, ip, mac);
        break;
    default:
        m_networkStats.Increment(CNetworkStats::UnknownPDU);
        WriteDebugLog("FYI #001. Unsupported pdu_type=%d", static_cast<int>(type));
        LogXml(&message, 2048);
        break;
    }
}

PendingRequest* CQuarrowDlg::StoreReply(uint8_t invokeId, const uint8_t* npdu, uint16_t length,
                                        Header* header, int networkType, const uint8_t* ip,
                                        const uint8_t* mac)
{
    PendingRequest* stored = m_road.Store(invokeId, npdu, length, SourceOf(*header, networkType, ip, mac));
    m_storedNow = stored;
    // An identity check's answer may come from another device than the one asked for.
    if (stored != nullptr && !stored->ChecksIdentity())
    {
        const BACnetTreeObject& asked = stored->Object();
        DeviceHeard({asked.networkType, asked.network, asked.deviceInstance});
    }
    return stored;
}

bool CQuarrowDlg::PendingDeviceElsewhere(const PendingRequest& request, const BACnetTreeObject& sender)
{
    const BACnetTreeObject& asked = request.Object();
    // Without a device item of its own, the request's device is found by its keys.
    BACnetTreeObject held;
    if (!m_tree->IsValid(asked.deviceItem))
        return KnownDeviceAddress(asked, held) && !IsAtAddressOf(sender, held);
    return m_road.HeldElsewhere(*m_tree, asked, sender);
}

ui::TreeItem CQuarrowDlg::PendingOwnerItem(PendingRequest& request)
{
    BACnetTreeObject& object = request.Object();
    const ui::TreeItem owner = object.GetOwnerItem();
    if (m_tree->IsValid(owner))
        return owner;
    // The item went while the request waited (the tree was cleared or reloaded):
    // it is found again by its keys, or the values have no place.
    BACnetTreeObject found = object;
    found.networkItem = found.deviceItem = found.objectItem = found.propertyItem = {};
    found.FindTreeItem(m_tree);
    if (!m_tree->IsValid(found.GetOwnerItem()))
        return {};
    object.networkItem = found.networkItem;
    object.deviceItem = found.deviceItem;
    object.objectItem = found.objectItem;
    object.propertyItem = found.propertyItem;
    return object.GetOwnerItem();
}

ui::TreeItem CQuarrowDlg::MakePendingOwnerItems(PendingRequest& request, Header* header, int networkType,
                                                const uint8_t* ip, const uint8_t* mac)
{
    if (!request.MakesItems())
        return {};
    BACnetTreeObject& object = request.Object();
    if (object.type != ItemDeviceProperty && object.type != ItemObjectProperty)
        return {};
    const ui::TreeItem device =
        AddObjectItem({}, kDeviceObjectType, object.deviceInstance, header->source_network, networkType, ip,
                      mac, header, PortOf(ip));
    if (!device)
        return {};
    object.networkItem = m_tree->GetParentItem(device);
    object.deviceItem = device;
    if (object.type == ItemDeviceProperty)
        return device;
    object.objectItem = AddObjectItem(device, object.objectType, object.objectInstance,
                                      header->source_network, networkType, ip, mac, nullptr);
    return object.objectItem;
}

void CQuarrowDlg::OnUnconfirmedRequest(const uint8_t* npdu, uint16_t length, Header* header, Message* message,
                                       int networkType, const uint8_t* ip, const uint8_t* mac)
{
    if (header == nullptr || message == nullptr)
    {
        WriteDebugLog("Err #045. Can not decode UnconfirmedRequest Message");
        return;
    }
    CBACnetUnconfirmedRequestPDU* pdu = message->GetPDUUnconfirmedRequest();
    if (pdu == nullptr)
    {
        LogWithOctets("Err #004. Can not decode UnconfirmedRequest Message", npdu, length, networkType, ip,
                      mac);
        return;
    }
    if (!pdu->IsValid())
    {
        LogWithOctets("Err #005. Invalid UnconfirmedRequest Message", npdu, length, networkType, ip, mac);
        return;
    }
    if (pdu->service_choice == kServiceWhoIsChoice)
        return;
    if (pdu->service_choice != kServiceIAmChoice)
    {
        WriteDebugLog("FYI #003. UnconfirmedRequest::(%d) Unsupported service_choice. network_type=[%d] "
                      "source_network=[%d]",
                      static_cast<int>(pdu->service_choice), networkType,
                      static_cast<int>(header->source_network));
        LogXml(message, 2048);
        return;
    }
    auto* iAm = dynamic_cast<BACnetIAmRequest*>(pdu->service_request);
    if (iAm == nullptr || !iAm->IsValid())
        return;
    char link[32];
    if (GetNetworkTypeName(link, sizeof link, networkType) < 0)
        std::snprintf(link, sizeof link, "unknown (%d)", networkType);
    const uint32_t device = iAm->i_am_device_identifier.instance;
    WriteDebugLog("FYI #002. UnconfirmedRequest::IAM network_type=[%s] source_network=[%d] "
                  "device.instanceNumber=[%d]",
                  link, static_cast<int>(header->source_network), static_cast<int>(device));
    NoteIAm(SenderRecord(device, networkType, *header, ip, mac));
    DeviceHeard({networkType, header->source_network, device});
    const ui::TreeItem item = AddObjectItem({}, kDeviceObjectType, device, header->source_network,
                                            networkType, ip, mac, header, PortOf(ip));
    if (!item)
        return;
    BACnetPropertyIdentifier vendor(kPropertyVendorIdentifier);
    BACnetAbstractSyntaxType value(new BACnetPrimitiveUINT(iAm->vendor_id.value), kDataTypeUnsigned);
    UpdatePropertyItem(item, &vendor, &value, header->source_network, networkType, ip, mac);
    // A Who-Is on a large site brings hundreds of answers in one poll: the window
    // keeps handling its messages between them.
    PumpMessages(true);
}

void CQuarrowDlg::OnSimpleAck(const uint8_t* npdu, uint16_t length, Header* header, Message* message,
                              int networkType, const uint8_t* ip, const uint8_t* mac)
{
    if (header == nullptr || message == nullptr)
    {
        WriteDebugLog("Err #045. Can not decode SimpleAck Message");
        return;
    }
    CBACnetSimpleAckPDU* pdu = message->GetPDUSimpleAck();
    if (pdu == nullptr)
    {
        LogWithOctets("Err #006. Can not decode SimpleAck Message", npdu, length, networkType, ip, mac);
        return;
    }
    if (!pdu->IsValid())
    {
        LogWithOctets("Err #007. Invalid SimpleAck Message", npdu, length, networkType, ip, mac);
        return;
    }
    if (StoreReply(pdu->original_invoke_id, npdu, length, header, networkType, ip, mac) == nullptr)
        TakeLateAnswer(m_road, pdu->original_invoke_id, kPDUSimpleAck, {}, *header, networkType, ip, mac);
}

void CQuarrowDlg::OnComplexAck(const uint8_t* npdu, uint16_t length, Header* header, Message* message,
                               int networkType, const uint8_t* ip, const uint8_t* mac)
{
    if (header == nullptr || message == nullptr)
    {
        WriteDebugLog("Err #045. Can not decode ComplexACK Message");
        return;
    }
    CBACnetComplexAckPDU* pdu = message->GetPDUComplexAck();
    if (pdu == nullptr)
    {
        LogWithOctets("Err #006. Can not decode ComplexACK Message", npdu, length, networkType, ip, mac);
        return;
    }
    if (!pdu->IsValid())
    {
        LogWithOctets("Err #007. Invalid ComplexACK Message", npdu, length, networkType, ip, mac);
        return;
    }
    PendingRequest* const request =
        StoreReply(pdu->original_invoke_id, npdu, length, header, networkType, ip, mac);
    const bool stored = request != nullptr;
    if (stored && request->ChecksIdentity())
        return;
    // An answer to a request the program gave up on is never placed.
    if (!stored &&
        TakeLateAnswer(m_road, pdu->original_invoke_id, kPDUComplexAck, {}, *header, networkType, ip, mac))
        return;
    if (pdu->service_ack == nullptr)
    {
        LogWithOctets("Err #008. Can not decode ComplexACK.service_ACK ", npdu, length, networkType, ip, mac);
        return;
    }
    if (!pdu->service_ack->IsValid())
    {
        LogWithOctets("Err #009. Invalid ComplexACK.service_ACK", npdu, length, networkType, ip, mac);
        return;
    }
    const uint16_t network = header->source_network;
    if (!stored &&
        (pdu->service_ack_choice == kAckReadProperty || pdu->service_ack_choice == kAckReadPropertyMultiple))
    {
        // An answer to no request of ours (a late one to an earlier request, or one
        // from another device) tells nothing about where its values belong.
        WriteDebugLog("FYI. Unsolicited answer ignored: ComplexACK invoke_id=[%d] network_type=[%d] "
                      "source_network=[%d] does not answer the pending request",
                      static_cast<int>(pdu->original_invoke_id), networkType, static_cast<int>(network));
        return;
    }
    ui::TreeItem parent = stored ? PendingOwnerItem(*request) : ui::TreeItem{};
    // The values go under the device the tree holds at the address they came from:
    // a device whose address changed while its request waited is not given the
    // answer of the one now at its old address, and the answer to a read typed for
    // another address does not move the device there.
    bool elsewhere = false;
    if (stored)
    {
        const BACnetTreeObject sender =
            SenderRecord(request->Object().deviceInstance, networkType, *header, ip, mac);
        elsewhere = PendingDeviceElsewhere(*request, sender);
        if (elsewhere)
        {
            WriteDebugLog("FYI. Answer not placed: device %u is not at the address it came from",
                          static_cast<unsigned>(sender.deviceInstance));
            BACnetTreeObject held;
            if (request->MakesItems() && KnownDeviceAddress(request->Object(), held))
                m_road.TellSecondAddress(held, sender, false);
            parent = {};
        }
    }
    if (stored && !parent && !elsewhere &&
        (pdu->service_ack_choice == kAckReadProperty || pdu->service_ack_choice == kAckReadPropertyMultiple))
        parent = MakePendingOwnerItems(*request, header, networkType, ip, mac);
    // Where the values came from, as the request's device's (the request's record
    // may go while the values are placed).
    const std::optional<DeviceAddressBook::Address> placedFrom =
        stored ? DeviceAddressBook::Of(request->Object()) : std::nullopt;
    const uint32_t placedAs = stored ? request->Object().deviceInstance : 0;
    switch (pdu->service_ack_choice)
    {
    case kAckReadProperty:
        if (auto* ack = dynamic_cast<BACnetReadPropertyAck*>(pdu->service_ack))
        {
            const ui::TreeItem item = UpdatePropertyItem(parent, &ack->propertyIdentifier,
                                                         &ack->propertyValue, network, networkType, ip, mac);
            KeepPlaced(m_book, *m_tree, placedFrom, placedAs, parent, item);
            PumpMessages(true);
        }
        break;
    case kAckReadPropertyMultiple:
    {
        auto* ack = dynamic_cast<BACnetReadPropertyConditionalAck*>(pdu->service_ack);
        if (ack == nullptr)
        {
            LogWithOctets("Err #010. Can not decode ComplexACK.service_ACK ", npdu, length, networkType, ip,
                          mac);
            break;
        }
        // Every value goes under the one item of the request, whatever object the
        // result names; a property the device could not read shows its error.
        for (BACnetReadAccessResult& result : ack->listOfReadAccessResults)
            for (BACnetReadAccessResultStack& property : result.listOfResults)
            {
                ui::TreeItem item;
                if (property.readResultChoice == BACnetReadAccessResultStack::kValueChoice &&
                    property.propertyValue.IsValueValid())
                    item = UpdatePropertyItem(parent, &property.propertyIdentifier, &property.propertyValue,
                                              network, networkType, ip, mac);
                else if (property.readResultChoice == BACnetReadAccessResultStack::kErrorChoice && parent &&
                         m_tree->IsValid(parent) && property.propertyAccessError.IsValid())
                    item = SetPropertyItem(parent, PropertyItemName(property.propertyIdentifier.value),
                                           AccessErrorText(property.propertyAccessError.error_class.value,
                                                           property.propertyAccessError.error_code.value));
                KeepPlaced(m_book, *m_tree, placedFrom, placedAs, parent, item);
            }
        break;
    }
    default:
        WriteDebugLog("FYI #004. ComplexACK::??? Unsupported service_ACK_choice. service_ACK_choice=[%d] "
                      "network_type=[%d] source_network=[%d]",
                      static_cast<int>(pdu->service_ack_choice), networkType, static_cast<int>(network));
        LogXml(message, 5120);
        break;
    }
}

void CQuarrowDlg::OnErrorPDU(const uint8_t* npdu, uint16_t length, Header* header, Message* message,
                             int networkType, const uint8_t* ip, const uint8_t* mac)
{
    if (header == nullptr || message == nullptr)
    {
        WriteDebugLog("Err #045. Can not decode Error Message");
        return;
    }
    CBACnetErrorPDU* pdu = message->GetPDUError();
    if (pdu == nullptr)
    {
        LogWithOctets("Err #012. Can not decode Error Message", npdu, length, networkType, ip, mac);
        return;
    }
    if (!pdu->IsValid())
    {
        LogWithOctets("Err #013. Invalid Error Message", npdu, length, networkType, ip, mac);
        return;
    }
    std::string request;
    const PendingRequest* const stored =
        StoreReply(pdu->original_invoke_id, npdu, length, header, networkType, ip, mac);
    const bool pending = stored != nullptr;
    if (pending)
    {
        // The identity check tells its own outcome.
        if (stored->ChecksIdentity())
            return;
        request = stored->Object().ToString();
        // A device that has no device object of its own instance is not that device.
        const BACnetTreeObject& asked = stored->Object();
        if (pdu->error != nullptr && pdu->error->IsValid() &&
            pdu->error->error_code.value == kErrorUnknownObject && asked.objectType == kDeviceObjectType &&
            asked.objectInstance == asked.deviceInstance)
            if (const std::optional<DeviceAddressBook::Address> at = DeviceAddressBook::Of(asked))
                m_book.Forget(*at, asked.deviceInstance);
    }
    else if (pdu->error != nullptr && pdu->error->IsValid())
    {
        const char* late = ErrorCodeText(pdu->error->error_code.value);
        if (TakeLateAnswer(m_road, pdu->original_invoke_id, kPDUError,
                           late != nullptr ? late : "error " + std::to_string(pdu->error->error_code.value),
                           *header, networkType, ip, mac))
            return;
    }
    if (pdu->error == nullptr)
    {
        LogWithOctets("Err #014. Can not decode Error.error", npdu, length, networkType, ip, mac);
        return;
    }
    if (!pdu->error->IsValid())
    {
        LogWithOctets("Err #015. Invalid Error.error", npdu, length, networkType, ip, mac);
        return;
    }
    const uint32_t code = pdu->error->error_code.value;
    const char* text = ErrorCodeText(code);
    if (text == nullptr)
    {
        WriteDebugLog("FYI #008. Unknown ErrorCode=[%d]", static_cast<int>(code));
        return;
    }
    ShowRequestError(pending, false, text, request + "\n" + text);
}

void CQuarrowDlg::OnRejectPDU(const uint8_t* npdu, uint16_t length, Header* header, Message* message,
                              int networkType, const uint8_t* ip, const uint8_t* mac)
{
    if (header == nullptr || message == nullptr)
    {
        WriteDebugLog("Err #045. Can not decode Reject Message");
        return;
    }
    CBACnetRejectPDU* pdu = message->GetPDUReject();
    if (pdu == nullptr)
    {
        LogWithOctets("Err #014. Can not decode Reject Message", npdu, length, networkType, ip, mac);
        return;
    }
    if (!pdu->IsValid())
    {
        LogWithOctets("Err #015. Invalid Reject Message", npdu, length, networkType, ip, mac);
        return;
    }
    std::string request;
    const PendingRequest* const stored =
        StoreReply(pdu->original_invoke_id, npdu, length, header, networkType, ip, mac);
    const bool pending = stored != nullptr;
    if (pending)
    {
        // The identity check tells its own outcome.
        if (stored->ChecksIdentity())
            return;
        request = stored->Object().ToString();
    }
    const std::string text = RejectReasonText(pdu->reject_reason);
    if (!pending &&
        TakeLateAnswer(m_road, pdu->original_invoke_id, kPDUReject, text, *header, networkType, ip, mac))
        return;
    ShowRequestError(pending, false, text, request + "\n" + text);
}

void CQuarrowDlg::OnAbortPDU(const uint8_t* npdu, uint16_t length, Header* header, Message* message,
                             int networkType, const uint8_t* ip, const uint8_t* mac)
{
    if (header == nullptr || message == nullptr)
    {
        WriteDebugLog("Err #045. Can not decode Abort Message");
        return;
    }
    CBACnetAbortPDU* pdu = message->GetPDUAbort();
    if (pdu == nullptr)
    {
        LogWithOctets("Err #016. Can not decode Abort Message", npdu, length, networkType, ip, mac);
        return;
    }
    if (!pdu->IsValid())
    {
        LogWithOctets("Err #017. Invalid Abort Message", npdu, length, networkType, ip, mac);
        return;
    }
    std::string request;
    const PendingRequest* const stored =
        StoreReply(pdu->original_invoke_id, npdu, length, header, networkType, ip, mac);
    const bool pending = stored != nullptr;
    if (pending)
    {
        // The identity check tells its own outcome.
        if (stored->ChecksIdentity())
            return;
        request = stored->Object().ToString();
    }
    const std::string text = AbortReasonText(pdu->abort_reason);
    if (!pending &&
        TakeLateAnswer(m_road, pdu->original_invoke_id, kPDUAbort, text, *header, networkType, ip, mac))
        return;
    ShowRequestError(pending, false, text, request + "\n" + text);
}
