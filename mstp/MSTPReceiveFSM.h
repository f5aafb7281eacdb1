// MS/TP receive state machine: turns the octets of the line, one at a time,
// into valid and invalid frames. Time comes in from the caller.
#pragma once

#include <cstdint>

#include "mstp/MSTPCounters.h"
#include "mstp/MSTPTypes.h"

enum MSTPReceiveState
{
    MSTP_RECEIVE_STATE_IDLE = 0,
    MSTP_RECEIVE_STATE_PREAMBLE = 1,
    MSTP_RECEIVE_STATE_HEADER = 2,
    MSTP_RECEIVE_STATE_DATA = 3,
    // The data and data CRC of a frame for another station: passed over so
    // that octets inside it are never taken for a frame start.
    MSTP_RECEIVE_STATE_SKIP_DATA = 4,
};

class CMSTPReceiveFSM
{
  public:
    // Silence within a frame after which the frame is abandoned: above the
    // 60 bit times of the line and the delivery latency of USB adapters,
    // below the 100 ms the standard allows and below Tusage_timeout.
    static constexpr unsigned kFrameAbortMs = 30;

    CMSTPReceiveFSM() { Reset(); }

    // Back to IDLE with both flags clear, as at a start of the node.
    void Reset();

    // One step with the octet just read. TS is this station. Returns true
    // when the octet was accepted into a frame, which restarts the silence
    // timer. Counts into counters.
    bool Step(uint8_t octet, uint8_t TS, MSTPCounters& counters);

    // True while a frame is partly received.
    bool InFrame() const { return ReceiveState != MSTP_RECEIVE_STATE_IDLE; }
    // Gives up the partly received frame after silenceMs of silence longer
    // than kFrameAbortMs; returns true when it did.
    bool CheckFrameAbort(unsigned silenceMs);

    uint8_t DataRegister;
    int DataAvailable;
    uint8_t HeaderCRC;
    uint8_t FrameType;
    uint8_t DestinationAddress;
    uint8_t SourceAddress;
    uint16_t DataLength;
    uint16_t DataCRC;
    uint8_t InputBuffer[kMSTPFrameDataSize];
    uint16_t InputBufferSize;
    int EventCount;
    uint16_t Index;
    int ReceivedValidFrame;
    int ReceivedInvalidFrame;
    int ReceiveState;

  private:
    void Accept(bool countEvent);
    void HeaderComplete(uint8_t TS, MSTPCounters& counters);
};
