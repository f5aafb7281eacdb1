// Device management services: the enable/disable choice, masked passwords, encodes and dumps.
#include "bacnetapi/BACnetDeviceControlServices.h"

namespace HCWBACnetAPI
{

namespace
{

// Turns the parameters of three device management requests into octets and XML, and reads them
// back from octets. Decoding clears the request, lets a cursor move over the members and marks the
// request valid only after they were all read, so the returned cursor position is the count of
// octets used. The communication control request handles its middle parameter by hand, because one
// enumerated value on the wire is spread over three members here. The reinitialize request leaves
// its work to a shared table-driven base, and time synchronization has a single member.
constexpr uint8_t kEnableDisableTag = 1;
// Runs parallel to Choice(): position 0 is enable, 1 disable, 2 disable_initiation. A change of
// order in one needs the same change in the other, or the dump names the wrong choice.
constexpr const char* kChoiceNames[] = {"enable", "disable", "disable_initiation"};

} // namespace

// ---- DeviceCommunicationControl ----

void BACnetDeviceCommunicationControlRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    time_duration.Reset();
    password.Reset();
    // All three are cleared because the first valid one counts: an enable left over from an
    // earlier request would win over a disable set afterwards.
    for (BACnetPrimitiveENUM* member : Choice())
        member->Reset();
}

bool BACnetDeviceCommunicationControlRequest::Assign(const BACnetDeviceCommunicationControlRequest* source)
{
    // The base call comes first because it answers false for a null source, and && then stops
    // before source is dereferenced. A member that fails to copy also ends the chain, with the
    // earlier members already copied.
    return BACnetDataTypesBase::Assign(source) && time_duration.Assign(&source->time_duration) &&
           AssignChoiceGroup(Choice(), source->Choice()) && password.Assign(&source->password);
}

int BACnetDeviceCommunicationControlRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "device_communication_control_request");
}

int BACnetDeviceCommunicationControlRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "device_communication_control_request", valid,
                               [this](XMLDumpBuilder& xml)
                               {
                                   // Duration and password sit in separate one-row tables so that
                                   // the choice, tag 1, can be placed between tags 0 and 2.
                                   const ContextMemberRow duration[] = {DurationRow()};
                                   AddContextRowsXML(xml, duration);
                                   const std::array<BACnetPrimitiveENUM*, 3> choice = Choice();
                                   BACnetPrimitiveENUM* chosen = FirstValidChoice(choice);
                                   // Without a choice the dump ends here and the password is not
                                   // added.
                                   if (chosen == nullptr)
                                   {
                                       xml.AddRequired(0);
                                       return;
                                   }
                                   // The chosen pointer comes out of this same array, so the
                                   // search finds it. With disable valid and enable not, the index
                                   // is 1 and the name is "disable".
                                   const auto index =
                                       std::find(choice.begin(), choice.end(), chosen) - choice.begin();
                                   AddMemberXML(xml, *chosen, kChoiceNames[index]);
                                   const ContextMemberRow secret[] = {PasswordRow()};
                                   AddContextRowsXML(xml, secret);
                               });
}

uint16_t BACnetDeviceCommunicationControlRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetDeviceCommunicationControlRequest::Decode - Invalid prameters");
    Reset();
    // The table covers tags 0 and 2 only; tag 1 goes through the callback below, since its value,
    // not its number, decides which of three members receives it.
    const ContextMemberRow rows[] = {DurationRow(), PasswordRow()};
    DecodeCursor at{data, len, 0};
    const bool ok = DecodeContextLoop(at, rows, {},
                                      [this](const BACnetTag& tag, DecodeCursor& cursor)
                                      {
                                          // NotMine leaves every other tag to the loop and its
                                          // rows.
                                          if (tag.tagNumber != kEnableDisableTag)
                                              return TagOutcome::NotMine;
                                          return DecodeEnumChoice(Choice(), true, cursor)
                                                     ? TagOutcome::Taken
                                                     : TagOutcome::Failed;
                                      });
    if (!ok)
        return ServiceFail("BACnetDeviceCommunicationControlRequest::Decode - Could not decode member");
    // Reached only after the whole walk succeeded, so a request that failed part-way is not marked
    // valid.
    valid = true;
    return at.pos;
}

uint16_t BACnetDeviceCommunicationControlRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetDeviceCommunicationControlRequest::Encode - Invalid prameters");
    // Looked up before the writer is created, so a request without a choice fails with nothing
    // written to buf.
    BACnetPrimitiveENUM* chosen = FirstValidChoice(Choice());
    if (chosen == nullptr)
        return ServiceFail("BACnetDeviceCommunicationControlRequest::Encode - No enable or disable");
    MemberWriter out(buf, len);
    const ContextMemberRow duration[] = {DurationRow()};
    EncodeContextRows(out, duration);
    // The three steps keep the tags in ascending order 0, 1, 2. The chosen member is written under
    // tag 1 whichever of the three it is.
    out.ContextMember(*chosen, kEnableDisableTag);
    const ContextMemberRow secret[] = {PasswordRow()};
    EncodeContextRows(out, secret);
    return out.Result();
}

// ---- ReinitializeDevice ----

std::array<ContextMemberRow, 2> BACnetReinitializeDeviceRequest::Rows()
{
    // Built anew on each call, so the pointers refer to the members of the object asked, also
    // after that object was copied.
    return {{
        {0, &reinitialized_state_of_device, "reinitialized_state_of_device"},
        {1, &password, "password", true, MemberForm::Tagged, true},
    }};
}

bool BACnetReinitializeDeviceRequest::Assign(const BACnetReinitializeDeviceRequest* source)
{
    return BACnetDataTypesBase::Assign(source) &&
           reinitialized_state_of_device.Assign(&source->reinitialized_state_of_device) &&
           password.Assign(&source->password);
}

uint16_t BACnetReinitializeDeviceRequest::Encode(uint8_t* buf, uint16_t len)
{
    // An enumerated value encodes even when not valid; the state is required.
    if (buf != nullptr && len != 0 && !reinitialized_state_of_device.IsValid())
        return Fail("Encode - No state");
    // A null buffer or zero length skips the state check above, which leaves the result for that
    // case to the base Encode.
    return BACnetTableService::Encode(buf, len);
}

// ---- TimeSynchronization ----

void BACnetTimeSynchronizationRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    time_synchronization.Reset();
}

bool BACnetTimeSynchronizationRequest::Assign(const BACnetTimeSynchronizationRequest* source)
{
    return BACnetDataTypesBase::Assign(source) && time_synchronization.Assign(&source->time_synchronization);
}

int BACnetTimeSynchronizationRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "time_synchronization_request");
}

int BACnetTimeSynchronizationRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    return WriteConstructedXML(buf, len, elementName, "time_synchronization_request", valid,
                               {{&time_synchronization, "time_synchronization"}});
}

uint16_t BACnetTimeSynchronizationRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetTimeSynchronizationRequest::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    // One member is read and there is no loop, so octets behind it are not looked at. Date and
    // Time take a tag octet and four value octets each, so a request of 10 octets returns 10.
    if (!at.Decode(time_synchronization))
        return ServiceFail("BACnetTimeSynchronizationRequest::Decode - Could not decode date and time");
    valid = true;
    return at.pos;
}

uint16_t BACnetTimeSynchronizationRequest::Encode(uint8_t* buf, uint16_t len)
{
    if (buf == nullptr || len == 0)
        return ServiceFail("BACnetTimeSynchronizationRequest::Encode - Invalid prameters");
    MemberWriter out(buf, len);
    // Written with Member and not ContextMember, because this service gives its value no context
    // number.
    out.Member(time_synchronization);
    return out.Result();
}

} // namespace HCWBACnetAPI
