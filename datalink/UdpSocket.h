// The one IPv4 UDP socket through which BACnet/IP datagrams are sent.
#pragma once

#include <cstdint>

#include <netinet/in.h>

// Bound to the adapter's address and the BACnet/IP port, allowed to send
// broadcasts, remembering one destination. Addresses are dotted IPv4 text.
class UdpSocket
{
  public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Closes any earlier socket, then creates, configures and binds a new one
    // to (localIP or any address, port) with destIP:port as its destination.
    // False, with the socket closed, when an address is not dotted IPv4 text
    // or a socket call fails.
    bool Open(const char* destIP, uint16_t port, const char* localIP);
    // Closes the socket and forgets its descriptor; always true.
    bool Close();
    bool IsOpen() const { return m_open; }

    // Sets the destination and sends; 0 without sending when destIP is not
    // dotted IPv4 text (LastSendError EINVAL).
    int SendTo(const char* destIP, uint16_t port, const uint8_t* data, int length);
    // Sends one datagram to the stored destination: the length on success; 0
    // when it was not sent, the system's reason in LastSendError. A datagram the
    // system refuses (no route to its destination, an address it cannot be sent
    // to from here) fails alone: the socket stays open for the next one.
    int Send(const uint8_t* data, int length);
    // The errno of the last send that failed, 0 after one that worked.
    int LastSendError() const { return m_sendError; }
    // Waits up to 500 microseconds for one datagram: its length, with the
    // sender as "%d.%d.%d.%d" in sourceText (20 characters) when given; -1
    // when nothing arrived or the arguments or the socket are unusable.
    int Receive(uint8_t* buffer, int size, char* sourceText);
    // The socket's descriptor, -1 when closed.
    int Descriptor() const { return m_socket; }
    // Drops every datagram waiting on the socket, without waiting. False when
    // the socket failed (a receive error other than "nothing waiting" or an
    // interrupt): its errno is kept in Failure() until the socket is opened again.
    bool DiscardPending();
    // The errno of the receive that found the socket failed; 0 while it works.
    int Failure() const { return m_failure; }

  private:
    sockaddr_in m_destination{};
    bool m_open = false;
    sockaddr_in m_local{};
    int m_socket = -1;
    int m_sendError = 0;
    int m_failure = 0;
};
