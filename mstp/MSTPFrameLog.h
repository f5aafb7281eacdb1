// The MS/TP frame log "mstp_log.txt": received octets as hex text, each
// transmitted frame on a "TX: " line followed by an "RX: " line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class CMSTPFrameLog {
public:
    CMSTPFrameLog() = default;
    ~CMSTPFrameLog() { Close(); }
    CMSTPFrameLog(const CMSTPFrameLog&) = delete;
    CMSTPFrameLog& operator=(const CMSTPFrameLog&) = delete;

    // Creates the file afresh (an existing one is emptied).
    bool Open(const char* path);
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    void Received(uint8_t octet);
    void Transmitted(const uint8_t* frame, size_t length);

private:
    std::FILE* m_file = nullptr;
};
