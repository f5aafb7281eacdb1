// The MS/TP receive queue: frames the node's thread delivered and the
// user-interface thread has not yet handed upwards, and the mutex guarding it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "mstp/MSTPTypes.h"

// Received frames in arrival order, bounded so that a stalled user interface
// cannot make the node's thread eat all memory. Not locked by itself: every
// user holds g_hMSTPReceiveMutex.
class MSTPReceiveQueue
{
  public:
    // About a second of the busiest line at 76800 baud.
    static constexpr size_t kMaxFrames = 1000;

    // False, with the queue unchanged, when it is full or the record's length
    // is 0 or above kMSTPFrameDataSize.
    bool Push(const CMSTP_Send_Frame& frame);
    // Moves the first record into out; false when the queue is empty.
    bool Pop(CMSTP_Send_Frame& out);
    void Clear() { m_frames.clear(); }
    size_t Size() const { return m_frames.size(); }
    bool Empty() const { return m_frames.empty(); }

  private:
    std::deque<CMSTP_Send_Frame> m_frames;
};

extern MSTPReceiveQueue g_MSTPReceiveQueue;

// Guards g_MSTPReceiveQueue. Recursive like the mutex it replaces, so that a
// receive handler running under it may poll the links again.
extern std::recursive_timed_mutex g_hMSTPReceiveMutex;

// How long the node's thread waits for the mutex at a time before it looks
// whether the node is still meant to run.
constexpr int kMSTPQueueWaitSliceMs = 20;

// Appends one received frame under the mutex, waiting for it in slices for as
// long as nodeRunning stays true, so that stopping the node always frees its
// thread even when the mutex is held elsewhere. False, with a debug-log line,
// when the frame is empty, longer than 510 octets, the queue is full or the
// node stopped before the mutex could be had.
bool QueueReceivedMSTPFrame(const uint8_t* data, int length, int source,
                            const std::atomic<bool>& nodeRunning);

// How many threads are waiting for the mutex inside QueueReceivedMSTPFrame
// right now: lets a caller that holds the mutex know the node's thread is
// blocked on it.
int MSTPReceiveQueueWaiters();

// The MS/TP node's frame callback (an MSTPFrameCallback): queues the frame
// for the node theMSTPStack. The main dialog's callback calls this.
void MSTPStackCallBack(const uint8_t* data, int length, int source);

// Empties the queue under the mutex (waiting for it as long as it takes).
void ClearMSTPReceiveQueue();

// A descriptor that is readable while frames may wait in the queue, so that a
// waiting user-interface thread wakes when one is delivered; -1 when none could
// be made. Draining the queue makes it quiet again.
int MSTPReceiveNotifyDescriptor();
void QuietMSTPReceiveNotify();
