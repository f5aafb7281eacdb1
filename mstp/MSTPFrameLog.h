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

    // Opens the log. The first open of a path in the program's run starts
    // the log of the run: the previous run's file is kept as its newest kept
    // file ("mstp_log.1.txt", the older ones moved one number on) and the file
    // is made afresh; one that cannot be moved is added to (a note says so).
    // Every later open of the same path (a line opened again, the node started
    // again by the settings) adds to the same file: the kept files move on only
    // at the start of the run and past the growing-file limit.
    // False when it cannot be opened, with the system's reason in Error().
    bool Open(const char* path);
    // Whether the last Open added to the run's file.
    bool Reopened() const { return m_reopened; }
    const std::string& Error() const { return m_error; }
    void Close();
    bool IsOpen() const { return m_file != nullptr; }
    // A line of its own in the log ("-- " and the text), written at once:
    // where the node lost its line, where it was opened again. Node's thread.
    void Mark(const std::string& text);

    // The node's thread writes the octets and tells the frame boundaries.
    void Received(uint8_t octet);
    void Transmitted(const uint8_t* frame, size_t length);
    // Between two frames, once the node's answer to them has gone out: what
    // was written since the last boundary (a frame) goes to the file whole or
    // not at all. A frame that cannot be written (a full disk) is lost whole;
    // the first failure of a spell is told on screen and noted. A spell of a
    // full folder lasts until the folder has room again (frames that would fit
    // into the last block meanwhile are lost too, not written between losses),
    // and the first frame written then notes how many were lost.
    // A log past the growing-file limit is kept as its previous file and a new
    // one starts: the moves, the open and the close are the log's own thread's
    // work, so that a token or a poll for the node that arrives meanwhile is
    // answered in its time. The node goes on writing to the moved file until
    // the new one is ready, and takes it over at a boundary.
    void FrameBoundary();

    // Tests: called on the thread that moves the file, before it moves it.
    static void SetRollHook(std::function<void()> hook);
    // Tests: the size limit of the frame logs opened from now on for a new path, in
    // place of the growing-file limit (0: that limit); the other growing files keep it.
    static void SetFileLimit(std::uintmax_t octets);

  private:
    // A debug-log line of what happened to the file (a move, a failure),
    // deferred with its time: the node's thread never waits on the debug log.
    __attribute__((format(printf, 2, 3))) void Note(const char* format, ...);
    // Opens a file of the log with a buffer that holds several frames, so
    // that nothing reaches the disk before the boundary.
    static std::FILE* OpenFile(const char* path, const char* mode);
    // Whether the folder has room again after it ran full.
    bool RoomAgain() const;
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
    bool m_noSpace = false;       // the folder ran full and has not had room since
    std::string m_runPath;        // the path whose run this log started
    bool m_reopened = false;
    bool m_pending = false; // octets written since the last boundary
    bool m_rolling = false; // a roll asked and the new file not yet taken over (node's thread)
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
};
