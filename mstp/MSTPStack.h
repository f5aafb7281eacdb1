// The program's own BACnet MS/TP master node: send queue, master-node state
// machine over the receive machine, silence timer, frame log and its thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "mstp/MSTPCounters.h"
#include "mstp/MSTPFrame.h"
#include "mstp/MSTPFrameLog.h"
#include "mstp/MSTPReceiveFSM.h"
#include "mstp/MSTPTypes.h"
#include "mstp/SerialPort.h"
#include "mstp/StopWatch.h"

enum MSTPMasterState
{
    MSTP_MASTER_STATE_IDLE = 0,
    MSTP_MASTER_STATE_NO_TOKEN = 10,
    MSTP_MASTER_STATE_USE_TOKEN = 11,
    MSTP_MASTER_STATE_ANSWER_DATA_REQUEST = 12,
    MSTP_MASTER_STATE_DONE_WITH_TOKEN = 13,
    MSTP_MASTER_STATE_WAIT_FOR_REPLY = 14,
    MSTP_MASTER_STATE_PASS_TOKEN = 15,
    MSTP_MASTER_STATE_POLL_FOR_MASTER = 16,
};

// Words of the timing block (milliseconds for T, counts for N).
enum MSTPTimingWord
{
    MSTP_TNO_TOKEN = 1,
    MSTP_TREPLY_TIMEOUT = 2,
    MSTP_NMAX_INFO_FRAMES = 3,
    MSTP_NPOLL = 4,
    MSTP_NMAX_MASTER = 5,
    MSTP_NRETRY_TOKEN = 6,
    MSTP_NMIN_OCTETS = 7,
    MSTP_TSLOT = 8,
    MSTP_TUSAGE_TIMEOUT = 10,
};

constexpr int kMSTPTimingWords = 12;
constexpr int kMSTPSendQueueSize = 100;
constexpr int kMSTPReceiveBacklogLimit = 100;
// The length word of a queue slot whose frame the node is writing to the line.
constexpr uint16_t kMSTPSlotSending = 0xFFFF;

class CMSTPStack : public MSTPCounters
{
  public:
    // A node on a real serial port and the monotonic clock.
    CMSTPStack();
    // A node on the given line and clock (tests); the line must outlive it.
    CMSTPStack(ISerialPort* port, MSTPClock clock);
    ~CMSTPStack();
    CMSTPStack(const CMSTPStack&) = delete;
    CMSTPStack& operator=(const CMSTPStack&) = delete;

    // Opens the line, resets both machines and the queue and starts the
    // node's thread. False without a callback or when the port cannot be
    // opened. logName null means "mstp_log.txt".
    bool Start(MSTPFrameCallback callback, int comPort, int baudRate, uint8_t station, int logFlag,
               int passive, const char* logName);
    // Start on the adapter a lookup of comPort found, and no other (see
    // ISerialPort::OpenAdapter).
    bool Start(MSTPFrameCallback callback, int comPort, const SerialAdapter& adapter, int baudRate,
               uint8_t station, int logFlag, int passive, const char* logName);
    // Start without the thread: the caller drives PollStep.
    bool StartNode(MSTPFrameCallback callback, int comPort, int baudRate, uint8_t station, int logFlag,
                   int passive, const char* logName);
    // Returns once the thread has left its loop; then closes the port and log.
    void Stop();
    // Writes what happened to the frame log (moves, failures) to the debug
    // log now; the node's own thread only defers its notes (DeferDebugLog), so
    // that it never waits on the debug log.
    void ReportFrameLog();
    // Starts afresh on the node's own thread: queue emptied, input dropped.
    void Restart();
    // Queues an NPDU for a station (255 = broadcast); user-interface thread.
    bool Send(uint8_t station, const uint8_t* npdu, uint16_t length);
    // Takes an NPDU queued for a station off the queue before it goes out (its
    // request was given up); user-interface thread. A frame the node is writing
    // at this moment is waited for, so that none of it is left to go out once
    // this returns. True when a queued copy was taken off unsent.
    bool Withdraw(uint8_t station, const uint8_t* npdu, uint16_t length);

    void ThreadProc();
    void Poll();
    void PollStep();
    void MasterNodeFSM();

    void ReceiveFrames();
    void SendFrame(uint8_t frameType, uint8_t destination, const uint8_t* data, uint16_t length);
    void ResetSilenceTimer();
    unsigned GetSilenceTimer();
    // The next octet of the line, or -1 when none could be read.
    int ReadByte();

    bool IsRunning() const { return running.load(); }
    // True once the node's thread stopped because its line failed (a read error,
    // an end of file, a hang-up), until the next Stop or start.
    bool LineFailed() const { return m_lineFailed.load(); }
    // Why the line failed, read once LineFailed is true.
    std::string LineFailure() const { return m_lineFailure; }
    bool IsPortOpen() const { return m_port->IsOpen(); }
    // Why the line could not be opened at the last start (read after a failed
    // Start, on the thread that called it).
    std::string PortOpenError() const { return m_port->OpenError(); }
    int PortNumber() const { return m_comPort; }
    int BaudRate() const { return m_baudRate; }
    int QueuedFrames() const;

    // Read by other threads for display.
    std::atomic<uint8_t> TS{0};
    std::atomic<uint8_t> NS{0};
    std::atomic<uint8_t> PS{0};
    std::atomic<uint8_t> AS{0};
    std::atomic<int> SoleMaster{0};
    std::atomic<bool> running{false};

    int FrameCount = 0;
    int TokenCount = 0;
    int RetryCount = 0;
    int MasterState = MSTP_MASTER_STATE_IDLE;
    int QueueIndex = 0;
    int BytesWaiting = 0;
    CMSTPReceiveFSM Receiver;

    // Copied from the settings before every start.
    int32_t Timing[kMSTPTimingWords];

  private:
    void ResetState(uint8_t station);
    bool OpenLine(int comPort, int baudRate);
    void StateIdle();
    void StateUseToken();
    void StateDoneWithToken();
    void HandFrameReadWithToken();
    void StateWaitForReply();
    void StatePassToken();
    void StateNoToken();
    void StatePollForMaster();
    void PassToken();
    void PollStation(uint8_t station);
    uint8_t NextPollStation(uint8_t from) const;
    int Modulus() const;
    int FindQueuedFrame(int from) const;
    void DeliverFrame();
    void ConsumeFrame() { Receiver.ReceivedValidFrame = 0; }
    // Whether the node may owe the line an answer at once: the frame log is
    // written only when it owes none.
    bool AnswerOwed() const;
    // Writes the octets read since the last call to the frame log.
    void LogReceived();
    // Between frames, when no answer is owed: the octets read go to the frame
    // log, which may hand its roll-over to its own thread.
    void LogBetweenFrames();

    // The adapter the line opens on (after Start with one), else none: the COM number.
    SerialAdapter m_adapter;
    bool m_onAdapter = false;
    CSerialPort m_ownPort;
    ISerialPort* m_port;
    CStopWatch m_silence;
    CMSTPFrameLog m_log;
    std::thread m_thread;
    CMSTP_Send_Frame m_queue[kMSTPSendQueueSize];
    uint8_t send_buffer[kMSTPMaxFrameSize];
    uint8_t m_logBuffer[kMSTPMaxFrameSize]; // octets read, not yet in the frame log
    size_t m_receivedForLog = 0;
    MSTPFrameCallback m_callback = nullptr;
    int m_comPort = 0;
    int m_baudRate = 0;
    int m_logFlag = 0;
    int m_passive = 0;
    uint8_t m_replyTo = 0; // source of the request being answered
    // Written by the node's thread before it sets m_lineFailed and stops.
    std::string m_lineFailure;
    std::atomic<bool> m_lineFailed{false};
};

extern CMSTPStack theMSTPStack;
