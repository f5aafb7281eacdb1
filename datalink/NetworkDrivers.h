// CNetworkDrivers: the data links of the main dialog. BACnet/IP sent through
// a UDP socket and received by packet capture, BACnet Ethernet sent and
// received through the capture, MS/TP through the node theMSTPStack.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "datalink/FrameParser.h"
#include "datalink/IPReassembler.h"
#include "datalink/NetworkTypes.h"
#include "datalink/UdpSocket.h"
#include "platform/NetInterfaces.h" // GetAdapterMACAddress, GetAdapterIPAddress
#include "platform/PacketCapture.h"
#include "platform/SerialDevice.h"
#include "settings/GrowingFile.h"

class CNetworkDrivers
{
  public:
    CNetworkDrivers();
    // Stops the MS/TP node before anything its callback uses goes away, then
    // disconnects.
    ~CNetworkDrivers();
    CNetworkDrivers(const CNetworkDrivers&) = delete;
    CNetworkDrivers& operator=(const CNetworkDrivers&) = delete;

    void SetIdleCallback(IdleCallback callback) { m_idle = callback; }
    void SetConnectedCallback(ConnectedCallback callback) { m_connected = callback; }
    // Called before the MS/TP line opens on another adapter than the one it was
    // open on before, so that what was heard there is forgotten first.
    void SetSerialLineCallback(SerialLineCallback callback) { m_serialLineChanged = callback; }

    // Brings the links in line with theSettings; idempotent. Clears the
    // enable flag of a link that cannot be opened. A link that was open and
    // failed (LinkLoss) keeps its flag and is opened again here, at most once
    // every kReopenSeconds. True when every step that ran succeeded.
    bool Connect();
    // Closes the capture, the dump and the socket (MS/TP is left alone): the
    // socket close's result when it was open, else false.
    bool Disconnect();
    // Connects, then hands every received NPDU to the callback: the capture
    // until it is empty, then the MS/TP receive queue; a link that could not be
    // connected leaves the others to be read. A capture whose read fails, a
    // socket whose receive fails, and an MS/TP node whose line failed are lost
    // links (TakeLinkLosses). The number of NPDUs handed upwards.
    int Poll(void* context, NetworkReceiveCallback callback);
    // Sleeps until a frame may be waiting on an open link (the capture, the
    // socket or the MS/TP receive queue) or maxMs have passed, whichever is first.
    void WaitForTraffic(int maxMs);

    // Sends one NPDU on one link or on every enabled link (NETWORK_ALL).
    // destinationMAC: six octets on Ethernet, the station in its first octet
    // on MS/TP; destinationIP: four octets; null means broadcast.
    // destinationPort: the UDP port of a BACnet/IP destination, 0 for the
    // BACnet/IP port of the settings (always so for a broadcast). False when
    // a link failed, or when the chosen link is disabled or unknown (so
    // nothing was sent); LastSendError tells why. A send that fails leaves its
    // link open: the next one goes out as usual. With NETWORK_ALL a link that
    // fails does not keep the NPDU from the others.
    bool Send(const uint8_t* npdu, uint16_t length, const uint8_t* destinationMAC,
              const uint8_t* destinationIP, NetworkType type, uint16_t destinationPort = 0);
    // Takes an NPDU sent by Send off every link's send queue that still holds
    // it, so that a request given up never goes out afterwards: the MS/TP
    // node's queue (a frame waits there for the token). BACnet/IP and BACnet
    // Ethernet keep no queue: Send has handed their frame to the system.
    void Withdraw(const uint8_t* npdu, uint16_t length, const uint8_t* destinationMAC, NetworkType type);
    bool SendIP(const uint8_t* destinationIP, const uint8_t* npdu, uint16_t length,
                uint16_t destinationPort = 0);
    bool SendEthernet(const uint8_t* destinationMAC, const uint8_t* npdu, uint16_t length);
    bool SendMSTP(const uint8_t* destinationMAC, const uint8_t* npdu, uint16_t length);

    // Appends one captured frame to "packets.pkt" in the documents folder
    // while traffic logging is on: every BACnet frame received, unparsable
    // ones and IPv4 fragments included. At the first frame after each connect
    // the previous capture is kept as "packets.1.pkt" (the older ones moved
    // one number on, Folders.h) and the file is made afresh. A file that
    // cannot be made is logged once, with the reason, and not tried again
    // until the next connect. A file past the growing-file limit is kept as
    // "packets.1.pkt" and a new one starts. A file that cannot be moved takes
    // the frames on, never emptied (GrowingFile.h); that is logged once. A
    // failed write (a full disk) leaves the file on its last whole frame, is
    // logged and told on screen once, and each frame tries again; the first
    // frame written again logs how many were lost.
    void DumpPacket(const CapturedFrame& frame);
    // The destination filter: all-ones, or the adapter's own MAC.
    bool IsForThisStation(const uint8_t* destination, int count) const;

    // Tests and fuzzing: the capture links read a recorded capture (taken
    // over, see PacketCapture::OpenFile) as if the adapter with this MAC had
    // been connected; no socket is opened. False when the recording cannot be
    // read.
    bool ReplayCapture(std::FILE* recording, const uint8_t ownMAC[6]);

    // The kernel filter of the capture for the links in use, so that the
    // adapter's other traffic never takes room in the capture's buffer. It
    // passes every frame the receive filters hand upwards, dump or log, and
    // more: for BACnet/IP, UDP to and from the port, every UDP fragment (only
    // the first names a port; the reassembler judges them) and IPv4 frames
    // whose headers cannot be read; for BACnet Ethernet, 802.2 LLC frames of
    // the BACnet SAP 0x82. Empty when neither link is on.
    static std::string CaptureFilter(bool ip, bool ethernet, uint16_t port);
    // How often the capture's drop counter is read.
    static constexpr int kDropCheckMs = 1000;
    // Tests and benchmarks, before a connect: the capture's kernel buffer in
    // octets, and whether the kernel filter is set.
    void SetCaptureBufferSize(int octets) { m_captureBufferSize = octets; }
    void SetKernelFilter(bool on) { m_kernelFilterWanted = on; }

    // The adapter's own MAC as read at connect (zeros until it was read).
    const uint8_t* OwnMAC() const { return m_ownMAC; }
    bool IsCaptureOpen() const { return m_capture.IsOpen(); }
    // Why the last connect could not open the capture: the adapter and the capture
    // library's own text; empty after a connect that opened it.
    const std::string& CaptureError() const { return m_captureError; }
    // Why the last start of the MS/TP node failed: the COM port, its device and
    // the system's reason; empty after a start that opened the line.
    const std::string& SerialError() const { return m_serialError; }
    // Why the table of COM numbers could not be read or written at the last
    // lookup, so that COM numbers follow today's order of the devices; empty
    // while it is kept. Logged once per reason.
    const std::string& SerialTableError() const { return m_tableError; }
    // The adapter the MS/TP node runs on (!Exists() while it runs on none).
    SerialAdapter SerialLineInUse() const;
    // The adapter the MS/TP node was last started on (a lost line waits for it).
    const SerialAdapter& SerialLine() const { return m_serialLine; }
    // The lost MS/TP line is not opened again by itself: its adapter cannot be
    // told from another.
    bool WaitsForOperator() const { return m_lostSerial.lost && m_lostSerial.noReopen; }
    // True while a link the settings enabled could not be opened (its enable
    // flag was cleared then), until the operator decides the links again.
    bool LinkFailed() const { return !m_captureError.empty() || !m_serialError.empty(); }
    // The operator decided the links afresh: the failures of earlier connects
    // are no longer the reason a link is off.
    void ForgetLinkFailures();
    bool IsSocketOpen() const { return m_socket.IsOpen(); }
    // Tests: the BACnet/IP socket's descriptor, -1 when it is closed.
    int SocketDescriptor() const { return m_socket.Descriptor(); }

    // Why the last Send failed, for the operator: the system's or the link's
    // reason and the destination ("Network is unreachable: 10.0.0.5"), those of
    // several links joined by "; ". Empty after a send that worked.
    const std::string& LastSendError() const { return m_sendError; }

    // A link lost while the program ran: its name, the reason it failed, and the
    // networks it carried (NETWORK_BACNET_IP, ..._ETHERNET, ..._MSTP), whose
    // devices may be others once it is back.
    struct LinkLoss
    {
        std::string link;
        std::string reason;
        std::vector<int> networks;
        // Not a new loss: the lost serial line was not opened again, as its COM
        // port names another device now (the reason says which).
        bool otherDevice = false;
        // The lost serial line's adapter cannot be told from another, so the
        // line is not opened again by itself; why, and what its COM port names now.
        bool noReopen = false;
        std::string waits;
    };
    // How often a lost link is tried again.
    static constexpr int kReopenSeconds = 3;
    // How often the adapter under the capture is asked whether it is up with a
    // carrier (its interface flags).
    static constexpr int kAdapterCheckMs = 1000;
    // The links lost since the last call, each loss once: a link that is opened
    // again and lost again is a new loss. A lost serial line whose COM port names
    // another device is told once per such device.
    std::vector<LinkLoss> TakeLinkLosses();
    // The networks of the links lost since the last call, as each loss is seen: what
    // was heard on them is forgotten before the poll can open them again.
    std::vector<int> TakeLostNetworks();
    // Whether the link of this type is lost now and not yet opened again
    // (BACnet/IP: its capture or its socket; BACnet Ethernet: the capture).
    bool IsLinkLost(int networkType) const;
    // The links lost now, as they were told, for the status line.
    std::vector<LinkLoss> LostLinks() const;

  private:
    bool ConnectCapture();
    // Opens the capture on the adapter with its kernel filter; the filter and
    // the drop count start afresh.
    bool OpenCapture(const std::string& adapter);
    // Sets the kernel filter for the links and port of the settings when they
    // changed since it was set; a filter that cannot be set is logged once and
    // the capture reads every frame, as without one.
    void FilterCapture();
    // Reads the capture's drop counter once every kDropCheckMs: a spell of
    // drops is logged once as it starts, and with its total once it ends.
    void CheckCaptureDrops();
    bool OpenSocket();
    bool ConnectMSTP();
    // Handles one captured frame: filters, dumps and hands its NPDU upwards.
    // True when an NPDU was handed upwards.
    bool ReceiveFrame(const CapturedFrame& frame, void* context, NetworkReceiveCallback callback);
    // Gives a fragment to the reassembler and a completed datagram to the filters.
    bool ReceiveFragment(const CapturedFrame& frame, const ReceivedFrame& fragment,
                         const ReceiveFilter& filter, void* context, NetworkReceiveCallback callback);
    // Logs the fault of a BACnet frame or hands its NPDU upwards.
    bool HandUp(const ReceivedFrame& received, uint32_t frameLength, void* context,
                NetworkReceiveCallback callback);
    int DrainMSTPQueue(void* context, NetworkReceiveCallback callback);
    // Reads the program's own IPv4 address (the settings' address of the adapter,
    // the one the socket binds to) and its subnet's directed broadcast, for the
    // receive filter; zeros where not known.
    void ReadOwnIPAddress();
    // Opens the dump for the next frame; false when it cannot be opened.
    bool OpenDump();
    void Idle() const;
    // A link that was open and failed, until it is opened again.
    struct LostLink
    {
        bool lost = false;
        std::string name;
        std::string reason;
        std::vector<int> networks;
        std::chrono::steady_clock::time_point nextTry{};
        unsigned tries = 0;
        bool noReopen = false; // waits for the operator (see LinkLoss)
    };
    // Marks a link lost: logged, and handed to TakeLinkLosses once.
    // A link that waits for the operator (waitsForOperator says why) is not
    // opened again by itself.
    void LinkLost(LostLink& link, const std::string& name, const std::string& reason,
                  std::vector<int> networks, const std::string& waitsForOperator = {});
    // The networks the capture carries now.
    static std::vector<int> CaptureNetworks();
    // A lost link was opened again: logged, and a later failure is a new loss.
    void LinkBack(LostLink& link);
    // Whether a lost link is due to be tried again now (then counted as tried).
    static bool ReopenDue(LostLink& link);
    // Opens a lost capture again, the dump going on as it was.
    bool ReopenCapture();
    // Starts the MS/TP node on this adapter of the settings' COM port.
    bool StartMSTP(const SerialAdapter& adapter);
    // Marks the capture lost after a failed read (a recording just ends the poll),
    // or as its adapter is down or without a carrier.
    void CaptureLost(const std::string& reason);
    // Asks the adapter under an open live capture, at most every
    // kAdapterCheckMs, whether it is up with a carrier; one that is not loses
    // the capture. A capture read does not fail on an adapter taken down.
    void CheckAdapter();
    // Why the adapter cannot carry frames now; "" when it can, or its flags do
    // not tell.
    static std::string AdapterDownReason();
    // Where the lost line's adapter is not back: when the COM port of the
    // settings names another device now, that is told once.
    void TellOtherSerialDevice(int port);
    // Looks up the COM port of the settings, noting a table that cannot be kept.
    SerialAdapter LookUpSerialLine(int port);
    // Marks the socket lost when its receive failed.
    void CheckSocket();
    // Adds one link's reason to LastSendError.
    void SendFailed(const std::string& reason, const std::string& destination);

    PacketCapture m_capture;
    int m_captureBufferSize = PacketCapture::kBufferSize;
    bool m_kernelFilterWanted = true;
    // The links and port the kernel filter was set for.
    struct FilterKey
    {
        bool set = false;
        bool ip = false;
        bool ethernet = false;
        uint16_t port = 0;
        bool operator==(const FilterKey&) const = default;
    };
    FilterKey m_filterKey;
    // The capture's drop counters as last read, and the spell of drops going on.
    struct DropWatch
    {
        std::chrono::steady_clock::time_point nextCheck{};
        uint32_t dropped = 0;
        uint32_t adapterDropped = 0;
        bool inSpell = false;
        std::uintmax_t spellDropped = 0;
        std::uintmax_t spellAdapterDropped = 0;
    };
    DropWatch m_drops;
    PacketDump m_dump;
    GrowingFile m_dumpFile;     // the file m_dump is opened on
    bool m_dumpStarted = false; // the previous capture was kept since the last connect
    bool m_dumpAppend = false;  // it could not be moved: frames are added to it
    IPv4Reassembler m_reassembler;
    bool m_dumpFailed = false; // the dump could not be opened since the last connect
    std::string m_captureError;
    std::string m_serialError;
    UdpSocket m_socket;
    bool m_socketTried = false; // an open of the socket was tried since the last connect
    IdleCallback m_idle = nullptr;
    ConnectedCallback m_connected = nullptr;
    uint8_t m_ownMAC[6] = {};
    uint8_t m_ownIP[4] = {};
    uint8_t m_directedBroadcast[4] = {};
    bool m_replaying = false; // the capture reads a recording (ReplayCapture)
    std::string m_sendError;
    LostLink m_lostCapture;
    LostLink m_lostSocket;
    LostLink m_lostSerial;
    std::chrono::steady_clock::time_point m_nextAdapterCheck{};
    // The adapter the MS/TP node was last started on, and its COM port: a lost
    // line is opened again only on that adapter, and a restart with the same
    // COM port stays on it.
    SerialAdapter m_serialLine;
    int m_serialPort = 0;
    // The adapter the line was last opened on since the program started.
    SerialAdapter m_heardOn;
    SerialLineCallback m_serialLineChanged = nullptr;
    std::string m_otherDeviceTold; // the other device at that COM port last told
    std::string m_tableError;
    std::string m_tableErrorLogged;
    std::vector<LinkLoss> m_losses;  // not yet taken
    std::vector<int> m_lostNetworks; // not yet taken
};
