// Which device a COM port's path names: the stable name that follows an adapter
// to whatever ttyUSB it gets, else the device file, over a device folder of the
// test's own.
#include "platform/SerialDevice.h"
#include "tests/TestFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace
{

TEST(SerialDeviceTest, ADeviceIsTheSameOnlyByItsStableNameElseItsDeviceFile)
{
    testfolders::TempFolder root("quarrow-serial-");
    ASSERT_FALSE(root.Path().empty());
    const std::string dev = root.Path() + "/dev", byId = dev + "/serial/by-id";
    std::filesystem::create_directories(byId);
    for (const char* file : {"lineA", "lineB"})
        std::ofstream(dev + "/" + file).put('x');
    SetSerialDeviceFolders({dev, root.Path() + "/class", byId});
    struct Restore
    {
        ~Restore() { SetSerialDeviceFolders({}); }
    } restore;
    // ttyUSB<n> -> line, and the stable name -> ttyUSB<n>, as udev makes them.
    const auto plug = [&](int n, const char* line, const char* stableName)
    {
        std::filesystem::create_symlink(line, dev + "/ttyUSB" + std::to_string(n));
        if (stableName != nullptr)
            std::filesystem::create_symlink("../../ttyUSB" + std::to_string(n), byId + "/" + stableName);
    };
    const auto unplugAll = [&]
    {
        for (const auto& entry : std::filesystem::directory_iterator(byId))
            std::filesystem::remove(entry.path());
        for (int n : {0, 1})
            std::filesystem::remove(dev + "/ttyUSB" + std::to_string(n));
    };
    const auto com1 = [] { return IdentifySerialDevice(SerialDevicePath(1)); };
    struct Row
    {
        const char* name;
        std::function<void()> before, now;
        bool same;
    };
    const Row rows[] = {
        {"the same adapter back at another ttyUSB", [&] { plug(0, "lineA", "usb-A"); },
         [&] { plug(1, "lineB", "usb-A"); }, true},
        {"another adapter at the COM number", [&] { plug(0, "lineA", "usb-A"); },
         [&] { plug(1, "lineB", "usb-B"); }, false},
        {"the same file without its stable name", [&] { plug(0, "lineA", "usb-A"); },
         [&] { plug(0, "lineA", nullptr); }, false},
        {"no stable name, the same file", [&] { plug(0, "lineA", nullptr); },
         [&] { plug(0, "lineA", nullptr); }, true},
        {"no stable name, another file", [&] { plug(0, "lineA", nullptr); },
         [&] { plug(0, "lineB", nullptr); }, false},
        {"nothing at the COM number", [&] { plug(0, "lineA", "usb-A"); }, [] {}, false},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        r.before();
        const SerialDeviceIdentity before = com1();
        ASSERT_TRUE(before.Exists());
        unplugAll();
        r.now();
        const SerialDeviceIdentity now = com1();
        EXPECT_EQ(IsSameSerialDevice(before, now), r.same)
            << SerialDeviceText(before) << " then " << SerialDeviceText(now);
        unplugAll();
    }
    plug(0, "lineA", "usb-A");
    EXPECT_EQ(SerialDeviceText(com1()), "\"" + dev + "/ttyUSB0\" (usb-A)");
}

} // namespace
