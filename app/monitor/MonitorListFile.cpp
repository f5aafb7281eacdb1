// Monitor-list files. The writer escapes the three characters XML reserves in text;
// the reader takes only "row" elements of the "list" element, and refuses texts
// nested so deeply that the parser's recursion could exhaust the stack.
#include "app/monitor/MonitorListFile.h"

#include "app/monitor/MonitorListDlg.h"
#include "platform/ui/ListControl.h"
#include "xmlprofile/FileBytes.h"

#include <tinyxml.h>

#include <cstdlib>
#include <cstring>

namespace
{

// A monitor list nests three deep; a file nested deeper than this is not one.
constexpr int kMaxNesting = 32;

std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool StartsWith(const std::string& text, size_t at, const char* prefix)
{
    return text.compare(at, std::strlen(prefix), prefix) == 0;
}

// Past the end marker from `at`, or the end of the text.
size_t Past(const std::string& text, size_t at, const char* marker)
{
    const size_t found = text.find(marker, at);
    return found == std::string::npos ? text.size() : found + std::strlen(marker);
}

} // namespace

int XmlNestingBound(const std::string& text)
{
    // Comments, character data and declarations hold no elements; an element's tag
    // runs to the first '>' outside quotes, and "/>" closes it at once. Wherever
    // this walk and a parser could part, the parser stops with an error.
    int depth = 0;
    int deepest = 0;
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] != '<')
        {
            ++i;
            continue;
        }
        if (StartsWith(text, i, "<!--"))
            i = Past(text, i + 4, "-->");
        else if (StartsWith(text, i, "<![CDATA["))
            i = Past(text, i + 9, "]]>");
        else if (StartsWith(text, i, "<?") || StartsWith(text, i, "<!"))
            i = Past(text, i + 2, ">");
        else if (StartsWith(text, i, "</"))
        {
            if (depth > 0)
                --depth;
            i = Past(text, i + 2, ">");
        }
        else
        {
            ++i;
            while (i < text.size() && text[i] != '>')
            {
                if (text[i] == '"' || text[i] == '\'')
                {
                    const size_t close = text.find(text[i], i + 1);
                    i = close == std::string::npos ? text.size() : close + 1;
                }
                else
                    ++i;
            }
            if (i >= text.size())
                break;
            if (text[i - 1] != '/')
                deepest = std::max(deepest, ++depth);
            ++i;
        }
    }
    return deepest;
}

std::string MonitorListXmlText(const ui::ListControl* list)
{
    std::string text = "<list>\r\n";
    const int rows = list ? list->GetItemCount() : 0;
    for (int row = 0; row < rows; ++row)
    {
        text += "\t<row>\r\n";
        for (int id = 0; id < 7; ++id)
            text += "\t\t<col id='" + std::to_string(id) + "'>" + Escape(list->GetItemText(row, id)) +
                    "</col>\r\n";
        text += "\t</row>\r\n";
    }
    text += "</list>\r\n";
    return text;
}

bool WriteMonitorListXml(const std::string& path, const ui::ListControl* list)
{
    return wtl::WriteFileAtomically(path, MonitorListXmlText(list));
}

bool ParseMonitorListXml(const std::string& text, std::vector<MonitorRowTexts>& rows)
{
    if (XmlNestingBound(text) > kMaxNesting)
        return false;
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error())
        return false;
    const TiXmlElement* listElement = document.FirstChildElement("list");
    const TiXmlElement* first = listElement ? listElement->FirstChildElement("row") : nullptr;
    if (first == nullptr)
        return false;
    // Only "row" elements are rows; other elements beside them are no part of the list.
    for (const TiXmlElement* row = first; row != nullptr; row = row->NextSiblingElement("row"))
    {
        MonitorRowTexts texts;
        for (const TiXmlElement* col = row->FirstChildElement(); col != nullptr;
             col = col->NextSiblingElement())
        {
            const char* id = col->Attribute("id");
            const char* value = col->GetText();
            if (id == nullptr || value == nullptr)
                continue;
            char* end = nullptr;
            const long n = std::strtol(id, &end, 10);
            if (end == id || n < 0 || n > 6)
                continue;
            texts[static_cast<size_t>(n)] = value;
        }
        rows.push_back(std::move(texts));
    }
    return true;
}

bool LoadMonitorListXml(const std::string& path, ui::ListControl* list)
{
    if (path.empty() || list == nullptr)
        return false;
    std::string bytes;
    if (!wtl::ReadFileBytes(path, bytes))
        return false;
    // The parser reads up to the first NUL, as it would from the file.
    bytes.resize(std::strlen(bytes.c_str()));
    std::vector<MonitorRowTexts> rows;
    if (!ParseMonitorListXml(bytes, rows))
        return false;
    for (const MonitorRowTexts& texts : rows)
        if (FindMonitorRow(list, texts) < 0)
            InsertMonitorRow(list, texts);
    return true;
}
