// MS/TP frame format: frame types, the header CRC-8 and data CRC-16, and the
// frame builder used by the node's transmitter.
#pragma once

#include <cstddef>
#include <cstdint>

// Frame types of the MS/TP frame header.
enum MSTPFrameType : uint8_t
{
    FRAME_TYPE_TOKEN = 0,
    FRAME_TYPE_POLL_FOR_MASTER = 1,
    FRAME_TYPE_REPLY_TO_POLL_FOR_MASTER = 2,
    FRAME_TYPE_TEST_REQUEST = 3,
    FRAME_TYPE_TEST_RESPONSE = 4,
    FRAME_TYPE_BACNET_DATA_EXPECTING_REPLY = 5,
    FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY = 6,
    FRAME_TYPE_REPLY_POSTPONED = 7,
};

constexpr uint8_t kMSTPBroadcast = 255;
constexpr size_t kMSTPHeaderSize = 8;      // preamble, five header octets, header CRC
constexpr uint16_t kMSTPMaxSendData = 501; // largest NPDU an MS/TP frame carries
constexpr size_t kMSTPMaxFrameSize = kMSTPHeaderSize + kMSTPMaxSendData + 2;
constexpr uint8_t kHeaderCRCResidue = 0x55;  // header register after the CRC octet
constexpr uint16_t kDataCRCResidue = 0xF0B8; // data register after both CRC octets

// One step of the header CRC-8 over an octet.
uint8_t CalcHeaderCRC(uint8_t dataValue, uint8_t crcValue);
// One step of the data CRC-16 over an octet.
uint16_t CalcDataCRC(uint8_t dataValue, uint16_t crcValue);

// Writes one complete frame into out (at least kMSTPMaxFrameSize octets) and
// returns its length; 0 when the data is longer than kMSTPMaxSendData.
// A null data pointer or a length of 0 gives a frame without data.
size_t BuildMSTPFrame(uint8_t frameType, uint8_t destination, uint8_t source, const uint8_t* data,
                      uint16_t length, uint8_t* out);
