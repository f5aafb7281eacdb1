// Reading piece by piece for devices that cannot answer in one message: the
// object list element by element, and the properties of an object's list one
// request each. The request road starts these as its fall-backs.
#include "app/QuarrowDlg.h"
#include "app/dialogs/ReadPropertyIndexDlg.h"
#include "app/notes/FYIMessages.h"
#include "bacnetapi/BACnetPropertyDictionary.h"
#include "bacnetapi/BACnetPropertyIds.h"
#include "bacnetapi/BACnetReadProperty.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"

#include <cstring>

using namespace HCWBACnetAPI;

namespace
{

constexpr uint16_t kPropertySlots = 512;
constexpr uint8_t kAckReadProperty = 12;
constexpr uint32_t kErrorInvalidArrayIndex = 42;

// The element count an answer to element 0 of the object list carries.
bool ObjectListCount(const uint8_t* reply, uint16_t length, uint32_t& count)
{
    CBACnetAPIResponce message;
    message.Decode(reply, length);
    if (!message.IsValid() || message.GetPDUType() != kPDUComplexAck)
        return false;
    CBACnetComplexAckPDU* pdu = message.GetPDUComplexAck();
    if (pdu == nullptr || pdu->service_ack_choice != kAckReadProperty)
        return false;
    auto* ack = dynamic_cast<BACnetReadPropertyAck*>(pdu->service_ack);
    if (ack == nullptr || ack->propertyIdentifier.value != kPropertyObjectList ||
        !ack->propertyArrayIndex.IsValid() || ack->propertyArrayIndex.value != 0)
        return false;
    const BACnetPrimitiveUINT* value = ack->propertyValue.GetPrimitiveUINT(0);
    if (value == nullptr)
        return false;
    count = value->value;
    return true;
}

// The device says the element asked for is not in the list: the list ends before it.
bool IsInvalidArrayIndex(const uint8_t* reply, uint16_t length)
{
    if (length == 0)
        return false;
    CBACnetAPIResponce message;
    message.Decode(reply, length);
    if (!message.IsValid())
        return false;
    const CBACnetErrorPDU* pdu = message.GetPDUError();
    return pdu != nullptr && pdu->error != nullptr && pdu->error->IsValid() &&
           pdu->error->error_code.value == kErrorInvalidArrayIndex;
}

} // namespace

void CQuarrowDlg::ReadObjectListByIndex(BACnetTreeObject* object, uint32_t count, uint32_t index)
{
    if (g_bShuttingDown || object == nullptr)
        return;
    const ReadRun run(*this);
    if (count == 0)
    {
        SetItemNote(object->deviceItem, kFyiObjectIndex, true);
        SetItemNote(object->deviceItem, kFyiObjectIndexDisabled, false);
        object->property = kPropertyObjectList;
        ReadProperty(false, object, true, true, 0);
        uint32_t elements = 0;
        if (!ObjectListCount(Pending().Reply(), Pending().ReplyLength(), elements) || elements == 0)
            return;
        ReadObjectListByIndex(object, elements, 1);
        PumpMessages(true);
        return;
    }
    // The count and the index are kept whole: a list of 70,000 objects is read to
    // its end, and the index never wraps (it stops at 0, past the largest count).
    for (uint32_t i = index; i <= count && i != 0; ++i)
    {
        if (g_bShuttingDown)
            return;
        if (SkipSilentDevice(*object, uint64_t{count} - i + 1))
            return;
        object->property = kPropertyObjectList;
        ReadProperty(false, object, true, true, i);
        if (IsInvalidArrayIndex(Pending().Reply(), Pending().ReplyLength()))
            return;
        PumpMessages(true);
    }
}

bool CQuarrowDlg::ReadPropertiesFromProfile(BACnetTreeObject* object, bool automatic)
{
    if (object == nullptr)
        return false;
    if (!automatic && !CheckReady())
        return false;
    std::memset(theSettings.propertySelection, 0, kPropertySlots);
    if (!GetObjectPropertyList(object->property, object->objectType, theSettings.propertySelection,
                               kPropertySlots))
        return false;
    if (object->objectType == kDeviceObjectType)
        theSettings.propertySelection[kPropertyObjectList] = 0;
    SetItemNote(object->deviceItem, kFyiRequiredProperties, true);
    return ReadAllSupportedProperties(object, automatic, true);
}

bool CQuarrowDlg::ReadAllSupportedProperties(BACnetTreeObject* object, bool automatic, bool)
{
    if (object == nullptr || g_bShuttingDown)
        return false;
    if (object->type == ItemFyiNote || object->type == ItemLinkRoot || object->type == ItemNetwork)
        return false;
    if (!automatic)
    {
        if (!CheckReady())
            return false;
        // The dialog edits the stored selection of properties and may name
        // another object of the device.
        ReadPropertyIndexDlg dlg(GetContext());
        dlg.request.objectInstance = object->objectInstance;
        dlg.request.objectType = object->objectType;
        if (dlg.DoModal() != ui::IDOK)
            return false;
        if (dlg.request.objectInstance != object->objectInstance ||
            dlg.request.objectType != object->objectType)
        {
            object->objectInstance = dlg.request.objectInstance;
            object->objectType = static_cast<uint16_t>(dlg.request.objectType);
            RetargetRecord(*object);
        }
    }
    const bool wasBusy = m_busy;
    SetBusy(true);
    const ReadRun run(*this);
    for (uint16_t property = 0; property < kPropertySlots; ++property)
    {
        if (g_bShuttingDown)
            break;
        if (!theSettings.propertySelection[property])
            continue;
        object->property = property;
        ReadProperty(false, object, true, false, 0);
    }
    SetBusy(wasBusy);
    return true;
}
