// Small functions that find and read tree items by their texts: the tree is the
// program's data model, and an item's identity is its own text and its ancestors'.
#pragma once

#include "platform/ui/TreeControl.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The first item, from `first` along its following siblings, whose text contains
// `key` (case-sensitive); none when no item does or when the tree or item is missing.
ui::TreeItem FindSiblingWithText(const ui::TreeControl* tree, ui::TreeItem first, std::string_view key);
// The item itself when its text contains `key`, else the same test upwards; none above the top.
ui::TreeItem FindAncestorWithText(const ui::TreeControl* tree, ui::TreeItem item, std::string_view key);

// The value part of an item's text: what follows its first ':' and one blank. True
// only when the text is 1 to size - 1 characters long, holds a ':' after its first
// character and the value part is not empty. Never reads past the text.
bool GetItemValueText(const ui::TreeControl* tree, ui::TreeItem item, char* buffer, int size);
// The name part: the text before the first ':' (same conditions).
bool GetItemNameText(const ui::TreeControl* tree, ui::TreeItem item, char* buffer, int size);
// The number of ancestors (0 for a top-level item); -1 for a missing or deleted item.
int GetItemDepth(const ui::TreeControl* tree, ui::TreeItem item);

// Splits `text` (length octets) at any of the delimiter characters (runs count as
// one) and reads each token as one hexadecimal octet of one or two digits; stops at
// the first token that does not read or after `max` octets. The number read.
int ParseHexOctets(const char* text, int length, uint8_t* out, int max, const char* delimiters);

// A device's B/IP address as the tree and the monitor list write it: the IPv4
// address (four octets) as "%d.%d.%d.%d", followed by ":" and the UDP port only
// when that is not the BACnet/IP port of the settings (port 0 stands for that one),
// so that a device at the program's own port reads as it always did.
std::string BIPAddressText(const uint8_t* ip, uint16_t port);
// The UDP port written after the four octets of such a text: 0 (the settings'
// port) when `rest`, the text after them, is empty; the port when it is ':' and a
// number 1 to 65535 and nothing else; none for any other text.
std::optional<uint16_t> ReadBIPPort(std::string_view rest);

// The readers of a device item's address children ("IP Address", "MAC (hex)",
// "SADR_Length" with "SADR (hex)"); each child is found by its name.
// ReadIPAddressItem fills six octets: the IPv4 address, then the UDP port written
// after it (0 where none is); a port that does not read makes it false.
bool ReadIPAddressItem(const ui::TreeControl* tree, ui::TreeItem device, uint8_t* out);
// The number of octets read (at most max); 0 when none.
int ReadMACAddressItem(const ui::TreeControl* tree, ui::TreeItem device, uint8_t* out, int max);
// The remote station address length (1 to 6) when both children read, else 0.
int ReadSADRItems(const ui::TreeControl* tree, ui::TreeItem device, uint8_t* out);

// ---- keys ----
// Items are found again by a key taken from their text: the name part, the name with
// the whole number that starts the value part ("device: 12 " is device 12 and never
// device 1), the whole trimmed text, or the number of an FYI note.

// White space trimmed at both ends (blanks, TABs, line breaks).
std::string_view TrimText(std::string_view text);
// The text before the first ':' when that is not at position 0.
std::optional<std::string_view> NamePart(std::string_view text);
// The whole number that starts the value part (blanks before it skipped).
std::optional<uint64_t> LeadingNumber(std::string_view text);
// The number of an FYI note item ("FYI #%03d ...").
std::optional<uint32_t> FyiNumber(std::string_view text);

// The first child of `parent` (none: the top-level items) with that name part.
ui::TreeItem FindChildByName(const ui::TreeControl& tree, ui::TreeItem parent, std::string_view name);
// The first child with that name part and a value part that starts with exactly that number.
ui::TreeItem FindChildByNumber(const ui::TreeControl& tree, ui::TreeItem parent, std::string_view name,
                               uint64_t number);
// The first child whose trimmed text equals the trimmed text given.
ui::TreeItem FindChildByText(const ui::TreeControl& tree, ui::TreeItem parent, std::string_view text);
// The first child that is the FYI note of that number.
ui::TreeItem FindChildFyiNote(const ui::TreeControl& tree, ui::TreeItem parent, uint32_t number);
// The child a new item of this text would duplicate: by name and number when the
// text has both, else by its whole text.
ui::TreeItem FindChildLike(const ui::TreeControl& tree, ui::TreeItem parent, std::string_view text);

// Changes of the tree made through these keep the key index up to date. A text
// longer than an item holds is shown cut and marked (CutItemText); the whole text
// is kept for WholeItemText.
ui::TreeItem InsertIndexedItem(ui::TreeControl& tree, const std::string& text, ui::TreeItem parent);
bool SetIndexedItemText(ui::TreeControl& tree, ui::TreeItem item, const std::string& text);
bool DeleteIndexedItem(ui::TreeControl& tree, ui::TreeItem item);
// The item shows `mark` after its text until it is given a new one; its whole text
// (the files', WholeItemText) stays without the mark.
bool MarkIndexedItem(ui::TreeControl& tree, ui::TreeItem item, const std::string& mark);
// A count that moves on whenever the device addresses the tree shows may have changed:
// an item named "IP Address", "MAC (hex)", "SADR_Length" or "SADR (hex)" inserted or
// renamed through the calls above, any deletion, and any change made past them. While it
// stands still, an address read from the tree still holds.
uint64_t DeviceAddressChanges(const ui::TreeControl& tree);
// The whole text given to an item that shows it cut, as long as the item still shows
// that cut text; else the item's own text. The profiles, "dump.txt" (and so the
// reports) and the full-text box are written with it.
std::string WholeItemText(const ui::TreeControl& tree, ui::TreeItem item);
// The value part of the item's whole text: what follows its first ':' and one blank
// (as GetItemValueText, never the cut text the item shows); none where there is none.
std::optional<std::string> WholeItemValueText(const ui::TreeControl& tree, ui::TreeItem item);

// A parent handle that is given but names no item any more (deleted meanwhile).
inline bool IsStaleParent(const ui::TreeControl& tree, ui::TreeItem parent)
{
    return !parent.IsNull() && !tree.IsValid(parent);
}
