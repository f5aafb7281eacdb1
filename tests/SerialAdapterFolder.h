// Serial adapters of a test's own: a device folder standing for /dev (ttyUSB<n>
// and ttyACM<n> linking to pseudo-terminals or plain files), udev's by-id names
// (which two adapters of one kind without a serial number share: the name
// follows the adapter plugged in last, and goes back to the other once that
// one is unplugged), the kernel's tty class folder with the USB device behind
// each tty (its serial number where it has one, the USB port it is plugged
// into), and the program's table of COM numbers, all in a folder of the test.
#pragma once

#include "platform/SerialDevice.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace serialtest
{

struct Adapter
{
    std::string serial;  // empty: the adapter has none
    std::string usbPort; // the USB port it is plugged into, "1-2"
    std::string byId;    // udev's name for it; empty: none
    bool inClass = true; // false: the kernel's folder says nothing of it
};

class AdapterFolder
{
  public:
    explicit AdapterFolder(const std::string& root)
        : m_root(root), m_dev(root + "/dev"), m_byId(root + "/dev/serial/by-id"), m_class(root + "/class")
    {
        std::filesystem::create_directories(m_byId);
        std::filesystem::create_directories(m_class);
        std::filesystem::create_directories(root + "/sys");
        SetSerialDeviceFolders({m_dev, m_class, m_byId});
        SetSerialPortTable(Table());
    }
    ~AdapterFolder()
    {
        SetSerialDeviceFolders({});
        SetSerialPortTable("");
    }
    AdapterFolder(const AdapterFolder&) = delete;
    AdapterFolder& operator=(const AdapterFolder&) = delete;

    // The adapter plugged in as tty ("ttyUSB0"), its line being terminal.
    void Plug(const std::string& tty, const std::string& terminal, const Adapter& adapter)
    {
        std::filesystem::create_symlink(terminal, Dev(tty));
        if (adapter.inClass)
        {
            const std::string usb = m_root + "/sys/usb1/" + adapter.usbPort;
            const std::string interface = usb + "/" + adapter.usbPort + ":1.0";
            std::filesystem::create_directories(interface + "/" + tty);
            std::ofstream(usb + "/idVendor") << "1a86\n";
            std::ofstream(usb + "/idProduct") << "7523\n";
            if (!adapter.serial.empty())
                std::ofstream(usb + "/serial") << adapter.serial << "\n";
            std::filesystem::create_directories(m_class + "/" + tty);
            std::filesystem::create_symlink(interface + "/" + tty, m_class + "/" + tty + "/device");
        }
        if (!adapter.byId.empty())
            PointById(adapter.byId, tty);
        m_plugged[tty] = adapter;
    }
    // Unplugged: its device file and kernel entry go; its by-id name goes too,
    // or points at another adapter that has the same name.
    void Unplug(const std::string& tty)
    {
        const Adapter adapter = m_plugged[tty];
        m_plugged.erase(tty);
        std::error_code ignored;
        std::filesystem::remove(Dev(tty), ignored);
        std::filesystem::remove_all(m_class + "/" + tty, ignored);
        if (adapter.inClass)
            std::filesystem::remove_all(m_root + "/sys/usb1/" + adapter.usbPort, ignored);
        if (adapter.byId.empty())
            return;
        std::filesystem::remove(m_byId + "/" + adapter.byId, ignored);
        for (const auto& [other, plugged] : m_plugged)
            if (plugged.byId == adapter.byId)
                PointById(adapter.byId, other);
    }
    std::string Dev(const std::string& tty) const { return m_dev + "/" + tty; }
    std::string Table() const { return m_root + "/ComPorts.txt"; }

  private:
    void PointById(const std::string& name, const std::string& tty)
    {
        std::error_code ignored;
        std::filesystem::remove(m_byId + "/" + name, ignored);
        std::filesystem::create_symlink("../../" + tty, m_byId + "/" + name);
    }

    std::string m_root, m_dev, m_byId, m_class;
    std::map<std::string, Adapter> m_plugged;
};

} // namespace serialtest
