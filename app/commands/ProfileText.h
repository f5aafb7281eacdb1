// Profiles: the whole device tree as text headed "Generated with Quarrow", and the
// check a file passes before it replaces the tree.
#pragma once

#include "app/tree/DeviceTree.h"
#include "platform/ui/TreeControl.h"

#include <string>
#include <string_view>
#include <vector>

// The header line and the empty line of a profile and of "dump.txt".
inline constexpr const char kProfileHeader[] = "Generated with Quarrow\r\n\r\n";

// The octets of a profile of the whole tree: the header, then every item.
std::string ProfileBytes(const ui::TreeControl& tree);

// A profile read and checked whole; `lines` are its items when `ok`, else
// `reason` says what is wrong with it.
struct ProfileParse
{
    bool ok = false;
    std::string reason;
    std::vector<TreeTextLine> lines;
};

// Checks the octets of a profile: the header line and the empty line, no NUL
// octets, the first item at the top and no item more than one level below the item
// before it. Line ends may be CR LF or LF.
ProfileParse ParseProfile(std::string_view bytes);

// Reads a profile file whole (at most kMaxProfileSize octets) and checks it.
inline constexpr size_t kMaxProfileSize = size_t{256} * 1024 * 1024;
ProfileParse ReadProfileFile(const std::string& path);
