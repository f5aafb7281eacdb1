// Loopback stand-ins of a network with many devices for the discovery tests and the
// discovery benchmark: a relay that carries the program's broadcasts to each device
// address, a scripted device for the object list read by index, and a sender of
// many I-Am answers at once.
#pragma once

#include "bacnetapi/BACnetReadProperty.h"
#include "bacnetapi/CBACnetAPIResponce.h"
#include "bacnetapi/CBACnetRequestPDUs.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace discoverytest
{

// A UDP socket bound to address:port with SO_REUSEADDR; -1 when it cannot be had.
inline int BoundSocket(const char* address, uint16_t port)
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return -1;
    const int on = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address, &local.sin_addr) != 1 ||
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
    {
        close(s);
        return -1;
    }
    return s;
}

inline bool SendTo(int s, const char* address, uint16_t port, const uint8_t* data, size_t size)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, address, &to.sin_addr);
    return sendto(s, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(size);
}

// Devices bound to their own loopback addresses never see a broadcast. The relay
// takes what the program broadcasts on its port and hands it to every device
// address by unicast, sent from the program's own address and port, so each
// device answers the program as it would answer a broadcast.
class BroadcastRelay
{
  public:
    BroadcastRelay(uint16_t port, std::vector<std::string> targets, const char* programAddress = "127.0.0.1")
        : m_port(port), m_targets(std::move(targets))
    {
        m_in = BoundSocket("255.255.255.255", port);
        m_out = BoundSocket(programAddress, port);
        if (m_in >= 0 && m_out >= 0)
            m_thread = std::thread([this] { Run(); });
    }
    ~BroadcastRelay()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_in >= 0)
            close(m_in);
        if (m_out >= 0)
            close(m_out);
    }
    BroadcastRelay(const BroadcastRelay&) = delete;
    BroadcastRelay& operator=(const BroadcastRelay&) = delete;

    bool Ready() const { return m_thread.joinable(); }
    int Forwarded() const { return m_forwarded; }

    // Waits until every datagram broadcast so far has been carried to the devices,
    // at most the time given (false then). A datagram waits on the relay's socket
    // until the relay takes it, and the relay is busy from before it takes one
    // until it has carried it: looked at in that order, neither hides one.
    bool WaitUntilCarried(std::chrono::milliseconds most) const
    {
        const auto end = std::chrono::steady_clock::now() + most;
        for (;;)
        {
            pollfd in = {m_in, POLLIN, 0};
            const bool waiting = poll(&in, 1, 0) > 0;
            if (!waiting && !m_busy)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

  private:
    void Run()
    {
        uint8_t datagram[2048];
        while (!m_stop)
        {
            pollfd fds[2] = {{m_in, POLLIN, 0}, {m_out, POLLIN, 0}};
            if (poll(fds, 2, 20) <= 0)
                continue;
            // Answers that land on the relay's copy of the program's socket are dropped:
            // the program reads what its port receives by capture.
            if (fds[1].revents & POLLIN)
                recv(m_out, datagram, sizeof datagram, MSG_DONTWAIT);
            if (!(fds[0].revents & POLLIN))
                continue;
            m_busy = true;
            const ssize_t n = recv(m_in, datagram, sizeof datagram, MSG_DONTWAIT);
            if (n > 0)
            {
                for (const std::string& target : m_targets)
                    SendTo(m_out, target.c_str(), m_port, datagram, static_cast<size_t>(n));
                ++m_forwarded;
            }
            m_busy = false;
        }
    }

    uint16_t m_port;
    std::vector<std::string> m_targets;
    int m_in = -1;
    int m_out = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_forwarded{0};
    std::atomic<bool> m_busy{false};
    std::thread m_thread;
};

// A device that answers only ReadProperty of its object list by index: element 0
// with `count`, element n (1 <= n <= answerUpTo) with analog input n, an element
// past `listEnd` with the error invalid-array-index; anything else it leaves
// unanswered. It keeps the index of every request (-1: none).
class ScriptedListDevice
{
  public:
    ScriptedListDevice(const char* address, uint16_t port, uint32_t instance, uint32_t count,
                       uint32_t answerUpTo, uint32_t listEnd = UINT32_MAX)
        : m_instance(instance), m_count(count), m_answerUpTo(answerUpTo), m_listEnd(listEnd)
    {
        m_socket = BoundSocket(address, port);
        m_port = port;
        if (m_socket >= 0)
            m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedListDevice()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            close(m_socket);
    }
    ScriptedListDevice(const ScriptedListDevice&) = delete;
    ScriptedListDevice& operator=(const ScriptedListDevice&) = delete;

    bool Ready() const { return m_thread.joinable(); }
    std::vector<int64_t> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    size_t RequestCount() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests.size();
    }

  private:
    static void PutUnsigned(std::vector<uint8_t>& out, uint8_t tagBase, uint32_t v)
    {
        const int length = v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : v <= 0xFFFFFF ? 3 : 4;
        out.push_back(static_cast<uint8_t>(tagBase | length));
        for (int i = length - 1; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    static void PutObjectId(std::vector<uint8_t>& out, uint8_t tag, uint32_t type, uint32_t instance)
    {
        const uint32_t id = (type << 22) | instance;
        out.push_back(tag);
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(id >> (8 * i)));
    }

    void Run()
    {
        uint8_t datagram[2048];
        while (!m_stop)
        {
            pollfd waiting{m_socket, POLLIN, 0};
            if (poll(&waiting, 1, 20) <= 0)
                continue;
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            const ssize_t n = recvfrom(m_socket, datagram, sizeof datagram, MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (n <= 4)
                continue;
            HCWBACnetAPI::CBACnetAPIResponce message;
            message.Decode(datagram + 4, static_cast<uint16_t>(n - 4));
            HCWBACnetAPI::CBACnetConfirmedRequestPDU* pdu = message.GetPDUConfirmedRequest();
            auto* request =
                pdu ? dynamic_cast<HCWBACnetAPI::BACnetReadPropertyRequest*>(pdu->service_request) : nullptr;
            if (request == nullptr)
                continue;
            char address[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &from.sin_addr, address, sizeof address);
            if (request->propertyIdentifier.value == 75)
            {
                // Its object_identifier, as a device names itself to a read of it.
                std::vector<uint8_t> apdu = {0x81, 0x0A, 0, 0, 0x01, 0x00, 0x30, pdu->invoke_id, 0x0C};
                PutObjectId(apdu, 0x0C, 8, m_instance);
                apdu.insert(apdu.end(), {0x19, 75, 0x3E});
                PutObjectId(apdu, 0xC4, 8, m_instance);
                apdu.push_back(0x3F);
                apdu[3] = static_cast<uint8_t>(apdu.size());
                SendTo(m_socket, address, m_port, apdu.data(), apdu.size());
                continue;
            }
            if (request->propertyIdentifier.value != 76)
                continue;
            const bool indexed = request->propertyArrayIndex.IsValid();
            const uint32_t index = request->propertyArrayIndex.value;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(indexed ? static_cast<int64_t>(index) : -1);
            }
            if (!indexed || index > m_answerUpTo)
                continue;
            if (index > m_listEnd)
            {
                // Error class property (2), code invalid-array-index (42).
                const uint8_t error[] = {0x81,           0x0A, 0,    13,   0x01, 0x00, 0x50,
                                         pdu->invoke_id, 0x0C, 0x91, 0x02, 0x91, 0x2A};
                SendTo(m_socket, address, m_port, error, sizeof error);
                continue;
            }
            std::vector<uint8_t> apdu = {0x81, 0x0A, 0, 0, 0x01, 0x00, 0x30, pdu->invoke_id, 0x0C};
            PutObjectId(apdu, 0x0C, 8, m_instance);
            apdu.push_back(0x19);
            apdu.push_back(76);
            PutUnsigned(apdu, 0x28, index);
            apdu.push_back(0x3E);
            if (index == 0)
                PutUnsigned(apdu, 0x20, m_count);
            else
                PutObjectId(apdu, 0xC4, 0, index);
            apdu.push_back(0x3F);
            apdu[2] = static_cast<uint8_t>(apdu.size() >> 8);
            apdu[3] = static_cast<uint8_t>(apdu.size());
            SendTo(m_socket, address, m_port, apdu.data(), apdu.size());
        }
    }

    uint32_t m_instance, m_count, m_answerUpTo, m_listEnd;
    uint16_t m_port = 0;
    int m_socket = -1;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<int64_t> m_requests;
    std::thread m_thread;
};

// One I-Am of a device on network 0 as a BACnet/IP unicast datagram.
inline std::vector<uint8_t> IAmDatagram(uint32_t instance, uint16_t vendor = 7)
{
    const uint32_t id = (8u << 22) | instance;
    std::vector<uint8_t> d = {0x81,
                              0x0A,
                              0,
                              0,
                              0x01,
                              0x00,
                              0x10,
                              0x00,
                              0xC4,
                              static_cast<uint8_t>(id >> 24),
                              static_cast<uint8_t>(id >> 16),
                              static_cast<uint8_t>(id >> 8),
                              static_cast<uint8_t>(id),
                              0x22,
                              0x05,
                              0xC4,
                              0x91,
                              0x03,
                              0x22,
                              static_cast<uint8_t>(vendor >> 8),
                              static_cast<uint8_t>(vendor)};
    d[3] = static_cast<uint8_t>(d.size());
    return d;
}

} // namespace discoverytest
