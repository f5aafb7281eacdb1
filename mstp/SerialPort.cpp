// The serial line under the MS/TP node, on termios.
#include "mstp/SerialPort.h"

#include "platform/SerialDevice.h"

// termios2 gives any baud rate (76800 among them) through BOTHER; it cannot be
// mixed with <termios.h>.
#include <asm/termbits.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kWriteWaitMs = 1000;
constexpr int kFlushChunk = 100;
std::atomic<CSerialPort::BeforeOpenHook> g_beforeOpen{nullptr};
} // namespace

void CSerialPort::SetBeforeOpenHook(BeforeOpenHook hook)
{
    g_beforeOpen = hook;
}

CSerialPort::~CSerialPort()
{
    Close();
}

bool CSerialPort::Open(int portNumber, int baudRate)
{
    if (m_open)
        return true;
    return OpenAdapter(portNumber, LookUpSerialPort(portNumber), baudRate);
}

bool CSerialPort::OpenAdapter(int /*portNumber*/, const SerialAdapter& adapter, int baudRate)
{
    if (m_open)
        return true;
    if (baudRate <= 0)
    {
        m_openError = "baud rate " + std::to_string(baudRate) + " is not valid";
        return false;
    }
    const std::string& path = adapter.device;
    if (path.empty())
    {
        if (!adapter.identity.empty())
            m_openError = "its adapter is absent: " + SerialAdapterText(adapter);
        else
            m_openError =
                "no such serial device, the system has " + std::to_string(ListSerialDevices().size());
        return false;
    }
    if (const BeforeOpenHook hook = g_beforeOpen)
        hook(path);
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
    {
        OpenFailed(path, errno);
        return false;
    }
    // The file may name another device than the lookup saw (an adapter
    // unplugged and another come meanwhile): that one is not touched.
    struct stat opened
    {
    };
    if (::fstat(m_fd, &opened) != 0 || !adapter.present ||
        static_cast<uint64_t>(opened.st_rdev) != adapter.rdev)
    {
        ::close(m_fd);
        m_fd = -1;
        m_openError = "\"" + path + "\": not the device looked up, it names another one now";
        return false;
    }
    // The line is ours alone while the node runs.
    if (::ioctl(m_fd, TIOCEXCL) != 0)
    {
        OpenFailed(path, errno);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    // The same device number may be another adapter by now (ttyUSB0 freed and
    // taken again): what the system says of the file must still be the
    // adapter looked up. The descriptor then holds that adapter's line.
    if (!adapter.identity.empty() && adapter.identity.compare(0, 5, "path ") != 0 &&
        !IsSameSerialAdapter(adapter, IdentifySerialAdapter(path)))
    {
        ReleaseLine();
        m_openError = "\"" + path + "\": not the adapter looked up, " + SerialAdapterText(adapter) +
                      ", it names another one now";
        return false;
    }
    if (!Configure(baudRate))
    {
        OpenFailed(path, errno);
        ReleaseLine();
        return false;
    }
    m_open = true;
    m_failed = false;
    m_failure.clear();
    m_path = path;
    m_adapter = adapter;
    m_openError.clear();
    return true;
}

void CSerialPort::Fail(const std::string& why)
{
    if (!m_failed)
        m_failure = "\"" + m_path + "\": " + why;
    m_failed = true;
}

void CSerialPort::OpenFailed(const std::string& path, int error)
{
    m_openError = "\"" + path + "\": " + std::strerror(error);
}

bool CSerialPort::Configure(int baudRate)
{
    struct termios2 tio
    {
    };
    if (::ioctl(m_fd, TCGETS2, &tio) != 0)
        return false;
    tio.c_iflag = 0;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS | CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = static_cast<speed_t>(baudRate);
    tio.c_ospeed = static_cast<speed_t>(baudRate);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    return ::ioctl(m_fd, TCSETS2, &tio) == 0;
}

// Exclusive mode belongs to the device, not to this descriptor: it outlives the
// close unless cleared, and the device would refuse every later open but root's.
void CSerialPort::ReleaseLine()
{
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
}

void CSerialPort::Close()
{
    if (!m_open)
        return;
    ReleaseLine();
    m_open = false;
    m_failed = false;
}

int CSerialPort::BytesWaiting()
{
    if (!m_open)
        return 0;
    pollfd pfd{m_fd, POLLIN, 0};
    if (::poll(&pfd, 1, 0) > 0 && (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
    {
        Fail((pfd.revents & POLLHUP) != 0 ? "the line hung up" : "the line reports an error");
        return 0;
    }
    int waiting = 0;
    if (::ioctl(m_fd, FIONREAD, &waiting) != 0)
    {
        Fail(std::strerror(errno));
        return 0;
    }
    return waiting > 0 ? waiting : 0;
}

void CSerialPort::WaitForInput(int microseconds)
{
    if (!m_open || microseconds <= 0)
        return;
    pollfd pfd{m_fd, POLLIN, 0};
    timespec wait{0, static_cast<long>(microseconds) * 1000L};
    ::ppoll(&pfd, 1, &wait, nullptr);
}

int CSerialPort::Read(uint8_t* buffer, int largest)
{
    if (!m_open || buffer == nullptr || largest <= 0)
        return 0;
    int waiting = BytesWaiting();
    if (waiting == 0)
        return 0;
    ssize_t got = ::read(m_fd, buffer, static_cast<size_t>(waiting < largest ? waiting : largest));
    if (got > 0)
        return static_cast<int>(got);
    // End of file or a line error: the device is gone.
    if (got == 0)
        Fail("end of file");
    else if (errno != EAGAIN && errno != EINTR)
        Fail(std::strerror(errno));
    return 0;
}

int CSerialPort::Write(const uint8_t* data, int count)
{
    if (!m_open || data == nullptr || count <= 0)
        return 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteWaitMs);
    int written = 0;
    while (written < count)
    {
        ssize_t put = ::write(m_fd, data + written, static_cast<size_t>(count - written));
        if (put > 0)
        {
            written += static_cast<int>(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EINTR)
            break;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd pfd{m_fd, POLLOUT, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            break;
    }
    return written;
}

int CSerialPort::WriteByte(uint8_t octet)
{
    return Write(&octet, 1) == 1 ? 1 : 0;
}

void CSerialPort::FlushInput()
{
    uint8_t scratch[kFlushChunk];
    int waiting;
    while ((waiting = BytesWaiting()) > 0)
    {
        if (Read(scratch, waiting < kFlushChunk ? waiting : kFlushChunk) <= 0)
            break;
    }
}
