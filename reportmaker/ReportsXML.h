// The XML report writer: the data of the current source as one XML file, "BACnet.xml".
#pragma once

#include "reportmaker/BACnetReport.h"

namespace reportMaker
{

class CReportsXML : public CBACnetReport
{
  public:
    CReportsXML();
    explicit CReportsXML(const std::string& name);
    // False when the file cannot be written whole or there is no data source.
    bool Generate() override;
    bool WriteBody(ReportStream&) override { return true; }
};

} // namespace reportMaker
