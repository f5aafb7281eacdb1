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
#include "app/tree/DeviceTree.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

using namespace HCWBACnetAPI;

namespace
{

constexpr uint16_t kGlobalNetwork = 65535;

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
        return ConfirmDeviceAddress(object, RequestRoad::Door::TypedRead);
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
    // The tree's address is reached as every other: the book vouches for the device
    // there, or it is asked first.
    if (found())
        return ConfirmDeviceAddress(object, RequestRoad::Door::TypedReadBlank);

    // A silent Who-Is for the one instance, broadcast on every enabled link; a send
    // that failed shows as the device not found.
    std::vector<uint8_t> whoIs;
    WhoIs(object.network, object.deviceInstance, object.deviceInstance, true, NETWORK_ALL, nullptr, &whoIs);
    const bool wasBusy = m_busy;
    SetBusy(true);
    const bool answered = WaitUntil(theSettings.requestTimeout, found);
    SetBusy(wasBusy);
    if (answered)
        return ConfirmDeviceAddress(object, RequestRoad::Door::TypedReadBlank);
    // Given up: the Who-Is never goes out afterwards.
    m_drivers.Withdraw(whoIs.data(), static_cast<uint16_t>(whoIs.size()), nullptr, NETWORK_ALL);
    ShowError(kDeviceNotFoundText,
              object.ToString() + "The device did not answer a Who-Is for its instance, so its address is "
                                  "not known: nothing was sent to it.");
    return false;
}

bool CQuarrowDlg::ConfirmDeviceAddress(BACnetTreeObject& object, RequestRoad::Door door, bool automatic)
{
    // Most requests go at once: the book vouches for the device there.
    if (m_road.AsksFirst(door, object) == false)
        return true;
    const bool wasBusy = m_busy;
    SetBusy(true);
    const RequestRoad::Reach reach = m_road.ReachDevice(door, object);
    SetBusy(wasBusy);
    if (reach.go)
    {
        // The I-Am made or moved the device item: the record's items are found again.
        if (reach.byIAm)
        {
            object.networkItem = object.deviceItem = object.objectItem = object.propertyItem = {};
            object.FindTreeItem(m_tree);
        }
        return true;
    }
    const std::optional<RequestFailure> failure = NotReached(object, reach);
    if (!failure)
        return false;
    // Told when the command found it there: its further requests there end quietly.
    if (reach.foundBefore)
    {
        SetStatus("Device " + std::to_string(*reach.other) + " answers at " + DeviceAddressText(object) +
                      ": nothing was sent to device " + std::to_string(object.deviceInstance) + ".",
                  3);
        return false;
    }
    const uint32_t instance = object.deviceInstance;
    if (reach.moved)
    {
        // Its I-Am from the new address is in the error list already; the status
        // line says why nothing went to the old one.
        SetStatus("Device " + std::to_string(instance) +
                      " was heard at another address while it was asked at " + DeviceAddressText(object) +
                      ": nothing was sent there.",
                  3);
        return false;
    }
    // An address where nothing answered counts as a time-out of the device; for a
    // monitor row so does one where another device answered, so that the row is
    // tried once a minute like a silent one.
    const SilentDevices::Device device{object.networkType, object.network, instance};
    if (automatic && (reach.silent || (door == RequestRoad::Door::MonitorRow && !reach.notSent)) &&
        m_silentNow->InRun())
        m_silentNow->TimedOut(device);
    // A read that keeps its failure (the write's read-back) tells it as it sees fit;
    // another automatic read tells it once for each device and address until the
    // error list is cleared; a command of the operator once for each device and
    // address within the command.
    if (automatic && m_keptFailure != nullptr)
    {
        *m_keptFailure = *failure;
        return false;
    }
    const std::string key =
        "not found/" + std::to_string(instance) + "/" + std::to_string(object.networkType) + "/" +
        DeviceAddressText(object) +
        (door == RequestRoad::Door::MonitorRow ? std::string()
                                               : "/" + std::to_string(m_book.CommandNumber()));
    if (automatic && !m_road.TellOnce(key))
        return false;
    ShowError(failure->description, failure->fullDescription);
    return false;
}

std::optional<CQuarrowDlg::RequestFailure> CQuarrowDlg::NotReached(const BACnetTreeObject& object,
                                                                   const RequestRoad::Reach& reach)
{
    if (!reach.asked)
        return std::nullopt;
    const std::string instance = std::to_string(object.deviceInstance);
    const std::string nothing =
        " Nothing was sent to device " + instance + ", and nothing was placed in the tree.";
    // A link that refused the identity read reached no device.
    if (reach.notSent)
        return RequestFailure{"Request not sent",
                              object.ToString() + "The read asking which device is at " +
                                  DeviceAddressText(object) + " was not sent. " + reach.tried + nothing,
                              false};
    return RequestFailure{kDeviceNotFoundText,
                          object.ToString() + "Device " + instance + " was not found at " +
                              DeviceAddressText(object) + ". " + reach.tried + nothing +
                              MarkedText(object, reach),
                          reach.silent};
}

std::string CQuarrowDlg::MarkedText(const BACnetTreeObject& object, const RequestRoad::Reach& reach)
{
    const RequestRoad::Reach::Marked& marked = reach.marked;
    if (marked.values == 0)
        return {};
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(marked.ago).count();
    return " " + std::to_string(marked.values) + (marked.values == 1 ? " value" : " values") +
           " placed from " + DeviceAddressText(object) + " as device " +
           std::to_string(object.deviceInstance) + "'s since " +
           LastUpdatedText(LastUpdatedNow() - static_cast<std::time_t>(seconds)) +
           ", when it was last heard or confirmed there, may be from device " + std::to_string(marked.other) +
           (marked.values == 1 ? ": it is" : ": they are") + " marked so where shown.";
}

void CQuarrowDlg::NoteIAm(const BACnetTreeObject& heard)
{
    if (const std::optional<DeviceAddressBook::Address> at = DeviceAddressBook::Of(heard))
        m_book.Heard(*at, heard.deviceInstance);

    // The tree keeps the address of the device's last I-Am.
    BACnetTreeObject held;
    if (KnownDeviceAddress(heard, held) && !IsAtAddressOf(heard, held))
        m_road.TellSecondAddress(held, heard, true);
}
