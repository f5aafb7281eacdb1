// The MS/TP frame log "mstp_log.txt": received octets as hex text, each
// transmitted frame on a "TX: " line followed by an "RX: " line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "settings/GrowingFile.h"

class CMSTPFrameLog
{
  public:
    CMSTPFrameLog() = default;
    ~CMSTPFrameLog() { Close(); }
    CMSTPFrameLog(const CMSTPFrameLog&) = delete;
    CMSTPFrameLog& operator=(const CMSTPFrameLog&) = delete;

    // Starts the log of a run: the previous run's file is kept as its
    // newest kept file ("mstp_log.1.txt", the older ones moved one number on) and the file
    // is made afresh; one that cannot be moved is added to (a note says so).
    // False when it cannot be opened, with the system's reason in Error().
    bool Open(const char* path);
    const std::string& Error() const { return m_error; }
    void Close();
    bool IsOpen() const { return m_file != nullptr; }

    // The node's thread writes the octets and tells the frame boundaries.
    void Received(uint8_t octet);
    void Transmitted(const uint8_t* frame, size_t length);
    // Between two frames: what was written since the last boundary (a frame)
    // goes to the file whole or not at all. A frame that cannot be written (a
    // full disk) is lost whole; the first failure of a spell is told on screen
    // and noted, and the first frame written again notes how many were lost.
    // A log past the growing-file limit is kept as its previous file and a new
    // one starts (one rename, a close and an open, so that the node never
    // waits on more).
    void FrameBoundary();

    // What happened to the file since the last call, as debug-log lines
    // (moves, failures); any thread. The node's thread leaves the debug log
    // to the caller, so that it never waits on it.
    std::vector<std::string> TakeNotes();

  private:
    __attribute__((format(printf, 2, 3))) void Note(const char* format, ...);
    void Count(int written);
    // The end of a frame's octets: flushed, or cut off again when they cannot be written.
    void EndRecord();
    void WriteFailed(int error);

    std::FILE* m_file = nullptr;
    GrowingFile m_growing;
    std::uintmax_t m_size = 0;    // octets written to the file since it was made
    std::uintmax_t m_written = 0; // m_size at the end of the last frame written whole
    int m_writeError = 0;         // the system's error of the first failed write since the last boundary
    bool m_pending = false;       // octets written since the last boundary
    std::string m_error;
    std::mutex m_notesLock; // guards m_notes: held for an append or a swap only
    std::vector<std::string> m_notes;
};
