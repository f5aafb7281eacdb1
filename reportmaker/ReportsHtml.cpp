// The five HTML report writers. Every text that came from the data is escaped where it is written, and
// every file name made from it is made safe and percent-encoded in its link.
#include "reportmaker/ReportsHtml.h"

#include "reportmaker/ReportText.h"

namespace reportMaker
{

namespace
{

// The anchor of a root: its name without blanks.
std::string Anchor(const CObject& root)
{
    // RemoveBlanks works in place, so it gets a copy and the root keeps its name.
    std::string anchor = root.Name();
    RemoveBlanks(anchor);
    // The flat report writes this text twice, percent-encoded in the link and as HTML in the
    // anchor's name. HtmlText shows an octet that is not UTF-8 as U+FFFD while PercentEncode
    // encodes it as it came, so without CleanText the link would miss its anchor.
    return CleanText(anchor);
}

// The result is already HTML and goes into the page as it is. theReportData must be set, and
// callers test the index against -1, the value for "no note", first.
std::string FYIText(int fyi)
{
    return HtmlText(theReportData->GetFYIText(fyi));
}

// The two page kinds write the class attribute of a property line with
// different quotes.
struct BlockStyle
{
    // Opening markup up to the name. It leaves the div and the b element open, because
    // WritePropertyBlock writes the ":</b>" and "</div>" that close them.
    const char* property;
    const char* subProperty;
};
// The flat report uses this style, and the device pages of the hierarchical report use kPageStyle.
constexpr BlockStyle kFlatStyle{"<div class='parameter'><b>",
                                "<div class='parameter sub-property'><b>&nbsp;&nbsp;&nbsp;&nbsp;"};
constexpr BlockStyle kPageStyle{"<div class=\"parameter\"><b>",
                                "<div class=\"parameter sub-property\"><b>&nbsp;&nbsp;&nbsp;&nbsp;"};

// The properties of a device, each followed by the properties of the object
// node it links to and by its note.
void WritePropertyBlock(ReportStream& out, const CObject& device, const BlockStyle& style)
{
    // Links are followed one level deep: a property of the linked object is written without
    // looking at its own link, so objects that link to each other cannot make this loop endless.
    for (const Property& p : device.Properties())
    {
        out << style.property << HtmlText(p.name) << ":</b><i>" << HtmlValue(p.value) << "</i></div>\n";
        // A link of -1 means none. A link that finds no child writes nothing, and the property's
        // own line still stands.
        if (p.link != -1)
            if (const CObject* sub = device.GetChild(p.link))
                for (const Property& s : sub->Properties())
                {
                    out << style.subProperty << HtmlText(s.name) << ":</b><i>" << HtmlValue(s.value)
                        << "</i></div>\n";
                    if (s.fyi != -1)
                        out << "<div class=\"parameter fyi\">&nbsp;&nbsp;&nbsp;&nbsp;<font color=\"red\">"
                            << FYIText(s.fyi) << "</font></div>\n";
                }
        // The property's own note comes after the lines of the linked object, so with a link it
        // stands below the whole sub-block and not directly under the property.
        if (p.fyi != -1)
            out << "<div class=\"parameter fyi\"><font color=\"red\">" << FYIText(p.fyi) << "</font></div>\n";
    }
}

// The nested lists of data links, networks and devices shared by the three
// list reports; `writeDevice` writes each device's line and returns false to
// stop the list where it is.
template <class WriteDevice> bool WriteDeviceLists(ReportStream& out, WriteDevice writeDevice)
{
    // The callback runs in the middle of an open network list, so what it writes to `out` has to
    // be complete list items. It gets the root and the network as well because the name of a
    // device's page is made from all three.
    for (const CObject* root : theReportData->GetRoots())
    {
        out << "<ul>\n"
            << "  <li>" << HtmlText(root->Name()) << "\n"
            << "    <ul>\n";
        for (const CObject& network : root->Children())
        {
            out << "      <li>" << HtmlText(network.Name()) << " " << HtmlText(network.Value()) << "\n"
                << "        <ul>\n";
            // A false result returns at once and leaves the open lists without their closing tags.
            // The caller has to pass the false on, since the page is then incomplete.
            for (const CObject& device : network.Children())
                if (!writeDevice(*root, network, device))
                    return false;
            out << "        </ul>\n"
                << "      </li>\n";
        }
        out << "    </ul>\n"
            << "  </li>\n"
            << "</ul>\n";
    }
    return true;
}

// Both parts are escaped here. Passing the result through HtmlText again would show the entities
// themselves: "&amp;" would become "&amp;amp;".
std::string DeviceTitle(const CObject& device)
{
    return HtmlText(device.Name()) + " " + HtmlText(device.Value());
}

} // namespace

// ---- index ----

CReportsIndex::CReportsIndex()
{
    fileName = ReportPath("index.htm");
}

CReportsIndex::CReportsIndex(const std::string& name)
{
    fileName = ReportPath(name);
}

void CReportsIndex::AddLink(Link* link)
{
    // The unique_ptr deletes the entry together with the index, so the pointer must come from
    // `new`, must not be deleted by the caller and must not be added twice.
    links.emplace_back(link);
}

bool CReportsIndex::WriteBody(ReportStream& out)
{
    out << "<h3></h3>\n<ul>\n";
    // The href stands in single quotes, which PercentEncode cannot produce: a quote becomes %27
    // and a blank %20. A "/" becomes %2F too, so `file` has to be a plain file name and not a
    // path.
    for (const auto& link : links)
        if (link)
            out << "  <li><a href='" << PercentEncode(link->file) << "'>" << HtmlText(link->name) << "</a> - "
                << HtmlText(link->description) << "</li>\n";
    out << "</ul>\n";
    return true;
}

// ---- flat report ----

CReportsTreed::CReportsTreed()
{
    fileName = ReportPath("opentree.htm");
}

CReportsTreed::CReportsTreed(const std::string& name)
{
    fileName = ReportPath(name);
}

bool CReportsTreed::WriteBody(ReportStream& out)
{
    // One list serves both loops, so the links at the top and the sections below come from the
    // same roots in the same order.
    const std::vector<CObject*> roots = theReportData->GetRoots();
    out << "<br /><a href=\"index.htm\">[Index]</a>&nbsp;\n";
    for (const CObject* root : roots)
        out << "<a href=\"#" << PercentEncode(Anchor(*root)) << "\">[" << HtmlText(root->Name())
            << "]</a>&nbsp;\n";
    out << "<br />\n";
    for (const CObject* root : roots)
    {
        const std::string rootName = HtmlText(root->Name());
        out << "<div class='networkType' title='Network Type: " << rootName << "'>\n";
        // The anchor is the same text that the link at the top carries after "#". The heading
        // shows the full name, blanks included.
        out << "<h1><a name=\"" << HtmlText(Anchor(*root)) << "\">Network " << rootName << "</a></h1>\n";
        for (const CObject& network : root->Children())
        {
            const std::string networkValue = HtmlText(network.Value());
            out << "<div class='networkID tab' title='Network Type: " << rootName
                << ", Network: " << networkValue << "'>\n";
            out << "<h2>Network #" << networkValue << "</h2>\n";
            for (const CObject& device : network.Children())
            {
                out << "<h1>" << DeviceTitle(device) << "</h1>\n";
                if (device.GetFYI() != -1)
                    out << "<font color='red'>" << FYIText(device.GetFYI()) << "</font>\n";
                WritePropertyBlock(out, device, kFlatStyle);
            }
            out << "</div>\n";
        }
        out << "</div>\n";
    }
    return true;
}

// ---- hierarchical report ----

CReportsHierarchical::CReportsHierarchical()
{
    // WriteDevicePage holds this name as a literal in its [Up] link, so the two have to change
    // together.
    fileName = ReportPath("device_list.htm");
}

CReportsHierarchical::CReportsHierarchical(const std::string& name)
{
    fileName = ReportPath(name);
}

std::string CReportsHierarchical::DevicePageName(const CObject& root, const CObject& network,
                                                 const CObject& device)
{
    // The parts are joined first and made safe as one text, so the length limit and the hash of a
    // cut name cover all of them. Root "BACnet IP", network "Network" "1" and device "Device"
    // "100" give "BACnetIPNetwork1Device100.htm". The ending is added after the cut, so a whole
    // name has at most 204 octets.
    return SafeFileStem(Anchor(root) + network.Name() + network.Value() + device.Name() + device.Value()) +
           ".htm";
}

bool CReportsHierarchical::WriteBody(ReportStream& out)
{
    out << "<br /><a href=\"index.htm\">[Index]</a><br />\n";
    return WriteDeviceLists(out,
                            [&](const CObject& root, const CObject& network, const CObject& device)
                            {
                                // The link and the path on disk both come from this one name. Only
                                // the link is percent-encoded, as a browser decodes it before
                                // asking for the file.
                                const std::string page = DevicePageName(root, network, device);
                                out << "          <li><a href=\"" << PercentEncode(page) << "\">"
                                    << DeviceTitle(device) << "</a></li>\n";
                                const std::string path = ReportPath(page);
                                // Each device page has a stream of its own, while the list in
                                // `out` stays open and goes on after it.
                                ReportStream pageOut;
                                if (!pageOut.Open(path))
                                    return FailedOn(path, pageOut);
                                const bool written = WriteHeader(pageOut) &&
                                                     WriteDevicePage(pageOut, device) && WriteFooter(pageOut);
                                // Close stands first in the condition so that it runs even when
                                // writing has failed. The failure is recorded with the path of the
                                // device page, not with that of the list.
                                if (!pageOut.Close() || !written)
                                    return FailedOn(path, pageOut);
                                return true;
                            });
}

bool CReportsHierarchical::WriteDevicePage(ReportStream& out, const CObject& device)
{
    // Only the body is written here; the caller puts the header before it and the footer after it.
    out << "<br /><a href=\"index.htm\">[Index]</a><a href=\"device_list.htm\">[Up]</a><br />\n";
    out << "<h1>" << DeviceTitle(device) << "</h1>\n";
    WritePropertyBlock(out, device, kPageStyle);
    return true;
}

// ---- static device list ----

CReportsStaticDevice::CReportsStaticDevice()
{
    fileName = ReportPath("static_devicelist.htm");
}

CReportsStaticDevice::CReportsStaticDevice(const std::string& name)
{
    fileName = ReportPath(name);
}

bool CReportsStaticDevice::WriteBody(ReportStream& out)
{
    out << "<br /><a href=\"index.htm\">[Index]</a><br />\n";
    // The callback returns true for every device, so this list runs through to its end.
    return WriteDeviceLists(out,
                            [&](const CObject&, const CObject&, const CObject& device)
                            {
                                out << "          <li>" << DeviceTitle(device) << "</li>\n";
                                return true;
                            });
}

// ---- static points list ----

CReportsStaticPoints::CReportsStaticPoints()
{
    fileName = ReportPath("static_pointslist.htm");
}

CReportsStaticPoints::CReportsStaticPoints(const std::string& name)
{
    fileName = ReportPath(name);
}

bool CReportsStaticPoints::WriteBody(ReportStream& out)
{
    out << "<br /><a href=\"index.htm\">[Index]</a><br />";
    return WriteDeviceLists(out,
                            [&](const CObject&, const CObject&, const CObject& device)
                            {
                                out << "          <li>" << DeviceTitle(device) << "\n"
                                    << "            <ul>\n";
                                // Every direct child of the device is listed by name and value,
                                // without its properties. A device without children gets an empty
                                // inner list.
                                for (const CObject& object : device.Children())
                                    out << "              <li>" << HtmlText(object.Name()) << " "
                                        << HtmlText(object.Value()) << "</li>\n";
                                out << "            </ul>\n"
                                    << "          </li>\n";
                                return true;
                            });
}

} // namespace reportMaker
