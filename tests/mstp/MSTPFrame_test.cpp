// Frame CRCs and the frame builder against known values and bitwise CRCs.
#include <gtest/gtest.h>

#include <string>

#include "MSTPTestSupport.h"
#include "mstp/MSTPFrame.h"
#include "tests/TestTools.h"
#include "tests/xmlprofile/TestFiles.h"

using namespace mstptest;

namespace
{

// Checks the CRC steps and the frame builder against fixed octets, against a bit-by-bit
// recomputation and against tshark as an outside reader. The two helpers run octets through
// CalcHeaderCRC or CalcDataCRC from an all-ones register and invert the result, which gives the
// CRC as it stands in a frame. The residue test uses the same steps without the inversion and runs
// them over the CRC octets too. The builder tests look at both the returned length and the octets
// left in the caller's buffer.
uint8_t HeaderCRCOf(const Bytes& header)
{
    uint8_t reg = 0xFF;
    for (uint8_t b : header)
        reg = CalcHeaderCRC(b, reg);
    // The inversion widens reg to int, so the cast cuts it back to one octet: a register of 0x73
    // gives 0x8C.
    return static_cast<uint8_t>(~reg);
}

uint16_t DataCRCOf(const Bytes& data)
{
    uint16_t reg = 0xFFFF;
    for (uint8_t b : data)
        reg = CalcDataCRC(b, reg);
    return static_cast<uint16_t>(~reg);
}

} // namespace

TEST(MSTPCRC, HeaderCRCOfTheStandardTokenExample)
{
    // Token from station 5 to station 16: 55 FF 00 10 05 00 00 8C.
    EXPECT_EQ(HeaderCRCOf({0x00, 0x10, 0x05, 0x00, 0x00}), 0x8C);
}

TEST(MSTPCRC, DataCRCCheckValue)
{
    // The CRC-16 of "123456789" with this polynomial, start and final inversion.
    const std::string text = "123456789";
    EXPECT_EQ(DataCRCOf(Bytes(text.begin(), text.end())), 0x906E);
}

TEST(MSTPCRC, StepsAgreeWithBitwiseFormsForEveryOctetAndRegister)
{
    // A header step depends on two octets only, so all 65536 pairs are compared.
    for (int reg = 0; reg < 256; ++reg)
        for (int octet = 0; octet < 256; ++octet)
            ASSERT_EQ(
                CalcHeaderCRC(static_cast<uint8_t>(octet), static_cast<uint8_t>(reg)),
                BitwiseCRCStep<uint8_t>(static_cast<uint8_t>(reg), static_cast<uint8_t>(octet), kHeaderPoly))
                << "register " << reg << " octet " << octet;
    // Steps of 251 sample 262 registers. As 251 is odd and below 256, every low octet and every
    // high octet still occurs among them.
    for (int reg = 0; reg < 65536; reg += 251)
        for (int octet = 0; octet < 256; ++octet)
            ASSERT_EQ(
                CalcDataCRC(static_cast<uint8_t>(octet), static_cast<uint16_t>(reg)),
                BitwiseCRCStep<uint16_t>(static_cast<uint16_t>(reg), static_cast<uint8_t>(octet), kDataPoly))
                << "register " << reg << " octet " << octet;
}

TEST(MSTPCRC, ResiduesOfAGoodFrame)
{
    Bytes frame = MakeFrame(FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 2, 1, FromHex("01 04 02 75 01 0C"));
    uint8_t header = 0xFF;
    // Starts behind the two preamble octets, which the CRC does not cover, and takes in the header
    // CRC at index 7. A good header then ends at the same residue whatever it holds.
    for (size_t i = 2; i < 8; ++i)
        header = CalcHeaderCRC(frame[i], header);
    EXPECT_EQ(header, kHeaderCRCResidue);
    uint16_t data = 0xFFFF;
    for (size_t i = 8; i < frame.size(); ++i)
        data = CalcDataCRC(frame[i], data);
    EXPECT_EQ(data, kDataCRCResidue);
}

struct BuildCase
{
    // Also becomes the test's name, so it has to be unique and made of letters and digits.
    const char* name;
    uint8_t type;
    uint8_t destination;
    uint8_t source;
    const char* data;
    const char* expected;
};

void PrintTo(const BuildCase& c, std::ostream* os)
{
    *os << c.name;
}

class MSTPBuildFrame : public testing::TestWithParam<BuildCase>
{
};

TEST_P(MSTPBuildFrame, WritesTheExpectedOctets)
{
    const BuildCase& c = GetParam();
    Bytes data = FromHex(c.data);
    uint8_t out[kMSTPMaxFrameSize];
    // A frame without data is built from a null pointer and length 0.
    size_t n = BuildMSTPFrame(c.type, c.destination, c.source, data.empty() ? nullptr : data.data(),
                              static_cast<uint16_t>(data.size()), out);
    EXPECT_EQ(ToHex(Bytes(out, out + n)), c.expected);
}

// The third row carries the octets of the text "123456789", so its data CRC is the check value
// 0x906E, written as 6E 90. Its length 9 is written high octet first, as 00 09.
INSTANTIATE_TEST_SUITE_P(
    KnownFrames, MSTPBuildFrame,
    testing::Values(
        BuildCase{"Token5To16", FRAME_TYPE_TOKEN, 16, 5, "", "55 FF 00 10 05 00 00 8C"},
        BuildCase{"PollForMaster", FRAME_TYPE_POLL_FOR_MASTER, 2, 1, "", "55 FF 01 02 01 00 00 F5"},
        BuildCase{"DataWithCRCLowOctetFirst", FRAME_TYPE_BACNET_DATA_NOT_EXPECTING_REPLY, 0x10, 0x05,
                  "31 32 33 34 35 36 37 38 39", "55 FF 06 10 05 00 09 9A 31 32 33 34 35 36 37 38 39 6E 90"}),
    [](const testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.name); });

TEST(MSTPBuildFrameSizes, LargestNPDUFitsAndLongerIsRefused)
{
    Bytes data(kMSTPMaxSendData + 1, 0xA5);
    uint8_t out[kMSTPMaxFrameSize + 16];
    EXPECT_EQ(BuildMSTPFrame(6, 1, 2, data.data(), 499, out), 509u);
    // A frame with data takes 10 octets more than its data: 8 before it and 2 of CRC behind it.
    // The length 501 is 0x01F5, read from out before the next build reuses the buffer.
    EXPECT_EQ(BuildMSTPFrame(6, 1, 2, data.data(), 501, out), 511u);
    EXPECT_EQ(out[5], 0x01);
    EXPECT_EQ(out[6], 0xF5);
    EXPECT_EQ(BuildMSTPFrame(6, 1, 2, data.data(), 502, out), 0u);
    // With no data pointer the length of 20 is not followed: only the 8 octets of a header come
    // out.
    EXPECT_EQ(BuildMSTPFrame(6, 1, 2, nullptr, 20, out), 8u);
}

TEST(MSTPBuildFrameDissected, TsharkReadsEveryTypeAndSizeWithGoodCRCs)
{
    struct Row
    {
        uint8_t type, destination, source;
        uint16_t length;
    };
    const Row rows[] = {{0, 16, 5, 0},  {1, 2, 1, 0},       {2, 1, 2, 0}, {3, 9, 8, 3},  {4, 8, 9, 3},
                        {5, 255, 0, 1}, {6, 127, 126, 100}, {7, 3, 4, 0}, {6, 1, 2, 501}};
    QUARROW_REQUIRE_PROGRAM("tshark", "built frames are not dissected");
    testfiles::TempDir dir;
    std::string path = dir.File("mstp_built.pcap");
    {
        PcapWriter pcap(path);
        ASSERT_TRUE(pcap.Ok());
        for (const Row& r : rows)
        {
            Bytes data(r.length);
            for (size_t i = 0; i < data.size(); ++i)
                data[i] = static_cast<uint8_t>(i * 7);
            uint8_t out[kMSTPMaxFrameSize];
            size_t n = BuildMSTPFrame(r.type, r.destination, r.source, data.data(), r.length, out);
            pcap.Add(Bytes(out, out + n));
        }
        // A damaged frame shows that the dissector checks the CRCs.
        Bytes damaged = MakeFrame(6, 1, 2, FromHex("01 00 10 08"));
        // Spoils the last octet of the data CRC only, so the header still checks as good.
        damaged.back() ^= 0x01;
        pcap.Add(damaged);
    }
    auto lines = TsharkFields(path, kDissectedFields);
    ASSERT_TRUE(lines.has_value());
    // Must hold before the lines are matched to the rows by index; the damaged frame was added
    // last and so has the extra line.
    ASSERT_EQ(lines->size(), std::size(rows) + 1);
    EXPECT_EQ(lines->back(), "6,1,2,4,1,0");
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Row& r = rows[i];
        EXPECT_EQ(DissectionMismatch((*lines)[i], r.type, r.destination, r.source, r.length), "");
    }
}
