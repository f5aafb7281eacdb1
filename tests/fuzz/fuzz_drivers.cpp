// Fuzz target: the network driver's receive road: CNetworkDrivers::Poll reading a recorded
// capture (Ethernet/IPv4/UDP/BVLC and 802.3/LLC frames, whole or cut, with lying lengths)
// and draining the MS/TP receive queue, every NPDU handed upwards decoded as a message.
//
// Input: one octet of switches (bit 0 BACnet/IP, bit 1 BACnet Ethernet, bit 2 the packet
// dump, bit 3 a poll again from inside the receive callback, bits 4-7 the wire-length
// slack), then records of one kind octet, a length octet and that many octets: kind % 4 is
// 0 a raw frame, 1 a BVLC datagram in an IPv4/UDP frame, 2 an NPDU in a BACnet Ethernet
// frame, 3 an MS/TP frame for the receive queue (from station kind / 4).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "../datalink/TestFrames.h"
#include "../mstp/MSTPTestSupport.h"
#include "bacnetapi/CBACnetAPIResponce.h"
#include "datalink/FrameBuilder.h"
#include "datalink/MSTPReceiveQueue.h"
#include "datalink/NetworkDrivers.h"
#include "mstp/MSTPStack.h"
#include "platform/SerialDevice.h"
#include "settings/AppSettings.h"
#include "settings/DebugLog.h"

namespace
{

constexpr uint16_t kPort = 47809;
constexpr int kComPort = 240;
constexpr uint8_t kStation = 3;
const uint8_t kOwnMAC[6] = {0x02, 0, 0, 0, 0, 0x02};

// Everything that lives for the whole run: a folder of its own for the documents (the packet
// dump), a debug log that drops its entries (a long run would fill the disk), and the MS/TP
// node on a pseudo-terminal, started without its thread so that only the input fills its queue.
struct World
{
    World()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarrow-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        setenv("XDG_DOCUMENTS_DIR", folder.c_str(), 1);
        std::filesystem::create_directories(folder + "/Quarrow");
        std::FILE* blocker = std::fopen((folder + "/file").c_str(), "w");
        if (blocker != nullptr)
            std::fclose(blocker);
        SetDebugLogFolder(folder + "/file/log"); // cannot be made: entries are dropped
        if (!pty.Ok())
            std::abort();
        SetSerialDeviceOverride(kComPort, pty.slavePath);
        theSettings.bEnabledBACnetMSTP = 1;
        theSettings.iMSTPCommPort = kComPort;
        theSettings.iMSTPBaudRate = 38400;
        theSettings.iMSTPMacAddress = kStation;
        theSettings.bacnet_port = kPort;
        if (!theMSTPStack.StartNode(&MSTPStackCallBack, kComPort, 38400, kStation, 0, 0, nullptr))
            std::abort();
    }
    ~World()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::string folder;
    mstptest::PtyPair pty;
    CNetworkDrivers driver;
};

World& TheWorld()
{
    static World world;
    return world;
}

struct PollContext
{
    bool pollAgain = false;
    int depth = 0;
    int handed = 0;
};

void Received(void* context, int type, const uint8_t* npdu, uint16_t length, const uint8_t* sourceIP,
              const uint8_t* sourceMAC)
{
    auto& poll = *static_cast<PollContext*>(context);
    ++poll.handed;
    if (npdu == nullptr || length == 0 || length > kMSTPFrameDataSize + kMaxLinkNpdu || sourceMAC == nullptr)
        std::abort();
    if ((type == NETWORK_BACNET_IP) != (sourceIP != nullptr))
        std::abort();
    if (type != NETWORK_BACNET_IP && type != NETWORK_BACNET_ETHERNET && type != NETWORK_BACNET_MSTP)
        std::abort();
    HCWBACnetAPI::CBACnetAPIResponce message;
    message.Decode(npdu, length);
    message.GetDescription();
    // A handler may poll the links again while it holds the queue.
    if (poll.pollAgain && poll.depth < 2)
    {
        ++poll.depth;
        TheWorld().driver.Poll(context, &Received);
        --poll.depth;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    World& world = TheWorld();
    const uint8_t switches = data[0];
    theSettings.bEnabledBACnetIP = switches & 1;
    theSettings.bEnabledBACnetEth = (switches >> 1) & 1;
    theSettings.trafficLogging = (switches >> 2) & 1;
    const uint32_t slack = (switches >> 4) * 16u;

    std::vector<RecordedFrame> frames;
    int queued = 0;
    ClearMSTPReceiveQueue();
    for (size_t i = 1; i + 2 <= size;)
    {
        const uint8_t kind = data[i];
        const size_t length = std::min<size_t>(data[i + 1], size - i - 2);
        const Octets octets(data + i + 2, data + i + 2 + length);
        i += 2 + length;
        switch (kind % 4)
        {
        case 0:
            frames.push_back({octets, static_cast<uint32_t>(octets.size()) + slack});
            break;
        case 1:
        {
            UdpFrameSpec spec;
            spec.payload = octets;
            spec.destinationPort = (kind & 4) != 0 ? kPort : static_cast<uint16_t>(kPort + 1);
            if ((kind & 8) != 0)
                spec.destinationMAC = Octets(kOwnMAC, kOwnMAC + 6);
            if ((kind & 16) != 0)
                spec.udpLength = static_cast<int>(octets.size()) + (kind >> 5);
            frames.push_back({MakeUdpFrame(spec), 0});
            break;
        }
        case 2:
        {
            uint8_t frame[kMaxBuiltFrame];
            const uint8_t source[6] = {0x02, 0, 0, 0, 0, kind};
            const size_t n = BuildEthernetFrame((kind & 4) != 0 ? kOwnMAC : nullptr, source, octets.data(),
                                                static_cast<uint16_t>(octets.size()), frame, sizeof frame);
            if (n > 0)
                frames.push_back({Octets(frame, frame + n), static_cast<uint32_t>(n) + slack});
            break;
        }
        default:
            queued +=
                QueueReceivedMSTPFrame(octets.data(), static_cast<int>(octets.size()), kind / 4) ? 1 : 0;
            break;
        }
    }

    // The recording lives until the next replay closes it.
    static std::string recording;
    recording = Recording(frames);
    std::FILE* file = fmemopen(recording.data(), recording.size(), "rb");
    if (file == nullptr || !world.driver.ReplayCapture(file, kOwnMAC))
        std::abort();
    PollContext context;
    context.pollAgain = (switches & 8) != 0;
    world.driver.Poll(&context, &Received);
    if (context.handed < queued || !g_MSTPReceiveQueue.Empty())
        std::abort(); // every queued MS/TP frame is handed upwards
    return 0;
}
