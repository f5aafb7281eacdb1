// Live packet capture, frame injection and the capture dump file, over libpcap.
#include "platform/PacketCapture.h"

#include <pcap/pcap.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool ListCaptureAdapters(std::vector<CaptureAdapter>& adapters, std::string& error)
{
    adapters.clear();
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_if_t* all = nullptr;
    if (pcap_findalldevs(&all, errbuf) != 0)
    {
        error = errbuf;
        return false;
    }
    for (const pcap_if_t* dev = all; dev != nullptr; dev = dev->next)
    {
        CaptureAdapter adapter;
        adapter.name = dev->name ? dev->name : "";
        adapter.description = dev->description ? dev->description : "";
        adapter.loopback = (dev->flags & PCAP_IF_LOOPBACK) != 0;
        for (const pcap_addr_t* a = dev->addresses; a != nullptr; a = a->next)
        {
            if (a->addr != nullptr && a->addr->sa_family == AF_INET)
                adapter.ipv4.push_back(reinterpret_cast<const sockaddr_in*>(a->addr)->sin_addr.s_addr);
        }
        adapters.push_back(std::move(adapter));
    }
    pcap_freealldevs(all);
    return true;
}

std::string CaptureLibraryVersion()
{
    const char* text = pcap_lib_version();
    return text ? text : "";
}

PacketCapture::~PacketCapture()
{
    Close();
}

bool PacketCapture::Fail(const char* what)
{
    m_error = what;
    return false;
}

bool PacketCapture::Open(const std::string& adapter, int bufferSize)
{
    Close();
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = pcap_create(adapter.c_str(), errbuf);
    if (handle == nullptr)
        return Fail(errbuf);
    // Set-up calls on a handle not yet active only fail when it is already
    // active, so their results need no check; activation reports everything.
    pcap_set_snaplen(handle, kSnapLength);
    pcap_set_promisc(handle, 1);
    pcap_set_immediate_mode(handle, 1);
    pcap_set_timeout(handle, 1);
    // Room for a burst of answers (hundreds of I-Am answers to one Who-Is) while the
    // user-interface thread is busy elsewhere: every frame takes a slot of at least
    // the snapshot length, and on loopback each datagram is seen twice.
    pcap_set_buffer_size(handle, bufferSize);
    const int status = pcap_activate(handle);
    if (status < 0)
    {
        // The library's detail text may be empty for some statuses; give both.
        std::string detail = pcap_geterr(handle);
        m_error = pcap_statustostr(status);
        if (!detail.empty())
            m_error += ": " + detail;
        pcap_close(handle);
        return false;
    }
    if (pcap_setnonblock(handle, 1, errbuf) != 0)
    {
        m_error = errbuf;
        pcap_close(handle);
        return false;
    }
    m_handle = handle;
    m_error.clear();
    return true;
}

bool PacketCapture::OpenFile(std::FILE* file)
{
    Close();
    if (file == nullptr)
        return Fail("no recording given");
    char errbuf[PCAP_ERRBUF_SIZE] = {};
    pcap_t* handle = pcap_fopen_offline(file, errbuf);
    if (handle == nullptr)
    {
        std::fclose(file);
        return Fail(errbuf);
    }
    m_handle = handle;
    m_recorded = true;
    m_error.clear();
    return true;
}

void PacketCapture::Close()
{
    if (m_handle != nullptr)
    {
        pcap_close(m_handle);
        m_handle = nullptr;
    }
    m_recorded = false;
}

int PacketCapture::SelectableDescriptor() const
{
    return m_handle != nullptr ? pcap_get_selectable_fd(m_handle) : -1;
}

bool PacketCapture::SetFilter(const std::string& expression)
{
    if (m_handle == nullptr)
        return Fail("capture not open");
    bpf_program program{};
    if (pcap_compile(m_handle, &program, expression.c_str(), 1, PCAP_NETMASK_UNKNOWN) != 0)
        return Fail(pcap_geterr(m_handle));
    const int result = pcap_setfilter(m_handle, &program);
    pcap_freecode(&program);
    if (result != 0)
        return Fail(pcap_geterr(m_handle));
    return true;
}

bool PacketCapture::ReadStatistics(Statistics& statistics)
{
    statistics = Statistics{};
    if (m_handle == nullptr)
        return Fail("capture not open");
    if (m_recorded)
        return Fail("a recording keeps no statistics");
    pcap_stat counters{};
    if (pcap_stats(m_handle, &counters) != 0)
        return Fail(pcap_geterr(m_handle));
    statistics.received = counters.ps_recv;
    statistics.dropped = counters.ps_drop;
    statistics.adapterDropped = counters.ps_ifdrop;
    return true;
}

int PacketCapture::Next(CapturedFrame& frame)
{
    frame = CapturedFrame{};
    if (m_handle == nullptr)
    {
        Fail("capture not open");
        return -1;
    }
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    const int result = pcap_next_ex(m_handle, &header, &data);
    if (result == 1)
    {
        frame.data = data;
        frame.capturedLength = header->caplen;
        frame.wireLength = header->len;
        frame.timestamp = header->ts;
        return 1;
    }
    if (result == 0 || (result == PCAP_ERROR_BREAK && m_recorded))
        return 0;
    Fail(pcap_geterr(m_handle));
    return -1;
}

bool PacketCapture::Send(const uint8_t* frame, size_t length)
{
    if (m_handle == nullptr)
        return Fail("capture not open");
    if (frame == nullptr || length == 0 || length > static_cast<size_t>(kSnapLength))
        return Fail("frame length out of range");
    if (pcap_sendpacket(m_handle, frame, static_cast<int>(length)) != 0)
        return Fail(pcap_geterr(m_handle));
    return true;
}

int PacketCapture::LinkType() const
{
    return m_handle ? pcap_datalink(m_handle) : -1;
}

PacketDump::~PacketDump()
{
    Close();
}

namespace
{

// The savefile's file header: magic, version 2.4, time zone and accuracy
// (both 0), snapshot length and link type, in this machine's byte order.
constexpr uint32_t kDumpMagic = 0xA1B2C3D4;
constexpr std::size_t kDumpHeaderSize = 24;
constexpr std::size_t kRecordHeaderSize = 16;

void PutU16(std::string& out, uint16_t value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutU32(std::string& out, uint32_t value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

uint32_t GetU32(const uint8_t* in)
{
    uint32_t value;
    std::memcpy(&value, in, sizeof value);
    return value;
}

// Writes the octets whole, at the offset of a regular file; false with errno set when not.
bool WriteWhole(int fd, bool regular, const std::string& octets, std::uintmax_t offset)
{
    std::size_t done = 0;
    while (done < octets.size())
    {
        const char* from = octets.data() + done;
        const std::size_t count = octets.size() - done;
        const ssize_t n =
            regular ? pwrite(fd, from, count, static_cast<off_t>(offset + done)) : write(fd, from, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool PacketDump::Fail(const std::string& error)
{
    m_error = error;
    Close();
    return false;
}

bool PacketDump::Open(const PacketCapture& capture, const std::string& path)
{
    return Start(capture, path, false);
}

bool PacketDump::OpenAppend(const PacketCapture& capture, const std::string& path)
{
    return Start(capture, path, true);
}

bool PacketDump::Start(const PacketCapture& capture, const std::string& path, bool append)
{
    Close();
    if (!capture.IsOpen())
        return Fail("capture not open");
    m_linkType = static_cast<uint32_t>(capture.LinkType());
    m_snapLength = static_cast<uint32_t>(pcap_snapshot(capture.Handle()));
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | (append ? 0 : O_TRUNC), 0644);
    if (m_fd < 0)
        return Fail(std::strerror(errno));
    m_size = 0;
    struct stat info
    {
    };
    // A pipe or a device in the file's place is written to as it is.
    m_regular = fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!append || !m_regular)
        return true;
    if (info.st_size < static_cast<off_t>(kDumpHeaderSize))
        return ftruncate(m_fd, 0) == 0 || Fail(std::strerror(errno));
    const std::uintmax_t length = static_cast<std::uintmax_t>(info.st_size);
    uint8_t header[kDumpHeaderSize];
    if (pread(m_fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return Fail("the file header cannot be read");
    if (GetU32(header) != kDumpMagic)
        return Fail("not a capture file of this byte order and precision, cannot append");
    if (GetU32(header + 20) != m_linkType)
        return Fail("different linktype, cannot append to file");
    if (GetU32(header + 16) != m_snapLength)
        return Fail("different snaplen, cannot append to file");
    // Frames go after the last whole record.
    std::uintmax_t end = kDumpHeaderSize;
    uint8_t record[kRecordHeaderSize];
    while (end + kRecordHeaderSize <= length &&
           pread(m_fd, record, sizeof record, static_cast<off_t>(end)) == static_cast<ssize_t>(sizeof record))
    {
        const std::uintmax_t next = end + kRecordHeaderSize + GetU32(record + 8);
        if (next > length)
            break;
        end = next;
    }
    if (end < length && ftruncate(m_fd, static_cast<off_t>(end)) != 0)
        return Fail(std::strerror(errno));
    m_size = end;
    return true;
}

void PacketDump::Close()
{
    if (m_fd >= 0)
    {
        ::close(m_fd);
        m_fd = -1;
    }
    m_size = 0;
}

bool PacketDump::Write(const CapturedFrame& frame)
{
    if (m_fd < 0)
    {
        m_error = "dump not open";
        return false;
    }
    // A record whose captured part exceeds the wire length or the snapshot
    // length would make the file unreadable for every reader.
    if ((frame.data == nullptr && frame.capturedLength != 0) || frame.capturedLength > frame.wireLength ||
        frame.capturedLength > static_cast<uint32_t>(PacketCapture::kSnapLength))
    {
        m_error = "frame lengths out of range";
        return false;
    }
    std::string octets;
    octets.reserve(kDumpHeaderSize + kRecordHeaderSize + frame.capturedLength);
    // The file header goes with the first record, so that a file that could
    // not take it is left empty, not cut.
    if (m_size == 0)
    {
        PutU32(octets, kDumpMagic);
        PutU16(octets, 2);
        PutU16(octets, 4);
        PutU32(octets, 0);
        PutU32(octets, 0);
        PutU32(octets, m_snapLength);
        PutU32(octets, m_linkType);
    }
    PutU32(octets, static_cast<uint32_t>(frame.timestamp.tv_sec));
    PutU32(octets, static_cast<uint32_t>(frame.timestamp.tv_usec));
    PutU32(octets, frame.capturedLength);
    PutU32(octets, frame.wireLength);
    octets.append(reinterpret_cast<const char*>(frame.data), frame.capturedLength);
    if (!WriteWhole(m_fd, m_regular, octets, m_size))
    {
        const int error = errno;
        // What went of the record is cut off again: the file ends on a whole record.
        while (m_regular && ftruncate(m_fd, static_cast<off_t>(m_size)) != 0 && errno == EINTR)
        {
        }
        m_error = std::strerror(error);
        return false;
    }
    m_size += octets.size();
    return true;
}
