// The report base: the process-wide report state, the output file of a report, the choice and loading
// of the data source, and the header and footer every HTML page shares.
#pragma once

#include "reportmaker/ReportData.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace reportMaker
{

// ---- process-wide report state ----

// The documents folder, ending in "/": every report path starts with it.
extern std::string theReportBaseFolder;
// Shown in every page header; "2.00aB" until the report command sets it.
extern std::string theReportVersion;
// 0: read the dump file; 2: the built-in sample; any other value makes no source.
extern int theReportDataMode;
// The current data source, replaced at every report construction.
extern std::unique_ptr<CData> theReportData;
// Errors of the run, only ever appended to; shown in every page header.
extern std::string theReportErrors;

void SetReportBaseFolder(const std::string& folder);
void SetReportVersion(const std::string& version);
void SetReportDataMode(int mode);

// The address the creation note of every page links to.
inline constexpr const char* reportProductPageAddress = "https://quarrow.example/";

// The folder of the reports inside the base folder.
inline constexpr const char* kReportsFolder = "reports/";

// The clock of the "Last Updated" note; null restores the system clock (tests).
using ReportClock = std::time_t (*)();
void SetReportClock(ReportClock clock);

// Writes the one-rule style sheet to an open file; nothing for a null file.
void WriteReportStyleSheet(std::FILE* file);
// Copies every octet of the source over the destination, which is created or
// emptied even when the source cannot be read.
void CopyReportFile(const std::string& source, const std::string& destination);
// Writes the pages' style sheet to the destination: the current directory's
// "style.css" where there is one, else the sheet that comes with the program.
void CopyStyleSheet(const std::string& destination);

// ---- output ----

// A report file being written. Report texts use "\n" and each one goes to
// the file as CR LF, the line end the report files have always had.
class ReportStream
{
  public:
    ReportStream() = default;
    ~ReportStream();
    ReportStream(const ReportStream&) = delete;
    ReportStream& operator=(const ReportStream&) = delete;

    // Creates or empties the file; false when it cannot be opened.
    bool Open(const std::string& path);
    bool IsOpen() const { return m_file != nullptr; }
    ReportStream& operator<<(std::string_view text);
    // Closes the file; true only when everything written reached it.
    bool Close();
    // The system's reason of the first failure since Open.
    std::string ErrorText() const;

  private:
    void Fail();

    std::FILE* m_file = nullptr;
    bool m_failed = false;
    int m_error = 0;
};

// ---- the base of every report writer ----

class CBACnetReport
{
  public:
    // Copies the dump and the style sheet into the reports folder, then makes
    // and loads the data source chosen by theReportDataMode.
    CBACnetReport();
    virtual ~CBACnetReport() = default;
    CBACnetReport(const CBACnetReport&) = delete;
    CBACnetReport& operator=(const CBACnetReport&) = delete;

    // Writes the file: header, body (while there is a data source), footer.
    // False when the file cannot be written whole.
    virtual bool Generate();
    virtual bool WriteBody(ReportStream& out) = 0;

    bool WriteHeader(ReportStream& out);
    bool WriteFooter(ReportStream& out);

    const std::string& FileName() const { return fileName; }
    // The file that made the last Generate fail (a device page, or this report's file),
    // and the system's reason.
    const std::string& FailedFile() const { return m_failedFile; }
    const std::string& FailedReason() const { return m_failedReason; }

  protected:
    // The path of a file of the reports folder.
    static std::string ReportPath(const std::string& name);
    // Notes a file that could not be written and why: "Failed on " and its path on
    // the standard output; the result is false.
    bool FailedOn(const std::string& path, const ReportStream& stream);
    // Notes this report's own file as failed, with the stream's reason.
    bool Failed(const ReportStream& stream);

    std::string fileName;
    std::string m_failedFile;
    std::string m_failedReason;
};

} // namespace reportMaker
