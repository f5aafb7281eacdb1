// CNetworkDrivers: the data links of the main dialog. BACnet/IP sent through
// a UDP socket and received by packet capture, BACnet Ethernet sent and
// received through the capture, MS/TP through the node theMSTPStack.
#include "datalink/NetworkDrivers.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <utility>

#include "datalink/FrameBuilder.h"
#include "datalink/MSTPReceiveQueue.h"
#include "mstp/MSTPStack.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"
#include "settings/Folders.h"
#include "settings/RepeatLimit.h"

namespace
{

static_assert(sizeof theMSTPStack.Timing == sizeof theSettings.mstpTiming, "the MS/TP timing blocks differ");

// A text field of the settings, never read past its end.
std::string SettingText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

std::string AdapterName()
{
    return SettingText(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName);
}

std::string AdapterAddress()
{
    return SettingText(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress);
}

// A file in the documents folder, or in the current directory when there is none.
std::string DocumentsFile(const char* name)
{
    std::string folder;
    return GetDocumentsFolder(folder) ? folder + name : std::string(name);
}

} // namespace

CNetworkDrivers::CNetworkDrivers() = default;

CNetworkDrivers::~CNetworkDrivers()
{
    // The node's thread is gone before anything its callback touches.
    theMSTPStack.Stop();
    Disconnect();
}

bool CNetworkDrivers::Connect()
{
    bool reopened = true;
    const bool captureWanted = theSettings.bEnabledBACnetIP || theSettings.bEnabledBACnetEth;
    if (!captureWanted && (m_capture.IsOpen() || m_lostCapture.lost))
        Disconnect();
    else if (captureWanted && m_lostCapture.lost)
        reopened = !ReopenDue(m_lostCapture) || ReopenCapture();
    else if (captureWanted && !m_capture.IsOpen() && !ConnectCapture())
        return false;
    // The links or the port may have changed under an open capture.
    FilterCapture();
    // The UDP socket serves BACnet/IP alone: BACnet Ethernet works on an adapter
    // without an IPv4 address, where the socket could not be bound.
    if (!theSettings.bEnabledBACnetIP)
    {
        m_socket.Close();
        m_socketTried = false;
        m_lostSocket = {};
    }
    else if (m_lostSocket.lost)
    {
        if (ReopenDue(m_lostSocket))
        {
            if (m_socket.Open("255.255.255.255", theSettings.bacnet_port, AdapterAddress().c_str()))
                LinkBack(m_lostSocket);
            else
                reopened = false;
        }
    }
    else if (m_capture.IsOpen() && !m_socket.IsOpen() && !m_socketTried && !OpenSocket())
        return false;
    return ConnectMSTP() && reopened;
}

// Opens the capture, reads the adapter's MAC and, for BACnet/IP, opens the
// socket. A failed capture switches BACnet/IP and Ethernet off; after a later
// failure the capture stays open, so the steps are not tried again until a
// Disconnect.
bool CNetworkDrivers::ConnectCapture()
{
    m_dumpFailed = false;
    m_dumpStarted = false;
    const std::string adapter = AdapterName();
    if (!OpenCapture(adapter))
    {
        WriteDebugLog("Networking: Error. Could not connect to Ethernet/IP network, Device=[%s]",
                      adapter.c_str());
        WriteDebugLog("Networking: Capture error=[%s]", m_capture.ErrorText().c_str());
        m_captureError = "Device=[" + adapter + "] " + m_capture.ErrorText();
        theSettings.bEnabledBACnetIP = 0;
        theSettings.bEnabledBACnetEth = 0;
        return false;
    }
    m_captureError.clear();
    ReadOwnIPAddress();
    if (m_connected != nullptr)
        m_connected();
    if (!GetAdapterMACAddress(adapter.c_str(), m_ownMAC))
    {
        WriteDebugLog("ERR. #011 - Can not open network device, Device=[%s]", adapter.c_str());
        // The capture stays open; the socket is not tried either until a Disconnect.
        m_socketTried = true;
        return false;
    }
    if (theSettings.bEnabledBACnetIP && !OpenSocket())
        return false;
    WriteDebugLog("Networking: Connected to Ethernet/IP network, Device=[%s] IP=[%s]", adapter.c_str(),
                  AdapterAddress().c_str());
    return true;
}

// Opens the BACnet/IP socket on the adapter's address; tried once until the
// next Disconnect or until BACnet/IP is switched off.
bool CNetworkDrivers::OpenSocket()
{
    m_socketTried = true;
    const std::string address = AdapterAddress();
    if (!m_socket.Open("255.255.255.255", theSettings.bacnet_port, address.c_str()))
    {
        WriteDebugLog("ERR. #046 - Can not open socket for UDP connection, IP Address=[%s] port %d",
                      address.c_str(), static_cast<int>(theSettings.bacnet_port));
        return false;
    }
    return true;
}

// Stops, starts or restarts the MS/TP node as its settings ask. A node whose
// line failed is a lost link: started again at most every kReopenSeconds, its
// flag kept, on its own adapter only.
bool CNetworkDrivers::ConnectMSTP()
{
    if (!theSettings.bEnabledBACnetMSTP)
    {
        theMSTPStack.Stop();
        ClearMSTPReceiveQueue();
        m_lostSerial = {};
        m_serialLine = {};
        return true;
    }
    const int port = theSettings.iMSTPCommPort;
    // The operator chose another COM port: the lost line's adapter is no longer awaited.
    if (m_lostSerial.lost && port != m_serialPort)
        m_lostSerial = {};
    if (theMSTPStack.LineFailed())
    {
        // Read before the stop, which forgets it; the node's thread has left its loop.
        const std::string reason = theMSTPStack.LineFailure();
        theMSTPStack.Stop();
        m_otherDeviceTold.clear();
        std::string waits;
        if (m_serialLine.identity.empty())
        {
            // Nothing tells this adapter from one that takes its place: the line
            // waits for the operator, who is told what the COM port names now.
            const SerialAdapter there = LookUpSerialLine(port);
            waits = "its adapter " + SerialAdapterText(m_serialLine) + " cannot be told from another; COM" +
                    std::to_string(port) + " names " +
                    (there.Exists() ? SerialAdapterText(there) : std::string("no device")) + " now";
        }
        LinkLost(m_lostSerial, "MS/TP on COM" + std::to_string(port), reason, {NETWORK_BACNET_MSTP}, waits);
    }
    if (m_lostSerial.lost)
    {
        if (m_lostSerial.noReopen || !ReopenDue(m_lostSerial))
            return true;
        // Only the adapter that was lost, on whatever device file it has now.
        const SerialAdapter back = FindSerialAdapter(m_serialLine.identity);
        if (!back.Exists())
        {
            TellOtherSerialDevice(port);
            return false;
        }
        if (!StartMSTP(back))
            return false;
        LinkBack(m_lostSerial);
        return true;
    }
    const int baud = theSettings.iMSTPBaudRate;
    const uint8_t station = theSettings.iMSTPMacAddress;
    if (theMSTPStack.IsPortOpen() && theMSTPStack.IsRunning() && theMSTPStack.PortNumber() == port &&
        theMSTPStack.BaudRate() == baud && theMSTPStack.TS == station)
        return true;
    // A restart with the same COM port stays on the adapter the node has open,
    // whatever the COM port names now; else the COM port is looked up.
    const bool restart = theMSTPStack.IsPortOpen() && m_serialLine.present && m_serialPort == port;
    if (!StartMSTP(restart ? m_serialLine : LookUpSerialLine(port)))
    {
        theSettings.bEnabledBACnetMSTP = 0;
        m_serialLine = {};
        WriteDebugLog("ERR. #006 - Can not open serial port, port=[%d] baud=[%d] mac=[0x%02X]", port, baud,
                      static_cast<unsigned>(station));
        m_serialError = "COM" + std::to_string(port) + ": " + theMSTPStack.PortOpenError();
        WriteDebugLog("Networking: Serial port error=[%s]", m_serialError.c_str());
        return false;
    }
    m_serialError.clear();
    return true;
}

SerialAdapter CNetworkDrivers::LookUpSerialLine(int port)
{
    const SerialAdapter adapter = LookUpSerialPort(port, &m_tableError);
    if (!m_tableError.empty() && m_tableError != m_tableErrorLogged)
        WriteDebugLog("Networking: The table of COM numbers is not kept, COM numbers follow today's order of "
                      "the serial devices: %s",
                      m_tableError.c_str());
    m_tableErrorLogged = m_tableError;
    return adapter;
}

SerialAdapter CNetworkDrivers::SerialLineInUse() const
{
    return theMSTPStack.IsPortOpen() && !m_lostSerial.lost ? m_serialLine : SerialAdapter{};
}

bool CNetworkDrivers::StartMSTP(const SerialAdapter& adapter)
{
    theMSTPStack.Stop();
    ClearMSTPReceiveQueue();
    std::memcpy(theMSTPStack.Timing, theSettings.mstpTiming, sizeof theMSTPStack.Timing);
    const std::string log = DocumentsFile("mstp_log.txt");
    const int port = theSettings.iMSTPCommPort;
    // What was heard on another adapter says nothing of the stations on this one.
    if (m_heardOn.present && adapter.present && !IsSameSerialAdapter(m_heardOn, adapter))
    {
        if (m_serialLineChanged != nullptr)
            m_serialLineChanged();
        m_heardOn = {};
    }
    if (!theMSTPStack.Start(&MSTPStackCallBack, port, adapter, theSettings.iMSTPBaudRate,
                            theSettings.iMSTPMacAddress, theSettings.trafficLogging, 0, log.c_str()))
        return false;
    m_serialLine = adapter;
    m_serialPort = port;
    m_heardOn = adapter;
    WriteDebugLog("Networking: MS/TP on COM%d opened on %s", port, SerialAdapterText(adapter).c_str());
    return true;
}

void CNetworkDrivers::TellOtherSerialDevice(int port)
{
    const SerialAdapter now = LookUpSerialLine(port);
    // Nothing at the COM port (its adapter absent): the tries go on without a word.
    if (!now.Exists())
        return;
    const std::string text = SerialAdapterText(now);
    if (text == m_otherDeviceTold)
        return;
    m_otherDeviceTold = text;
    const std::string reason = "COM" + std::to_string(port) + " now names " + text +
                               ", not the adapter that was lost, " + SerialAdapterText(m_serialLine);
    WriteDebugLog("Networking: %s not opened again: %s", m_lostSerial.name.c_str(), reason.c_str());
    m_losses.push_back(LinkLoss{m_lostSerial.name, reason, {NETWORK_BACNET_MSTP}, true, false, {}});
}

std::string CNetworkDrivers::CaptureFilter(bool ip, bool ethernet, uint16_t port)
{
    std::string expression;
    if (ip)
    {
        // An IPv4 header shorter than its minimum, of another version, or
        // running past the frame is logged by the receive filters whatever
        // its protocol; a UDP header past the frame likewise, whatever its
        // port. The length tests come first: a load past the frame's end
        // would refuse the frame.
        const std::string header = "(ip[0] & 0x0f) * 4";
        expression = "(ip and (len < 34 or (ip[0] & 0xf0) != 0x40 or (ip[0] & 0x0f) < 5 or len < 14 + " +
                     header + " or (ip proto 17 and ((ip[6:2] & 0x3fff) != 0 or len < 22 + " + header +
                     " or udp port " + std::to_string(port) + "))))";
    }
    if (ethernet)
        expression += std::string(expression.empty() ? "" : " or ") + "(ether[14:2] = 0x8282)";
    return expression;
}

bool CNetworkDrivers::OpenCapture(const std::string& adapter)
{
    if (!m_capture.Open(adapter, m_captureBufferSize))
        return false;
    m_filterKey = {};
    m_drops = {};
    m_drops.nextCheck = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDropCheckMs);
    FilterCapture();
    return true;
}

void CNetworkDrivers::FilterCapture()
{
    if (!m_capture.IsOpen() || m_replaying || !m_kernelFilterWanted)
        return;
    const FilterKey key{true, theSettings.bEnabledBACnetIP != 0, theSettings.bEnabledBACnetEth != 0,
                        theSettings.bacnet_port};
    if (key == m_filterKey)
        return;
    // Tried once for these links: a filter the adapter refuses leaves the
    // capture reading every frame, which the receive filters sort as ever.
    m_filterKey = key;
    const std::string expression = CaptureFilter(key.ip, key.ethernet, key.port);
    if (m_capture.SetFilter(expression))
        WriteDebugLog("Networking: Capture filter set, Device=[%s] Filter=[%s]", AdapterName().c_str(),
                      expression.c_str());
    else
        WriteDebugLog("Networking: Capture filter cannot be set, Device=[%s] Error=[%s]; every frame of the "
                      "adapter is read",
                      AdapterName().c_str(), m_capture.ErrorText().c_str());
}

void CNetworkDrivers::CheckCaptureDrops()
{
    if (!m_capture.IsOpen() || m_replaying)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_drops.nextCheck)
        return;
    m_drops.nextCheck = now + std::chrono::milliseconds(kDropCheckMs);
    PacketCapture::Statistics counters;
    if (!m_capture.ReadStatistics(counters))
        return;
    // The counters wrap at 2^32: their differences do not.
    const uint32_t dropped = counters.dropped - m_drops.dropped;
    const uint32_t adapterDropped = counters.adapterDropped - m_drops.adapterDropped;
    m_drops.dropped = counters.dropped;
    m_drops.adapterDropped = counters.adapterDropped;
    const std::string adapter = AdapterName();
    if (dropped > 0 && !m_drops.inSpell)
    {
        // Told once as the spell starts; the adapter's own drops are named
        // beside them, as they too are frames the program never saw.
        m_drops.inSpell = true;
        m_drops.spellDropped = 0;
        m_drops.spellAdapterDropped = 0;
        if (adapterDropped > 0)
            WriteDebugLog("Networking: %u frames dropped by the capture, %u more by the adapter, Device=[%s]",
                          dropped, adapterDropped, adapter.c_str());
        else
            WriteDebugLog("Networking: %u frames dropped by the capture, Device=[%s]", dropped,
                          adapter.c_str());
    }
    else if (dropped == 0 && m_drops.inSpell)
    {
        // The spell's total, once it is over.
        m_drops.inSpell = false;
        WriteDebugLog("Networking: The capture drops no more frames, %ju dropped in all, %ju more by the "
                      "adapter, Device=[%s]",
                      m_drops.spellDropped, m_drops.spellAdapterDropped, adapter.c_str());
    }
    if (m_drops.inSpell)
    {
        m_drops.spellDropped += dropped;
        m_drops.spellAdapterDropped += adapterDropped;
    }
}

bool CNetworkDrivers::ReopenCapture()
{
    const std::string adapter = AdapterName();
    // An adapter that is down or has no carrier stays lost until it can carry frames.
    if (!AdapterDownReason().empty() || !OpenCapture(adapter))
        return false;
    ReadOwnIPAddress();
    if (m_connected != nullptr)
        m_connected();
    uint8_t mac[6];
    if (GetAdapterMACAddress(adapter.c_str(), mac))
        std::memcpy(m_ownMAC, mac, sizeof m_ownMAC);
    LinkBack(m_lostCapture);
    return true;
}

void CNetworkDrivers::LinkLost(LostLink& link, const std::string& name, const std::string& reason,
                               std::vector<int> networks, const std::string& waitsForOperator)
{
    if (link.lost)
        return;
    link.lost = true;
    link.name = name;
    link.reason = reason;
    link.networks = networks;
    link.tries = 0;
    link.nextTry = std::chrono::steady_clock::now();
    link.noReopen = !waitsForOperator.empty();
    if (link.noReopen)
        WriteDebugLog("Networking: %s lost: %s; it is not opened again by itself: %s", name.c_str(),
                      reason.c_str(), waitsForOperator.c_str());
    else
        WriteDebugLog("Networking: %s lost: %s; it is opened again every %d seconds", name.c_str(),
                      reason.c_str(), kReopenSeconds);
    m_lostNetworks.insert(m_lostNetworks.end(), networks.begin(), networks.end());
    m_losses.push_back(LinkLoss{name, reason, std::move(networks), false, link.noReopen, waitsForOperator});
}

void CNetworkDrivers::LinkBack(LostLink& link)
{
    WriteDebugLog("Networking: %s opened again, at try %u", link.name.c_str(), link.tries);
    link = {};
}

bool CNetworkDrivers::ReopenDue(LostLink& link)
{
    const auto now = std::chrono::steady_clock::now();
    if (now < link.nextTry)
        return false;
    link.nextTry = now + std::chrono::seconds(kReopenSeconds);
    ++link.tries;
    return true;
}

std::vector<CNetworkDrivers::LinkLoss> CNetworkDrivers::TakeLinkLosses()
{
    std::vector<LinkLoss> taken;
    taken.swap(m_losses);
    return taken;
}

std::vector<int> CNetworkDrivers::TakeLostNetworks()
{
    std::vector<int> taken;
    taken.swap(m_lostNetworks);
    return taken;
}

bool CNetworkDrivers::IsLinkLost(int networkType) const
{
    switch (networkType)
    {
    case NETWORK_BACNET_IP:
        return m_lostCapture.lost || m_lostSocket.lost;
    case NETWORK_BACNET_ETHERNET:
        return m_lostCapture.lost;
    case NETWORK_BACNET_MSTP:
        return m_lostSerial.lost;
    default:
        return false;
    }
}

std::vector<CNetworkDrivers::LinkLoss> CNetworkDrivers::LostLinks() const
{
    std::vector<LinkLoss> lost;
    for (const LostLink* link : {&m_lostCapture, &m_lostSocket, &m_lostSerial})
        if (link->lost)
            lost.push_back(LinkLoss{link->name, link->reason, link->networks, false, link->noReopen, {}});
    return lost;
}

std::vector<int> CNetworkDrivers::CaptureNetworks()
{
    std::vector<int> networks;
    if (theSettings.bEnabledBACnetIP)
        networks.push_back(NETWORK_BACNET_IP);
    if (theSettings.bEnabledBACnetEth)
        networks.push_back(NETWORK_BACNET_ETHERNET);
    return networks;
}

void CNetworkDrivers::CaptureLost(const std::string& reason)
{
    m_capture.Close();
    m_reassembler.Clear();
    LinkLost(m_lostCapture, "Capture on " + AdapterName(), reason, CaptureNetworks());
}

std::string CNetworkDrivers::AdapterDownReason()
{
    return AdapterStateText(GetAdapterState(AdapterName().c_str()));
}

void CNetworkDrivers::CheckAdapter()
{
    if (m_replaying || !m_capture.IsOpen())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_nextAdapterCheck)
        return;
    m_nextAdapterCheck = now + std::chrono::milliseconds(kAdapterCheckMs);
    if (const std::string reason = AdapterDownReason(); !reason.empty())
        CaptureLost(reason);
}

void CNetworkDrivers::CheckSocket()
{
    if (!m_socket.IsOpen() || m_socket.DiscardPending())
        return;
    const std::string reason = std::strerror(m_socket.Failure());
    m_socket.Close();
    LinkLost(m_lostSocket,
             "BACnet/IP socket on " + AdapterAddress() + ":" + std::to_string(theSettings.bacnet_port),
             reason, {NETWORK_BACNET_IP});
}

void CNetworkDrivers::ReadOwnIPAddress()
{
    std::memset(m_ownIP, 0, sizeof m_ownIP);
    std::memset(m_directedBroadcast, 0, sizeof m_directedBroadcast);
    uint8_t own[4];
    if (inet_pton(AF_INET, AdapterAddress().c_str(), own) != 1)
        return;
    std::memcpy(m_ownIP, own, sizeof m_ownIP);
    GetAdapterIPv4Broadcast(AdapterName().c_str(), own, m_directedBroadcast); // untouched when none
}

void CNetworkDrivers::ForgetLinkFailures()
{
    m_captureError.clear();
    m_serialError.clear();
    // A lost link is opened at the next connect as a link the operator asked
    // for: a failure then is told as a link that cannot be opened. A lost serial
    // line still waits for its own device where its COM port is kept: the port
    // may name another adapter now, on another trunk.
    m_lostCapture = {};
    if (m_lostSocket.lost)
        m_socketTried = false;
    m_lostSocket = {};
    // It is looked for at once, as the operator has just asked for the links.
    m_lostSerial.nextTry = std::chrono::steady_clock::now();
}

bool CNetworkDrivers::Disconnect()
{
    m_reassembler.Clear();
    m_dump.Close();
    m_dumpFailed = false;
    m_dumpStarted = false;
    m_capture.Close();
    m_replaying = false;
    m_lostCapture = {};
    m_lostSocket = {};
    m_socketTried = false;
    const bool wasOpen = m_socket.IsOpen();
    const bool closed = m_socket.Close();
    return wasOpen && closed;
}

bool CNetworkDrivers::ReplayCapture(std::FILE* recording, const uint8_t ownMAC[6])
{
    Disconnect();
    if (!m_capture.OpenFile(recording))
        return false;
    std::memcpy(m_ownMAC, ownMAC, sizeof m_ownMAC);
    ReadOwnIPAddress();
    m_socketTried = true; // a replay sends nothing
    m_replaying = true;
    return true;
}

int CNetworkDrivers::Poll(void* context, NetworkReceiveCallback callback)
{
    // A link that cannot be connected leaves the others to be read.
    Connect();
    CheckAdapter();
    int handed = 0;
    if ((theSettings.bEnabledBACnetIP || theSettings.bEnabledBACnetEth) && m_capture.IsOpen())
    {
        for (;;)
        {
            CapturedFrame frame;
            const int read = m_capture.Next(frame);
            // A failed read of a recording ends the poll, MS/TP included; a live
            // capture that fails is lost, and opened again by a later connect.
            if (read < 0 && m_replaying)
                return handed;
            if (read < 0)
            {
                // An adapter taken down makes the read fail: its state is the reason.
                const std::string down = AdapterDownReason();
                CaptureLost(down.empty() ? m_capture.ErrorText() : down);
                break;
            }
            Idle();
            if (read == 0)
                break;
            if (ReceiveFrame(frame, context, callback))
                ++handed;
        }
    }
    CheckCaptureDrops();
    CheckSocket();
    if (theSettings.bEnabledBACnetMSTP && theMSTPStack.IsRunning())
        handed += DrainMSTPQueue(context, callback);
    return handed;
}

bool CNetworkDrivers::ReceiveFrame(const CapturedFrame& frame, void* context, NetworkReceiveCallback callback)
{
    ReceiveFilter filter;
    std::memcpy(filter.ownMAC, m_ownMAC, sizeof m_ownMAC);
    filter.bacnetPort = theSettings.bacnet_port;
    filter.ipEnabled = theSettings.bEnabledBACnetIP != 0;
    filter.ethernetEnabled = theSettings.bEnabledBACnetEth != 0;
    std::memcpy(filter.ownIP, m_ownIP, sizeof m_ownIP);
    std::memcpy(filter.directedBroadcast, m_directedBroadcast, sizeof m_directedBroadcast);
    const ReceivedFrame received =
        ParseReceivedNpdu(frame.data, frame.capturedLength, frame.wireLength, filter);
    if (received.kind == FrameKind::IPFragment)
        return ReceiveFragment(frame, received, filter, context, callback);
    if (received.kind == FrameKind::Ignored)
        return false;
    // BACnet frames are dumped before they are judged, unparsable ones
    // included, so that a bad one can be looked at; a frame too short to be
    // addressed to this station is no BACnet frame.
    if (received.fault != FrameFault::EthernetHeaderCut)
        DumpPacket(frame);
    return HandUp(received, frame.capturedLength, context, callback);
}

bool CNetworkDrivers::ReceiveFragment(const CapturedFrame& frame, const ReceivedFrame& fragment,
                                      const ReceiveFilter& filter, void* context,
                                      NetworkReceiveCallback callback)
{
    const IPv4Reassembler::Outcome outcome =
        m_reassembler.Add(frame.data, fragment.payload, fragment.payloadLength, filter.bacnetPort,
                          std::chrono::steady_clock::now());
    // Each fragment is dumped as it came, so that the dump can be reassembled
    // by whoever reads it.
    if (outcome.bacnet)
        DumpPacket(frame);
    if (outcome.expired > 0)
        WriteDebugLog("Networking: %d fragmented datagram(s) dropped, not complete in time", outcome.expired);
    if (outcome.evicted)
        WriteDebugLog("Networking: Fragmented datagram dropped, too many datagrams in progress");
    const uint8_t* source = fragment.sourceIP;
    if (outcome.result == IPv4Reassembler::Result::Dropped)
        WriteDebugLog("Networking: Fragmented datagram from %u.%u.%u.%u dropped, %s", source[0], source[1],
                      source[2], source[3], outcome.reason);
    if (outcome.result != IPv4Reassembler::Result::Complete)
        return false;
    // The datagram is the driver's own copy: a handler that polls again may
    // complete the next one while this one is still being read.
    const std::vector<uint8_t> datagram = m_reassembler.TakeDatagram();
    const uint32_t size = static_cast<uint32_t>(datagram.size());
    const ReceivedFrame received = ParseReceivedNpdu(datagram.data(), size, size, filter);
    if (received.kind != FrameKind::BACnetIP && received.kind != FrameKind::Malformed)
        return false;
    return HandUp(received, size, context, callback);
}

bool CNetworkDrivers::HandUp(const ReceivedFrame& received, uint32_t frameLength, void* context,
                             NetworkReceiveCallback callback)
{
    if (received.fault != FrameFault::None)
    {
        // A BVLC message of a broadcast management device names its function.
        char function[8] = "";
        if (received.fault == FrameFault::BVLCFunctionWithoutNpdu)
            std::snprintf(function, sizeof function, " 0x%02X", static_cast<unsigned>(received.bvlcFunction));
        // The first few of each sender are logged with it, the rest counted by fault (a flood).
        const std::string kind = std::string("Networking: Frame dropped, ") + FrameFaultText(received.fault);
        const std::string sender =
            FrameSenderText(received.sourceIP, received.sourcePort, received.sourceMAC, 6);
        if (DebugLogTakesRepeat(kind, sender))
            WriteDebugLog(FromSenderText("Networking: Frame of " + std::to_string(frameLength) +
                                             " octets dropped, " + FrameFaultText(received.fault) + function,
                                         sender)
                              .c_str());
        return false;
    }
    const bool ip = received.kind == FrameKind::BACnetIP;
    // The sender's B/IP address: its IPv4 address and UDP port together.
    uint8_t address[kBIPAddressLength] = {};
    if (ip)
    {
        std::memcpy(address, received.sourceIP, 4);
        address[4] = static_cast<uint8_t>(received.sourcePort >> 8);
        address[5] = static_cast<uint8_t>(received.sourcePort);
    }
    if (callback != nullptr)
        callback(context, ip ? NETWORK_BACNET_IP : NETWORK_BACNET_ETHERNET, received.payload,
                 received.payloadLength, ip ? address : nullptr, received.sourceMAC);
    return true;
}

void CNetworkDrivers::WaitForTraffic(int maxMs)
{
    pollfd fds[3];
    nfds_t count = 0;
    const bool mstp = theSettings.bEnabledBACnetMSTP && theMSTPStack.IsRunning();
    for (const int fd :
         {m_capture.SelectableDescriptor(), m_socket.Descriptor(), mstp ? MSTPReceiveNotifyDescriptor() : -1})
        if (fd >= 0)
            fds[count++] = pollfd{fd, POLLIN, 0};
    const timespec wait{0, static_cast<long>(maxMs < 0 ? 0 : maxMs) * 1000000L};
    if (ppoll(fds, count, &wait, nullptr) <= 0)
        return;
    // The capture delivers every datagram the socket receives as well; the
    // socket's own copies are dropped so that they do not keep the wait awake.
    m_socket.DiscardPending();
}

// Hands the queued MS/TP frames upwards, each taken off the queue before it is
// handed on, so that a handler that polls again finds only the frames not yet
// handed upwards. The queue's mutex is held for each take alone: a handler or
// the idle callback may run window work (a file dialog, a profile written)
// for as long as it likes, while the node's thread goes on queueing frames
// and keeping its token and reply windows.
int CNetworkDrivers::DrainMSTPQueue(void* context, NetworkReceiveCallback callback)
{
    theMSTPStack.ReportFrameLog();
    int handed = 0;
    CMSTP_Send_Frame frame;
    QuietMSTPReceiveNotify();
    while (TakeReceivedMSTPFrame(frame))
    {
        const uint8_t station = static_cast<uint8_t>(frame.address);
        if (callback != nullptr)
            callback(context, NETWORK_BACNET_MSTP, frame.data, frame.length, nullptr, &station);
        ++handed;
        Idle();
    }
    return handed;
}

void CNetworkDrivers::Idle() const
{
    if (m_idle != nullptr)
        m_idle();
}

bool CNetworkDrivers::Send(const uint8_t* npdu, uint16_t length, const uint8_t* destinationMAC,
                           const uint8_t* destinationIP, NetworkType type, uint16_t destinationPort)
{
    m_sendError.clear();
    if (npdu == nullptr || length == 0)
    {
        m_sendError = "nothing to send";
        return false;
    }
    const bool all = type == NETWORK_ALL;
    bool tried = false;
    bool failed = false;
    // Each link tries its frame whatever became of the others'.
    if ((type == NETWORK_BACNET_ETHERNET || all) && theSettings.bEnabledBACnetEth)
    {
        failed |= !SendEthernet(destinationMAC, npdu, length);
        tried = true;
    }
    if ((type == NETWORK_BACNET_IP || all) && theSettings.bEnabledBACnetIP)
    {
        failed |= !SendIP(destinationIP, npdu, length, destinationPort);
        tried = true;
    }
    if ((type == NETWORK_BACNET_MSTP || all) && theSettings.bEnabledBACnetMSTP)
    {
        failed |= !SendMSTP(destinationMAC, npdu, length);
        tried = true;
    }
    // A disabled or unknown link sent nothing, which is no success.
    if (!tried)
        m_sendError = all ? "no link is enabled" : "the link is not enabled";
    return tried && !failed;
}

void CNetworkDrivers::SendFailed(const std::string& reason, const std::string& destination)
{
    if (!m_sendError.empty())
        m_sendError += "; ";
    m_sendError += reason + ": " + destination;
}

void CNetworkDrivers::Withdraw(const uint8_t* npdu, uint16_t length, const uint8_t* destinationMAC,
                               NetworkType type)
{
    if (type == NETWORK_BACNET_MSTP || type == NETWORK_ALL)
        theMSTPStack.Withdraw(destinationMAC != nullptr ? destinationMAC[0] : kMSTPBroadcast, npdu, length);
}

bool CNetworkDrivers::SendIP(const uint8_t* destinationIP, const uint8_t* npdu, uint16_t length,
                             uint16_t destinationPort)
{
    uint8_t datagram[kMaxBuiltFrame];
    char destination[16] = "255.255.255.255";
    if (destinationIP != nullptr)
        std::snprintf(destination, sizeof destination, "%u.%u.%u.%u", destinationIP[0], destinationIP[1],
                      destinationIP[2], destinationIP[3]);
    const size_t size = BuildBVLCDatagram(destinationIP == nullptr, npdu, length, datagram, sizeof datagram);
    if (size == 0)
    {
        SendFailed("the NPDU does not fit in a BACnet/IP datagram", destination);
        return false;
    }
    if (!m_socket.IsOpen())
    {
        SendFailed(m_lostSocket.lost ? "the BACnet/IP socket is lost and not yet open again"
                                     : "the BACnet/IP socket is not open",
                   destination);
        return false;
    }
    // No answer could be read while the capture is lost.
    if (m_lostCapture.lost)
    {
        SendFailed("the capture is lost and not yet open again", destination);
        return false;
    }
    // A broadcast goes to the link's own port; a device to the port of its B/IP address.
    const uint16_t port =
        destinationIP != nullptr && destinationPort != 0 ? destinationPort : theSettings.bacnet_port;
    if (m_socket.SendTo(destination, port, datagram, static_cast<int>(size)) > 0)
        return true;
    // The datagram alone failed: the socket stays open for the next one.
    const char* reason = std::strerror(m_socket.LastSendError());
    SendFailed(reason, destination);
    WriteDebugLog("Networking: Datagram to %s:%u not sent: %s", destination, static_cast<unsigned>(port),
                  reason);
    return false;
}

bool CNetworkDrivers::SendEthernet(const uint8_t* destinationMAC, const uint8_t* npdu, uint16_t length)
{
    uint8_t frame[kMaxBuiltFrame];
    const size_t size = BuildEthernetFrame(destinationMAC, m_ownMAC, npdu, length, frame, sizeof frame);
    char destination[18] = "FF:FF:FF:FF:FF:FF";
    if (destinationMAC != nullptr)
        std::snprintf(destination, sizeof destination, "%02X:%02X:%02X:%02X:%02X:%02X", destinationMAC[0],
                      destinationMAC[1], destinationMAC[2], destinationMAC[3], destinationMAC[4],
                      destinationMAC[5]);
    if (size == 0)
    {
        SendFailed("the NPDU does not fit in an Ethernet frame", destination);
        return false;
    }
    // A frame the adapter refuses fails alone: the capture stays open.
    const bool connected = Connect();
    if (connected && m_capture.Send(frame, size))
        return true;
    std::string error = connected ? m_capture.ErrorText() : std::string("the links could not be connected");
    if (m_lostCapture.lost)
        error = "the capture is lost and not yet open again";
    WriteDebugLog("ERR. #040 - Can not send Eth packet. PacketSize=[%d] Error=[%s]", static_cast<int>(size),
                  error.c_str());
    SendFailed(error, destination);
    return false;
}

bool CNetworkDrivers::SendMSTP(const uint8_t* destinationMAC, const uint8_t* npdu, uint16_t length)
{
    const uint8_t station = destinationMAC != nullptr ? destinationMAC[0] : kMSTPBroadcast;
    const std::string destination = "MS/TP station " + std::to_string(station);
    if (!theSettings.bEnabledBACnetMSTP)
    {
        SendFailed("MS/TP is not enabled", destination);
        return false;
    }
    // The node queues the frame for its token; a line write that fails leaves it
    // running, and a line that hangs up is found by its reads (a lost link).
    if (theMSTPStack.Send(station, npdu, length))
        return true;
    if (m_lostSerial.lost || theMSTPStack.LineFailed())
        SendFailed("the serial line is lost and not yet open again", destination);
    else if (!theMSTPStack.IsRunning())
        SendFailed("the MS/TP node is not running", destination);
    else if (length > kMSTPMaxSendData)
        SendFailed("the NPDU does not fit in an MS/TP frame", destination);
    else
        SendFailed("the MS/TP send queue is full", destination);
    return false;
}

void CNetworkDrivers::DumpPacket(const CapturedFrame& frame)
{
    if (!theSettings.trafficLogging)
        return;
    if (!m_dump.IsOpen() && !OpenDump())
        return;
    if (!m_dump.Write(frame))
    {
        // A full disk: the dump ends on the last whole frame, each frame tries
        // again, and the failure is told once until one is written.
        if (m_dumpFile.WriteFailed(m_dump.ErrorText()))
            WriteDebugLog("Networking: Packet dump \"%s\" cannot be written: %s", m_dumpFile.Path().c_str(),
                          m_dump.ErrorText().c_str());
        return;
    }
    if (const std::uintmax_t lost = m_dumpFile.WriteWorked(); lost > 0)
        WriteDebugLog("Networking: Packet dump \"%s\" written again, %ju frame(s) lost since it could not be",
                      m_dumpFile.Path().c_str(), lost);
    // Past the growing-file limit the dump is kept as its previous file and a
    // new one starts; one that cannot be moved takes the frames on.
    const std::uintmax_t size = m_dump.Size();
    if (!m_dumpFile.Due(size))
        return;
    std::string reason;
    if (m_dumpFile.Roll(size, reason))
    {
        m_dump.Close();
        m_dumpAppend = false;
        WriteDebugLog("Networking: Packet dump \"%s\" passed %ju octets, kept as \"%s\"",
                      m_dumpFile.Path().c_str(), GrowingFileLimit(), m_dumpFile.PreviousPath().c_str());
        OpenDump();
    }
    else if (!reason.empty())
        WriteDebugLog("Networking: Packet dump \"%s\" cannot be kept as \"%s\": %s; frames are added to it",
                      m_dumpFile.Path().c_str(), m_dumpFile.PreviousPath().c_str(), reason.c_str());
}

bool CNetworkDrivers::OpenDump()
{
    // A dump that cannot be made is logged once and not tried again until the next connect.
    if (m_dumpFailed)
        return false;
    if (!m_dumpStarted)
    {
        // The first frame since the connect: the previous capture is kept.
        m_dumpFile.SetPath(DocumentsFile("packets.pkt"));
        std::string reason;
        m_dumpAppend = m_dumpFile.StartRun(reason) == GrowingFile::Start::Append;
        if (!reason.empty())
            WriteDebugLog(
                "Networking: Packet dump \"%s\" cannot be kept as \"%s\": %s; frames are added to it",
                m_dumpFile.Path().c_str(), m_dumpFile.PreviousPath().c_str(), reason.c_str());
        m_dumpStarted = true;
    }
    const std::string& path = m_dumpFile.Path();
    if (m_dumpAppend ? m_dump.OpenAppend(m_capture, path) : m_dump.Open(m_capture, path))
        return true;
    m_dumpFailed = true;
    WriteDebugLog("Networking: Packet dump \"%s\" cannot be opened: %s", path.c_str(),
                  m_dump.ErrorText().c_str());
    TellFileFailure(path, m_dump.ErrorText());
    return false;
}

bool CNetworkDrivers::IsForThisStation(const uint8_t* destination, int count) const
{
    return count > 0 && IsForStation(destination, static_cast<size_t>(count), m_ownMAC);
}
