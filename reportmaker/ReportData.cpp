// The report data model and the dump parser that rebuilds the device tree from "dump.txt".
#include "reportmaker/ReportData.h"

#include "reportmaker/ReportText.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace reportMaker
{

namespace
{

// The lines of a dump, each without its line end: LF or CR LF, whichever the
// file holds. Text after the last line end is a line too; the end of the
// text ends the last line, whatever it holds.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        const size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        start = next;
    }
    return lines;
}

bool IsFYILine(std::string_view line)
{
    return ContainsText(line, "FYI #");
}

// A field as SplitFields leaves it: without its leading blanks and TABs,
// unless it holds nothing else.
std::string_view TrimmedField(std::string_view field)
{
    const size_t first = field.find_first_not_of(" \t");
    return first == std::string_view::npos ? field : field.substr(first);
}

// Name and value of an item line: the text after its TABs up to its first ":"
// (the name), and everything after the colons that follow it (the value). False
// for a line with no name field (empty, or nothing but colons).
bool SplitItem(std::string_view line, int depth, std::string& name, std::string& value)
{
    const std::string_view text = line.substr(static_cast<size_t>(depth));
    const size_t nameStart = text.find_first_not_of(':');
    if (nameStart == std::string_view::npos)
        return false;
    const size_t nameEnd = std::min(text.find(':', nameStart), text.size());
    name.assign(TrimmedField(text.substr(nameStart, nameEnd - nameStart)));
    const size_t valueStart = text.find_first_not_of(':', nameEnd);
    if (valueStart == std::string_view::npos)
    {
        value.clear();
        return true;
    }
    // The value runs to the end of the line: times and texts keep their own colons.
    value.assign(TrimmedField(text.substr(valueStart)));
    return true;
}

} // namespace

// ---- CObject ----

void CObject::AddProperty(const std::string& name, const std::string& value, int link)
{
    m_properties.emplace_back(name, value, link, -1);
}

CObject* CObject::GetChild(int position)
{
    return position >= 0 && position < ChildCount() ? &m_children[static_cast<size_t>(position)] : nullptr;
}

const CObject* CObject::GetChild(int position) const
{
    return position >= 0 && position < ChildCount() ? &m_children[static_cast<size_t>(position)] : nullptr;
}

// ---- CData ----

std::vector<CObject*> CData::GetRoots() const
{
    std::vector<CObject*> roots;
    roots.reserve(m_roots.size());
    for (const auto& root : m_roots)
        roots.push_back(root.get());
    return roots;
}

std::string CData::GetFYIText(int position) const
{
    return position >= 0 && position < FYICount() ? m_fyiTexts[static_cast<size_t>(position)] : std::string();
}

int CData::AddFYIText(std::string text)
{
    TrimLeading(text);
    m_fyiTexts.push_back(std::move(text));
    return FYICount() - 1;
}

CObject& CData::AddRoot(std::string name, std::string value)
{
    m_roots.push_back(std::make_unique<CObject>(std::move(name), std::move(value), -1));
    return *m_roots.back();
}

// ---- CDataFile: the dump parser ----

bool CDataFile::ReadDump(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

void CDataFile::Load()
{
    std::string text;
    if (ReadDump(m_path, text))
        LoadText(std::move(text));
}

// Depths 0 to 4 are the tree's levels: data link (or a top-level FYI note),
// network, device, device property or object, property of an object. A line
// whose owner is missing (a network before any data link, a property before
// any device, a note before the property it belongs to) is skipped, and so is
// a line of depth 5 or more.
void CDataFile::LoadText(std::string text)
{
    m_text = std::move(text);
    m_loaded = true;
    const std::vector<std::string_view> lines = SplitLines(m_text);
    std::string name;
    std::string value;

    const auto network = [this]() -> CObject*
    {
        CObject* root = LastRoot();
        return root != nullptr && root->ChildCount() > 0 ? root->LastChild() : nullptr;
    };
    const auto device = [&]() -> CObject*
    {
        CObject* net = network();
        return net != nullptr && net->ChildCount() > 0 ? net->LastChild() : nullptr;
    };

    size_t i = 0;
    while (i < lines.size())
    {
        const std::string_view line = lines[i];
        const int depth = CountLeadingTabs(line);
        ++i;
        switch (depth)
        {
        case 0:
            if (ContainsText(line, "Generated"))
                break;
            if (IsFYILine(line))
                m_currentFYI = AddFYIText(std::string(line));
            else if (ContainsText(line, "BACnet"))
            {
                std::string rootName(line);
                TrimLeading(rootName);
                AddRoot(std::move(rootName), std::string());
            }
            break;
        case 1:
            if (CObject* root = LastRoot())
            {
                if (IsFYILine(line))
                    root->SetFYI(AddFYIText(std::string(line)));
                else if (SplitItem(line, depth, name, value))
                    root->AddChild(CObject(name, value, root->ChildCount()));
            }
            break;
        case 2:
            if (CObject* net = network())
            {
                if (IsFYILine(line))
                    net->SetFYI(AddFYIText(std::string(line)));
                else if (SplitItem(line, depth, name, value))
                    net->AddChild(CObject(name, value, net->ChildCount()));
            }
            break;
        case 3:
            if (CObject* dev = device())
            {
                // A note belongs to the property line before it, not to the device.
                if (IsFYILine(line))
                {
                    if (!dev->Properties().empty())
                        dev->LastProperty()->fyi = AddFYIText(std::string(line));
                }
                else if (SplitItem(line, depth, name, value))
                    dev->AddProperty(name, value, -1);
            }
            break;
        case 4:
        {
            CObject* dev = device();
            if (dev == nullptr || dev->Properties().empty())
                break;
            Property* owner = dev->LastProperty();
            if (IsFYILine(line))
            {
                owner->fyi = AddFYIText(std::string(line));
                break;
            }
            if (!SplitItem(line, depth, name, value))
                break;
            // The object's own properties: a sub-node of the device that the
            // object's property line links to, made of this line and every
            // depth-4 line that follows it.
            owner->link = dev->ChildCount();
            CObject sub(owner->name, owner->value, owner->link);
            sub.AddProperty(name, value, -1);
            for (; i < lines.size() && CountLeadingTabs(lines[i]) == 4; ++i)
            {
                if (IsFYILine(lines[i]))
                    sub.LastProperty()->fyi = AddFYIText(std::string(lines[i]));
                else if (SplitItem(lines[i], 4, name, value))
                    sub.AddProperty(name, value, -1);
            }
            dev->AddChild(std::move(sub));
            break;
        }
        default:
            break;
        }
    }
}

} // namespace reportMaker
