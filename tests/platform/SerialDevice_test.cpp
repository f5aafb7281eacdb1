// Which adapter a COM number names: adapters told apart by their USB serial
// number, else the USB port they are plugged into, never by udev's name after
// maker and product; and the table that keeps each adapter's COM number, over
// device folders of the test's own.
#include "platform/SerialDevice.h"
#include "tests/SerialAdapterFolder.h"
#include "tests/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace
{

using serialtest::Adapter;
using serialtest::AdapterFolder;

// Plain files stand for the lines: each has a device number of 0, so the
// identity alone tells them apart here.
class SerialDeviceTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_FALSE(root.Path().empty());
        for (const char* line : {"lineA", "lineB", "lineC"})
            std::ofstream(root.Path() + "/" + line).put('x');
    }
    std::string Line(const char* name) const { return root.Path() + "/" + name; }
    // The device file of each COM number from 1 up to the last one named, "" where absent.
    static std::vector<std::string> Devices()
    {
        std::vector<std::string> devices;
        for (const SerialPort& port : ListSerialPorts())
        {
            devices.resize(static_cast<size_t>(port.comPort));
            devices[static_cast<size_t>(port.comPort) - 1] = port.adapter.device;
        }
        return devices;
    }

    testfolders::TempFolder root{"quarrow-serial-"};
};

TEST_F(SerialDeviceTest, AnAdapterIsKnownByItsSerialNumberElseItsUsbPortNeverByItsById)
{
    AdapterFolder folder(root.Path() + "/sys");
    const std::string shared = "usb-1a86_USB2.0-Serial-if00-port0";
    folder.Plug("ttyUSB0", Line("lineA"), Adapter{"", "1-2", shared});
    folder.Plug("ttyUSB1", Line("lineB"), Adapter{"", "1-3", shared});
    folder.Plug("ttyUSB2", Line("lineC"), Adapter{"A1", "1-4", "usb-FTDI_RS485_A1-if00-port0"});
    std::ofstream(root.Path() + "/lineD").put('x');
    folder.Plug("ttyACM0", root.Path() + "/lineD", Adapter{"", "", "", false});
    const SerialAdapter first = IdentifySerialAdapter(folder.Dev("ttyUSB0"));
    const SerialAdapter second = IdentifySerialAdapter(folder.Dev("ttyUSB1"));
    const SerialAdapter numbered = IdentifySerialAdapter(folder.Dev("ttyUSB2"));
    const SerialAdapter unknown = IdentifySerialAdapter(folder.Dev("ttyACM0"));
    // Both share the by-id name (udev points it at the one plugged in last), not the identity.
    EXPECT_EQ(second.stableName, shared);
    EXPECT_NE(first.identity, second.identity);
    EXPECT_FALSE(IsSameSerialAdapter(first, second));
    EXPECT_EQ(first.tellApart, "USB port 1-2");
    EXPECT_EQ(numbered.tellApart, "serial number A1");
    EXPECT_EQ(SerialAdapterText(numbered),
              "\"" + folder.Dev("ttyUSB2") + "\" (usb-FTDI_RS485_A1-if00-port0, serial number A1)");
    EXPECT_TRUE(unknown.present);
    EXPECT_EQ(unknown.identity, "");
    // A built-in port is known by its device file.
    std::ofstream(root.Path() + "/sys/dev/ttyS0").put('x');
    EXPECT_EQ(IdentifySerialAdapter(root.Path() + "/sys/dev/ttyS0").tellApart, "built-in port");

    // The same adapter (serial number) back in another USB port and at another ttyUSB.
    folder.Unplug("ttyUSB2");
    folder.Plug("ttyUSB5", Line("lineC"), Adapter{"A1", "1-6", "usb-FTDI_RS485_A1-if00-port0"});
    EXPECT_TRUE(IsSameSerialAdapter(numbered, IdentifySerialAdapter(folder.Dev("ttyUSB5"))));
    EXPECT_EQ(FindSerialAdapter(numbered.identity).device, folder.Dev("ttyUSB5"));
    EXPECT_FALSE(FindSerialAdapter("usb port 9-9").Exists());
}

// The table of COM numbers as adapters come and go: each row plugs and
// unplugs, then the devices of COM1, COM2, ... are checked ("" for an absent
// adapter's number, which no other adapter takes).
TEST_F(SerialDeviceTest, EachAdapterKeepsItsComNumberAndAnAbsentOnesNumberIsNeverLent)
{
    AdapterFolder folder(root.Path() + "/sys");
    const Adapter a{"A1", "1-2", "usb-A"}, b{"", "1-3", "usb-shared"}, c{"", "1-4", "usb-shared"};
    const std::string usb0 = folder.Dev("ttyUSB0"), usb1 = folder.Dev("ttyUSB1"),
                      usb2 = folder.Dev("ttyUSB2");
    struct Row
    {
        const char* name;
        std::function<void()> step;
        std::vector<std::string> devices;
    };
    const Row rows[] = {
        {"the first time: today's order",
         [&]
         {
             folder.Plug("ttyUSB0", Line("lineA"), a);
             folder.Plug("ttyUSB1", Line("lineB"), b);
         },
         {usb0, usb1}},
        {"COM1's adapter unplugged: COM1 names nothing", [&] { folder.Unplug("ttyUSB0"); }, {"", usb1}},
        {"an adapter seen for the first time takes the lowest free number",
         [&] { folder.Plug("ttyUSB0", Line("lineC"), c); },
         {"", usb1, usb0}},
        {"the first adapter back at another ttyUSB keeps COM1",
         [&] { folder.Plug("ttyUSB2", Line("lineA"), a); },
         {usb2, usb1, usb0}},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        r.step();
        EXPECT_EQ(Devices(), r.devices);
    }
    EXPECT_EQ(SerialDevicePath(1), usb2);
    const SerialAdapter absent = [&]
    {
        folder.Unplug("ttyUSB1");
        return LookUpSerialPort(2);
    }();
    EXPECT_FALSE(absent.Exists());
    EXPECT_EQ(absent.tellApart, "USB port 1-3");
    // The table is the program's own file; the numbers hold from run to run.
    std::ifstream table(folder.Table());
    std::string first;
    ASSERT_TRUE(std::getline(table, first));
    EXPECT_EQ(first, "COM1\tusb 1a86:7523 serial A1 interface 1.0\tusb-A\tserial number A1");
}

TEST_F(SerialDeviceTest, ATableThatCannotBeKeptGivesTodaysOrderAndSaysWhy)
{
    AdapterFolder folder(root.Path() + "/sys");
    folder.Plug("ttyUSB0", Line("lineA"), Adapter{"A1", "1-2", ""});
    folder.Plug("ttyUSB1", Line("lineB"), Adapter{"B2", "1-3", ""});
    ASSERT_EQ(Devices(), (std::vector<std::string>{folder.Dev("ttyUSB0"), folder.Dev("ttyUSB1")}));
    folder.Unplug("ttyUSB0");
    struct Row
    {
        const char* name;
        std::string table;
        const char* reason;
    };
    const std::string unreadable = root.Path() + "/a-folder", unwritable = root.Path() + "/none/ComPorts.txt";
    std::filesystem::create_directories(unreadable);
    const Row rows[] = {
        {"cannot be read", unreadable, "cannot be read: Is a directory"},
        {"cannot be written", unwritable, "cannot be written: No such file or directory"},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        SetSerialPortTable(r.table);
        std::string error;
        const std::vector<SerialPort> ports = ListSerialPorts(&error);
        EXPECT_EQ(error, "\"" + r.table + "\" " + r.reason);
        ASSERT_EQ(ports.size(), 1u);
        EXPECT_EQ(ports[0].comPort, 1);
        EXPECT_EQ(ports[0].adapter.device, folder.Dev("ttyUSB1"));
    }
    SetSerialPortTable(folder.Table());
    std::string error = "x";
    EXPECT_EQ(Devices(), (std::vector<std::string>{"", folder.Dev("ttyUSB1")}));
    LookUpSerialPort(1, &error);
    EXPECT_EQ(error, "");
}

} // namespace
