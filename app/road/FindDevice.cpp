// Finding and confirming a device's address before a request is sent to it. An answer
// to a confirmed request does not name its device, so the program knows a device by
// the address it was heard at in this run: its I-Am, or its answer to a read of its
// device object's identifier. A request for a device whose address is not known is
// preceded by a Who-Is for its one instance, broadcast, and goes to the address the
// I-Am came from; a request to an address the device was not heard at (typed by the
// operator, or loaded from a file) goes there only once the device there named itself
// as the one asked for. An I-Am from another address than the one the tree holds for
// the device is told in the error list.
#include "app/QuarrowDlg.h"
#include "app/notes/ERRMessageDlg.h"
#include "app/road/Destination.h"
#include "app/road/DeviceAddress.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace HCWBACnetAPI;

namespace
{

constexpr uint16_t kGlobalNetwork = 65535;
constexpr uint32_t kPropertyObjectIdentifier = 75;
// The device instance every device answers to as its own.
constexpr uint32_t kAnyDeviceInstance = 4194303;

} // namespace

bool CQuarrowDlg::KnownDeviceAddress(const BACnetTreeObject& keys, BACnetTreeObject& device) const
{
    BACnetTreeObject found;
    found.type = ItemDevice;
    found.networkType = keys.networkType;
    found.network = keys.network;
    found.deviceInstance = keys.deviceInstance;
    const ui::TreeItem item = found.FindTreeItem(m_tree);
    return item && device.TreeItemToObject(m_tree, item) && !IsBroadcastDestination(device);
}

bool CQuarrowDlg::KnownDeviceOnAnyNetwork(const BACnetTreeObject& keys, BACnetTreeObject& device) const
{
    BACnetTreeObject link;
    link.type = ItemLinkRoot;
    link.networkType = keys.networkType;
    const ui::TreeItem root = link.FindTreeItem(m_tree);
    for (ui::TreeItem item = root ? m_tree->GetChildItem(root) : ui::TreeItem{}; item;
         item = m_tree->GetNextSiblingItem(item))
    {
        BACnetTreeObject network;
        if (!network.TreeItemToObject(m_tree, item) || network.type != ItemNetwork)
            continue;
        BACnetTreeObject onNetwork = keys;
        onNetwork.network = network.network;
        if (KnownDeviceAddress(onNetwork, device))
            return true;
    }
    return false;
}

bool CQuarrowDlg::FindDeviceAddress(BACnetTreeObject& object)
{
    if (!IsBroadcastDestination(object))
        return ConfirmDeviceAddress(object);
    // The global network names no one network: the device is taken on whichever
    // network of its link it answered from.
    const bool anyNetwork = object.network == kGlobalNetwork;
    const auto takeAddress = [this, &object, anyNetwork]
    {
        BACnetTreeObject device;
        if (!(anyNetwork ? KnownDeviceOnAnyNetwork(object, device) : KnownDeviceAddress(object, device)))
            return false;
        object.network = device.network;
        TakeDeviceAddress(object, device);
        return true;
    };
    const auto found = [this, &object, &takeAddress]
    {
        if (!takeAddress())
            return false;
        // The items of the network the device was found on.
        object.networkItem = object.deviceItem = object.objectItem = object.propertyItem = {};
        object.FindTreeItem(m_tree);
        return true;
    };
    if (found())
        return true;

    // A silent Who-Is for the one instance, broadcast on every enabled link; a send
    // that failed shows as the device not found.
    WhoIs(object.network, object.deviceInstance, object.deviceInstance, true);
    const bool wasBusy = m_busy;
    SetBusy(true);
    const bool answered = WaitUntil(theSettings.requestTimeout, found);
    SetBusy(wasBusy);
    if (!answered)
        ShowError(kDeviceNotFoundText,
                  object.ToString() +
                      "The device did not answer a Who-Is for its instance, so its address is "
                      "not known: nothing was sent to it.");
    return answered;
}

std::string CQuarrowDlg::AddressKey(const BACnetTreeObject& record)
{
    return std::to_string(record.networkType) + "/" + DeviceAddressText(record);
}

bool CQuarrowDlg::HeardAt(const BACnetTreeObject& object) const
{
    const auto heard = m_heardAt.find(AddressKey(object));
    return heard != m_heardAt.end() && heard->second == object.deviceInstance;
}

CQuarrowDlg::IdentityAnswer CQuarrowDlg::AskIdentity(const BACnetTreeObject& at, uint32_t instance)
{
    // The wildcard instance is outside what an identifier can be set to: it is
    // written into one made valid.
    BACnetPrimitiveObjectIdentifier identifier(kDeviceObjectType, 0);
    identifier.instance = instance;
    m_pending.Set(m_api.GetInvokeID(), &at);
    m_pending.SetChecksIdentity(true);
    m_api.SetMaxAPDUAccepted(MaxAPDUCodeForLink(at.networkType, theSettings.bEnabledBACnetMSTP != 0));
    uint8_t request[64];
    const uint16_t length =
        m_api.ReadProperty(request, sizeof request, at.network, at.sadr, static_cast<uint8_t>(at.sadrLength),
                           &identifier, kPropertyObjectIdentifier, false, 0);
    IdentityAnswer answer;
    if (length == 0)
        return answer;
    SetStatus(RequestStatusText("ReadProperty", at) + " to " + DeviceAddressText(at), 3);
    if (!m_drivers.Send(request, length, at.mac, at.ip, static_cast<NetworkType>(at.networkType),
                        at.ip != nullptr ? RequestPort(at) : 0))
    {
        // Not sent: nothing is waited for.
        m_pending.SetChecksIdentity(false);
        answer.notSent = m_drivers.LastSendError();
        return answer;
    }
    const bool answered = WaitForResponse(theSettings.requestTimeout);
    m_pending.SetChecksIdentity(false);
    if (!answered)
        return answer;
    answer.kind = IdentityAnswer::Refused;
    CBACnetAPIResponce reply;
    reply.Decode(m_pending.Reply(), m_pending.ReplyLength());
    CBACnetComplexAckPDU* ack = reply.IsValid() ? reply.GetPDUComplexAck() : nullptr;
    auto* read = ack != nullptr ? dynamic_cast<BACnetReadPropertyAck*>(ack->service_ack) : nullptr;
    BACnetPrimitiveObjectIdentifier* named =
        read != nullptr ? read->propertyValue.GetPrimitiveObjectIdentifier(0) : nullptr;
    if (named != nullptr && named->objectType == kDeviceObjectType && named->instance < kAnyDeviceInstance)
    {
        answer.kind = IdentityAnswer::Device;
        answer.instance = named->instance;
    }
    return answer;
}

bool CQuarrowDlg::ConfirmDeviceAddress(BACnetTreeObject& object, bool automatic)
{
    // A device heard at this address in this run is asked at once.
    if (HeardAt(object))
        return true;

    // The device object's identifier, read at that address, names the device there;
    // a device that refuses the read of its own instance is asked by the wildcard
    // instance. A read that brings no answer leaves the Who-Is for its one
    // instance, sent to that address alone: an I-Am for it from there confirms it.
    const bool wasBusy = m_busy;
    SetBusy(true);
    std::string tried = "A ReadProperty of its object_identifier sent there ";
    IdentityAnswer answer = AskIdentity(object, object.deviceInstance);
    if (answer.kind == IdentityAnswer::Refused)
    {
        tried += "was refused; one of the object_identifier of device " + std::to_string(kAnyDeviceInstance) +
                 " (any device) ";
        answer = AskIdentity(object, kAnyDeviceInstance);
    }
    bool confirmed = answer.kind == IdentityAnswer::Device && answer.instance == object.deviceInstance;
    bool byIAm = false;
    if (answer.kind == IdentityAnswer::Device && !confirmed)
        tried += "was answered by device " + std::to_string(answer.instance) + ".";
    else if (answer.kind == IdentityAnswer::Refused)
        tried += "was refused too.";
    else if (!answer.notSent.empty())
        tried += "could not be sent: " + answer.notSent + ".";
    else if (!confirmed)
        tried += "got no answer.";
    // A read that could not be sent leaves no Who-Is to send there either.
    if (answer.kind != IdentityAnswer::Device && answer.notSent.empty())
    {
        m_awaitedIAm.from = object;
        m_awaitedIAm.armed = true;
        m_awaitedIAm.heard = false;
        WhoIs(object.network, object.deviceInstance, object.deviceInstance, true, object.networkType,
              &object);
        byIAm = confirmed = WaitUntil(theSettings.requestTimeout, [this] { return m_awaitedIAm.heard; });
        m_awaitedIAm.armed = false;
        if (!confirmed)
            tried += " No I-Am came from there after a Who-Is for its instance sent there.";
    }
    SetBusy(wasBusy);
    if (answer.kind == IdentityAnswer::Device)
        m_heardAt[AddressKey(object)] = answer.instance;
    if (confirmed)
    {
        m_heardAt[AddressKey(object)] = object.deviceInstance;
        // The I-Am made or moved the device item: the record's items are found again.
        if (byIAm)
        {
            object.networkItem = object.deviceItem = object.objectItem = object.propertyItem = {};
            object.FindTreeItem(m_tree);
        }
        return true;
    }
    const SilentDevices::Device device{object.networkType, object.network, object.deviceInstance};
    if (automatic && m_silentNow->InRun())
        m_silentNow->TimedOut(device);
    // An automatic read tells it once for each device and address, until the error
    // list is cleared; the operator's own request each time.
    if (automatic &&
        !TellOnce("not found/" + std::to_string(object.deviceInstance) + "/" + AddressKey(object)))
        return false;
    ShowError(kDeviceNotFoundText,
              object.ToString() + "Device " + std::to_string(object.deviceInstance) + " was not found at " +
                  DeviceAddressText(object) + ". " + tried + " Nothing was sent to device " +
                  std::to_string(object.deviceInstance) + ", and nothing was placed in the tree.");
    return false;
}

bool CQuarrowDlg::TellOnce(const std::string& what)
{
    if (m_errorList->ClearCount() != m_toldClearCount)
    {
        m_toldClearCount = m_errorList->ClearCount();
        m_toldOnce.clear();
    }
    return m_toldOnce.insert(what).second;
}

void CQuarrowDlg::NoteIAm(const BACnetTreeObject& heard)
{
    if (m_awaitedIAm.armed && heard.deviceInstance == m_awaitedIAm.from.deviceInstance &&
        IsAtAddressOf(heard, m_awaitedIAm.from))
        m_awaitedIAm.heard = true;
    m_heardAt[AddressKey(heard)] = heard.deviceInstance;

    // The tree keeps the address of the device's last I-Am; when that moves to
    // another address, the operator is told once for each pair of addresses, so a
    // device that keeps announcing itself, or two devices with one instance that
    // take turns, leave one entry.
    BACnetTreeObject held;
    if (!KnownDeviceAddress(heard, held) || IsAtAddressOf(heard, held))
        return;
    const std::string before = DeviceAddressText(held);
    const std::string now = DeviceAddressText(heard);
    const std::string pair = std::to_string(held.networkType) + "/" + std::to_string(held.network) + "/" +
                             std::to_string(held.deviceInstance) + "/" + std::min(before, now) + "/" +
                             std::max(before, now);
    if (!TellOnce("second address/" + pair))
        return;
    const std::string instance = std::to_string(heard.deviceInstance);
    ShowError(kDeviceSecondAddressText,
              held.ToString() + "An I-Am for device " + instance + " came from " + now +
                  ", while the tree held device " + instance + " at " + before +
                  ": the device was given another address, or two devices have one instance. The tree "
                  "keeps the address of the last I-Am, " +
                  now + ", and the requests to device " + instance + " go there.");
}
