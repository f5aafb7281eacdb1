// The one IPv4 UDP socket through which BACnet/IP datagrams are sent.
#include "datalink/UdpSocket.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

// Fills an IPv4 socket address from dotted text; a null text means any
// address when allowed. False for text that is not a dotted IPv4 address.
bool MakeAddress(sockaddr_in& address, const char* text, uint16_t port, bool nullMeansAny)
{
    // Filled in a local and copied out only at the end, so text that is refused leaves the
    // caller's address as it was.
    sockaddr_in made{};
    made.sin_family = AF_INET;
    made.sin_port = htons(port);
    if (text == nullptr)
    {
        if (!nullMeansAny)
            return false;
        made.sin_addr.s_addr = htonl(INADDR_ANY);
    }
    else if (inet_pton(AF_INET, text, &made.sin_addr) != 1)
    {
        return false;
    }
    address = made;
    return true;
}

} // namespace

UdpSocket::UdpSocket() = default;

UdpSocket::~UdpSocket()
{
    Close();
}

// The port serves twice: with port 47808 and a null localIP, datagrams go to destIP:47808 and the
// socket is bound to 47808 on every local address. After a false return no descriptor is left
// open.
bool UdpSocket::Open(const char* destIP, uint16_t port, const char* localIP)
{
    Close();
    if (!MakeAddress(m_destination, destIP, port, false) || !MakeAddress(m_local, localIP, port, true))
        return false;
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_socket < 0)
    {
        m_socket = -1;
        return false;
    }
    const int on = 1;
    // Both options come before the first use they affect: SO_REUSEADDR counts only when set before
    // bind, and without SO_BROADCAST the system refuses a send to a broadcast address.
    if (setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        bind(m_socket, reinterpret_cast<const sockaddr*>(&m_local), sizeof m_local) != 0)
    {
        Close();
        return false;
    }
    m_open = true;
    return true;
}

bool UdpSocket::Close()
{
    if (m_socket >= 0)
        close(m_socket);
    // Forget the descriptor so that a later close cannot hit a number the
    // process has handed out again.
    m_socket = -1;
    m_open = false;
    // A receive error belongs to the socket that had it; kept, it would make DiscardPending report
    // the next socket as failed.
    m_failure = 0;
    return true;
}

// The new destination stays in m_destination, so a later plain Send goes there too. Text that is
// refused leaves the earlier destination in place.
int UdpSocket::SendTo(const char* destIP, uint16_t port, const uint8_t* data, int length)
{
    if (!MakeAddress(m_destination, destIP, port, false))
    {
        m_sendError = EINVAL;
        return 0;
    }
    return Send(data, length);
}

int UdpSocket::Send(const uint8_t* data, int length)
{
    if (m_socket < 0)
    {
        m_sendError = EBADF;
        return 0;
    }
    // Null data with length 0 passes and sends an empty datagram. That also returns 0, so only
    // m_sendError tells it from a failure.
    if (length < 0 || (data == nullptr && length != 0))
    {
        m_sendError = EINVAL;
        return 0;
    }
    ssize_t sent;
    do
        sent = sendto(m_socket, data, static_cast<size_t>(length), 0,
                      reinterpret_cast<const sockaddr*>(&m_destination), sizeof m_destination);
    while (sent < 0 && errno == EINTR);
    // A refused datagram is this send's failure alone: the socket stays open.
    m_sendError = sent < 0 ? errno : 0;
    return sent < 0 ? 0 : static_cast<int>(sent);
}

// Empties the receive queue without blocking. One octet of room is enough, as each recv removes a
// whole datagram and drops the rest. EAGAIN means the queue is empty; another error is kept in
// m_failure until Close, so later calls return false too.
bool UdpSocket::DiscardPending()
{
    uint8_t scratch[1];
    while (m_socket >= 0)
    {
        if (recv(m_socket, scratch, sizeof scratch, MSG_DONTWAIT | MSG_TRUNC) >= 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            m_failure = errno;
        break;
    }
    return m_failure == 0;
}

int UdpSocket::Receive(uint8_t* buffer, int size, char* sourceText)
{
    if (buffer == nullptr || size <= 0 || m_socket < 0)
        return -1;
    pollfd waiting{m_socket, POLLIN, 0};
    // 500 * 1000 nanoseconds, so an idle socket holds the caller for about half a millisecond.
    const timespec wait{0, 500 * 1000};
    if (ppoll(&waiting, 1, &wait, nullptr) <= 0 || (waiting.revents & POLLIN) == 0)
        return -1;
    sockaddr_in source{};
    socklen_t sourceLength = sizeof source;
    const ssize_t received = recvfrom(m_socket, buffer, static_cast<size_t>(size), MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&source), &sourceLength);
    // An empty datagram is taken off the queue but reported as -1, like no datagram.
    if (received <= 0)
        return -1;
    if (sourceText != nullptr)
    {
        // The address is in network order, so its octets in memory are already in written order.
        // The caller's text buffer must hold 20 characters; the longest address takes 16 with its
        // terminator.
        const auto* octets = reinterpret_cast<const uint8_t*>(&source.sin_addr.s_addr);
        std::snprintf(sourceText, 20, "%d.%d.%d.%d", octets[0], octets[1], octets[2], octets[3]);
    }
    return static_cast<int>(received);
}
