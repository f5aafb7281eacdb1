// One run of every report writer, in the order of the index, and the style sheet after them.
#include "reportmaker/ReportRun.h"

#include "reportmaker/BACnetReport.h"
#include "reportmaker/ReportsHtml.h"
#include "reportmaker/ReportsXML.h"
#include "settings/Version.h"

#include <cstdio>
#include <memory>

namespace reportMaker
{

const std::vector<ReportIndexEntry>& ReportIndexEntries()
{
    static const std::vector<ReportIndexEntry> entries = {
        {"Flat report", "opentree.htm",
         "The flat report shows a list of all the nodes and points on a single page"},
        {"Hierarchical report", "device_list.htm",
         "The Hierarchical report is a list of nodes, that leads to a single page of details per node."},
        {"Static Device List", "static_devicelist.htm", "A striped down version of the device list"},
        {"Static Points List", "static_pointslist.htm", "A striped down version of the Points list"},
        {"BACnet XML", "BACnet.xml", "XML version of data"},
        {"BACnet Data", "dump.txt", "Text version of data"},
    };
    return entries;
}

ReportRunResult WriteReports(const std::string& documentsFolder, int dataMode)
{
    ReportRunResult result;
    // Each run starts without the errors of an earlier one.
    theReportErrors.clear();
    SetReportBaseFolder(documentsFolder);
    SetReportVersion(kQuarrowVersionText);
    SetReportDataMode(dataMode);

    // Each report is made and written at once; they are destroyed together,
    // last made first, once all are written.
    std::vector<std::unique_ptr<CBACnetReport>> reports;
    const auto generate = [&](std::unique_ptr<CBACnetReport> report)
    {
        if (!report->Generate())
        {
            result.failedFiles.push_back(report->FailedFile().empty() ? report->FileName()
                                                                      : report->FailedFile());
            result.failedReasons.push_back(report->FailedReason());
        }
        reports.push_back(std::move(report));
    };
    auto index = std::make_unique<CReportsIndex>();
    for (const ReportIndexEntry& entry : ReportIndexEntries())
        index->AddLink(new Link(entry.name, entry.file, entry.description));
    generate(std::move(index));
    generate(std::make_unique<CReportsTreed>());
    generate(std::make_unique<CReportsHierarchical>());
    generate(std::make_unique<CReportsStaticDevice>());
    generate(std::make_unique<CReportsStaticPoints>());
    generate(std::make_unique<CReportsXML>());

    if (std::FILE* sheet = std::fopen((documentsFolder + "style.css").c_str(), "wb"))
    {
        WriteReportStyleSheet(sheet);
        std::fclose(sheet);
    }
    while (!reports.empty())
        reports.pop_back();
    return result;
}

} // namespace reportMaker
