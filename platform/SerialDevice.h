// Maps a COM port number to the serial device path of this system, and tells
// whether a path names the same device as before.
#pragma once

#include <string>
#include <vector>

// Where the serial devices are found: the device folder (ttyS*, ttyUSB*,
// ttyACM*), the tty class folder that says which ttyS ports have a UART, and
// the folder of stable names (symlinks named after the adapter, its maker and
// serial number, that follow the adapter to whatever ttyUSB it gets).
struct SerialDeviceFolders
{
    std::string devices = "/dev";
    std::string ttyClass = "/sys/class/tty";
    std::string byId = "/dev/serial/by-id";
};
// Tests: a device folder of their own; the default folders are the system's.
void SetSerialDeviceFolders(const SerialDeviceFolders& folders);
SerialDeviceFolders GetSerialDeviceFolders();

// The serial devices the system has, in COM order: /dev/ttyS* (those with a
// port behind them) by number, then /dev/ttyUSB* by number, then /dev/ttyACM*
// by number.
std::vector<std::string> ListSerialDevices();
// The same list from another device folder and tty class folder (tests).
std::vector<std::string> ListSerialDevicesIn(const std::string& devices, const std::string& ttyClass);

// The path of COM n (1 is the first device), or "" when there is no such
// device. An override set for that number wins over the system's list.
std::string SerialDevicePath(int comPort);

// Points COM n at any path (a pseudo-terminal in tests); an empty path removes
// the override.
void SetSerialDeviceOverride(int comPort, const std::string& path);

// Which device a path names: the path as given, the device file it resolves to
// (symlinks followed), and the stable name that resolves to the same file, if
// any. A COM number is a position in the list of devices: when one USB adapter
// goes, the next one takes its number; the stable name tells them apart.
struct SerialDeviceIdentity
{
    std::string path;
    std::string resolved; // empty: nothing there
    std::string stableName;
    bool Exists() const { return !resolved.empty(); }
};
SerialDeviceIdentity IdentifySerialDevice(const std::string& path);
// Whether `now` is the device `before` was: the same stable name where the
// device had one, else no stable name and the same device file.
bool IsSameSerialDevice(const SerialDeviceIdentity& before, const SerialDeviceIdentity& now);
// The device for the operator: "\"/dev/ttyUSB1\" (usb-FTDI_..._A1-if00-port0)".
std::string SerialDeviceText(const SerialDeviceIdentity& device);
