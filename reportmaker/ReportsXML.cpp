// The XML report writer. Element names made from data texts are made valid names, and every value is
// escaped, so the file stays well-formed whatever the network calls its devices.
#include "reportmaker/ReportsXML.h"

#include "reportmaker/ReportText.h"

namespace reportMaker
{

CReportsXML::CReportsXML()
{
    fileName = ReportPath("BACnet.xml");
}

CReportsXML::CReportsXML(const std::string& name)
{
    fileName = ReportPath(name);
}

bool CReportsXML::Generate()
{
    // Clears what an earlier run recorded, so that a failure read after this call belongs to this
    // call.
    m_failedFile.clear();
    m_failedReason.clear();
    ReportStream out;
    if (!out.Open(fileName))
        return FailedOn(fileName, out);
    // The data can have several roots, but an XML document has exactly one outermost element, so
    // everything goes inside this one.
    out << "<node>\n";
    if (!theReportData)
    {
        // Without data the file is still written, as a well-formed document that holds the error
        // text, and the method returns false. A failing Close is reported ahead of the "no data to
        // write" reason.
        out << "<ERROR>" << XmlText(theReportErrors) << "</ERROR>\n</node>\n";
        if (!out.Close())
            return Failed(out);
        m_failedReason = "no data to write";
        return false;
    }
    const CData& data = *theReportData;
    const auto fyi = [&](int index) { return "<FYI>" + XmlText(data.GetFYIText(index)) + "</FYI>\n"; };

    for (const CObject* root : data.GetRoots())
    {
        std::string rootName = root->Name();
        // Blanks go before XmlName sees the text, so "BACnet IP" becomes "BACnetIP". Network and
        // device names skip this step and get "_" for a blank.
        RemoveBlanks(rootName);
        rootName = XmlName(rootName);
        // This note belongs to the data as a whole, yet it is written again ahead of each root,
        // outside the root's element.
        if (data.GetCurrentFYI() != -1)
            out << fyi(data.GetCurrentFYI());
        out << "  <" << rootName << ">\n";
        for (const CObject& network : root->Children())
        {
            // Kept for the closing tag, which must match the opening one exactly.
            const std::string networkName = XmlName(network.Name());
            out << "    <" << networkName << " id=\"" << XmlText(network.Value()) << "\">\n";
            if (network.GetFYI() != -1)
                out << "    " << fyi(network.GetFYI());
            for (const CObject& device : network.Children())
            {
                const std::string deviceName = XmlName(device.Name());
                out << "      <" << deviceName << " id=\"" << XmlText(device.Value()) << "\">\n";
                if (device.GetFYI() != -1)
                    out << "      " << fyi(device.GetFYI());
                for (const Property& p : device.Properties())
                {
                    out << "        <property name=\"" << XmlText(p.name) << "\">" << XmlText(p.value)
                        << "</property>\n";
                    // Subproperties follow their property as siblings, not nested in it, so a
                    // reader has to rely on the order to match them. The property's own note comes
                    // after them.
                    if (p.link != -1)
                        if (const CObject* sub = device.GetChild(p.link))
                            for (const Property& s : sub->Properties())
                            {
                                out << "             <subproperty name=\"" << XmlText(s.name) << "\">"
                                    << XmlText(s.value) << "</subproperty>\n";
                                if (s.fyi != -1)
                                    out << "             " << fyi(s.fyi);
                            }
                    if (p.fyi != -1)
                        out << "        " << fyi(p.fyi);
                }
                out << "      </" << deviceName << ">";
            }
            out << "    </" << networkName << ">";
        }
        out << "  </" << rootName << ">\n";
    }
    out << "</node>\n";
    // The result hangs on this Close, as the writes above are not checked one by one.
    if (!out.Close())
        return Failed(out);
    return true;
}

} // namespace reportMaker
