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
#include <vector>

using namespace HCWBACnetAPI;

namespace
{

constexpr uint16_t kGlobalNetwork = 65535;
constexpr uint32_t kPropertyObjectIdentifier = 75;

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
    std::vector<uint8_t> whoIs;
    WhoIs(object.network, object.deviceInstance, object.deviceInstance, true, NETWORK_ALL, nullptr, &whoIs);
    const bool wasBusy = m_busy;
    SetBusy(true);
    const bool answered = WaitUntil(theSettings.requestTimeout, found);
    SetBusy(wasBusy);
    if (!answered)
    {
        // Given up: the Who-Is never goes out afterwards.
        m_drivers.Withdraw(whoIs.data(), static_cast<uint16_t>(whoIs.size()), nullptr, NETWORK_ALL);
        ShowError(kDeviceNotFoundText,
                  object.ToString() +
                      "The device did not answer a Who-Is for its instance, so its address is "
                      "not known: nothing was sent to it.");
    }
    return answered;
}

IdentityAnswer CQuarrowDlg::AskIdentity(const BACnetTreeObject& at, uint32_t instance)
{
    // The wildcard instance is outside what an identifier can be set to: it is
    // written into one made valid.
    BACnetPrimitiveObjectIdentifier identifier(kDeviceObjectType, 0);
    identifier.instance = instance;
    BACnetTreeObject asked = at;
    asked.objectType = kDeviceObjectType;
    asked.objectInstance = instance;
    asked.property = kPropertyObjectIdentifier;
    ArmRequest(asked, PendingRequest::Kind::Identity);
    m_api.SetMaxAPDUAccepted(MaxAPDUCodeForLink(at.networkType, theSettings.bEnabledBACnetMSTP != 0));
    uint8_t request[64];
    const uint16_t length =
        m_api.ReadProperty(request, sizeof request, at.network, at.sadr, static_cast<uint8_t>(at.sadrLength),
                           &identifier, kPropertyObjectIdentifier, false, 0);
    IdentityAnswer answer;
    if (length == 0)
        return answer;
    SetStatus(RequestStatusText("ReadProperty", asked) + " to " + DeviceAddressText(at), 3);
    if (!m_drivers.Send(request, length, at.mac, at.ip, static_cast<NetworkType>(at.networkType),
                        at.ip != nullptr ? RequestPort(at) : 0))
    {
        // Not sent: nothing is waited for.
        m_pending.GiveUp();
        answer.notSent = m_drivers.LastSendError();
        return answer;
    }
    if (!WaitForResponse(theSettings.requestTimeout))
    {
        // Given up: the read never goes out afterwards, and an answer after all is late.
        GiveUpRequest(request, length, asked);
        return answer;
    }
    answer.kind = IdentityAnswer::Refused;
    CBACnetAPIResponce reply;
    reply.Decode(m_pending.Reply(), m_pending.ReplyLength());
    CBACnetComplexAckPDU* ack = reply.IsValid() ? reply.GetPDUComplexAck() : nullptr;
    if (ack == nullptr)
        return answer;
    answer.kind = IdentityAnswer::NotAnIdentifier;
    auto* read = dynamic_cast<BACnetReadPropertyAck*>(ack->service_ack);
    BACnetPrimitiveObjectIdentifier* named =
        read != nullptr ? read->propertyValue.GetPrimitiveObjectIdentifier(0) : nullptr;
    if (named != nullptr && named->objectType == kDeviceObjectType && named->instance <= kAnyDeviceInstance)
    {
        answer.kind = IdentityAnswer::Device;
        answer.instance = named->instance;
    }
    return answer;
}

namespace
{

// What one identity read brought, as the error tells it.
std::string IdentityAnswerText(IdentityAnswer answer, uint32_t asked)
{
    switch (answer.kind)
    {
    case IdentityAnswer::NoAnswer:
        return answer.notSent.empty() ? "got no answer" : "could not be sent: " + answer.notSent;
    case IdentityAnswer::Refused:
        return "was refused";
    case IdentityAnswer::NotAnIdentifier:
        return "was answered with a value that is not a device identifier";
    case IdentityAnswer::Device:
        break;
    }
    if (answer.instance == kAnyDeviceInstance && asked == kAnyDeviceInstance)
        return "was answered with the instance it asked for, which names no device: the device there "
               "echoes the instance it is asked for";
    return "was answered by device " + std::to_string(answer.instance);
}

} // namespace

bool CQuarrowDlg::ConfirmDeviceAddress(BACnetTreeObject& object, bool automatic, bool write)
{
    const std::optional<DeviceAddressBook::Address> at = DeviceAddressBook::Of(object);
    if (!at)
        return false;
    const uint32_t instance = object.deviceInstance;
    if (!m_book.NeedsCheck(*at, instance, write))
        return true;

    // The device object's identifier, read at that address for the device's own
    // instance and for the wildcard instance, names the device there (a silent
    // address is not asked twice). Where no read brought a device's name, the Who-Is
    // for its one instance, sent to that address alone, is the last try: an I-Am for
    // it from there confirms it.
    const bool wasBusy = m_busy;
    SetBusy(true);
    const IdentityAnswer own = AskIdentity(object, instance);
    std::string tried =
        "A ReadProperty of its object_identifier sent there " + IdentityAnswerText(own, instance);
    IdentityAnswer any;
    if (own.kind != IdentityAnswer::NoAnswer && !g_bShuttingDown)
    {
        any = AskIdentity(object, kAnyDeviceInstance);
        tried += "; one of the object_identifier of device " + std::to_string(kAnyDeviceInstance) +
                 " (any device) " + IdentityAnswerText(any, kAnyDeviceInstance);
    }
    tried += ".";
    DeviceAddressBook::Verdict verdict = m_book.Weigh(*at, instance, own, any);
    bool byIAm = false;
    // A read that could not be sent leaves no Who-Is to send there either.
    if (!verdict.named && own.notSent.empty() && !g_bShuttingDown)
    {
        m_book.AwaitIAm(*at, instance);
        std::vector<uint8_t> whoIs;
        WhoIs(object.network, instance, instance, true, object.networkType, &object, &whoIs);
        byIAm = WaitUntil(theSettings.requestTimeout, [this] { return m_book.AwaitedIAmHeard(); });
        m_book.StopAwaiting();
        if (byIAm)
        {
            m_book.Confirmed(*at, instance);
            verdict.confirmed = true;
            verdict.silent = false;
        }
        else
        {
            // Given up: the Who-Is never goes out afterwards.
            m_drivers.Withdraw(whoIs.data(), static_cast<uint16_t>(whoIs.size()), object.mac,
                               static_cast<NetworkType>(object.networkType));
            tried += " No I-Am came from there after a Who-Is for its instance sent there.";
        }
    }
    SetBusy(wasBusy);
    if (verdict.confirmed)
    {
        // The I-Am made or moved the device item: the record's items are found again.
        if (byIAm)
        {
            object.networkItem = object.deviceItem = object.objectItem = object.propertyItem = {};
            object.FindTreeItem(m_tree);
        }
        return true;
    }
    // Only an address where nothing answered counts as a time-out of the device.
    const SilentDevices::Device device{object.networkType, object.network, instance};
    if (automatic && verdict.silent && m_silentNow->InRun())
        m_silentNow->TimedOut(device);
    const std::string told = object.ToString() + "Device " + std::to_string(instance) + " was not found at " +
                             DeviceAddressText(object) + ". " + tried + " Nothing was sent to device " +
                             std::to_string(instance) + ", and nothing was placed in the tree.";
    // A background read keeps the failure for its caller; another automatic read
    // tells it once for each device and address until the error list is cleared; the
    // operator's own request each time.
    if (automatic && m_keptFailure != nullptr)
    {
        *m_keptFailure = RequestFailure{kDeviceNotFoundText, told, verdict.silent};
        return false;
    }
    if (automatic && !TellOnce("not found/" + std::to_string(instance) + "/" +
                               std::to_string(object.networkType) + "/" + DeviceAddressText(object)))
        return false;
    ShowError(kDeviceNotFoundText, told);
    return false;
}

bool CQuarrowDlg::TellOnce(const std::string& what)
{
    return m_book.TellOnce(what, m_errorList->ClearCount());
}

void CQuarrowDlg::NoteIAm(const BACnetTreeObject& heard)
{
    if (const std::optional<DeviceAddressBook::Address> at = DeviceAddressBook::Of(heard))
        m_book.Heard(*at, heard.deviceInstance);

    // The tree keeps the address of the device's last I-Am.
    BACnetTreeObject held;
    if (KnownDeviceAddress(heard, held) && !IsAtAddressOf(heard, held))
        TellSecondAddress(held, heard, true);
}

void CQuarrowDlg::TellSecondAddress(const BACnetTreeObject& held, const BACnetTreeObject& heard, bool iAm)
{
    // Told once for each pair of addresses, so a device that keeps announcing itself,
    // or two devices with one instance that take turns, leave one entry.
    const std::string before = DeviceAddressText(held);
    const std::string now = DeviceAddressText(heard);
    const std::string pair = std::to_string(held.networkType) + "/" + std::to_string(held.network) + "/" +
                             std::to_string(held.deviceInstance) + "/" + std::min(before, now) + "/" +
                             std::max(before, now);
    if (!TellOnce("second address/" + pair))
        return;
    const std::string instance = std::to_string(heard.deviceInstance);
    const std::string cause = ": the device was given another address, or two devices have one instance. ";
    ShowError(
        kDeviceSecondAddressText,
        held.ToString() +
            (iAm ? "An I-Am for device " + instance + " came from " + now + ", while the tree held device " +
                       instance + " at " + before + cause + "The tree keeps the address of the last I-Am, " +
                       now + ", and the requests to device " + instance + " go there."
                 : "Device " + instance + " answered a read sent to " + now +
                       ", while the tree holds device " + instance + " at " + before + cause +
                       "The answer was not placed in the tree, which keeps the device at " + before + "."));
}
