// Whole-file reading with a size bound, and saving through a temporary file renamed over the target.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wtl
{

// Files of the XML library are small; anything larger is refused as unreadable.
constexpr std::size_t kMaxFileSize = 1024 * 1024;

// Reads the whole file. False when it cannot be opened or read, is empty or
// is larger than maxSize.
bool ReadFileBytes(const std::string& path, std::string& bytes, std::size_t maxSize = kMaxFileSize);

// Writes the octets to a new file beside the target and renames it over the
// target once every write and the flush to disk succeeded; on any failure the
// target is left as it was, the temporary file is removed and false returned,
// with the reason of the step that failed in errno. A replaced file keeps its
// permissions.
bool WriteFileAtomically(const std::string& path, std::string_view bytes);

} // namespace wtl

namespace wtl
{

// Encodings of the library's text files.
enum FileEncoding : int
{
    kEncodingAuto = 0,  // UTF-16LE when the file starts with FF FE, else the narrow code page
    kEncodingAnsi = 1,  // the narrow code page (UTF-8 on this system), no byte-order mark
    kEncodingUtf16 = 2, // UTF-16LE
};

// The text of a file's octets under an encoding: two leading octets FF FE are
// skipped whatever the encoding; the text ends at the first NUL character; a
// last odd octet of UTF-16 text is read as a character of its own.
std::u16string DecodeFileText(std::string_view bytes, int encoding);

// The octets of a text: UTF-16LE after FF FE for every encoding but
// kEncodingAnsi, which gives the narrow code page without a mark.
std::string EncodeFileText(std::u16string_view text, int encoding);

} // namespace wtl
