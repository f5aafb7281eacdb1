// Maps a COM port number to the serial device path of this system.
#pragma once

#include <string>
#include <vector>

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
