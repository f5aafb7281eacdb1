// What is wrong with a received message that cannot be decoded, and who sent
// it, in a few words for the debug log.
#pragma once

#include <cstdint>
#include <string>

// The kind of fault of a message whose decode consumed `consumed` of its
// `length` octets (0 when it failed) or left it invalid: "NPDU version other
// than 1", "unknown PDU type", "ComplexACK cut short or malformed", "SimpleACK
// with octets past its end" and the like. Faults of one kind share a text, and
// the texts are few: none holds a length, a version, a PDU type or anything else
// read out of the octets (noise would make each frame a kind of its own), but
// the number of a network message type the decoder knows. Reads only within
// the length.
std::string UndecodableKind(const uint8_t* npdu, uint16_t length, uint16_t consumed);

// The sender of a message that cannot be read, as the debug log names it and
// its bound counts it (RepeatLimit.h): the link sender (IP address and port on
// B/IP, MAC on Ethernet, station on MS/TP), then the network and station of the
// device behind a router that sent it, only where the NPDU's header decodes
// and names a source station. Reads only within the length.
std::string UndecodableSender(int networkType, const uint8_t* ip, const uint8_t* mac, const uint8_t* npdu,
                              uint16_t length);
