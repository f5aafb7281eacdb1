// Maps a COM port number to a serial adapter of this system, and tells one
// adapter from another by what no two of them share.
#include "platform/SerialDevice.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// Guards the overrides, the folders and the table path; g_tableLock the table file.
std::mutex g_overrideLock;
std::mutex g_tableLock;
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

std::string& TablePath()
{
    static std::string path;
    return path;
}

// COM numbers are kept for the 8-bit COM port of the settings.
constexpr int kHighestComPort = 255;

// The file a path resolves to, symlinks followed; "" when there is none.
std::string Resolved(const std::string& path)
{
    char resolved[PATH_MAX];
    if (path.empty() || realpath(path.c_str(), resolved) == nullptr)
        return "";
    return resolved;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Parent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

// The first line of a small attribute file, blanks at its ends dropped; "" when
// there is none.
std::string Attribute(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    if (!std::getline(file, line))
        return "";
    const auto blank = [](unsigned char c) { return c <= ' ' || c == 0x7F; };
    while (!line.empty() && blank(static_cast<unsigned char>(line.back())))
        line.pop_back();
    size_t start = 0;
    while (start < line.size() && blank(static_cast<unsigned char>(line[start])))
        ++start;
    return line.substr(start, 128);
}

bool FileExists(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0;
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

// The name udev gives the adapter after its maker and product: the by-id link
// that resolves to the same file. Names sorted, so that a device with two names
// is always shown by the same one.
std::string StableName(const std::string& byId, const std::string& resolved)
{
    DIR* dir = opendir(byId.c_str());
    if (dir == nullptr || resolved.empty())
    {
        if (dir != nullptr)
            closedir(dir);
        return "";
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && Resolved(byId + "/" + name) == resolved)
            names.push_back(name);
    }
    closedir(dir);
    return names.empty() ? std::string() : *std::min_element(names.begin(), names.end());
}

// Fills the identity from the kernel's tty class folder: <class>/<name>/device
// is the hardware behind the tty; a USB adapter has the USB interface
// ("1-2:1.0") and above it the USB device ("1-2", with idVendor, idProduct and,
// where the maker gave one, serial) among its parents.
void IdentifyFromClass(const std::string& ttyClass, const std::string& name, SerialAdapter& adapter)
{
    const std::string hardware = Resolved(ttyClass + "/" + name + "/device");
    if (hardware.empty())
    {
        // No word of the hardware: a built-in port is still known by its device
        // file, which no other port takes; an adapter is not.
        if (name.compare(0, 4, "ttyS") == 0)
        {
            adapter.identity = "built-in " + name;
            adapter.tellApart = "built-in port";
        }
        return;
    }
    std::string interface, usbDevice;
    std::string dir = hardware;
    for (int depth = 0; depth < 12 && !dir.empty(); ++depth, dir = Parent(dir))
    {
        if (FileExists(dir + "/idVendor"))
        {
            usbDevice = dir;
            break;
        }
        if (interface.empty() && BaseName(dir).find(':') != std::string::npos)
            interface = dir;
    }
    if (usbDevice.empty())
    {
        adapter.identity = "built-in " + name;
        adapter.tellApart = "built-in port";
        return;
    }
    // One adapter may carry several lines: its interface and the port on it tell them apart.
    std::string line;
    if (!interface.empty())
        line += " interface " + BaseName(interface).substr(BaseName(interface).find(':') + 1);
    if (const std::string port = Attribute(hardware + "/port_number"); !port.empty())
        line += " port " + port;
    const std::string serial = Attribute(usbDevice + "/serial");
    if (!serial.empty())
    {
        adapter.identity = "usb " + Attribute(usbDevice + "/idVendor") + ":" +
                           Attribute(usbDevice + "/idProduct") + " serial " + serial + line;
        adapter.tellApart = "serial number " + serial;
    }
    else
    {
        // Without a serial number the USB port it is plugged into tells it apart.
        adapter.identity = "usb port " + BaseName(usbDevice) + line;
        adapter.tellApart = "USB port " + BaseName(usbDevice);
    }
}

// ---- the table of COM numbers ----

// A field of a table line: tabs, line ends and backslashes written as escapes.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::string Unescaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' || i + 1 == text.size())
        {
            out += text[i];
            continue;
        }
        const char c = text[++i];
        out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    }
    return out;
}

struct TableEntry
{
    std::string identity;
    std::string stableName;
    std::string tellApart;
};
using Table = std::map<int, TableEntry>;

// Reads the table: "COM<n>", the identity, the stable name and what tells the
// adapter apart, tab-separated, one adapter a line. A line that does not read
// so is skipped, as is a second line for a number or an identity. False (and
// why) when the file is there and cannot be read; a missing file is an empty
// table.
bool ReadTable(const std::string& path, Table& table, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        if (errno == ENOENT)
            return true;
        error = "\"" + path + "\" cannot be read: " + std::strerror(errno);
        return false;
    }
    std::string text;
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        text.append(chunk, got);
    const bool failed = std::ferror(file) != 0;
    const int readError = errno;
    std::fclose(file);
    if (failed)
    {
        error = "\"" + path + "\" cannot be read: " + std::strerror(readError != 0 ? readError : EIO);
        return false;
    }
    std::set<std::string> identities;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        if (fields.size() < 2 || fields[0].size() < 4 || fields[0].size() > 6 ||
            fields[0].compare(0, 3, "COM") != 0)
            continue;
        const std::string digits = fields[0].substr(3);
        if (!std::all_of(digits.begin(), digits.end(), ::isdigit))
            continue;
        const int number = std::atoi(digits.c_str());
        TableEntry entry{Unescaped(fields[1]), fields.size() > 2 ? Unescaped(fields[2]) : "",
                         fields.size() > 3 ? Unescaped(fields[3]) : ""};
        if (number < 1 || number > kHighestComPort || entry.identity.empty() || table.count(number) != 0 ||
            !identities.insert(entry.identity).second)
            continue;
        table[number] = std::move(entry);
    }
    return true;
}

// Writes the table whole under another name and then moves it in place, so
// that a table is never left half written.
bool WriteTable(const std::string& path, const Table& table, std::string& error)
{
    std::string text;
    for (const auto& [number, entry] : table)
        text += "COM" + std::to_string(number) + "\t" + Escaped(entry.identity) + "\t" +
                Escaped(entry.stableName) + "\t" + Escaped(entry.tellApart) + "\n";
    const std::string fresh = path + ".new";
    {
        std::ofstream file(fresh, std::ios::binary | std::ios::trunc);
        if (!file || !file.write(text.data(), static_cast<std::streamsize>(text.size())) || !file.flush())
        {
            error = "\"" + path + "\" cannot be written: " + std::strerror(errno != 0 ? errno : EIO);
            ::unlink(fresh.c_str());
            return false;
        }
    }
    if (std::rename(fresh.c_str(), path.c_str()) != 0)
    {
        error = "\"" + path + "\" cannot be written: " + std::strerror(errno);
        ::unlink(fresh.c_str());
        return false;
    }
    return true;
}

// The devices of today's list that are there, identified.
std::vector<SerialAdapter> PresentAdapters()
{
    std::vector<SerialAdapter> present;
    for (const std::string& device : ListSerialDevices())
        if (SerialAdapter adapter = IdentifySerialAdapter(device); adapter.present)
            present.push_back(std::move(adapter));
    return present;
}

std::vector<SerialPort> TodaysOrder(const std::vector<SerialAdapter>& present)
{
    std::vector<SerialPort> ports;
    for (const SerialAdapter& adapter : present)
        ports.push_back(SerialPort{static_cast<int>(ports.size()) + 1, adapter});
    return ports;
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

SerialAdapter IdentifySerialAdapter(const std::string& device)
{
    SerialAdapter adapter;
    adapter.device = device;
    struct stat st
    {
    };
    if (device.empty() || ::stat(device.c_str(), &st) != 0)
        return adapter;
    adapter.present = true;
    adapter.rdev = static_cast<uint64_t>(st.st_rdev);
    const SerialDeviceFolders folders = GetSerialDeviceFolders();
    adapter.stableName = StableName(folders.byId, Resolved(device));
    IdentifyFromClass(folders.ttyClass, BaseName(device), adapter);
    return adapter;
}

SerialAdapter FindSerialAdapter(const std::string& identity)
{
    if (identity.empty())
        return {};
    {
        std::lock_guard<std::mutex> lock(g_overrideLock);
        for (const auto& [number, path] : Overrides())
            if ("path " + path == identity)
            {
                SerialAdapter adapter = IdentifySerialAdapter(path);
                adapter.identity = identity;
                return adapter.present ? adapter : SerialAdapter{};
            }
    }
    for (SerialAdapter& adapter : PresentAdapters())
        if (adapter.identity == identity)
            return adapter;
    return {};
}

bool IsSameSerialAdapter(const SerialAdapter& before, const SerialAdapter& now)
{
    if (!before.present || !now.present)
        return false;
    if (!before.identity.empty())
        return now.identity == before.identity;
    return now.identity.empty() && now.device == before.device && now.rdev == before.rdev;
}

std::string SerialAdapterText(const SerialAdapter& adapter)
{
    std::string names = adapter.stableName;
    if (!adapter.tellApart.empty())
        names += (names.empty() ? "" : ", ") + adapter.tellApart;
    if (!adapter.Exists())
        return names.empty() ? "\"" + adapter.identity + "\"" : names;
    return "\"" + adapter.device + "\"" + (names.empty() ? "" : " (" + names + ")");
}

void SetSerialPortTable(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    TablePath() = path;
}

std::string GetSerialPortTable()
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    return TablePath();
}

std::vector<SerialPort> ListSerialPorts(std::string* tableError)
{
    if (tableError != nullptr)
        tableError->clear();
    const std::vector<SerialAdapter> present = PresentAdapters();
    const std::string path = GetSerialPortTable();
    if (path.empty())
        return TodaysOrder(present);
    std::lock_guard<std::mutex> lock(g_tableLock);
    Table table;
    std::string error;
    if (!ReadTable(path, table, error))
    {
        if (tableError != nullptr)
            *tableError = error;
        return TodaysOrder(present);
    }
    std::map<int, SerialPort> ports;
    std::vector<bool> placed(present.size(), false);
    // The adapters the table knows keep their numbers.
    for (auto& [number, entry] : table)
    {
        ports[number] = SerialPort{number, SerialAdapter{}};
        ports[number].adapter.identity = entry.identity;
        ports[number].adapter.stableName = entry.stableName;
        ports[number].adapter.tellApart = entry.tellApart;
        for (size_t i = 0; i < present.size(); ++i)
            if (!placed[i] && present[i].identity == entry.identity)
            {
                ports[number].adapter = present[i];
                placed[i] = true;
                break;
            }
    }
    // The others, in today's order, take the lowest numbers free; those with an
    // identity keep theirs from now on.
    bool changed = false;
    int next = 1;
    for (size_t i = 0; i < present.size(); ++i)
    {
        if (placed[i])
            continue;
        while (ports.count(next) != 0)
            ++next;
        if (next > kHighestComPort)
            break;
        ports[next] = SerialPort{next, present[i]};
        if (!present[i].identity.empty())
        {
            table[next] = TableEntry{present[i].identity, present[i].stableName, present[i].tellApart};
            changed = true;
        }
    }
    // Names the table keeps for an adapter may have changed (a udev rule).
    for (auto& [number, entry] : table)
    {
        const SerialAdapter& adapter = ports[number].adapter;
        if (adapter.present &&
            (entry.stableName != adapter.stableName || entry.tellApart != adapter.tellApart))
        {
            entry.stableName = adapter.stableName;
            entry.tellApart = adapter.tellApart;
            changed = true;
        }
    }
    if (changed && !WriteTable(path, table, error))
    {
        if (tableError != nullptr)
            *tableError = error;
        return TodaysOrder(present);
    }
    std::vector<SerialPort> list;
    for (auto& [number, port] : ports)
        list.push_back(std::move(port));
    return list;
}

SerialAdapter LookUpSerialPort(int comPort, std::string* tableError)
{
    if (tableError != nullptr)
        tableError->clear();
    std::string path;
    {
        std::lock_guard<std::mutex> lock(g_overrideLock);
        auto it = Overrides().find(comPort);
        if (it != Overrides().end())
            path = it->second;
    }
    if (!path.empty())
    {
        SerialAdapter adapter = IdentifySerialAdapter(path);
        adapter.identity = "path " + path;
        return adapter;
    }
    if (comPort < 1)
        return {};
    for (SerialPort& port : ListSerialPorts(tableError))
        if (port.comPort == comPort)
            return port.adapter;
    return {};
}

std::string SerialDevicePath(int comPort)
{
    return LookUpSerialPort(comPort).device;
}

void SetSerialDeviceOverride(int comPort, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_overrideLock);
    if (path.empty())
        Overrides().erase(comPort);
    else
        Overrides()[comPort] = path;
}
