// Maps a COM port number to the serial device path of this system.
#include "platform/SerialDevice.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>

namespace
{

std::mutex g_overrideLock;
std::map<int, std::string>& Overrides()
{
    static std::map<int, std::string> overrides;
    return overrides;
}

// Numbers of the devices <folder>/<prefix>N, sorted.
std::vector<int> DeviceNumbers(const std::string& folder, const std::string& prefix)
{
    std::vector<int> numbers;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr)
        return numbers;
    while (dirent* entry = readdir(dir))
    {
        std::string name = entry->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        std::string digits = name.substr(prefix.size());
        if (digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            continue;
        numbers.push_back(std::atoi(digits.c_str()));
    }
    closedir(dir);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// The kernel lists every possible 8250 port; one whose UART type is 0 has
// no hardware behind it.
bool HasUart(const std::string& ttyClass, int number)
{
    std::ifstream type(ttyClass + "/ttyS" + std::to_string(number) + "/type");
    int value = -1;
    if (!(type >> value))
        return true;
    return value != 0;
}

} // namespace

std::vector<std::string> ListSerialDevices()
{
    return ListSerialDevicesIn("/dev", "/sys/class/tty");
}

std::vector<std::string> ListSerialDevicesIn(const std::string& devices, const std::string& ttyClass)
{
    std::vector<std::string> found;
    for (int n : DeviceNumbers(devices, "ttyS"))
        if (HasUart(ttyClass, n))
            found.push_back(devices + "/ttyS" + std::to_string(n));
    // USB adapters: FTDI-like ones as ttyUSB, CDC-ACM ones (many RS-485 sticks) as ttyACM.
    for (const char* prefix : {"ttyUSB", "ttyACM"})
        for (int n : DeviceNumbers(devices, prefix))
            found.push_back(devices + "/" + prefix + std::to_string(n));
    return found;
}

std::string SerialDevicePath(int comPort)
{
    {
        std::lock_guard<std::mutex> lock(g_overrideLock);
        auto it = Overrides().find(comPort);
        if (it != Overrides().end())
            return it->second;
    }
    if (comPort < 1)
        return "";
    std::vector<std::string> devices = ListSerialDevices();
    if (static_cast<size_t>(comPort) > devices.size())
        return "";
    return devices[static_cast<size_t>(comPort) - 1];
}

void SetSerialDeviceOverride(int comPort, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    if (path.empty())
        Overrides().erase(comPort);
    else
        Overrides()[comPort] = path;
}
