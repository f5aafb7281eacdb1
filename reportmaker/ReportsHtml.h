// The five HTML report writers: the index, the flat report, the hierarchical report with one page per
// device, the static device list and the static points list.
#pragma once

#include "reportmaker/BACnetReport.h"

#include <memory>
#include <vector>

namespace reportMaker
{

// "index.htm": every report with a link and a line of description.
class CReportsIndex : public CBACnetReport
{
  public:
    CReportsIndex();
    explicit CReportsIndex(const std::string& name);
    // Takes ownership of the entry; a null one is kept and skipped.
    void AddLink(Link* link);
    bool WriteBody(ReportStream& out) override;

  private:
    std::vector<std::unique_ptr<Link>> links;
};

// "opentree.htm": every data link, network, device and property on one page.
class CReportsTreed : public CBACnetReport
{
  public:
    CReportsTreed();
    explicit CReportsTreed(const std::string& name);
    bool WriteBody(ReportStream& out) override;
};

// "device_list.htm": data links, networks and devices, each device linking to a page of its own.
class CReportsHierarchical : public CBACnetReport
{
  public:
    CReportsHierarchical();
    explicit CReportsHierarchical(const std::string& name);
    bool WriteBody(ReportStream& out) override;
    bool WriteDevicePage(ReportStream& out, const CObject& device);

    // The file name of a device's page: the root's anchor and the network's
    // and device's names and values, made safe as one file name.
    static std::string DevicePageName(const CObject& root, const CObject& network, const CObject& device);
};

// "static_devicelist.htm": the device list without links and pages.
class CReportsStaticDevice : public CBACnetReport
{
  public:
    CReportsStaticDevice();
    explicit CReportsStaticDevice(const std::string& name);
    bool WriteBody(ReportStream& out) override;
};

// "static_pointslist.htm": the device list down to the objects of each device.
class CReportsStaticPoints : public CBACnetReport
{
  public:
    CReportsStaticPoints();
    explicit CReportsStaticPoints(const std::string& name);
    bool WriteBody(ReportStream& out) override;
};

} // namespace reportMaker
