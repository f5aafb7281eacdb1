// Statistics of the MS/TP node, read by the user-interface thread while the
// node's thread counts them.
#pragma once

#include <atomic>
#include <cstdint>

using MSTPCounter = std::atomic<uint32_t>;

struct MSTPCounters
{
    MSTPCounter Recv_bytes{0};
    MSTPCounter Recv_frame{0};
    MSTPCounter Recv_token{0};
    MSTPCounter Recv_frame_with_data{0};
    MSTPCounter Recv_frame_not_for_us{0};
    MSTPCounter Sent_bytes{0};
    MSTPCounter Sent_frame{0};
    MSTPCounter Sent_token{0};
    MSTPCounter Sent_frame_with_data{0};
    MSTPCounter Eat_an_octel{0};
    MSTPCounter Header_crc_error{0};
    MSTPCounter Data_crc_error{0};
    MSTPCounter Resend_token{0};
    MSTPCounter Find_new_successor{0};
    MSTPCounter Generate_token{0};
    MSTPCounter Lost_token{0};
    MSTPCounter Resource_problems{0};
    MSTPCounter Wasted_CPU_cycles{0}; // shown in the statistics, never counted
};
