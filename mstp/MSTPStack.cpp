// The MS/TP master node: start and stop, its thread, the send queue, the
// receive step, the frame transmitter and the silence timer.
#include "mstp/MSTPStack.h"

#include "settings/DebugLog.h"

#include <cstdio>
#include <cstring>

CMSTPStack theMSTPStack;

namespace
{

constexpr int32_t kDefaultTiming[kMSTPTimingWords] = {100, 600, 255, 1, 50, 127, 2, 1, 10, 20, 50, 500};

// The length word owns a queue slot: the user-interface thread fills a free
// slot and publishes it by storing the length, and may withdraw a queued one
// by exchanging its length for 0; the node's thread claims a queued one by
// exchanging its length for kMSTPSlotSending before it reads the frame, and
// frees it by storing 0 after transmitting. Neither thread writes the data of
// a slot the other may read.
uint16_t LoadLength(const CMSTP_Send_Frame& slot)
{
    return std::atomic_ref<const uint16_t>(slot.length).load(std::memory_order_acquire);
}

void StoreLength(CMSTP_Send_Frame& slot, uint16_t length)
{
    std::atomic_ref<uint16_t>(slot.length).store(length, std::memory_order_release);
}

} // namespace

CMSTPStack::CMSTPStack() : CMSTPStack(nullptr, {}) {}

CMSTPStack::CMSTPStack(ISerialPort* port, MSTPClock clock)
    : m_port(port != nullptr ? port : &m_ownPort), m_silence(std::move(clock))
{
    std::memcpy(Timing, kDefaultTiming, sizeof(Timing));
    std::memset(send_buffer, 0, sizeof(send_buffer));
    ResetState(0);
}

CMSTPStack::~CMSTPStack()
{
    Stop();
}

void CMSTPStack::ResetState(uint8_t station)
{
    TS = station;
    NS = station;
    PS = station;
    AS = station;
    Receiver.Reset();
    MasterState = MSTP_MASTER_STATE_IDLE;
    RetryCount = 0;
    SoleMaster = 0;
    FrameCount = 0;
    BytesWaiting = 0;
    TokenCount = Timing[MSTP_NPOLL];
    m_replyTo = 0;
    m_receivedForLog = 0;
}

bool CMSTPStack::OpenLine(int comPort, int baudRate)
{
    if (m_port->IsOpen() && !m_port->HasFailed() && comPort == m_comPort && baudRate == m_baudRate)
    {
        m_port->FlushInput();
        return true;
    }
    m_comPort = comPort;
    m_baudRate = baudRate;
    m_port->Close();
    return m_onAdapter ? m_port->OpenAdapter(comPort, m_adapter, baudRate) : m_port->Open(comPort, baudRate);
}

bool CMSTPStack::StartNode(MSTPFrameCallback callback, int comPort, int baudRate, uint8_t station,
                           int logFlag, int passive, const char* logName)
{
    // A node still looping is stopped first; its line stays open.
    running = false;
    if (m_thread.joinable())
        m_thread.join();
    m_logFlag = logFlag;
    m_passive = passive;
    ResetState(station);
    for (CMSTP_Send_Frame& slot : m_queue)
        slot.Clear();
    QueueIndex = 0;
    if (callback == nullptr)
        return false;
    m_callback = callback;
    if (!OpenLine(comPort, baudRate))
        return false;
    m_lineFailed = false;
    m_lineFailure.clear();
    if (m_logFlag && !m_log.IsOpen())
    {
        const char* path = logName != nullptr ? logName : "mstp_log.txt";
        // The node runs without its frame log; the reason is logged once per start.
        const bool opened = m_log.Open(path);
        ReportFrameLog();
        if (!opened)
            WriteDebugLog("MSTP: Frame log \"%s\" cannot be opened: %s", path, m_log.Error().c_str());
        else if (m_log.Reopened())
            m_log.Mark("Opened again: COM" + std::to_string(comPort) + ", " + std::to_string(baudRate) +
                       " baud, station " + std::to_string(station));
    }
    running = true;
    ResetSilenceTimer();
    return true;
}

bool CMSTPStack::Start(MSTPFrameCallback callback, int comPort, int baudRate, uint8_t station, int logFlag,
                       int passive, const char* logName)
{
    m_onAdapter = false;
    if (!StartNode(callback, comPort, baudRate, station, logFlag, passive, logName))
        return false;
    m_thread = std::thread(&CMSTPStack::ThreadProc, this);
    return true;
}

bool CMSTPStack::Start(MSTPFrameCallback callback, int comPort, const SerialAdapter& adapter, int baudRate,
                       uint8_t station, int logFlag, int passive, const char* logName)
{
    // A node still looping is stopped before its adapter changes.
    running = false;
    if (m_thread.joinable())
        m_thread.join();
    // The line opens afresh on that adapter, whatever was open before.
    m_port->Close();
    m_adapter = adapter;
    m_onAdapter = true;
    if (!StartNode(callback, comPort, baudRate, station, logFlag, passive, logName))
        return false;
    m_thread = std::thread(&CMSTPStack::ThreadProc, this);
    return true;
}

void CMSTPStack::Stop()
{
    running = false;
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
    BytesWaiting = 0;
    m_port->Close();
    m_log.Close();
    ReportFrameLog();
    m_lineFailed = false;
}

void CMSTPStack::ReportFrameLog()
{
    FlushDeferredDebugLog();
}

void CMSTPStack::Restart()
{
    ResetState(TS);
    // Only the length word is touched: a frame the user-interface thread is
    // queueing at this moment is either kept or dropped whole.
    for (CMSTP_Send_Frame& slot : m_queue)
        StoreLength(slot, 0);
    QueueIndex = 0;
    if (!OpenLine(m_comPort, m_baudRate))
    {
        running = false;
        return;
    }
    ResetSilenceTimer();
}

namespace
{
constexpr int kIdleWaitMicroseconds = 500;
}

void CMSTPStack::ThreadProc()
{
    while (running)
    {
        const int stateBefore = MasterState;
        Poll();
        // A step that left the master state as it was is waiting for an octet
        // or a time-out: sleep until the next octet arrives, or for the timers'
        // resolution at most (every MS/TP time-out is whole milliseconds), so
        // that an idle node keeps no processor busy.
        if (running && MasterState == stateBefore && m_port->BytesWaiting() == 0)
            m_port->WaitForInput(kIdleWaitMicroseconds);
    }
}

void CMSTPStack::Poll()
{
    do
    {
        PollStep();
        if (m_port->HasFailed())
        {
            // The device is gone or hung up: stop instead of spinning on it, and
            // say why, for the driver that opens the line again.
            m_lineFailure = m_port->FailureText();
            // The log says where the line was lost, after what was read before.
            LogReceived();
            m_log.Mark("Line lost: " + m_lineFailure);
            m_lineFailed = true;
            running = false;
            return;
        }
        if (BytesWaiting > kMSTPReceiveBacklogLimit)
        {
            std::fputs("MSTP.FYI #035 - Not enough resources available, close down some other "
                       "applications for better performance.\n",
                       stdout);
            ++Resource_problems;
            Restart();
            ResetSilenceTimer();
        }
    } while (running && BytesWaiting > 0);
}

void CMSTPStack::PollStep()
{
    ReceiveFrames();
    if (!m_passive)
        MasterNodeFSM();
    // The log is written once the step has answered what it read.
    LogReceived();
    if (!AnswerOwed())
        LogBetweenFrames();
}

void CMSTPStack::LogBetweenFrames()
{
    LogReceived();
    m_log.FrameBoundary();
}

bool CMSTPStack::AnswerOwed() const
{
    // A frame read and not yet handled, or one half read, may need an answer
    // at once; so do the states that hold the token or a data request, unless
    // the node is the sole master and merely uses its token. The states that
    // wait for others (idle, no token, a reply, the successor's use of the
    // token, an answer to a poll) owe nothing: octets that arrive meanwhile
    // wait in the line's buffer and are read at the next step, so the log
    // may be written there, and the frames before reach the disk whatever
    // the ring does.
    if (Receiver.ReceivedValidFrame || Receiver.InFrame())
        return true;
    if (m_passive)
        return false;
    switch (MasterState)
    {
    case MSTP_MASTER_STATE_USE_TOKEN:
    case MSTP_MASTER_STATE_DONE_WITH_TOKEN:
        return !SoleMaster;
    case MSTP_MASTER_STATE_ANSWER_DATA_REQUEST:
        return true;
    default:
        return false;
    }
}

void CMSTPStack::LogReceived()
{
    for (size_t i = 0; i < m_receivedForLog; ++i)
        m_log.Received(m_logBuffer[i]);
    m_receivedForLog = 0;
}

int CMSTPStack::ReadByte()
{
    if (BytesWaiting <= 0)
        return -1;
    uint8_t octet = 0;
    if (m_port->Read(&octet, 1) != 1)
        return -1;
    Receiver.DataAvailable = 1;
    --BytesWaiting;
    ++Recv_bytes;
    // Kept for the log, which is written after the step's answer went out.
    if (m_receivedForLog == sizeof m_logBuffer)
        LogReceived();
    m_logBuffer[m_receivedForLog++] = static_cast<uint8_t>(octet);
    return octet;
}

void CMSTPStack::ReceiveFrames()
{
    BytesWaiting = m_port->BytesWaiting();
    if (BytesWaiting == 0)
    {
        // Nothing arrived: a frame that stopped half-way is given up, so that
        // it cannot swallow the next frame.
        if (Receiver.InFrame())
            Receiver.CheckFrameAbort(GetSilenceTimer());
        return;
    }
    while (BytesWaiting >= 1 && !Receiver.ReceivedValidFrame && !Receiver.ReceivedInvalidFrame)
    {
        int octet = ReadByte();
        if (octet < 0)
            break;
        if (Receiver.Step(static_cast<uint8_t>(octet), TS, *this))
            ResetSilenceTimer();
        // Between frames for other stations, which are read on in this loop.
        if (!AnswerOwed())
            LogBetweenFrames();
    }
    if (Receiver.ReceivedInvalidFrame)
    {
        Receiver.ReceivedInvalidFrame = 0;
        Receiver.ReceiveState = MSTP_RECEIVE_STATE_IDLE;
    }
}

void CMSTPStack::SendFrame(uint8_t frameType, uint8_t destination, const uint8_t* data, uint16_t length)
{
    if (m_passive || destination == TS)
        return;
    if ((frameType == FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY ||
         frameType == FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY) &&
        destination > TS && destination < NS)
        PS = destination;
    size_t size = BuildMSTPFrame(frameType, destination, TS, data, length, send_buffer);
    if (size == 0)
        return; // more data than a frame carries: nothing goes out
    m_port->Write(send_buffer, static_cast<int>(size));
    ResetSilenceTimer();
    Sent_bytes += static_cast<uint32_t>(size);
    ++Sent_frame;
    if (size > kMSTPHeaderSize)
        ++Sent_frame_with_data;
    // Logged once it is on its way: a slow disk never delays a frame. The
    // octets read before it go first.
    if (m_logFlag)
    {
        LogReceived();
        m_log.Transmitted(send_buffer, size);
    }
}

void CMSTPStack::ResetSilenceTimer()
{
    m_silence.Start();
}

unsigned CMSTPStack::GetSilenceTimer()
{
    m_silence.Stop();
    return static_cast<unsigned>(m_silence.GetElapsedMicroseconds() / 1000.0);
}

bool CMSTPStack::Send(uint8_t station, const uint8_t* npdu, uint16_t length)
{
    if (m_passive || npdu == nullptr || length == 0 || !running || length > kMSTPMaxSendData)
        return false;
    for (CMSTP_Send_Frame& slot : m_queue)
    {
        uint16_t used = LoadLength(slot);
        if (used == 0)
        {
            std::memcpy(slot.data, npdu, length);
            slot.address = station;
            StoreLength(slot, length);
            return true;
        }
        // The same NPDU to the same station already waits.
        if (used == length && (slot.address & 0xFF) == station && std::memcmp(slot.data, npdu, length) == 0)
            return true;
    }
    return false;
}

bool CMSTPStack::Withdraw(uint8_t station, const uint8_t* npdu, uint16_t length)
{
    if (npdu == nullptr || length == 0 || length > kMSTPMaxSendData)
        return false;
    bool withdrawn = false;
    for (CMSTP_Send_Frame& slot : m_queue)
    {
        // A slot's data and destination stay as they are while it is queued
        // and while the node writes it (neither thread fills a slot the other
        // may read), so they may be compared first.
        const uint16_t used = LoadLength(slot);
        if ((used != length && used != kMSTPSlotSending) || (slot.address & 0xFF) != station ||
            std::memcmp(slot.data, npdu, length) != 0)
            continue;
        // The node claims a slot (kMSTPSlotSending) before it reads the frame
        // to write it; a frame freed here first is never read by it.
        uint16_t queued = length;
        if (used == length &&
            std::atomic_ref<uint16_t>(slot.length)
                .compare_exchange_strong(queued, 0, std::memory_order_acq_rel, std::memory_order_acquire))
        {
            withdrawn = true;
            continue;
        }
        // The node claimed it (before this call, or meanwhile) and is writing
        // it: the frame is on the line once the slot is free, and this call
        // returns only then, so that a request reported given up never goes
        // out afterwards.
        while (LoadLength(slot) == kMSTPSlotSending && running)
            std::this_thread::yield();
    }
    return withdrawn;
}

int CMSTPStack::QueuedFrames() const
{
    int count = 0;
    for (const CMSTP_Send_Frame& slot : m_queue)
        if (LoadLength(slot) != 0)
            ++count;
    return count;
}

int CMSTPStack::FindQueuedFrame(int from) const
{
    for (int i = 0; i < kMSTPSendQueueSize; ++i)
    {
        int slot = (from + i) % kMSTPSendQueueSize;
        if (LoadLength(m_queue[slot]) != 0)
            return slot;
    }
    return -1;
}
