// Finding and confirming a device's address before the operator's request is sent to
// it. An answer to a confirmed request does not name its device, so the program knows
// a device by the address its I-Am came from: a request for a device whose address is
// not known is preceded by a Who-Is for its one instance, broadcast, and goes to the
// address the I-Am came from; a request to an address the tree does not hold for that
// device is preceded by the same Who-Is sent to that address alone, and goes there only
// when the device's I-Am came from there. An I-Am from another address than the one the
// tree holds for the device is told in the error list.
#include "app/QuarrowDlg.h"
#include "app/road/Destination.h"
#include "app/road/DeviceAddress.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cstring>
#include <string>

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
        std::memcpy(object.ipAddress, device.ipAddress, sizeof object.ipAddress);
        object.ip = device.ip != nullptr ? object.ipAddress : nullptr;
        std::memcpy(object.macAddress, device.macAddress, sizeof object.macAddress);
        object.mac = device.mac != nullptr ? object.macAddress : nullptr;
        std::memcpy(object.sadr, device.sadr, sizeof object.sadr);
        object.sadrLength = device.sadrLength;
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

bool CQuarrowDlg::ConfirmDeviceAddress(BACnetTreeObject& object)
{
    // A device the tree holds at this address is read at once.
    BACnetTreeObject held;
    if (KnownDeviceAddress(object, held) && IsAtAddressOf(held, object))
        return true;

    // The Who-Is for its one instance goes to that address alone; only an I-Am for
    // the instance from there confirms it.
    m_awaitedIAm.from = object;
    m_awaitedIAm.armed = true;
    m_awaitedIAm.heard = false;
    WhoIs(object.network, object.deviceInstance, object.deviceInstance, true, object.networkType, &object);
    const bool wasBusy = m_busy;
    SetBusy(true);
    const bool heard = WaitUntil(theSettings.requestTimeout, [this] { return m_awaitedIAm.heard; });
    SetBusy(wasBusy);
    m_awaitedIAm.armed = false;
    if (!heard)
    {
        ShowError(kDeviceNotFoundText,
                  object.ToString() + "No I-Am for device " + std::to_string(object.deviceInstance) +
                      " came from " + DeviceAddressText(object) +
                      " after a Who-Is for its instance sent there: another device or none is at that "
                      "address. Nothing was read, and nothing was placed in the tree.");
        return false;
    }
    // The I-Am made or moved the device item: the record's items are found again.
    object.networkItem = object.deviceItem = object.objectItem = object.propertyItem = {};
    object.FindTreeItem(m_tree);
    return true;
}

void CQuarrowDlg::NoteIAm(const BACnetTreeObject& heard)
{
    if (m_awaitedIAm.armed && heard.deviceInstance == m_awaitedIAm.from.deviceInstance &&
        IsAtAddressOf(heard, m_awaitedIAm.from))
        m_awaitedIAm.heard = true;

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
    if (!m_toldAddressPairs.insert(pair).second)
        return;
    const std::string instance = std::to_string(heard.deviceInstance);
    ShowError(kDeviceSecondAddressText,
              held.ToString() + "An I-Am for device " + instance + " came from " + now +
                  ", while the tree held device " + instance + " at " + before +
                  ": the device was given another address, or two devices have one instance. The tree "
                  "keeps the address of the last I-Am, " +
                  now + ", and the requests to device " + instance + " go there.");
}
