// Maps a COM port number to a serial adapter of this system, and tells one
// adapter from another by what no two of them share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the serial devices are found: the device folder (ttyS*, ttyUSB*,
// ttyACM*), the tty class folder of the kernel (which ttyS ports have a UART,
// and under each device the hardware behind it: the USB device with its serial
// number and the port it is plugged into), and the folder of udev's names
// after the adapter's maker and product (which two adapters of one kind
// without a serial number share).
struct SerialDeviceFolders
{
    std::string devices = "/dev";
    std::string ttyClass = "/sys/class/tty";
    std::string byId = "/dev/serial/by-id";
};
// Tests: a device folder of their own; the default folders are the system's.
void SetSerialDeviceFolders(const SerialDeviceFolders& folders);
SerialDeviceFolders GetSerialDeviceFolders();

// The serial devices the system has, in today's order: /dev/ttyS* (those with
// a port behind them) by number, then /dev/ttyUSB* by number, then
// /dev/ttyACM* by number.
std::vector<std::string> ListSerialDevices();
// The same list from another device folder and tty class folder (tests).
std::vector<std::string> ListSerialDevicesIn(const std::string& devices, const std::string& ttyClass);

// One serial adapter: the device file that names it, the device number that
// file had when it was looked up, and what tells it from every other adapter.
struct SerialAdapter
{
    std::string device;     // the device file; empty: the adapter is not there
    bool present = false;   // the device file was there when looked up
    uint64_t rdev = 0;      // its device number then
    std::string identity;   // what no two adapters share; empty: nothing known does
    std::string stableName; // udev's name after its maker and product, if any
    // What tells it apart, for the operator: "serial number A1", "USB port 1-2",
    // "built-in port"; empty where nothing does.
    std::string tellApart;
    bool Exists() const { return !device.empty(); }
};
// What the system says of the device file: its device number, and the
// adapter's identity: the USB serial number where the adapter has one, else
// the USB port it is plugged into, and a built-in port by its device file. An
// adapter the kernel's folder says nothing of has no identity.
SerialAdapter IdentifySerialAdapter(const std::string& device);
// The adapter whose identity this is, among those there now; !Exists when absent.
SerialAdapter FindSerialAdapter(const std::string& identity);
// Whether two looks at a device found the same adapter: the same identity where
// the first had one, else the same device file with the same device number.
bool IsSameSerialAdapter(const SerialAdapter& before, const SerialAdapter& now);
// The adapter for the operator: "\"/dev/ttyUSB1\" (usb-FTDI_..._A1-if00-port0,
// serial number A1)"; an absent one by its names alone.
std::string SerialAdapterText(const SerialAdapter& adapter);

// The program's table of COM numbers: each adapter identity keeps its number.
// An adapter seen for the first time takes the lowest free number (so that
// adapters present the first time keep today's order), and a number whose
// adapter is absent names nothing. Adapters without an identity take the
// lowest numbers left, as they come today. An empty path: no table, today's
// order.
void SetSerialPortTable(const std::string& path);
std::string GetSerialPortTable();

// One COM number and its adapter (!adapter.Exists(): absent, known by its
// identity and names from the table).
struct SerialPort
{
    int comPort = 0;
    SerialAdapter adapter;
};
// Every COM number that names an adapter, present or absent, by number. Where
// the table cannot be read or written, today's order, and tableError (when
// given) says why; else it is cleared.
std::vector<SerialPort> ListSerialPorts(std::string* tableError = nullptr);
// The adapter of COM n: an override set for that number wins, then the table.
SerialAdapter LookUpSerialPort(int comPort, std::string* tableError = nullptr);

// The device file of COM n (see LookUpSerialPort), or "" when it names none.
std::string SerialDevicePath(int comPort);

// Points COM n at any path (a pseudo-terminal in tests); an empty path removes
// the override. The path itself is the adapter's identity.
void SetSerialDeviceOverride(int comPort, const std::string& path);
