// MS/TP frame format: header CRC-8, data CRC-16 and the frame builder.
#include "mstp/MSTPFrame.h"

#include <cstring>

// Computes the two MS/TP checksums an octet at a time and lays out whole frames with them. The
// builder seeds each register with all ones, feeds it octet by octet and stores the complement;
// nothing is kept between calls.
uint8_t CalcHeaderCRC(uint8_t dataValue, uint8_t crcValue)
{
    uint16_t crc = static_cast<uint16_t>(crcValue ^ dataValue);
    crc = static_cast<uint16_t>(crc ^ (crc << 1) ^ (crc << 2) ^ (crc << 3) ^ (crc << 4) ^ (crc << 5) ^
                                (crc << 6) ^ (crc << 7));
    // Bit 8 folds into bit 0 and higher bits drop: register 0xFF with octet 0 gives 0x5555, then
    // 0x55.
    return static_cast<uint8_t>((crc & 0xFE) ^ ((crc >> 8) & 1));
}

uint16_t CalcDataCRC(uint8_t dataValue, uint16_t crcValue)
{
    uint16_t low = static_cast<uint16_t>((crcValue & 0xFF) ^ dataValue);
    return static_cast<uint16_t>((crcValue >> 8) ^ (low << 8) ^ (low << 3) ^ (low << 12) ^ (low >> 4) ^
                                 (low & 0x0F) ^ ((low & 0x0F) << 7));
}

size_t BuildMSTPFrame(uint8_t frameType, uint8_t destination, uint8_t source, const uint8_t* data,
                      uint16_t length, uint8_t* out)
{
    // Runs before the limit check, so null data with length 600 still yields an 8-octet frame.
    if (data == nullptr)
        length = 0;
    if (length > kMSTPMaxSendData)
        return 0;
    out[0] = 0x55;
    out[1] = 0xFF;
    out[2] = frameType;
    out[3] = destination;
    out[4] = source;
    out[5] = static_cast<uint8_t>(length >> 8);
    out[6] = static_cast<uint8_t>(length & 0xFF);
    uint8_t headerCRC = 0xFF;
    // Starts at 2 because the CRC leaves out the preamble.
    for (size_t i = 2; i < 7; ++i)
        headerCRC = CalcHeaderCRC(out[i], headerCRC);
    // Complemented so that a receiver's register, run over this octet too, ends at
    // kHeaderCRCResidue.
    out[7] = static_cast<uint8_t>(~headerCRC);
    if (length == 0)
        return kMSTPHeaderSize;
    std::memcpy(out + kMSTPHeaderSize, data, length);
    uint16_t dataCRC = 0xFFFF;
    for (uint16_t i = 0; i < length; ++i)
        dataCRC = CalcDataCRC(data[i], dataCRC);
    dataCRC = static_cast<uint16_t>(~dataCRC);
    // Low octet first, unlike the length field; kDataCRCResidue depends on this order.
    out[kMSTPHeaderSize + length] = static_cast<uint8_t>(dataCRC & 0xFF);
    out[kMSTPHeaderSize + length + 1] = static_cast<uint8_t>(dataCRC >> 8);
    return kMSTPHeaderSize + length + 2;
}
