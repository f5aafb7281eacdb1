// The serial line under the MS/TP node: raw 8N1 termios port without flow
// control, read without blocking, whole frames written with a bounded wait.
#pragma once

#include <cstdint>
#include <string>

#include "platform/SerialDevice.h"

// What the MS/TP node needs of a serial line; tests put a scripted line here.
class ISerialPort
{
  public:
    virtual ~ISerialPort() = default;
    virtual bool Open(int portNumber, int baudRate) = 0;
    // Opens the adapter a lookup of COM portNumber found, and no other: a line
    // that does not tell adapters apart opens the COM number.
    virtual bool OpenAdapter(int portNumber, const SerialAdapter& /*adapter*/, int baudRate)
    {
        return Open(portNumber, baudRate);
    }
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Received octets not yet read (0 when closed).
    virtual int BytesWaiting() = 0;
    // Reads at most largest octets that have arrived; returns the count read.
    virtual int Read(uint8_t* buffer, int largest) = 0;
    // Writes count octets; returns the count written.
    virtual int Write(const uint8_t* data, int count) = 0;
    // Reads and drops whatever waits.
    virtual void FlushInput() = 0;
    // True once a read failed or the line hung up since it was opened.
    virtual bool HasFailed() const = 0;
    // Why the line failed (see HasFailed), for the operator; empty when the line
    // does not say.
    virtual std::string FailureText() const { return {}; }
    // Why the last Open failed: the device and the system's reason; empty when
    // the line does not say.
    virtual std::string OpenError() const { return {}; }
    // Waits until an octet arrives or the time is up, so that an idle node
    // does not keep a processor busy. The default only yields.
    virtual void WaitForInput(int /*microseconds*/) {}
};

class CSerialPort : public ISerialPort
{
  public:
    CSerialPort() = default;
    ~CSerialPort() override;
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens COM portNumber (see LookUpSerialPort) at baudRate, raw 8N1. An
    // open port returns true at once and keeps its settings.
    bool Open(int portNumber, int baudRate) override;
    // Opens the device file the lookup named, and keeps it only when the
    // descriptor is the device the lookup saw (its device number) and the
    // adapter behind the file is still the one looked up: a file that names
    // another device by the time it is opened is closed again.
    bool OpenAdapter(int portNumber, const SerialAdapter& adapter, int baudRate) override;
    // The adapter the open line is on (as looked up before the open).
    const SerialAdapter& Adapter() const { return m_adapter; }
    // Tests: called with the device file after the lookup and just before the
    // open (where the system may swap the file's device meanwhile); null for none.
    using BeforeOpenHook = void (*)(const std::string& device);
    static void SetBeforeOpenHook(BeforeOpenHook hook);
    void Close() override;
    bool IsOpen() const override { return m_open; }
    int BytesWaiting() override;
    int Read(uint8_t* buffer, int largest) override;
    // Waits at most 1000 ms for the line to take all octets.
    int Write(const uint8_t* data, int count) override;
    void FlushInput() override;
    bool HasFailed() const override { return m_failed; }
    std::string FailureText() const override { return m_failure; }
    std::string OpenError() const override { return m_openError; }
    void WaitForInput(int microseconds) override;
    // Writes one octet; 1 when written.
    int WriteByte(uint8_t octet);

  private:
    bool Configure(int baudRate);
    void ReleaseLine();
    // Records why the open of the device failed (the system's reason for errno).
    void OpenFailed(const std::string& path, int error);
    // Marks the line failed, with the device and why.
    void Fail(const std::string& why);

    int m_fd = -1;
    bool m_open = false;
    bool m_failed = false;
    std::string m_path; // the device opened
    SerialAdapter m_adapter;
    std::string m_failure; // why the line failed
    std::string m_openError;
};
