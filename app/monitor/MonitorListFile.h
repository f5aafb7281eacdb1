// Monitor-list files: the seven identifying texts of each row as list, row and col
// elements, written as plain text and read back with TinyXML.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace ui
{
class ListControl;
}

// The texts of a row's seven fixed columns.
using MonitorRowTexts = std::array<std::string, 7>;

// The file's text for the rows of the list, from the top.
std::string MonitorListXmlText(const ui::ListControl* list);
// Writes the file, replacing an old one only once the new one is whole; false when
// it cannot be written (the old file is then left as it was).
bool WriteMonitorListXml(const std::string& path, const ui::ListControl* list);

// The rows of a file's text, in file order; false when the text is not a
// well-formed list with at least one row.
bool ParseMonitorListXml(const std::string& text, std::vector<MonitorRowTexts>& rows);
// Adds the rows of the file that the list does not hold yet, each on top; false
// when no path is given, the file cannot be read or parsed, or it holds no row.
bool LoadMonitorListXml(const std::string& path, ui::ListControl* list);

// The deepest element nesting a parser could reach in the text (an upper bound).
int XmlNestingBound(const std::string& text);
