// Text routines of the report maker: the dump parser's field helpers, and the escaping that puts
// network texts into HTML, XML, file names and links without changing what they mean.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace reportMaker
{

// ---- field helpers of the dump parser ----

// Removes the leading blanks and TABs in place; a text of nothing but blanks
// and TABs (or an empty one) stays as it is.
void TrimLeading(std::string& text);
// Removes every blank in place; TABs and other characters stay.
void RemoveBlanks(std::string& text);
// Appends every maximal run of characters that holds none of the delimiters,
// then applies TrimLeading to every field of the sequence.
void SplitFields(const std::string& text, std::vector<std::string>& fields, std::string_view delimiters);
// Field 1 when there are at least two fields, else empty.
std::string SecondField(const std::vector<std::string>& fields);
bool ContainsText(std::string_view text, std::string_view part);
// The TAB characters before the first other character.
int CountLeadingTabs(std::string_view line);
std::string IntToText(int value);

// ---- escaping: each output keeps the text readable as it came and cannot change the markup ----

// The text as UTF-8 that every page can hold: octets that are not UTF-8 and
// characters no page should hold (control characters but TAB) become the
// replacement character U+FFFD; nothing else changes.
std::string CleanText(std::string_view text);
// Element text or attribute value (single or double quoted) of an HTML page.
// The result is plain ASCII: markup characters become entities, other
// characters numeric references; control characters and octets that are not
// UTF-8 show as the replacement character.
std::string HtmlText(std::string_view text);
// The shown value of a property: "&nbsp" for a value of exactly one blank.
std::string HtmlValue(std::string_view text);
// Element text or attribute value of an XML file, in UTF-8: markup characters
// become entities; characters XML cannot hold (control characters, octets
// that are not UTF-8) become the replacement character.
std::string XmlText(std::string_view text);
// An XML element name made from a text: characters a name may not hold become
// "_", and a name that could not start an element gets a leading "_".
std::string XmlName(std::string_view text);
// A file name of the reports folder made from device texts: no "/" or "\",
// no "..", no leading dot, no control characters or octets that are not
// UTF-8 (each becomes "_"), and at most kMaxFileStem octets; a longer text
// is cut and ends in a hash of the whole text, so that names stay distinct.
std::string SafeFileStem(std::string_view text);
inline constexpr size_t kMaxFileStem = 200;
// A relative link to a file or anchor: every octet but letters, digits and
// "-._~" becomes %XX, so the link names exactly that file.
std::string PercentEncode(std::string_view text);

} // namespace reportMaker
