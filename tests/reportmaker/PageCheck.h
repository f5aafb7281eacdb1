// Checks of written report files through an independent parser (TinyXML): the pages and the XML file
// are well-formed, hold only the elements the writers write, and every link names a file that exists.
#pragma once

#include "ReportTestSupport.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace reportTest
{

// A parsed report file; `error` is empty when it parsed.
struct ParsedFile
{
    std::unique_ptr<TiXmlDocument> doc = std::make_unique<TiXmlDocument>();
    std::string error;
};

inline ParsedFile ParseXml(const std::string& bytes)
{
    // Blanks in values are data: keep them as written.
    TiXmlBase::SetCondenseWhiteSpace(false);
    ParsedFile parsed;
    parsed.doc->Parse(bytes.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (parsed.doc->Error())
        parsed.error = std::string(parsed.doc->ErrorDesc()) + " at row " +
                       std::to_string(parsed.doc->ErrorRow()) + " column " +
                       std::to_string(parsed.doc->ErrorCol());
    return parsed;
}

// Calls `each` for every element below `node`, depth first.
template <class Each> void ForEachElement(const TiXmlNode* node, Each each)
{
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        if (const TiXmlElement* element = child->ToElement())
        {
            each(*element);
            ForEachElement(element, each);
        }
}

// Every text of the document and every attribute value, as the parser gives them back.
inline std::vector<std::string> AllTexts(const TiXmlNode* node)
{
    std::vector<std::string> texts;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    {
        if (const TiXmlText* text = child->ToText())
            texts.emplace_back(text->Value());
        if (const TiXmlElement* element = child->ToElement())
        {
            for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
                texts.emplace_back(a->Value());
            const std::vector<std::string> inner = AllTexts(element);
            texts.insert(texts.end(), inner.begin(), inner.end());
        }
    }
    return texts;
}

inline std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// Every line of a report file ends in CR LF, and no carriage return stands alone.
inline void ExpectCrLfOnly(const std::string& name, const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\n')
        {
            ASSERT_TRUE(i > 0 && bytes[i - 1] == '\r') << name << ": bare line feed at " << i;
        }
        if (bytes[i] == '\r')
        {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n')
                << name << ": lone carriage return at " << i;
        }
    }
}

// Checks every page of the reports folder: it parses, holds only the
// elements and attributes the writers write, its links resolve to files of
// the folder and its anchors to names of the page. Returns the pages' texts
// by file name, for the caller's own checks.
inline std::map<std::string, std::vector<std::string>> CheckPages(const std::string& reports)
{
    static const std::set<std::string> elements = {"html", "head", "title", "link", "body", "h1",
                                                   "h2",   "h3",   "p",     "a",    "br",   "div",
                                                   "b",    "i",    "font",  "ul",   "li"};
    static const std::set<std::string> attributes = {"rel",   "href", "type", "class",
                                                     "title", "name", "color"};
    std::map<std::string, std::vector<std::string>> texts;
    for (const auto& entry : std::filesystem::directory_iterator(reports))
    {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".htm")
            continue;
        const std::string bytes = ReadFile(entry.path().string());
        ExpectCrLfOnly(name, bytes);
        const ParsedFile page = ParseXml(bytes);
        EXPECT_EQ(page.error, "") << name;
        if (!page.error.empty())
            continue;
        std::set<std::string> anchors;
        std::vector<std::string> hrefs;
        ForEachElement(
            page.doc.get(),
            [&](const TiXmlElement& element)
            {
                EXPECT_TRUE(elements.count(element.Value())) << name << ": element " << element.Value();
                for (const TiXmlAttribute* a = element.FirstAttribute(); a != nullptr; a = a->Next())
                    EXPECT_TRUE(attributes.count(a->Name())) << name << ": attribute " << a->Name();
                if (const char* anchor = element.Attribute("name");
                    anchor != nullptr && std::string(element.Value()) == "a")
                    anchors.insert(anchor);
                if (const char* href = element.Attribute("href"))
                    hrefs.emplace_back(href);
            });
        for (const std::string& href : hrefs)
        {
            if (href.rfind("https://", 0) == 0)
                continue;
            EXPECT_EQ(href.find_first_of(":/\\"), std::string::npos)
                << name << ": link leaves the folder: " << href;
            if (href[0] == '#')
                EXPECT_TRUE(anchors.count(PercentDecode(href.substr(1)))) << name << ": no anchor " << href;
            else
                EXPECT_TRUE(std::filesystem::is_regular_file(reports + "/" + PercentDecode(href)))
                    << name << ": no file for " << href;
        }
        texts[name] = AllTexts(page.doc.get());
    }
    return texts;
}

inline bool AnyTextHas(const std::vector<std::string>& texts, const std::string& part)
{
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace reportTest
