// A scripted BACnet/IP router on loopback with simulated devices on one remote
// network behind it, whose trunk carries one request at a time, each taking the
// time given (as an MS/TP trunk does): what it is sent for its network waits in the
// router's queue until the trunk is free. A device switched off takes its request's
// turn on the trunk and answers nothing.
#pragma once

#include "tests/app/DiscoveryTestSupport.h"
#include "tools/DeviceSimulator.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace routertest
{

class ScriptedRouter
{
  public:
    // The router at `address`:`port`, the program at `program`:`port`; devices
    // firstInstance.. at stations 1..count of network `network`.
    ScriptedRouter(const char* address, const char* program, uint16_t port, uint16_t network, int count,
                   uint32_t firstInstance, std::chrono::milliseconds trunkTime)
        : m_program(program), m_port(port), m_network(network), m_trunkTime(trunkTime)
    {
        for (int station = 1; station <= count; ++station)
        {
            DeviceSimulator::Options options;
            options.instance = firstInstance + static_cast<uint32_t>(station - 1);
            options.name = "Routed " + std::to_string(options.instance);
            options.analogInputs = 2;
            options.analogOutputs = options.binaryInputs = options.binaryValues = 0;
            m_devices.emplace(static_cast<uint8_t>(station), std::make_unique<DeviceSimulator>(options));
        }
        m_socket = discoverytest::BoundSocket(address, port);
        if (m_socket >= 0)
        {
            m_receiver = std::thread([this] { Receive(); });
            m_trunk = std::thread([this] { Carry(); });
        }
    }
    ~ScriptedRouter()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_receiver.joinable())
            m_receiver.join();
        if (m_trunk.joinable())
            m_trunk.join();
        if (m_socket >= 0)
            close(m_socket);
    }
    ScriptedRouter(const ScriptedRouter&) = delete;
    ScriptedRouter& operator=(const ScriptedRouter&) = delete;

    bool Ready() const { return m_receiver.joinable(); }

    // Every device's I-Am, sent to the program from the router at once, as a router
    // passes on the I-Ams of its network.
    void Announce()
    {
        static const uint8_t kWhoIs[] = {0x81, 0x0B, 0x00, 0x08, 0x01, 0x00, 0x10, 0x08};
        std::lock_guard<std::mutex> lock(m_devicesMutex);
        for (auto& [station, device] : m_devices)
        {
            std::string line;
            const std::vector<uint8_t> answer = device->Handle(kWhoIs, sizeof kWhoIs, line);
            SendRouted(station, answer);
        }
    }

    // The device at the station hears its requests and answers none.
    void SwitchOff(uint8_t station)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_off[station] = true;
    }

    // What each station was asked (the simulator's one-line descriptions), in order.
    std::vector<std::string> Requests(uint8_t station) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto asked = m_asked.find(station);
        return asked != m_asked.end() ? asked->second : std::vector<std::string>{};
    }
    // Requests waiting in the router's queue for the trunk, the most there ever were,
    // and the requests carried.
    size_t MostQueued() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_mostQueued;
    }
    void ResetMostQueued()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_mostQueued = m_queue.size();
    }
    size_t Carried() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_carried;
    }

  private:
    struct Request
    {
        uint8_t station = 0;        // 0: every station (a broadcast on the network)
        std::vector<uint8_t> local; // the request as a whole datagram on the trunk's network
    };

    void Receive()
    {
        uint8_t datagram[2048];
        for (;;)
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop)
                    return;
            }
            pollfd in = {m_socket, POLLIN, 0};
            if (poll(&in, 1, 20) <= 0)
                continue;
            const ssize_t n = recv(m_socket, datagram, sizeof datagram, MSG_DONTWAIT);
            if (n > 0)
                Route(datagram, static_cast<size_t>(n));
        }
    }

    // Takes a datagram for the remote network into the trunk's queue, as the request
    // it is on that network.
    void Route(const uint8_t* d, size_t n)
    {
        if (n < 6 || d[0] != 0x81 || (d[1] != 0x0A && d[1] != 0x0B) || d[4] != 0x01)
            return;
        const uint8_t control = d[5];
        size_t at = 6;
        if (!(control & 0x20) || (control & 0x80))
            return; // not for a remote network, or a network layer message
        if (n < at + 3)
            return;
        const uint16_t dnet = static_cast<uint16_t>(d[at] << 8 | d[at + 1]);
        const uint8_t dlen = d[at + 2];
        at += 3;
        if (n < at + dlen)
            return;
        const uint8_t station = dlen == 1 ? d[at] : 0;
        at += dlen;
        if (control & 0x08)
        {
            if (n < at + 3)
                return;
            at += 3 + d[at + 2];
        }
        ++at; // the hop count
        if (n <= at || (dnet != m_network && dnet != 0xFFFF) || dlen > 1)
            return;
        Request request;
        request.station = station;
        request.local = {0x81, 0x0A, 0, 0, 0x01, static_cast<uint8_t>(control & 0x07)};
        request.local.insert(request.local.end(), d + at, d + n);
        request.local[2] = static_cast<uint8_t>(request.local.size() >> 8);
        request.local[3] = static_cast<uint8_t>(request.local.size());
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(std::move(request));
            m_mostQueued = std::max(m_mostQueued, m_queue.size());
        }
        m_wake.notify_all();
    }

    // The trunk: one request at a time, each taking the trunk's time before its
    // device hears it and answers.
    void Carry()
    {
        for (;;)
        {
            Request request;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop)
                    return;
                request = std::move(m_queue.front());
                m_queue.pop_front();
                // The trunk's time for this request, cut short only by the router's end.
                if (m_wake.wait_for(lock, m_trunkTime, [this] { return m_stop; }))
                    return;
                ++m_carried;
            }
            std::lock_guard<std::mutex> lock(m_devicesMutex);
            for (auto& [station, device] : m_devices)
            {
                if (request.station != 0 && request.station != station)
                    continue;
                std::string line;
                const std::vector<uint8_t> answer =
                    device->Handle(request.local.data(), request.local.size(), line);
                bool off = false;
                {
                    std::lock_guard<std::mutex> state(m_mutex);
                    m_asked[station].push_back(line);
                    off = m_off[station];
                }
                if (!off)
                    SendRouted(station, answer);
            }
        }
    }

    // The device's answer (a whole datagram on the trunk's network) sent on to the
    // program with the network and station it came from.
    void SendRouted(uint8_t station, const std::vector<uint8_t>& answer)
    {
        if (answer.size() < 6 || answer[4] != 0x01)
            return;
        const uint8_t control = answer[5];
        size_t at = 6;
        if (control & 0x20)
            at += 3 + (answer.size() > at + 2 ? answer[at + 2] : 0u) + 1;
        if (control & 0x08)
            at += 3 + (answer.size() > at + 2 ? answer[at + 2] : 0u);
        if (at >= answer.size())
            return;
        std::vector<uint8_t> out = {0x81,
                                    0x0A,
                                    0,
                                    0,
                                    0x01,
                                    static_cast<uint8_t>((control & 0x07) | 0x08),
                                    static_cast<uint8_t>(m_network >> 8),
                                    static_cast<uint8_t>(m_network),
                                    1,
                                    station};
        out.insert(out.end(), answer.begin() + static_cast<long>(at), answer.end());
        out[2] = static_cast<uint8_t>(out.size() >> 8);
        out[3] = static_cast<uint8_t>(out.size());
        discoverytest::SendTo(m_socket, m_program.c_str(), m_port, out.data(), out.size());
    }

    std::string m_program;
    uint16_t m_port;
    uint16_t m_network;
    std::chrono::milliseconds m_trunkTime;
    int m_socket = -1;
    std::mutex m_devicesMutex; // the devices, taken before m_mutex where both are
    std::map<uint8_t, std::unique_ptr<DeviceSimulator>> m_devices;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::deque<Request> m_queue;
    size_t m_mostQueued = 0;
    size_t m_carried = 0;
    std::map<uint8_t, bool> m_off;
    std::map<uint8_t, std::vector<std::string>> m_asked;
    std::thread m_receiver;
    std::thread m_trunk;
};

} // namespace routertest
