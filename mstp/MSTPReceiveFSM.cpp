// MS/TP receive state machine.
#include "mstp/MSTPReceiveFSM.h"

#include <cstring>

#include "mstp/MSTPFrame.h"

// Assembles frames from single octets: Step moves from idle through preamble and header to data,
// or to skipping when the frame is for another station. HeaderComplete makes that choice once the
// sixth header octet is in. Results are left in the two Received flags and the header fields,
// which the caller reads and whose flags it clears before feeding more octets. The silence time
// comes from the caller, which restarts its timer whenever Step returns true.
void CMSTPReceiveFSM::Reset()
{
    DataRegister = 0;
    DataAvailable = 0;
    HeaderCRC = 0xFF;
    FrameType = 0;
    DestinationAddress = 0;
    SourceAddress = 0;
    DataLength = 0;
    DataCRC = 0;
    std::memset(InputBuffer, 0, sizeof(InputBuffer));
    InputBufferSize = kMSTPFrameDataSize;
    EventCount = 0;
    Index = 0;
    ReceivedValidFrame = 0;
    ReceivedInvalidFrame = 0;
    ReceiveState = MSTP_RECEIVE_STATE_IDLE;
}

void CMSTPReceiveFSM::Accept(bool countEvent)
{
    DataAvailable = 0;
    if (countEvent)
        ++EventCount;
}

// Silence of exactly 30 ms still keeps the frame; 31 ms drops it. Neither flag is set, so the
// caller sees no invalid frame.
bool CMSTPReceiveFSM::CheckFrameAbort(unsigned silenceMs)
{
    if (!InFrame() || silenceMs <= kFrameAbortMs)
        return false;
    ReceiveState = MSTP_RECEIVE_STATE_IDLE;
    return true;
}

void CMSTPReceiveFSM::HeaderComplete(uint8_t TS, MSTPCounters& counters)
{
    ++counters.Recv_frame;
    // Idle is the default outcome; only the branches that expect data octets override it.
    ReceiveState = MSTP_RECEIVE_STATE_IDLE;
    // The CRC has also run over the received CRC octet, so an intact header leaves a fixed
    // residue.
    if (HeaderCRC != kHeaderCRCResidue)
    {
        ++counters.Header_crc_error;
        ReceivedInvalidFrame = 1;
    }
    else if (SourceAddress == TS || (DestinationAddress != TS && DestinationAddress != kMSTPBroadcast))
    {
        // Not for this station; its data is passed over whole.
        ReceivedValidFrame = 0;
        if (DataLength > 0)
        {
            Index = 0;
            ReceiveState = MSTP_RECEIVE_STATE_SKIP_DATA;
        }
    }
    else if (DataLength > InputBufferSize)
    {
        ReceivedInvalidFrame = 1;
    }
    else if (DataLength == 0)
    {
        ReceivedValidFrame = 1;
    }
    else
    {
        Index = 0;
        DataCRC = 0xFFFF;
        ReceiveState = MSTP_RECEIVE_STATE_DATA;
    }
}

bool CMSTPReceiveFSM::Step(uint8_t octet, uint8_t TS, MSTPCounters& counters)
{
    DataRegister = octet;
    switch (ReceiveState)
    {
    case MSTP_RECEIVE_STATE_IDLE:
        if (octet != 0x55)
        {
            ++counters.Eat_an_octel;
            return false;
        }
        Accept(true);
        ReceiveState = MSTP_RECEIVE_STATE_PREAMBLE;
        return true;
    case MSTP_RECEIVE_STATE_PREAMBLE:
        Accept(true);
        // A repeated 0x55 stays in this state, so 55 55 FF still opens a header.
        if (octet == 0xFF)
        {
            Index = 0;
            HeaderCRC = 0xFF;
            ReceiveState = MSTP_RECEIVE_STATE_HEADER;
        }
        else if (octet != 0x55)
        {
            ReceiveState = MSTP_RECEIVE_STATE_IDLE;
        }
        return true;
    case MSTP_RECEIVE_STATE_HEADER:
        Accept(true);
        HeaderCRC = CalcHeaderCRC(octet, HeaderCRC);
        switch (Index)
        {
        case 0:
            FrameType = octet;
            break;
        case 1:
            DestinationAddress = octet;
            break;
        case 2:
            SourceAddress = octet;
            break;
        case 3:
            // High octet first: 0x01 then 0xF4 gives 256 + 244 = 500.
            DataLength = static_cast<uint16_t>(octet * 256);
            break;
        case 4:
            DataLength = static_cast<uint16_t>(DataLength + octet);
            break;
        default:
            HeaderComplete(TS, counters);
            return true;
        }
        ++Index;
        return true;
    case MSTP_RECEIVE_STATE_DATA:
        Accept(false);
        DataCRC = CalcDataCRC(octet, DataCRC);
        if (Index < DataLength)
            InputBuffer[Index] = octet;
        // Two CRC octets follow the data: with DataLength 3, indexes 0 to 2 are stored, 3 and 4
        // only feed the CRC, and 4 ends the frame.
        if (Index == DataLength + 1)
        {
            ++counters.Recv_frame_with_data;
            if (DataCRC == kDataCRCResidue)
            {
                ReceivedValidFrame = 1;
            }
            else
            {
                ++counters.Data_crc_error;
                ReceivedInvalidFrame = 1;
            }
            ReceiveState = MSTP_RECEIVE_STATE_IDLE;
        }
        ++Index;
        return true;
    case MSTP_RECEIVE_STATE_SKIP_DATA:
        Accept(false);
        // Index is raised before the test, so DataLength 3 ends on the fifth octet.
        if (++Index >= DataLength + 2)
            ReceiveState = MSTP_RECEIVE_STATE_IDLE;
        return true;
    default:
        ReceiveState = MSTP_RECEIVE_STATE_IDLE;
        return false;
    }
}
