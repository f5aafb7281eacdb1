// The Write command's operation: one value written to one property of a device or
// object with a priority, awaited like every confirmed request, then read back.
#include "app/QuarrowDlg.h"
#include "app/commands/ValueText.h"
#include "app/dialogs/WriteSimpleDlg.h"
#include "app/road/Destination.h"
#include "app/road/DeviceAddress.h"
#include "app/road/ReplyTexts.h"
#include "app/tree/TreeText.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/BACnetPropertyDictionary.h"
#include "settings/AppSettings.h"

using namespace HCWBACnetAPI;

namespace
{

enum : uint16_t
{
    kPropertyPresentValue = 85,
    kPropertyPriorityArray = 87,
};
constexpr uint16_t kDataTypeNull = 0;
constexpr uint16_t kDataTypeReal = 4;
constexpr uint32_t kErrorUnknownProperty = 32;
// The longest value text proposed from an item's text: no value the dialog writes is
// longer (a character string holds at most this many octets).
constexpr size_t kValueTextSize = kBACnetStringCapacity;

} // namespace

bool CQuarrowDlg::WriteProperts(BACnetTreeObject* object, uint8_t priority, uint16_t dataType, bool silent)
{
    if (object == nullptr)
        return false;
    std::string valueText;
    if (!silent && !CheckReady())
        return false;
    if (NamesNoProperty(*object))
    {
        StatusMessage("%s", kNoPropertyText);
        return false;
    }
    // A write to a broadcast destination would reach every device on the link that
    // has such an object, and no one answer could say how it went.
    if (IsBroadcastDestination(*object))
    {
        StatusMessage("%s", kAddressUnknownText);
        return false;
    }
    if (!silent)
    {
        CWriteSimpleDlg dlg(GetContext());
        dlg.request.deviceText =
            "device " + std::to_string(object->deviceInstance) + " at " + DeviceAddressText(*object);
        dlg.request.objectType = object->objectType;
        dlg.request.objectInstance = object->objectInstance;
        dlg.request.propertyId = object->property;
        dlg.request.priority = priority;
        // The type and value the device sent, where the tree holds them; else the
        // property's usual type (REAL where it has none) and the item's whole text,
        // never the cut one the tree shows, which Send would write.
        if (const std::optional<ValueProposal> sent = m_valueProposals.For(*m_tree, object->propertyItem))
        {
            dlg.request.dataType = sent->dataType;
            dlg.request.valueText = sent->text;
        }
        else
        {
            const uint16_t usual =
                object->property <= UINT16_MAX
                    ? GetPropertyDataType(object->objectType, static_cast<uint16_t>(object->property))
                    : 0;
            dlg.request.dataType = usual != 0 ? usual : kDataTypeReal;
            if (const std::optional<std::string> current = WholeItemValueText(*m_tree, object->propertyItem);
                current && current->size() <= kValueTextSize)
                dlg.request.valueText = *current;
        }
        if (dlg.DoModal() != ui::IDOK)
            return false;
        // Lists left without a chosen row send nothing: a write without a priority
        // would command the lowest priority instead of the one the operator meant.
        if (!dlg.request.HasPriority())
        {
            SetStatus("WriteProperts() no priority was chosen, nothing was sent.", 3);
            return false;
        }
        priority = static_cast<uint8_t>(dlg.request.priority);
        dataType = dlg.request.dataType;
        valueText = dlg.request.valueText;
    }
    // The Write is one command from its OK on: the device is asked which it is
    // before the write, whatever was heard before, even while the dialog was open.
    const RequestRoad::Command command(m_road);

    // The write goes to the address the dialog was opened for; when the tree moved the
    // device meanwhile (an I-Am from another address), neither address is sure to be
    // the device the operator chose.
    BACnetTreeObject held;
    if (!silent && KnownDeviceAddress(*object, held) && !IsAtAddressOf(held, *object))
    {
        ShowError(
            "Device address changed",
            object->ToString() + "The tree's address of device " + std::to_string(object->deviceInstance) +
                " changed from " + DeviceAddressText(*object) + " to " + DeviceAddressText(held) +
                " while the Write dialog was open: nothing was written. Check the device and write again.");
        return false;
    }

    const BACnetPrimitiveObjectIdentifier identifier(object->objectType, object->objectInstance);
    if (!identifier.IsValid())
        return false;
    BACnetAbstractSyntaxType value;
    if (!ParseValueText(&value, valueText, dataType))
    {
        StatusMessage("%s", kInvalidFormatText);
        return false;
    }

    if (!ConfirmDeviceAddress(*object, RequestRoad::Door::Write, silent))
        return false;

    // What was sent, as the time-out and a late answer name it.
    const std::string sent = (dataType == kDataTypeNull ? std::string("Null (relinquish)") : valueText) +
                             " at priority " + std::to_string(priority);
    m_road.Arm(RequestRoad::kForeground, *object, PendingRequest::Kind::Write, sent);
    m_api.SetMaxAPDUAccepted(MaxAPDUCodeForLink(object->networkType, theSettings.bEnabledBACnetMSTP != 0));
    uint8_t request[PendingRequest::kMaxReply];
    const uint16_t length = m_api.WriteProperty(request, sizeof request, object->network, object->sadr,
                                                static_cast<uint8_t>(object->sadrLength), &identifier,
                                                object->property, &value, priority);
    if (length == 0)
        return false;

    const bool wasBusy = m_busy;
    SetBusy(true);
    SetStatus(RequestStatusText("WriteProperts", *object), 3);
    if (!SendAndWait(request, length, *object, wasBusy))
        return false;

    CBACnetAPIResponce reply;
    reply.Decode(Pending().Reply(), Pending().ReplyLength());
    if (!reply.IsValid())
    {
        ShowUndecodableReply(*object);
        return false;
    }
    // Only a SimpleACK says the value was taken. An Error, Reject or Abort has been
    // listed by the receive dispatch; the write failed and nothing is read back.
    if (reply.GetPDUType() != kPDUSimpleAck)
        return false;

    ReadProperty(false, object, true, false, 0);
    if (object->property == kPropertyPresentValue)
    {
        // An object without a priority_array says so: nothing to tell the operator.
        object->property = kPropertyPriorityArray;
        std::optional<RequestFailure> failure;
        std::optional<RequestFailure>* const keptBefore = m_keptFailure;
        m_keptFailure = &failure;
        ReadProperty(false, object, true, false, 0);
        m_keptFailure = keptBefore;
        const char* unknownProperty = ErrorCodeText(kErrorUnknownProperty);
        if (failure && (unknownProperty == nullptr || failure->description != unknownProperty))
            ShowRequestError(true, failure->timedOut, failure->description, failure->fullDescription);
    }
    PumpMessages(true);
    return true;
}
