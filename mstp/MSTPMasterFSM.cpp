// The master-node state machine of the MS/TP node: token passing, polling
// for masters, sending the queued NPDUs and answering data requests.
#include "mstp/MSTPStack.h"

#include "bacnetapi/BACnetTag.h"

namespace
{

// Bit 2 of the NPDU control octet: the sender expects a reply.
constexpr uint8_t kNpduExpectingReplyBit = 2;

bool ExpectsReply(const uint8_t* npdu, uint16_t length)
{
    return length >= 2 && HCWBACnetAPI::IsBitSet(npdu[1], kNpduExpectingReplyBit);
}

} // namespace

int CMSTPStack::Modulus() const
{
    int nmaxMaster = Timing[MSTP_NMAX_MASTER];
    if (nmaxMaster < 0)
        nmaxMaster = 0;
    if (nmaxMaster > 254)
        nmaxMaster = 254;
    return nmaxMaster + 1;
}

uint8_t CMSTPStack::NextPollStation(uint8_t from) const
{
    int next = (from + 1) & 0xFF;
    if (next >= Modulus())
        next = 0;
    if (next == TS)
    {
        ++next;
        if (next >= Modulus())
            next = 0;
    }
    return static_cast<uint8_t>(next);
}

void CMSTPStack::DeliverFrame()
{
    if (m_callback != nullptr)
        m_callback(Receiver.InputBuffer, Receiver.DataLength, Receiver.SourceAddress);
}

void CMSTPStack::PassToken()
{
    ++Sent_token;
    SendFrame(FRAME_TYPE_TOKEN, NS, nullptr, 0);
    RetryCount = 0;
    Receiver.EventCount = 0;
    MasterState = MSTP_MASTER_STATE_PASS_TOKEN;
}

void CMSTPStack::PollStation(uint8_t station)
{
    PS = station;
    SendFrame(FRAME_TYPE_POLL_FOR_MASTER, station, nullptr, 0);
    RetryCount = 0;
    MasterState = MSTP_MASTER_STATE_POLL_FOR_MASTER;
}

void CMSTPStack::MasterNodeFSM()
{
    if (!running)
        return;
    switch (MasterState)
    {
    case MSTP_MASTER_STATE_IDLE:
        StateIdle();
        break;
    case MSTP_MASTER_STATE_NO_TOKEN:
        StateNoToken();
        break;
    case MSTP_MASTER_STATE_USE_TOKEN:
        StateUseToken();
        break;
    case MSTP_MASTER_STATE_ANSWER_DATA_REQUEST:
        // No reply is prepared within the frame: the reply leaves later as a
        // frame of its own.
        SendFrame(FRAME_TYPE_REPLY_POSTPONED, m_replyTo, nullptr, 0);
        MasterState = MSTP_MASTER_STATE_IDLE;
        break;
    case MSTP_MASTER_STATE_DONE_WITH_TOKEN:
        StateDoneWithToken();
        break;
    case MSTP_MASTER_STATE_WAIT_FOR_REPLY:
        StateWaitForReply();
        break;
    case MSTP_MASTER_STATE_PASS_TOKEN:
        StatePassToken();
        break;
    case MSTP_MASTER_STATE_POLL_FOR_MASTER:
        StatePollForMaster();
        break;
    default:
        MasterState = MSTP_MASTER_STATE_IDLE;
        break;
    }
}

void CMSTPStack::StateIdle()
{
    if (GetSilenceTimer() >= static_cast<unsigned>(Timing[MSTP_TNO_TOKEN]))
    {
        ++Lost_token;
        Receiver.EventCount = 0;
        MasterState = MSTP_MASTER_STATE_NO_TOKEN;
        return;
    }
    if (!Receiver.ReceivedValidFrame)
        return;
    const uint8_t type = Receiver.FrameType;
    const uint8_t destination = Receiver.DestinationAddress;
    const bool toUs = destination == TS;
    const bool unwantedBroadcast =
        destination == kMSTPBroadcast && (type == FRAME_TYPE_TOKEN || type == FRAME_TYPE_TEST_REQUEST ||
                                          type == FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY);
    if ((!toUs && destination != kMSTPBroadcast) || unwantedBroadcast)
    {
        ++Recv_frame_not_for_us;
        ConsumeFrame();
    }
    else if (toUs && type == FRAME_TYPE_TOKEN)
    {
        ++Recv_token;
        AS = Receiver.SourceAddress;
        ConsumeFrame();
        FrameCount = 0;
        SoleMaster = 0;
        MasterState = MSTP_MASTER_STATE_USE_TOKEN;
    }
    else if (toUs && type == FRAME_TYPE_POLL_FOR_MASTER)
    {
        SendFrame(FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER, Receiver.SourceAddress, nullptr, 0);
        ConsumeFrame();
    }
    else if (type == FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY || type == FRAME_TYPE_TEST_RESPONSE)
    {
        DeliverFrame();
        ConsumeFrame();
    }
    else if (toUs && (type == FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY || type == FRAME_TYPE_TEST_REQUEST))
    {
        ConsumeFrame();
        m_replyTo = Receiver.SourceAddress;
        DeliverFrame();
        MasterState = MSTP_MASTER_STATE_ANSWER_DATA_REQUEST;
    }
    else
    {
        // Any other kind (a reply without a request, an unknown type) is
        // dropped so that reception goes on.
        ConsumeFrame();
    }
}

void CMSTPStack::StateUseToken()
{
    int slot = FindQueuedFrame(QueueIndex);
    if (slot < 0)
    {
        FrameCount = Timing[MSTP_NMAX_INFO_FRAMES];
        MasterState = MSTP_MASTER_STATE_DONE_WITH_TOKEN;
        return;
    }
    CMSTP_Send_Frame& frame = m_queue[slot];
    std::atomic_ref<uint16_t> owner(frame.length);
    uint16_t length = owner.load(std::memory_order_acquire);
    // Claimed before it is read: a frame whose request was given up meanwhile
    // was taken off the queue and is not sent; the queue is searched again.
    if (length == 0 || length == kMSTPSlotSending ||
        !owner.compare_exchange_strong(length, kMSTPSlotSending, std::memory_order_acq_rel))
        return;
    const bool expectsReply = ExpectsReply(frame.data, length);
    SendFrame(expectsReply ? FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY
                           : FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY,
              static_cast<uint8_t>(frame.address & 0xFF), frame.data, length);
    owner.store(0, std::memory_order_release);
    QueueIndex = slot;
    int next = FindQueuedFrame(slot);
    if (next >= 0)
        QueueIndex = next;
    ++FrameCount;
    MasterState = expectsReply ? MSTP_MASTER_STATE_WAIT_FOR_REPLY : MSTP_MASTER_STATE_DONE_WITH_TOKEN;
}

void CMSTPStack::HandFrameReadWithToken()
{
    // A station that got the token twice (one pass resent after a silence on a
    // busy machine) sends while this node uses the token. Its data frames are
    // handed up, and the frame is let go before the token is passed, so that
    // the next one is read: only activity after the pass shows that the next
    // station uses the token. The node holds the token and answers no request
    // here; any other frame is dropped.
    if (!Receiver.ReceivedValidFrame)
        return;
    const uint8_t type = Receiver.FrameType;
    const uint8_t destination = Receiver.DestinationAddress;
    if (destination == TS || destination == kMSTPBroadcast)
        if (type == FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY || type == FRAME_TYPE_TEST_RESPONSE ||
            (destination == TS &&
             (type == FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY || type == FRAME_TYPE_TEST_REQUEST)))
            DeliverFrame();
    ConsumeFrame();
}

void CMSTPStack::StateDoneWithToken()
{
    HandFrameReadWithToken();
    if (FrameCount < Timing[MSTP_NMAX_INFO_FRAMES])
    {
        MasterState = MSTP_MASTER_STATE_USE_TOKEN;
        return;
    }
    const bool pollDue = TokenCount >= Timing[MSTP_NPOLL] - 1;
    const uint8_t ts = TS;
    const uint8_t ns = NS;
    if (!pollDue && SoleMaster)
    {
        FrameCount = 0;
        ++TokenCount;
        MasterState = MSTP_MASTER_STATE_USE_TOKEN;
    }
    else if (ns != ts && ((!pollDue && !SoleMaster) || ns == (ts + 1) % Modulus()))
    {
        ++TokenCount;
        PassToken();
    }
    else if (pollDue && PS + 1 != ns)
    {
        PollStation(NextPollStation(PS));
    }
    else if (pollDue && !SoleMaster)
    {
        PS = ts;
        PassToken();
        TokenCount = 1;
    }
    else if (pollDue)
    {
        PollStation(NextPollStation(ns));
        NS = ts;
        Receiver.EventCount = 0;
        TokenCount = 1;
    }
    else
    {
        // A token came while no next station is known and the node is not
        // the sole master: look for a successor instead of holding the token.
        PollStation(NextPollStation(ts));
        Receiver.EventCount = 0;
        TokenCount = 0;
    }
}

void CMSTPStack::StateWaitForReply()
{
    const unsigned silence = GetSilenceTimer();
    const unsigned replyTimeout = static_cast<unsigned>(Timing[MSTP_TREPLY_TIMEOUT]);
    if (silence > replyTimeout)
    {
        FrameCount = Timing[MSTP_NMAX_INFO_FRAMES];
        MasterState = MSTP_MASTER_STATE_DONE_WITH_TOKEN;
        return;
    }
    if (!Receiver.ReceivedValidFrame || silence >= replyTimeout)
        return;
    const uint8_t type = Receiver.FrameType;
    const bool toUs = Receiver.DestinationAddress == TS;
    if (toUs && (type == FRAME_TYPE_TEST_RESPONSE || type == FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY))
    {
        DeliverFrame();
        MasterState = MSTP_MASTER_STATE_DONE_WITH_TOKEN;
    }
    else if (toUs && type == FRAME_TYPE_REPLY_POSTPONED)
    {
        MasterState = MSTP_MASTER_STATE_DONE_WITH_TOKEN;
    }
    else
    {
        MasterState = MSTP_MASTER_STATE_IDLE;
    }
    ConsumeFrame();
}

void CMSTPStack::StatePassToken()
{
    const unsigned silence = GetSilenceTimer();
    const unsigned usageTimeout = static_cast<unsigned>(Timing[MSTP_TUSAGE_TIMEOUT]);
    if (silence < usageTimeout)
    {
        if (Receiver.EventCount > Timing[MSTP_NMIN_OCTETS])
            MasterState = MSTP_MASTER_STATE_IDLE; // the next station uses the token
        return;
    }
    if (RetryCount < Timing[MSTP_NRETRY_TOKEN] && NS != TS)
    {
        ++Resend_token;
        ++RetryCount;
        SendFrame(FRAME_TYPE_TOKEN, NS, nullptr, 0);
        Receiver.EventCount = 0;
        return;
    }
    ++Find_new_successor;
    PollStation(NextPollStation(NS));
    NS = TS.load();
    TokenCount = 0;
    Receiver.EventCount = 0;
}

void CMSTPStack::StateNoToken()
{
    const unsigned silence = GetSilenceTimer();
    const unsigned noToken = static_cast<unsigned>(Timing[MSTP_TNO_TOKEN]);
    const unsigned slot = static_cast<unsigned>(Timing[MSTP_TSLOT]);
    const unsigned ownSlot = noToken + TS * slot;
    if (silence < ownSlot)
    {
        if (Receiver.EventCount > Timing[MSTP_NMIN_OCTETS])
        {
            Receiver.EventCount = 0;
            MasterState = MSTP_MASTER_STATE_IDLE;
        }
    }
    else if (silence < noToken + (TS + 2u) * slot)
    {
        ++Generate_token;
        PollStation(NextPollStation(TS));
        NS = TS.load();
        TokenCount = 0;
        Receiver.EventCount = 0;
    }
    else if (silence >= noToken + 254u * slot)
    {
        ResetSilenceTimer();
    }
}

void CMSTPStack::StatePollForMaster()
{
    if (Receiver.ReceivedValidFrame)
    {
        if (Receiver.DestinationAddress == TS && Receiver.FrameType == FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER)
        {
            SoleMaster = 0;
            NS = Receiver.SourceAddress;
            PassToken();
            PS = TS.load();
            TokenCount = 0;
        }
        else
        {
            MasterState = MSTP_MASTER_STATE_IDLE;
        }
        ConsumeFrame();
        return;
    }
    const unsigned silence = GetSilenceTimer();
    const unsigned usageTimeout = static_cast<unsigned>(Timing[MSTP_TUSAGE_TIMEOUT]);
    if (SoleMaster)
    {
        if (silence > usageTimeout)
        {
            FrameCount = 0;
            MasterState = MSTP_MASTER_STATE_USE_TOKEN;
        }
        return;
    }
    if (silence < usageTimeout)
        return;
    if (NS != TS)
    {
        PassToken();
    }
    else if ((PS + 1) % Modulus() != TS)
    {
        PollStation(NextPollStation(PS));
    }
    else if (silence > usageTimeout)
    {
        SoleMaster = 1;
        FrameCount = 0;
        MasterState = MSTP_MASTER_STATE_USE_TOKEN;
    }
}
