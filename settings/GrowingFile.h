// The life of a file that grows while the program runs (the debug log, the packet dump, the MS/TP frame log).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Decides when such a file is kept as its newest kept file ("Debuglog.txt" as
// "Debuglog.1.txt", the older ones each moved one generation on, see
// KeepAsPreviousFile) and tells which failures to report; its owner opens,
// writes and closes the file. The rules:
// - at the start of a run the previous run's file is kept and a new one starts;
// - past the growing-file limit, after a whole record, the file is kept and a
//   new one starts;
// - a file that cannot be moved is appended to, never emptied: the failure is
//   told once until a move works again, and the move is tried again once the
//   file has grown by another limit, not at every record;
// - a failed write is told once until a write works again, and the records
//   lost meanwhile are counted.
// The move is one rename and the file may be open meanwhile: whatever the
// owner still writes through its open handle lands in the previous file.
// Not thread-safe: one owner, one thread at a time.
class GrowingFile
{
  public:
    GrowingFile() = default;
    explicit GrowingFile(std::string path) : m_path(std::move(path)) {}

    // A new run or a new path: the states of the moves and writes start afresh.
    void SetPath(std::string path);
    const std::string& Path() const { return m_path; }
    // This file's own size limit in place of the growing-file limit (0: that limit).
    void SetLimit(std::uintmax_t octets) { m_limit = octets; }
    std::uintmax_t Limit() const;
    std::string PreviousPath() const;

    enum class Start
    {
        Fresh,  // nothing to keep (absent, empty, or a pipe or device written to as it is)
        Kept,   // the previous run's file is kept as the newest kept file
        Append, // it could not be moved: the owner appends to it
    };
    // The start of a run. On Append `tell` is the system's reason when the
    // failure is to be told, else it is left empty.
    Start StartRun(std::string& tell);

    // After a whole record, with the file's size: true when the file is due to move.
    bool Due(std::uintmax_t size) const;
    // Moves the file. True when moved: the owner starts a new file. False when
    // not: the owner goes on appending, and `tell` is the system's reason when
    // the failure is to be told, else it is left empty.
    bool Roll(std::uintmax_t size, std::string& tell);

    // A record that could not be written, and why: it is counted lost, and the
    // first failure of a spell is told on screen (TellFileFailure). True then,
    // for the owner to log it as well.
    bool WriteFailed(const std::string& reason);
    // A record written: it ends a spell of failures, whose next failure is told
    // again. Returns how many records the spell lost (0 when there was none).
    std::uintmax_t WriteWorked();

  private:
    bool Move(std::string& tell);

    std::string m_path;
    std::uintmax_t m_limit = 0;
    std::uintmax_t m_retryFrom = 0; // after a failed move: the size of the next try
    bool m_moveFailureTold = false;
    bool m_writeFailureTold = false;
    std::uintmax_t m_lost = 0; // records lost since the last one written
};

// Failures to write a growing file that the operator is to see on screen (the
// error list), with the file and the system's reason. The owners tell each
// failure once until the file is written again; any thread tells, the window
// takes them. A few wait at most: more are dropped until the window takes them.
struct FileFailure
{
    std::string path;
    std::string reason;
};
void TellFileFailure(const std::string& path, const std::string& reason);
std::vector<FileFailure> TakeFileFailures();
