// What is wrong with a received message that cannot be decoded, in a few words for the debug log.
#pragma once

#include <cstdint>
#include <string>

// The kind of fault of a message whose decode consumed `consumed` of its
// `length` octets (0 when it failed) or left it invalid: "NPDU version 2",
// "unknown PDU type 9", "ComplexACK cut short or malformed", "SimpleACK with
// octets past its end" and the like. Faults of one kind share a text, so that
// the bound on a flood counts each kind apart; the text holds no length or
// value that changes from one frame to the next, but the version, PDU type or
// message type that names the fault. Reads only within the length.
std::string UndecodableKind(const uint8_t* npdu, uint16_t length, uint16_t consumed);
