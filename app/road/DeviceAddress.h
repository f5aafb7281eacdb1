// Where a device is: the text of a record's address for the operator, and whether two
// records name one address. An answer names no device, so the program knows a device
// by the address its I-Am came from; these compare addresses by the same rule that
// matches an answer to its request (PendingRequest::IsFrom).
#pragma once

#include "app/road/PendingRequest.h"

#include <string>

class BACnetTreeObject;

// The error of an I-Am for a device the tree holds that came from another address.
inline constexpr const char* kDeviceSecondAddressText = "Device heard from a second address";

// The record's address as the operator reads it: "IP 192.168.1.5", "MAC 00:1B:2C:3D:4E:5F"
// or "MAC 05" by its link, then ", network 5" and ", station 0A-0B" for a remote device;
// "no address" for a record without one on its link.
std::string DeviceAddressText(const BACnetTreeObject& record);

// The record's address as the receive dispatch describes a sender.
PendingRequest::Source SourceOfRecord(const BACnetTreeObject& record);

// Whether `heard` is at the address of `at`: the same link, link address, network and
// remote station. False when `at` names no one device.
bool IsAtAddressOf(const BACnetTreeObject& heard, const BACnetTreeObject& at);

// Gives the record the address of `device` (the tree's record of its device): its
// link address, B/IP port and remote station; the network stays the record's.
void TakeDeviceAddress(BACnetTreeObject& record, const BACnetTreeObject& device);
