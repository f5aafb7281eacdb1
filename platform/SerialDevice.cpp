// Maps a COM port number to the serial device path of this system, and tells
// whether a path names the same device as before.
#include "platform/SerialDevice.h"

#include <algorithm>
#include <climits>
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

SerialDeviceFolders& Folders()
{
    static SerialDeviceFolders folders;
    return folders;
}

// The file a path resolves to, symlinks followed; "" when there is none.
std::string Resolved(const std::string& path)
{
    char resolved[PATH_MAX];
    if (path.empty() || realpath(path.c_str(), resolved) == nullptr)
        return "";
    return resolved;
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

void SetSerialDeviceFolders(const SerialDeviceFolders& folders)
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    Folders() = folders;
}

SerialDeviceFolders GetSerialDeviceFolders()
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    return Folders();
}

std::vector<std::string> ListSerialDevices()
{
    const SerialDeviceFolders folders = GetSerialDeviceFolders();
    return ListSerialDevicesIn(folders.devices, folders.ttyClass);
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

SerialDeviceIdentity IdentifySerialDevice(const std::string& path)
{
    SerialDeviceIdentity device;
    device.path = path;
    device.resolved = Resolved(path);
    if (!device.Exists())
        return device;
    const std::string byId = GetSerialDeviceFolders().byId;
    DIR* dir = opendir(byId.c_str());
    if (dir == nullptr)
        return device;
    // Names sorted, so that a device with two names is always known by the same one.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && Resolved(byId + "/" + name) == device.resolved)
            names.push_back(name);
    }
    closedir(dir);
    if (!names.empty())
        device.stableName = *std::min_element(names.begin(), names.end());
    return device;
}

bool IsSameSerialDevice(const SerialDeviceIdentity& before, const SerialDeviceIdentity& now)
{
    if (!before.Exists() || !now.Exists())
        return false;
    if (!before.stableName.empty())
        return now.stableName == before.stableName;
    return now.stableName.empty() && now.resolved == before.resolved;
}

std::string SerialDeviceText(const SerialDeviceIdentity& device)
{
    std::string text = "\"" + device.path + "\"";
    if (!device.stableName.empty())
        text += " (" + device.stableName + ")";
    return text;
}
