// The MS/TP receive queue: frames the node's thread delivered and the
// user-interface thread has not yet handed upwards, and the mutex guarding it.
#include "datalink/MSTPReceiveQueue.h"

#include <atomic>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

#include "settings/DebugLog.h"

MSTPReceiveQueue g_MSTPReceiveQueue;
std::mutex g_hMSTPReceiveMutex;

namespace
{

// Signalled by each delivered frame; read (emptied) by the draining side.
int NotifyDescriptor()
{
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

// A full queue is reported once until a frame fits again, so that a stalled
// user interface does not flood the log.
std::atomic<bool> g_fullReported{false};

} // namespace

bool MSTPReceiveQueue::Push(const CMSTP_Send_Frame& frame)
{
    if (frame.length == 0 || frame.length > kMSTPFrameDataSize || m_frames.size() >= kMaxFrames)
        return false;
    m_frames.push_back(frame);
    return true;
}

bool MSTPReceiveQueue::Pop(CMSTP_Send_Frame& out)
{
    if (m_frames.empty())
        return false;
    out = m_frames.front();
    m_frames.pop_front();
    return true;
}

bool QueueReceivedMSTPFrame(const uint8_t* data, int length, int source)
{
    if (data == nullptr || length <= 0)
    {
        WriteDebugLog("ERR. #037 - Process APDU with no data");
        return false;
    }
    if (length > kMSTPFrameDataSize)
    {
        WriteDebugLog("MSTP: Frame of %d octets from station %d refused, longer than %d", length, source,
                      static_cast<int>(kMSTPFrameDataSize));
        return false;
    }
    CMSTP_Send_Frame frame;
    std::memcpy(frame.data, data, static_cast<size_t>(length));
    frame.length = static_cast<uint16_t>(length);
    frame.address = static_cast<uint8_t>(source);

    bool queued = false;
    {
        const std::lock_guard<std::mutex> lock(g_hMSTPReceiveMutex);
        queued = g_MSTPReceiveQueue.Push(frame);
    }
    if (queued && NotifyDescriptor() >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(NotifyDescriptor(), &one, sizeof one);
    }
    if (queued)
        g_fullReported = false;
    else if (!g_fullReported.exchange(true))
        WriteDebugLog("MSTP: Receive queue full (%d frames), frames dropped",
                      static_cast<int>(MSTPReceiveQueue::kMaxFrames));
    return queued;
}

bool TakeReceivedMSTPFrame(CMSTP_Send_Frame& out)
{
    const std::lock_guard<std::mutex> lock(g_hMSTPReceiveMutex);
    return g_MSTPReceiveQueue.Pop(out);
}

void MSTPStackCallBack(const uint8_t* data, int length, int source)
{
    QueueReceivedMSTPFrame(data, length, source);
}

void ClearMSTPReceiveQueue()
{
    const std::lock_guard<std::mutex> lock(g_hMSTPReceiveMutex);
    g_MSTPReceiveQueue.Clear();
}

int MSTPReceiveNotifyDescriptor()
{
    return NotifyDescriptor();
}

void QuietMSTPReceiveNotify()
{
    uint64_t count = 0;
    if (NotifyDescriptor() >= 0 && ::read(NotifyDescriptor(), &count, sizeof count) < 0)
        count = 0; // nothing was signalled
}
