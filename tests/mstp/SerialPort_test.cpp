// The serial line on pseudo-terminals, the COM number mapping and the stopwatch.
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include "MSTPTestSupport.h"
#include "mstp/SerialPort.h"
#include "mstp/StopWatch.h"
#include "platform/SerialDevice.h"
#include "tests/TestFolders.h"

using namespace mstptest;

namespace
{

// Drives the serial code through a pseudo-terminal pair: the fixture maps COM number 200 to the
// slave end, a test opens that number through CSerialPort and itself plays the other station on
// the master end. The mapping outlives a single test, so whoever sets it clears it again with an
// empty path. Octets cross the pair with some delay, so tests wait for a condition before they
// judge what arrived. The device mapping and order and the stopwatch are tested without a line.
constexpr int kTestComPort = 200;

// Polls about every millisecond, with one last look after the deadline, so that a condition met
// during the final sleep still counts. The condition runs many times and may gather data as it
// goes.
bool WaitFor(const std::function<bool()>& condition, int ms = 2000)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

class SerialPortOnPty : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Ok()) << "no pseudo-terminal";
        SetSerialDeviceOverride(kTestComPort, pty.slavePath);
    }
    void TearDown() override { SetSerialDeviceOverride(kTestComPort, ""); }

    // Declared before the port, so the port is destroyed first, while the pair still exists.
    PtyPair pty;
    CSerialPort port;
};

} // namespace

TEST(SerialDevice, ComNumbersMapToTheSystemsDevicesOrAnOverride)
{
    std::vector<std::string> devices = ListSerialDevices();
    EXPECT_EQ(SerialDevicePath(0), "");
    // Numbers count from 1, so with three devices 4 is the first without one.
    EXPECT_EQ(SerialDevicePath(static_cast<int>(devices.size()) + 1), "");
    if (!devices.empty())
    {
        EXPECT_EQ(SerialDevicePath(1), devices[0]);
    }
    SetSerialDeviceOverride(kTestComPort, "/dev/null-test");
    EXPECT_EQ(SerialDevicePath(kTestComPort), "/dev/null-test");
    SetSerialDeviceOverride(kTestComPort, "");
    // Without the override, 200 means the real list again: index 199, or nothing when the list is
    // shorter.
    EXPECT_EQ(SerialDevicePath(kTestComPort),
              devices.size() >= kTestComPort ? devices[kTestComPort - 1] : "");
}

// COM order from a device folder of the test's own: 8250 ports with a UART
// (type not 0, or no type file), then USB adapters as ttyUSB, then as ttyACM,
// each by number.
TEST(SerialDevice, ComOrderIsUartsThenUsbThenAcmAdaptersByNumber)
{
    testfolders::TempFolder folder;
    const std::string dev = folder.Path() + "/dev", tty = folder.Path() + "/tty";
    std::filesystem::create_directories(dev);
    // Created out of order on purpose: sorting as text would put ttyUSB10 before ttyUSB2. The last
    // three names fit no known pattern and must not be listed.
    for (const char* name :
         {"ttyACM1", "ttyUSB10", "ttyS1", "ttyACM0", "ttyS0", "ttyUSB2", "ttyS2", "ttyX3", "ttyUSBa", "tty0"})
        std::ofstream(dev + "/" + name).put('\n');
    for (auto [port, type] : {std::pair{"ttyS0", "4"}, std::pair{"ttyS1", "0"}})
    {
        std::filesystem::create_directories(tty + "/" + port);
        std::ofstream(tty + "/" + port + "/type") << type << "\n";
    }
    EXPECT_EQ(ListSerialDevicesIn(dev, tty),
              (std::vector<std::string>{dev + "/ttyS0", dev + "/ttyS2", dev + "/ttyUSB2", dev + "/ttyUSB10",
                                        dev + "/ttyACM0", dev + "/ttyACM1"}));
}

TEST(SerialPortOpen, MissingDeviceFailsAndStaysClosed)
{
    CSerialPort port;
    SetSerialDeviceOverride(kTestComPort, "/nonexistent/tty");
    EXPECT_FALSE(port.Open(kTestComPort, 38400));
    EXPECT_FALSE(port.IsOpen());
    SetSerialDeviceOverride(kTestComPort, "");
    EXPECT_FALSE(port.Open(254, 38400)); // no 254th serial device here
    EXPECT_EQ(port.BytesWaiting(), 0);
    EXPECT_EQ(port.Write(reinterpret_cast<const uint8_t*>("x"), 1), 0);
}

TEST_F(SerialPortOnPty, EveryBaudRateOfTheSettingsOpens)
{
    for (int baud : {9600, 19200, 38400, 76800, 115200})
    {
        EXPECT_TRUE(port.Open(kTestComPort, baud)) << baud;
        // Open on an open port returns true and keeps it as it is, so without this close the later
        // rates would pass untried.
        port.Close();
    }
    EXPECT_FALSE(port.Open(kTestComPort, 0));
}

TEST_F(SerialPortOnPty, TheLineIsExclusiveWhileOpenAndReleasedByClose)
{
    // A descriptor opened before the port sees the device's exclusive mode.
    const int observer = ::open(pty.slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(observer, 0);
    auto exclusive = [observer]
    {
        // Starts at -1, so that a failed ioctl is not mistaken for either state.
        int on = -1;
        EXPECT_EQ(::ioctl(observer, TIOCGEXCL, &on), 0);
        return on;
    };
    EXPECT_EQ(exclusive(), 0);
    // The second round shows that the port can be opened again after its own close.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(port.Open(kTestComPort, 38400)) << "round " << round;
        EXPECT_EQ(exclusive(), 1);
        port.Close();
        EXPECT_EQ(exclusive(), 0)
            << "exclusive mode outlives the close: a user without root cannot open it again";
    }
    ::close(observer);
}

TEST_F(SerialPortOnPty, ReadsWhatArrivesAndWritesWholeFrames)
{
    ASSERT_TRUE(port.Open(kTestComPort, 38400));
    EXPECT_TRUE(port.Open(kTestComPort, 9600)); // already open: kept as it is
    EXPECT_EQ(port.BytesWaiting(), 0);
    uint8_t buffer[16];
    EXPECT_EQ(port.Read(buffer, sizeof(buffer)), 0); // nothing waits: no blocking

    Bytes incoming = FromHex("55 FF 00 10 05 00 00 8C 0D 0A"); // raw: CR LF pass unchanged
    pty.Write(incoming);
    ASSERT_TRUE(WaitFor([&] { return port.BytesWaiting() == 10; }));
    EXPECT_EQ(port.Read(buffer, 4), 4);
    // Asks for 12 octets and gets the 6 left: a read returns what waits and does not hold out for
    // a full buffer.
    EXPECT_EQ(port.Read(buffer + 4, sizeof(buffer) - 4), 6);
    EXPECT_EQ(Bytes(buffer, buffer + 10), incoming);

    // All line feeds: output processing that turned LF into CR LF would change both length and
    // content.
    Bytes frame(511, 0x0A);
    EXPECT_EQ(port.Write(frame.data(), static_cast<int>(frame.size()) - 1), 510);
    EXPECT_EQ(port.WriteByte(0x0A), 1);
    Bytes seen;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            Bytes more = pty.ReadAvailable();
            seen.insert(seen.end(), more.begin(), more.end());
            return seen.size() >= frame.size();
        }));
    EXPECT_EQ(seen, frame);
    EXPECT_FALSE(port.HasFailed());
}

TEST_F(SerialPortOnPty, FlushInputDropsEverythingWaiting)
{
    ASSERT_TRUE(port.Open(kTestComPort, 38400));
    pty.Write(Bytes(250, 0x11));
    // All 250 must have arrived first, or late ones could land after the flush.
    ASSERT_TRUE(WaitFor([&] { return port.BytesWaiting() == 250; }));
    port.FlushInput();
    EXPECT_EQ(port.BytesWaiting(), 0);
}

TEST_F(SerialPortOnPty, HangUpIsReportedAsFailure)
{
    ASSERT_TRUE(port.Open(kTestComPort, 38400));
    pty.CloseMaster();
    EXPECT_EQ(port.BytesWaiting(), 0);
    EXPECT_TRUE(port.HasFailed());
    port.Close();
    EXPECT_FALSE(port.IsOpen());
}

TEST(StopWatch, MeasuresWholeMicrosecondsBetweenStartAndStop)
{
    auto now = std::chrono::steady_clock::time_point(std::chrono::seconds(5));
    // The watch reads `now` by reference, so the test moves time by changing it.
    CStopWatch watch([&] { return now; });
    watch.Start();
    watch.Stop();
    EXPECT_EQ(watch.GetElapsedMicroseconds(), 0.0);
    // 1500999 ns are 1500.999 microseconds, cut to 1500, not rounded to 1501. The second Stop
    // measures from the same Start.
    now += std::chrono::nanoseconds(1500999);
    watch.Stop();
    EXPECT_EQ(watch.GetElapsedMicroseconds(), 1500.0);

    CStopWatch real;
    real.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    real.Stop();
    // Only a lower bound: a sleep may last longer than asked, never shorter.
    EXPECT_GE(real.GetElapsedMicroseconds(), 5000.0);
}
