// The built-in sample source: a fixed network of one device with 33 properties and twelve objects.
#include "reportmaker/DataManual.h"

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace reportMaker
{

namespace
{

// Each name as "name (bit), ", the bit 1 for the names in `set`.
template <size_t N>
std::string BitListText(const std::array<const char*, N>& names, std::initializer_list<std::string_view> set)
{
    // For the names "a" and "b" with only "b" in the set the result is "a (0), b (1), ", so every
    // entry, the last included, ends in a comma and a blank. A set name that is not among the
    // names changes nothing.
    std::string text;
    for (const char* name : names)
    {
        bool on = false;
        for (const std::string_view s : set)
            on = on || s == name;
        text += name;
        text += on ? " (1), " : " (0), ";
    }
    return text;
}

// The text follows this order, which is the order of the bits in BACnet's list of supported
// services: readProperty at index 12 is bit 12. The size has to match the list: with too few names
// the rest of the array would be null pointers, which BitListText cannot append.
const std::array<const char*, 39> kServices = {"acknowledgeAlarm",
                                               "confirmedCOVNotification",
                                               "confirmedEventNotification",
                                               "getAlarmSummary",
                                               "getEnrollmentSummary",
                                               "subscribeCOV",
                                               "atomicReadFile",
                                               "atomicWriteFile",
                                               "addListElement",
                                               "removeListElement",
                                               "createObject",
                                               "deleteObject",
                                               "readProperty",
                                               "readPropertyConditional",
                                               "readPropertyMultiple",
                                               "writeProperty",
                                               "writePropertyMultiple",
                                               "deviceCommunicationControl",
                                               "confirmedPrivateTransfer",
                                               "confirmedTextMessage",
                                               "reinitializeDevice",
                                               "vtOpen",
                                               "vtClose",
                                               "vtData",
                                               "authenticate",
                                               "requestKey",
                                               "i_Am",
                                               "i_Have",
                                               "unconfirmedCOVNotification",
                                               "unconfirmedEventNotification",
                                               "unconfirmedPrivateTransfer",
                                               "unconfirmedTextMessage",
                                               "timeSynchronization",
                                               "who_Has",
                                               "who_Is",
                                               "readRange",
                                               "utcTimeSynchronization",
                                               "lifeSafetyOperation",
                                               "subscribeCOVProperty"};

// The index of a name is its BACnet object type number: analog_input 0, device 8, trend_log 20.
// Inserting a name in the middle would shift the ones after it.
const std::array<const char*, 21> kObjectTypes = {"analog_input",
                                                  "analog_output",
                                                  "analog_value",
                                                  "binary_input",
                                                  "binary_output",
                                                  "binary_value",
                                                  "calendar",
                                                  "command",
                                                  "device",
                                                  "event_enrollment",
                                                  "file",
                                                  "group",
                                                  "loop",
                                                  "multi_state_input",
                                                  "multi_state_output",
                                                  "notification_class",
                                                  "program",
                                                  "schedule",
                                                  "averaging",
                                                  "multi_state_value",
                                                  "trend_log"};

} // namespace

// Builds the tree from the outside in: link, network, device, then the device's properties in the
// order in which they are to stand. CBACnetReport makes a new CDataManual each time it chooses
// this source, so there Load runs once per object.
void CDataManual::Load()
{
    // Being set to something other than -1, this makes WriteHeader print the note in red at the
    // top of every page.
    m_currentFYI = AddFYIText("FYI #003 - Object index method is disabled.");

    CObject& root = AddRoot("BACnet IP", "");
    root.AddChild(CObject("Network", "99", 0));
    // LastChild leads to the child held by the parent, and the work goes on there, not on the
    // temporary passed to AddChild. Nothing more is added to root once network refers into it, nor
    // to network once sample does.
    CObject& network = *root.LastChild();
    network.AddChild(CObject("Device", "11", -1));
    CObject& sample = *network.LastChild();

    // 7 of the 39 services are set, so the text holds 7 ones and 32 zeros. This list keeps its
    // closing blank, unlike the next one.
    const std::string services =
        BitListText(kServices, {"readProperty", "readPropertyMultiple", "writeProperty", "i_Am", "i_Have",
                                "who_Has", "who_Is"});
    std::string objectTypes = BitListText(
        kObjectTypes, {"analog_input", "analog_output", "analog_value", "binary_input", "binary_output",
                       "binary_value", "multi_state_input", "multi_state_output", "multi_state_value"});
    objectTypes.pop_back(); // the list ends in "trend_log (0)," without a blank

    // Unlike in the two tables below, the values are std::string, since the two bit lists are
    // computed above. These 15 entries come first, as properties 0 to 14.
    const std::pair<const char*, std::string> head[] = {
        {"object_type", "device"},
        {"IP Address", "10.0.0.13"},
        {"MAC", "02-00-00-00-00-0D"},
        {"object_identifier", "Device (13)"},
        {"object_name", "Sample_Device_13"},
        {"system_status", "operational (0x0)"},
        {"vendor_name", "Sample Vendor"},
        {"vendor_identifier", kSampleVendorIdentifier},
        {"model_name", "Sample Gateway"},
        {"firmware_revision", "V2.10a (A)"},
        {"application_software_version", "V1.02b (A)"},
        {"protocol_version", "1"},
        {"protocol_revision", "1"},
        {"protocol_services_supported", services},
        {"protocol_object_types_supported", objectTypes},
    };
    for (const auto& [name, value] : head)
        sample.AddProperty(name, value, -1);

    // Three instances of four object types; each entry links to a sub-node
    // of its own that holds one property.
    const std::pair<const char*, const char*> objects[] = {
        {"analog_input", "1"},  {"analog_input: ", "2"}, {"analog_input: ", "3"}, {"analog_output", "1"},
        {"analog_output", "2"}, {"analog_output", "3"},  {"binary_input", "1"},   {"binary_input", "2"},
        {"binary_input", "3"},  {"binary_output", "1"},  {"binary_output", "2"},  {"binary_output", "3"},
    };
    for (const auto& [name, value] : objects)
    {
        sample.AddProperty(name, value, -1);
        // Read before AddChild, the number of children is the index the new one will get: 0 for
        // the first object, 11 for the twelfth. Read afterwards, every link would point one too
        // far.
        const int link = sample.ChildCount();
        // The entry added above is still the last property, so the link lands on it; it replaces
        // the -1 that the properties without a sub-node keep.
        sample.LastProperty()->link = link;
        CObject sub(name, value, link);
        sub.AddProperty("object_type", "analog_input", -1);
        sample.AddChild(std::move(sub));
    }

    const std::pair<const char*, const char*> tail[] = {
        {"max_apdu_length_accepted", "1458"},
        {"segmentation_supported", "3"},
        {"apdu_timeout", "2000"},
        {"number_of_APDU_retries", "3"},
        {"device_address_binding", "NULL {Empty}"},
        {"database_revision", "2716020752"},
    };
    // These six become properties 27 to 32, after the object entries at 15 to 26: 15 + 12 + 6 = 33
    // in all.
    for (const auto& [name, value] : tail)
        sample.AddProperty(name, value, -1);
}

} // namespace reportMaker
