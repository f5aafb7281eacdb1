// A report of a network read from bacnet-sim over loopback: the device and its objects are read with
// ReadPropertyMultiple through our own stack, their texts laid out in the tree's dump format, and the
// report command turns that dump into pages that parse, link and show the device's own name literally.
#include "tests/reportmaker/PageCheck.h"

#include "app/reports/ReportCommand.h"
#include "bacnetapi/BACnetEnumLookup.h"
#include "bacnetapi/BACnetVirtualLinkLayer.h"
#include "bacnetapi/CBACnetAPI.h"
#include "datalink/UdpSocket.h"
#include "platform/ui/HeadlessBackend.h"
#include "reportmaker/BACnetReport.h"
#include "tests/tools/SimProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace HCWBACnetAPI;

namespace
{

// A BACnet/IP node at 127.0.0.2 on the simulator's port.
class Client
{
  public:
    // The two ends have different loopback addresses, so client and simulator can both use the
    // same port number. A constructor can't return the outcome of the open, so it is kept in a
    // field that the test asserts before its first request.
    explicit Client(uint16_t port) : m_port(port) { open = socket.Open("127.0.0.1", port, "127.0.0.2"); }

    // Sends the first length octets of buf behind a four-octet BACnet/IP header. The last two
    // header octets hold the size of the whole datagram, header included, high octet first: a
    // message of 300 octets gives 304, written as 01 30. Forgetting the 4 would make the receiver
    // see a wrong length.
    bool Send(uint16_t length)
    {
        std::vector<uint8_t> datagram = {0x81, 0x0A, static_cast<uint8_t>((length + 4) >> 8),
                                         static_cast<uint8_t>((length + 4) & 0xFF)};
        datagram.insert(datagram.end(), buf, buf + length);
        // A length of 0 is what a failed encoding hands over. It is refused here, before a bare
        // header could go out.
        return length > 0 &&
               socket.SendTo("127.0.0.1", m_port, datagram.data(), static_cast<int>(datagram.size())) > 0;
    }

    // Waits for one datagram and decodes it into message. The first one that arrives decides the
    // result: if it is malformed the call fails at once and does not wait for a better one.
    bool Receive(CBACnetAPIResponce& message)
    {
        uint8_t datagram[2048];
        char source[20] = {};
        for (int waited = 0; waited < 6000; ++waited)
        {
            // Zero and negative results both count as one of the 6000 tries, so the wait is
            // bounded even if nothing ever arrives.
            const int n = socket.Receive(datagram, sizeof datagram, source);
            if (n <= 0)
                continue;
            BACnetVirtualLinkLayer bvlc;
            // The header decoder returns how many octets it used, and 0 means it refused the
            // datagram. The rest, n - skip, is the message itself.
            const uint16_t skip = bvlc.Decode(datagram, static_cast<uint16_t>(n));
            const uint16_t length = static_cast<uint16_t>(n - skip);
            // The message has to use up exactly the octets left, so trailing data fails the read
            // as well as a short message does. Testing skip first keeps a refused header from
            // being decoded as a message.
            return skip > 0 && message.Decode(datagram + skip, length) == length && message.IsValid();
        }
        return false;
    }

    // Every property of one object, as the tree keeps them: name and value text in the order read;
    // the object list's identifiers go to `objects`.
    bool ReadAll(uint32_t type, uint32_t instance,
                 std::vector<std::pair<std::string, std::string>>& properties,
                 std::vector<std::pair<uint32_t, uint32_t>>* objects = nullptr)
    {
        const BACnetPrimitiveObjectIdentifier object(type, instance);
        // The request is encoded into the shared buf and its length goes straight to Send, so an
        // encoding failure and a send failure end the read in the same way.
        if (!Send(api.ReadPropertyMultiple(buf, sizeof buf, 0, nullptr, 0, &object, 8)))
            return false;
        CBACnetAPIResponce answer;
        // Any answer other than a complex acknowledgement, an error or a reject for example, has
        // nothing to list and fails the read.
        if (!Receive(answer) || answer.GetPDUComplexAck() == nullptr)
            return false;
        // The base pointer is narrowed to the class with the result list. One object was asked
        // for, so any count but one is a wrong answer, and checking it makes index 0 valid below.
        auto* ack = dynamic_cast<BACnetReadPropertyConditionalAck*>(answer.GetPDUComplexAck()->service_ack);
        if (ack == nullptr || ack->GetResultCount() != 1)
            return false;
        for (BACnetReadAccessResultStack& result : ack->listOfReadAccessResults[0].listOfResults)
        {
            // A property answered with something other than a value is passed over, so one
            // unreadable property does not fail the whole object.
            if (result.readResultChoice != BACnetReadAccessResultStack::kValueChoice)
                continue;
            // The identifier is also handed to the value's text conversion, so that an enumerated
            // value can be written by the names that belong to its property.
            const auto id = static_cast<uint16_t>(result.propertyIdentifier.value);
            if (id == 76)
            {
                // Without an objects list the loop does not run, yet the property is still kept
                // out of the texts. Elements that are not object identifiers come back as null and
                // are skipped. Type 8 is the device itself, left out so that it is not listed as
                // its own child.
                for (uint16_t i = 0; objects != nullptr && i < result.propertyValue.GetCount(); ++i)
                    if (const auto* element = result.propertyValue.GetPrimitiveObjectIdentifier(i))
                        if (element->objectType != 8)
                            objects->emplace_back(element->objectType, element->instance);
                continue;
            }
            char name[1024] = "";
            char value[1024] = "";
            // A property goes into the list when both texts were produced; a result of zero or
            // less from either conversion leaves it out.
            if (result.propertyIdentifier.ToString(name, sizeof name) > 0 &&
                result.propertyValue.ToEnumeratedString(value, sizeof value, id) > 0)
                properties.emplace_back(name, value);
        }
        return true;
    }

    CBACnetAPI api;
    UdpSocket socket;
    bool open = false;
    // Shared by all requests: ReadAll encodes into it and Send copies from it, so one request must
    // be sent before the next is encoded.
    uint8_t buf[1497] = {};

  private:
    uint16_t m_port;
};

std::string TypeName(uint32_t type)
{
    char text[100] = "";
    BACnetObjectTypeToString(type, text, sizeof text);
    return text;
}

// The object name among the properties read, as the tree appends it to an item.
std::string WithName(const std::string& item,
                     const std::vector<std::pair<std::string, std::string>>& properties)
{
    // The first object_name decides. An object without one keeps its plain item text.
    for (const auto& [name, value] : properties)
        if (name == "object_name")
            return item + " (" + value + ")";
    return item;
}

TEST(SimulatorReport, ReportOfADiscoveredDevice)
{
    // The angle brackets, ampersand and quotes would break HTML or XML if written raw, and the ../
    // would change a path if the name were used in one. Each check below looks for the name in
    // exactly this form.
    const std::string deviceName = "Plant <Room 2> & \"AHU\" ../1";
    const uint16_t port = QuarrowTest::FreeUdpPort();
    QuarrowTest::SimProcess sim({"--port", std::to_string(port), "--instance", "4321", "--name", deviceName});
    // The simulator's first output line is awaited before the client opens its socket, so no
    // request goes out before the simulator has reported itself.
    ASSERT_NE(sim.ReadLine(), "");
    Client client(port);
    ASSERT_TRUE(client.open);

    std::vector<std::pair<std::string, std::string>> deviceProperties;
    std::vector<std::pair<uint32_t, uint32_t>> objects;
    // The device is read first because its object list tells which objects to read next.
    ASSERT_TRUE(client.ReadAll(8, 4321, deviceProperties, &objects));
    // Eight without the device itself; the points list of the report is held to the same number
    // further down.
    ASSERT_EQ(objects.size(), 8u);

    // The tree's dump: one line per item, TABs for its depth.
    std::string dump = "Generated with Quarrow\n\nBACnet IP\n\tNetwork: 0 - Local area network\n";
    // The item ends in a space and WithName adds another before the bracket, so the line reads
    // device: 4321, two spaces, then the name in brackets. The titles expected below have the same
    // two spaces.
    dump += "\t\t" + WithName(TypeName(8) + ": 4321 ", deviceProperties) + "\n";
    // Built from the type that was asked for, not from the answer, and placed ahead of the
    // properties read.
    dump += "\t\t\tobject_type: " + TypeName(8) + "\n";
    for (const auto& [name, value] : deviceProperties)
        dump += "\t\t\t" + name + ": " + value + "\n";
    // Objects stand one level below the device: three TABs for the item, four for its properties.
    // The depth is what makes them children of the device.
    for (const auto& [type, instance] : objects)
    {
        // A fresh list for each object, since ReadAll appends and would otherwise carry over the
        // previous object's properties and name.
        std::vector<std::pair<std::string, std::string>> properties;
        ASSERT_TRUE(client.ReadAll(type, instance, properties));
        dump +=
            "\t\t\t" + WithName(TypeName(type) + ": " + std::to_string(instance) + " ", properties) + "\n";
        dump += "\t\t\t\tobject_type: " + TypeName(type) + "\n";
        for (const auto& [name, value] : properties)
            dump += "\t\t\t\t" + name + ": " + value + "\n";
    }
    // The simulator ends before the report is made, so everything in the pages comes from the
    // dump.
    EXPECT_EQ(sim.Stop(), 0);

    // mkdtemp replaces the XXXXXX in place, so the string must be writable and holds the real
    // folder name afterwards, which the removal at the end relies on.
    std::string pattern = (std::filesystem::temp_directory_path() / "quarrow-simreport-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // The slash is needed because the paths below are formed by plain concatenation.
    const std::string folder = pattern + "/";
    ui::HeadlessBackend h;
    ReportCommandHooks hooks;
    // The hooks stand in for the user's documents folder and for the tree that writes the dump.
    // They capture by reference, so folder and dump must outlive the command.
    hooks.documentsFolder = [&] { return std::optional<std::string>(folder); };
    hooks.writeDumpFile = [&](const std::string& path)
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the command goes on to read it.
        std::ofstream(path, std::ios::binary) << reportTest::WithCrLf(dump);
        return true;
    };
    CReportCommand command(h.GetContext(), hooks);
    const ReportOutcome outcome = command.GenerateReports();
    EXPECT_TRUE(outcome.Ok());

    // The texts are keyed by page file name. Looking one up with at() throws for a page that was
    // not made, which fails the test too.
    const auto texts = reportTest::CheckPages(folder + "reports");
    const std::string title = "device 4321  (" + deviceName + ")";
    EXPECT_TRUE(reportTest::AnyTextHas(texts.at("opentree.htm"), title));
    EXPECT_TRUE(reportTest::AnyTextHas(texts.at("static_devicelist.htm"), title));
    // rfind with position 0 is a starts-with test. The prefix joins the labels of network and
    // device, and exactly one page may carry it. The device name is looked for in the page's
    // texts, not in its file name.
    size_t devicePages = 0;
    for (const auto& [name, pageTexts] : texts)
        if (name.rfind("BACnetIPNetwork0 - Local area networkdevice4321", 0) == 0)
        {
            ++devicePages;
            EXPECT_TRUE(reportTest::AnyTextHas(pageTexts, deviceName)) << name;
        }
    EXPECT_EQ(devicePages, 1u);
    size_t points = 0;
    // The conditional covers the whole or-expression, so each text that starts with either prefix
    // adds 1, and any other text adds 0.
    for (const std::string& text : texts.at("static_pointslist.htm"))
        points += text.rfind("analog_", 0) == 0 || text.rfind("binary_", 0) == 0 ? 1 : 0;
    EXPECT_EQ(points, 8u);

    // The parsed file owns the document, so it has to stay in scope while the element pointers
    // below are in use.
    const reportTest::ParsedFile xml =
        reportTest::ParseXml(reportTest::ReadFile(folder + "reports/BACnet.xml"));
    ASSERT_EQ(xml.error, "");
    const TiXmlElement* device = xml.doc->RootElement()
                                     ->FirstChildElement("BACnetIP")
                                     ->FirstChildElement("Network")
                                     ->FirstChildElement("device");
    ASSERT_NE(device, nullptr);
    // The parser has already turned entities back into characters, so the comparison is with the
    // raw name. A name escaped twice would fail here.
    EXPECT_EQ(std::string(device->Attribute("id")), "4321  (" + deviceName + ")");
    bool sawName = false;
    // An element without text gives a null pointer, replaced by an empty string before the
    // comparison.
    for (const TiXmlElement* p = device->FirstChildElement("property"); p != nullptr;
         p = p->NextSiblingElement("property"))
        if (std::string(p->Attribute("name")) == "object_name")
            sawName = std::string(p->GetText() ? p->GetText() : "") == deviceName;
    EXPECT_TRUE(sawName);

    // The report data is global and would otherwise be carried into the next test in the same
    // process.
    reportMaker::theReportData.reset();
    std::error_code ignored;
    // The overload with an error code does not throw for a file system error, so a cleanup problem
    // does not fail the test.
    std::filesystem::remove_all(pattern, ignored);
}

} // namespace
