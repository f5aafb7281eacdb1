// A simulated BACnet/IP device: a Device object with analog and binary objects (and, on request,
// multi-state values, trend logs and schedules), answering reads through our own responder and writes as a
// real controller does, with switches that make it misbehave as real devices do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bacnetapi/CBACnetAPI.h"

class DeviceSimulator
{
  public:
    struct Options
    {
        uint32_t instance = 1001;
        std::string name = "Simulated Device";
        uint16_t vendor = QUARROW_VENDOR_ID;
        int analogInputs = 2;
        int analogOutputs = 2;
        int analogValues = 0;
        int binaryInputs = 2;
        int binaryOutputs = 0;
        int binaryValues = 2;
        int moreTypes = 0;                   // this many multi-state values, trend logs and schedules each
        bool noReadPropertyMultiple = false; // reject ReadPropertyMultiple as an unrecognised service
        int abortAbove = 0;  // abort "segmentation not supported" for APDUs above this; 0 never
        bool silent = false; // log requests, answer none
        // Reads of a device object other than its own (the wildcard instance too) go
        // unanswered, as many devices leave reads of instances they do not hold.
        bool ignoreOtherDevices = false;
        // A trend log (instance 100, "ODD-100") holding values of kinds real devices send: a device
        // property reference, a log_buffer that refuses reading, a property without a
        // name (4194) and one above 65535 (65613); and a protocol_object_types_supported of 65 bits.
        bool oddValues = false;
    };

    explicit DeviceSimulator(const Options& options);

    // The answer (a whole BVLC datagram) to one received BVLC datagram, empty for none. logLine receives
    // the one-line description of the request.
    std::vector<uint8_t> Handle(const uint8_t* datagram, size_t length, std::string& logLine);

    HCWBACnetAPI::CBACnetAPI& Api() { return api; }

  private:
    void AddObjects();
    void AddMoreTypes();
    // Adds the object to the device and notes its type among the supported ones.
    void Add(HCWBACnetAPI::BACnetObjectBase* object, uint32_t type);
    // A WriteProperty to one of the simulated objects, answered by the object's own write rules; 0 octets
    // when the request is not one (the responder answers it then).
    uint16_t AnswerWrite(HCWBACnetAPI::CBACnetConfirmedRequestPDU& pdu, uint8_t* buf, uint16_t size);
    // The one-line description of a decoded request.
    static std::string Describe(HCWBACnetAPI::CBACnetAPIResponce& message);
    // A read of the odd trend log's unusual properties (ReadProperty of one of them, or ReadPropertyMultiple
    // of a property list), answered as a real device does; 0 octets when the request is none of these.
    uint16_t AnswerOddRead(HCWBACnetAPI::CBACnetConfirmedRequestPDU& pdu, uint8_t* buf, uint16_t size);
    // The APDU answer to a decoded request; 0 octets for none.
    uint16_t Answer(HCWBACnetAPI::CBACnetAPIResponce& message, uint8_t* buf, uint16_t size);

    Options options;
    HCWBACnetAPI::CBACnetAPI api;
    std::vector<uint32_t> objectTypes; // of the device and its objects
};
