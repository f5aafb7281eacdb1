// Helpers of the device tree shared with its tests and the tree text tools: the
// "Last updated" text, the cut of over-long item texts, and the tree text format.
#pragma once

#include "platform/ui/TreeControl.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Item texts hold at most this many characters (name, ": " and value).
inline constexpr size_t kMaxItemText = 999;

// The name of the line that tells when an item's values last came.
inline constexpr const char* kLastUpdatedName = "Last updated";

// "Www Mmm DD HH:MM:SS YYYY" of the local time, English names, day zero-padded.
std::string LastUpdatedText(std::time_t when);
// The clock of "Last updated"; null restores the system clock (tests).
void SetLastUpdatedClock(std::time_t (*clock)());
std::time_t LastUpdatedNow();

// The name of a property's item: the property's own name, or "property_<number>"
// for an identifier without one.
std::string PropertyItemName(uint32_t property);
// The identifier such a name stands for: a property's own name, or "property_<n>"
// read back as n (0 to 4194303, digits only); none for any other name.
std::optional<uint32_t> PropertyOfItemName(std::string_view name);

// The value text of a property the device could not read: "Error (<class>, <code>)".
std::string AccessErrorText(uint32_t errorClass, uint32_t errorCode);

// The text cut to at most `max` octets, never inside a UTF-8 character; a cut text
// ends in "..." (within the `max` octets).
std::string CutItemText(std::string text, size_t max = kMaxItemText);

// The tree text format: one line per item in pre-order, indented by one TAB per
// level, CR LF line ends. Writes `item`, its subtree and its following siblings.
void DumpTreeTextFrom(const ui::TreeControl& tree, std::FILE* file, ui::TreeItem item, int depth);
// One line of the tree text: its depth (leading TABs, at most 10 counted) and the
// item's text, trimmed.
struct TreeTextLine
{
    int depth;
    std::string text;
};
// Every item line of the file, read to its end: empty lines and lines of blanks
// are skipped, over-long texts cut.
std::vector<TreeTextLine> ReadTreeTextLines(std::FILE* file);
// Adds the lines under `parent` (none: the top level) by their depths.
void InsertTreeTextLines(ui::TreeControl& tree, const std::vector<TreeTextLine>& lines, ui::TreeItem parent,
                         int depth);
// Reads lines until the end of the file and adds them under `parent` (none: the
// top level) by their indentation: at most 10 TABs count, empty lines are skipped.
void LoadTreeTextInto(ui::TreeControl& tree, std::FILE* file, ui::TreeItem parent, int depth);
