// The report base: report state, output file, data source, and the shared page header and footer.
#include "reportmaker/BACnetReport.h"

#include "reportmaker/DataManual.h"
#include "reportmaker/ReportStyleSheet.h"
#include "reportmaker/ReportText.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace reportMaker
{

std::string theReportBaseFolder;
std::string theReportVersion = "2.00aB";
int theReportDataMode = 0;
std::unique_ptr<CData> theReportData;
std::string theReportErrors;

namespace
{

ReportClock g_clock = nullptr;

constexpr const char kDumpName[] = "dump.txt";
constexpr const char kStyleSheetName[] = "style.css";

} // namespace

void SetReportBaseFolder(const std::string& folder)
{
    theReportBaseFolder = folder;
}

void SetReportVersion(const std::string& version)
{
    theReportVersion = version;
}

void SetReportDataMode(int mode)
{
    theReportDataMode = mode;
}

void SetReportClock(ReportClock clock)
{
    g_clock = clock;
}

void WriteReportStyleSheet(std::FILE* file)
{
    if (file != nullptr)
        std::fputs("h1 { background-color: #EEEEFF; padding: 5px;  }\r\n", file);
}

void CopyReportFile(const std::string& source, const std::string& destination)
{
    std::FILE* in = std::fopen(source.c_str(), "rb");
    std::FILE* out = std::fopen(destination.c_str(), "wb");
    if (in != nullptr && out != nullptr)
    {
        char buffer[65536];
        size_t got = 0;
        // A file of 150000 octets goes over in blocks of 65536, 65536 and 18928. The loop ends
        // when nothing more can be read, or at the first short write.
        while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            if (std::fwrite(buffer, 1, got, out) != got)
                break;
    }
    if (in != nullptr)
        std::fclose(in);
    if (out != nullptr)
        std::fclose(out);
}

void CopyStyleSheet(const std::string& destination)
{
    if (std::FILE* own = std::fopen(kStyleSheetName, "rb"))
    {
        std::fclose(own);
        CopyReportFile(kStyleSheetName, destination);
        return;
    }
    if (std::FILE* out = std::fopen(destination.c_str(), "wb"))
    {
        std::fputs(kReportStyleSheet, out);
        std::fclose(out);
    }
}

// ---- ReportStream ----

ReportStream::~ReportStream()
{
    Close();
}

bool ReportStream::Open(const std::string& path)
{
    // The old file is closed before the flags are reset, because closing can itself set them;
    // afterwards they speak for the new file alone.
    Close();
    m_failed = false;
    m_error = 0;
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr)
        Fail();
    return m_file != nullptr;
}

void ReportStream::Fail()
{
    // Only the first reason is kept, since later failures are often just consequences of it. EIO
    // stands in when the system left errno at 0, so ErrorText() has something to say.
    if (!m_failed && m_error == 0)
        m_error = errno != 0 ? errno : EIO;
    m_failed = true;
}

std::string ReportStream::ErrorText() const
{
    return m_error != 0 ? std::strerror(m_error) : std::string();
}

ReportStream& ReportStream::operator<<(std::string_view text)
{
    if (m_file == nullptr)
    {
        Fail();
        return *this;
    }
    // "a\nb" is written as "a", CR LF, "b"; a text that ends in "\n" leaves nothing for another
    // round. An existing "\r\n" would come out as CR CR LF, so texts must hold bare "\n".
    while (!text.empty())
    {
        const size_t lf = text.find('\n');
        const size_t run = lf == std::string_view::npos ? text.size() : lf;
        if (run > 0 && std::fwrite(text.data(), 1, run, m_file) != run)
            Fail();
        if (lf == std::string_view::npos)
            break;
        if (std::fwrite("\r\n", 1, 2, m_file) != 2)
            Fail();
        text.remove_prefix(lf + 1);
    }
    return *this;
}

bool ReportStream::Close()
{
    if (m_file == nullptr)
        return !m_failed;
    if (std::ferror(m_file) != 0)
        Fail();
    // fclose writes out what is still buffered, so a full disk may show only here. The stream is
    // gone even when it fails, hence the pointer is cleared either way.
    if (std::fclose(m_file) != 0)
        Fail();
    m_file = nullptr;
    return !m_failed;
}

// ---- CBACnetReport ----

CBACnetReport::CBACnetReport()
{
    CopyReportFile(theReportBaseFolder + kDumpName, ReportPath(kDumpName));
    if (theReportDataMode == 0)
    {
        // Every report reads the dump again. A dump that holds what the
        // current source was read from gives the same source: it stays.
        const std::string path = theReportBaseFolder + kDumpName;
        std::string text;
        const bool readable = CDataFile::ReadDump(path, text);
        // The cast gives null both when there is no source yet and when the built-in sample is in
        // place, and either case leads to a new CDataFile.
        const auto* current = dynamic_cast<const CDataFile*>(theReportData.get());
        if (!readable || current == nullptr || !current->HoldsText(path, text))
        {
            std::unique_ptr<CDataFile> source(new (std::nothrow) CDataFile(path));
            // An unreadable dump still replaces the old source, by one that this constructor loads
            // no text into, so a report does not go on showing earlier data.
            if (source && readable)
                source->LoadText(std::move(text));
            theReportData = std::move(source);
            if (!theReportData)
                theReportErrors += "Failed to load data file! ";
        }
    }
    else if (theReportDataMode == 2)
    {
        std::unique_ptr<CData> source(new (std::nothrow) CDataManual());
        theReportData = std::move(source);
        if (theReportData)
            theReportData->Load();
    }
    // Reached without a source when the allocation failed, or when the mode is neither 0 nor 2 and
    // no earlier report left one behind.
    if (!theReportData)
        theReportErrors += "There was a problem no data to use! ";
    CopyStyleSheet(ReportPath(kStyleSheetName));
}

std::string CBACnetReport::ReportPath(const std::string& name)
{
    return theReportBaseFolder + kReportsFolder + name;
}

bool CBACnetReport::FailedOn(const std::string& path, const ReportStream& stream)
{
    std::printf("Failed on %s\n", path.c_str());
    std::fflush(stdout);
    m_failedFile = path;
    m_failedReason = stream.ErrorText();
    return false;
}

bool CBACnetReport::Failed(const ReportStream& stream)
{
    m_failedFile = fileName;
    m_failedReason = stream.ErrorText();
    return false;
}

bool CBACnetReport::Generate()
{
    // Cleared on every run, because the test after WriteBody takes an empty name to mean that the
    // body did not note a failure.
    m_failedFile.clear();
    m_failedReason.clear();
    ReportStream out;
    if (!out.Open(fileName))
        return FailedOn(fileName, out);
    WriteHeader(out);
    // A body that failed on another file can have noted it through FailedOn, and that name must
    // stay; otherwise this report's own file is blamed. Returning here leaves closing to the
    // destructor of out.
    if (theReportData && !WriteBody(out))
        return m_failedFile.empty() ? Failed(out) : false;
    WriteFooter(out);
    // The single writes above are not checked one by one: the stream remembers a failure until
    // Close, whose answer decides the result.
    if (!out.Close())
        return Failed(out);
    return true;
}

bool CBACnetReport::WriteHeader(ReportStream& out)
{
    out << "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n";
    out << "<html>\n<head>\n<title>Quarrow</title>\n"
           "<link rel=\"StyleSheet\" href=\"style.css\" type=\"text/css\" />\n</head>\n<body>\n";
    out << "<h1>Quarrow</h1>";
    const std::string version = HtmlText(theReportVersion);
    out << "<p>This report was created with <a href=\"" << reportProductPageAddress << "\">Quarrow "
        << version << "</a><br />\n\n";
    out << "<div class=\"report_notes\"><b>Created with:</b><i>Quarrow " << version << "</i></div>\n";

    const std::time_t now = g_clock != nullptr ? g_clock() : std::time(nullptr);
    std::tm local{};
    std::string updated;
    // A tm counts months from 0 and years from 1900, so tm_mon 0 and tm_year 125 give month 1 and
    // year 2025. When the time cannot be converted the note stays empty.
    if (localtime_r(&now, &local) != nullptr)
        updated = std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday) + "/" +
                  std::to_string(local.tm_year + 1900) + " " + std::to_string(local.tm_hour) + ":" +
                  std::to_string(local.tm_min);
    out << "<div class=\"report_notes\"><b>Last Updated:</b><i>" << updated << "</i></div>\n";
    out << "</p>\n";
    if (!theReportErrors.empty())
        out << "<font color=\"red\">" << HtmlText(theReportErrors) << "</font>\n";
    if (theReportData && theReportData->GetCurrentFYI() != -1)
        out << "<font color=\"red\">" << HtmlText(theReportData->GetFYIText(theReportData->GetCurrentFYI()))
            << "</font>\n";
    return true;
}

bool CBACnetReport::WriteFooter(ReportStream& out)
{
    out << "<div class=\"footer\">&nbsp;</div>\n";
    out << "</body>\n</html>";
    return true;
}

} // namespace reportMaker
