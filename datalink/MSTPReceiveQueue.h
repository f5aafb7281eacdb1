// The MS/TP receive queue: frames the node's thread delivered and the
// user-interface thread has not yet handed upwards, and the mutex guarding it.
#pragma once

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

// Guards g_MSTPReceiveQueue. It is held for one push, pop or clear and never
// while a frame is handled: the node's thread takes it for every frame it
// delivers, and a node that waits misses its token and reply windows.
extern std::mutex g_hMSTPReceiveMutex;

// Appends one received frame under the mutex. False, with a debug-log line,
// when the frame is empty, longer than 510 octets or the queue is full.
bool QueueReceivedMSTPFrame(const uint8_t* data, int length, int source);

// Takes the first frame off the queue under the mutex; false when it is empty.
bool TakeReceivedMSTPFrame(CMSTP_Send_Frame& out);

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
