// Types shared by the MS/TP node and the data links above it: the queued
// frame record and the received-frame callback.
#pragma once

#include <cstdint>
#include <cstring>

// Largest data part of a frame that the receiver accepts and a queue slot holds.
constexpr uint16_t kMSTPFrameDataSize = 510;

// Called on the MS/TP thread for every received data frame: the frame's data
// octets, their count and the source station (0..255).
typedef void (*MSTPFrameCallback)(const uint8_t* data, int length, int source);

// One MS/TP frame held in a queue. length 0 marks a free slot of the send
// queue; the low octet of address is the station (destination when sending,
// source when received).
struct CMSTP_Send_Frame
{
    uint8_t data[kMSTPFrameDataSize];
    uint16_t length;
    uint32_t address;
    uint32_t reserved;

    CMSTP_Send_Frame() { Clear(); }
    CMSTP_Send_Frame(const CMSTP_Send_Frame& other)
    {
        Clear();
        CopyFrom(other);
    }
    CMSTP_Send_Frame& operator=(const CMSTP_Send_Frame& other)
    {
        if (this != &other)
            CopyFrom(other);
        return *this;
    }

    void Clear() { std::memset(this, 0, sizeof(*this)); }

  private:
    // Copies the used part of the data only.
    void CopyFrom(const CMSTP_Send_Frame& other)
    {
        length = other.length <= kMSTPFrameDataSize ? other.length : kMSTPFrameDataSize;
        std::memcpy(data, other.data, length);
        address = other.address;
        reserved = other.reserved;
    }
};
