// The built-in sample source: one data link, network and device with its objects, so that every report
// writer runs without a network or a dump.
#pragma once

#include "reportmaker/ReportData.h"

namespace reportMaker
{

class CDataManual : public CData
{
  public:
    void Load() override;
};

// The vendor identifier number of the sample device.
inline constexpr const char* kSampleVendorIdentifier = "999";

} // namespace reportMaker
