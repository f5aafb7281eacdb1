// The MS/TP receive queue: frames the node's thread delivered and the
// user-interface thread has not yet handed upwards, and the mutex guarding it.
#include "datalink/MSTPReceiveQueue.h"

#include <chrono>
#include <cstring>

#include <sys/eventfd.h>
#include <unistd.h>

#include "mstp/MSTPStack.h"
#include "settings/DebugLog.h"

MSTPReceiveQueue g_MSTPReceiveQueue;
std::recursive_timed_mutex g_hMSTPReceiveMutex;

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

std::atomic<int> g_waiters{0};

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

bool QueueReceivedMSTPFrame(const uint8_t* data, int length, int source, const std::atomic<bool>& nodeRunning)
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

    if (!g_hMSTPReceiveMutex.try_lock())
    {
        ++g_waiters;
        while (!g_hMSTPReceiveMutex.try_lock_for(std::chrono::milliseconds(kMSTPQueueWaitSliceMs)))
        {
            if (!nodeRunning.load())
            {
                --g_waiters;
                WriteDebugLog("MSTP: Node stopping, frame from station %d dropped", source);
                return false;
            }
        }
        --g_waiters;
    }
    const bool queued = g_MSTPReceiveQueue.Push(frame);
    g_hMSTPReceiveMutex.unlock();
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

int MSTPReceiveQueueWaiters()
{
    return g_waiters.load();
}

void MSTPStackCallBack(const uint8_t* data, int length, int source)
{
    QueueReceivedMSTPFrame(data, length, source, theMSTPStack.running);
}

void ClearMSTPReceiveQueue()
{
    std::lock_guard<std::recursive_timed_mutex> lock(g_hMSTPReceiveMutex);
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
