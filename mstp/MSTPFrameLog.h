// The MS/TP frame log "mstp_log.txt": received octets as hex text, each
// transmitted frame on a "TX: " line followed by an "RX: " line.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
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
    // one starts: the moves, the open and the close are the log's own thread's
    // work, so that a token or a poll for the node that arrives meanwhile is
    // answered in its time. The node goes on writing to the moved file until
    // the new one is ready, and takes it over at a boundary.
    void FrameBoundary();

    // Tests: called on the thread that moves the file, before it moves it.
    static void SetRollHook(std::function<void()> hook);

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
    // The node's side of a roll: asks for it once the file is due, takes the
    // new file over once it is ready. Never waits on the log's thread.
    void AskToRoll();
    void TakeNewFile();
    // The log's thread: moves the file and opens the new one when asked,
    // closes the file the node left.
    void RollerLoop();
    // Moves the file (`moved`) and opens the new one: the new file, or null
    // when the file was not moved or the new one cannot be opened (noted).
    std::FILE* Roll(std::uintmax_t size, bool& moved);
    void StopRoller();

    std::FILE* m_file = nullptr;
    GrowingFile m_growing;
    std::uintmax_t m_size = 0;    // octets written to the file since it was made
    std::uintmax_t m_written = 0; // m_size at the end of the last frame written whole
    int m_writeError = 0;         // the system's error of the first failed write since the last boundary
    bool m_pending = false;       // octets written since the last boundary
    bool m_rolling = false;       // a roll asked and the new file not yet taken over (node's thread)
    std::string m_error;
    std::thread m_roller;
    std::mutex m_rollLock; // guards what follows: held for an exchange only, never for file work
    std::condition_variable m_rollWake;
    bool m_rollAsked = false;
    bool m_rollDone = false;        // the roller answered the last ask
    bool m_rollMoved = false;       // the file was moved
    std::FILE* m_newFile = nullptr; // the file it opened after the move
    std::FILE* m_oldFile = nullptr; // the moved file for it to close
    std::uintmax_t m_rollSize = 0;  // the size of the file when the roll was asked
    bool m_quit = false;
    std::mutex m_notesLock; // guards m_notes: held for an append or a swap only
    std::vector<std::string> m_notes;
};
