// The MS/TP frame log "mstp_log.txt": received octets as hex text, each
// transmitted frame on a "TX: " line followed by an "RX: " line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CMSTPFrameLog
{
  public:
    CMSTPFrameLog() = default;
    ~CMSTPFrameLog() { Close(); }
    CMSTPFrameLog(const CMSTPFrameLog&) = delete;
    CMSTPFrameLog& operator=(const CMSTPFrameLog&) = delete;

    // Creates the file afresh (an existing one is emptied). False when it
    // cannot be created, with the system's reason in Error().
    bool Open(const char* path);
    const std::string& Error() const { return m_error; }
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    void Received(uint8_t octet);
    void Transmitted(const uint8_t* frame, size_t length);

  private:
    std::FILE* m_file = nullptr;
    std::string m_error;
};
