// The tree text format of profiles and "dump.txt": writing the tree as indented
// lines and reading such lines back into items. Both walk iteratively, so a long
// or deep tree never exhausts the stack.
#include "app/QuarrowDlg.h"
#include "app/tree/DeviceTree.h"
#include "app/tree/TreeText.h"

#include <string>
#include <utility>
#include <vector>

namespace
{

// The loader reads at most 10 TABs of indentation; deeper items are written with
// more, which the loader counts as 10.
constexpr int kMaxDepth = 10;
// Longer lines keep their first part (cut at a character boundary); the rest of
// such a line is skipped, never taken for items of its own.
constexpr size_t kMaxLine = 65536;

// One item's line; line breaks inside a text would split the item, so they are
// written as blanks.
void WriteLine(std::FILE* file, const std::string& text, int depth)
{
    std::string line(static_cast<size_t>(depth), '\t');
    line.reserve(line.size() + text.size() + 2);
    for (const char c : text)
        line += (c == '\r' || c == '\n') ? ' ' : c;
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), file);
}

// The next line without its line feed; false at the end of the file.
bool ReadLine(std::FILE* file, std::string& line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF)
    {
        any = true;
        if (c == '\n')
            return true;
        if (line.size() < kMaxLine)
            line += static_cast<char>(c);
    }
    return any;
}

} // namespace

void DumpTreeTextFrom(const ui::TreeControl& tree, std::FILE* file, ui::TreeItem item, int depth)
{
    if (!file || !tree.IsValid(item))
        return;
    // Each entry is the next item of a sibling run still to be written.
    std::vector<std::pair<ui::TreeItem, int>> pending{{item, depth}};
    while (!pending.empty())
    {
        auto& [at, level] = pending.back();
        const ui::TreeItem current = at;
        const int currentLevel = level;
        at = tree.GetNextSiblingItem(current);
        if (!at)
            pending.pop_back();
        WriteLine(file, WholeItemText(tree, current), currentLevel);
        if (const ui::TreeItem child = tree.GetChildItem(current))
            pending.emplace_back(child, currentLevel + 1);
    }
}

std::vector<TreeTextLine> ReadTreeTextLines(std::FILE* file)
{
    std::vector<TreeTextLine> lines;
    if (!file)
        return lines;
    std::string line;
    while (ReadLine(file, line))
    {
        // Empty lines are skipped, and so are lines of blanks: an item without text
        // could not be written back as a line of its own.
        if (TrimText(line).empty())
            continue;
        int t = 0;
        while (t < kMaxDepth && static_cast<size_t>(t) < line.size() && line[static_cast<size_t>(t)] == '\t')
            ++t;
        lines.push_back({t, std::string(TrimText(CutItemText(std::string(TrimText(line)), kMaxLine)))});
    }
    return lines;
}

void InsertTreeTextLines(ui::TreeControl& tree, const std::vector<TreeTextLine>& lines, ui::TreeItem parent,
                         int depth)
{
    if (IsStaleParent(tree, parent))
        return;
    ui::TreeItem p = parent;
    int d = depth;
    for (const TreeTextLine& line : lines)
    {
        const int t = line.depth;
        if (t == 0)
            p = {};
        while (p && d >= t)
        {
            p = tree.GetParentItem(p);
            --d;
        }
        const ui::TreeItem item = InsertIndexedItem(tree, line.text, p);
        if (!item)
            continue;
        p = item;
        d = t;
    }
}

void LoadTreeTextInto(ui::TreeControl& tree, std::FILE* file, ui::TreeItem parent, int depth)
{
    if (!file || IsStaleParent(tree, parent))
        return;
    InsertTreeTextLines(tree, ReadTreeTextLines(file), parent, depth);
}

void CQuarrowDlg::DumpTreeText(std::FILE* file, ui::TreeItem item, int depth)
{
    DumpTreeTextFrom(*m_tree, file, item, depth);
}

void CQuarrowDlg::LoadTreeText(std::FILE* file, ui::TreeItem parent, int depth)
{
    LoadTreeTextInto(*m_tree, file, parent, depth);
}
