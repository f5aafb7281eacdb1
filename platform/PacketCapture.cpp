// Live packet capture, frame injection and the capture dump file, over libpcap.
#include "platform/PacketCapture.h"

#include <pcap/pcap.h>

#include <netinet/in.h>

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

bool PacketCapture::Open(const std::string& adapter)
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
    pcap_set_buffer_size(handle, kBufferSize);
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

bool PacketDump::Open(const PacketCapture& capture, const std::string& path)
{
    Close();
    if (!capture.IsOpen())
    {
        m_error = "capture not open";
        return false;
    }
    m_dumper = pcap_dump_open(capture.Handle(), path.c_str());
    if (m_dumper == nullptr)
    {
        m_error = pcap_geterr(capture.Handle());
        return false;
    }
    return true;
}

bool PacketDump::OpenAppend(const PacketCapture& capture, const std::string& path)
{
    Close();
    if (!capture.IsOpen())
    {
        m_error = "capture not open";
        return false;
    }
    m_dumper = pcap_dump_open_append(capture.Handle(), path.c_str());
    if (m_dumper == nullptr)
    {
        m_error = pcap_geterr(capture.Handle());
        return false;
    }
    return true;
}

std::uintmax_t PacketDump::Size() const
{
    if (m_dumper == nullptr)
        return 0;
    const int64_t position = pcap_dump_ftell64(m_dumper);
    return position > 0 ? static_cast<std::uintmax_t>(position) : 0;
}

void PacketDump::Close()
{
    if (m_dumper != nullptr)
    {
        pcap_dump_close(m_dumper);
        m_dumper = nullptr;
    }
}

bool PacketDump::Write(const CapturedFrame& frame)
{
    if (m_dumper == nullptr)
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
    pcap_pkthdr header{};
    header.ts = frame.timestamp;
    header.caplen = frame.capturedLength;
    header.len = frame.wireLength;
    pcap_dump(reinterpret_cast<u_char*>(m_dumper), &header, frame.data);
    if (pcap_dump_flush(m_dumper) != 0)
    {
        m_error = std::string("could not flush the dump file: ") + std::strerror(errno);
        return false;
    }
    return true;
}
