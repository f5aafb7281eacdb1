// Finding a device's address before a request is sent to it. An answer to a
// confirmed request does not name its device, so the operator's request for a
// device whose address is not known never goes to every device: the device is
// found first by a Who-Is for its one instance, then asked at the address its
// I-Am came from.
#include "app/QuarrowDlg.h"
#include "app/road/Destination.h"
#include "settings/AppSettings.h"

#include <cstring>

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

bool CQuarrowDlg::FindDeviceAddress(BACnetTreeObject& object)
{
    if (!IsBroadcastDestination(object))
        return true;
    const auto takeAddress = [this, &object]
    {
        BACnetTreeObject device;
        if (!KnownDeviceAddress(object, device))
            return false;
        std::memcpy(object.ipAddress, device.ipAddress, sizeof object.ipAddress);
        object.ip = device.ip != nullptr ? object.ipAddress : nullptr;
        std::memcpy(object.macAddress, device.macAddress, sizeof object.macAddress);
        object.mac = device.mac != nullptr ? object.macAddress : nullptr;
        std::memcpy(object.sadr, device.sadr, sizeof object.sadr);
        object.sadrLength = device.sadrLength;
        return true;
    };
    if (takeAddress())
        return true;

    // A silent Who-Is for the one instance, broadcast on every enabled link; a send
    // that failed shows as the device not found.
    WhoIs(object.network, object.deviceInstance, object.deviceInstance, true);
    const bool wasBusy = m_busy;
    SetBusy(true);
    const bool found = WaitUntil(theSettings.requestTimeout, takeAddress);
    SetBusy(wasBusy);
    if (!found)
        ShowError(kDeviceNotFoundText,
                  object.ToString() +
                      "The device did not answer a Who-Is for its instance, so its address is "
                      "not known: nothing was sent to it.");
    return found;
}
