// CXmlProfile: an INI-style store of sections and keys, kept in memory and in a small XML file.
#include "xmlprofile/XmlProfile.h"

#include "xmlprofile/FileBytes.h"
#include "xmlprofile/WideText.h"
#include "xmlprofile/XmlParser.h"

#include <string>
#include <sys/stat.h>

namespace
{

using SectionList = CLinkedList<ProfileSection>;
using KeyList = CLinkedList<ProfileKey>;

// Escapes a name or value for an attribute, the ampersand first.
std::u16string Escaped(const CWTLString& text)
{
    CWTLString escaped(text);
    // Each entity starts with an ampersand, so replacing ampersands later would escape the
    // entities again and a '<' would end up as &amp;lt; instead of &lt;.
    escaped.Replace(u"&", u"&amp;");
    escaped.Replace(u"\"", u"&quot;");
    escaped.Replace(u"<", u"&lt;");
    escaped.Replace(u">", u"&gt;");
    return std::u16string(escaped, static_cast<std::size_t>(escaped.GetLength()));
}

// ` attribute="value"`
void AppendAttribute(std::u16string& line, const CWTLString& attribute, const CWTLString& value)
{
    ((((line += u' ') += attribute) += u"=\"") += Escaped(value)) += u'"';
}

bool IsNullOrEmpty(const char16_t* text)
{
    return text == nullptr || *text == 0;
}

// Save and ExportIni hand over their finished text here. The encoding passed in decides the bytes,
// so Save must use the same value for its XML declaration.
bool SaveText(const char16_t* fileName, const std::u16string& text, int encoding)
{
    return wtl::WriteFileAtomically(wtl::ToUtf8(fileName), wtl::EncodeFileText(text, encoding));
}

} // namespace

ProfileSection::~ProfileSection()
{
    // RemoveAt returns the following node, so the loop does not read next from a node that is
    // already gone.
    for (auto* node = keys.GetFirst(); !KeyList::IsEnd(node);)
        node = keys.RemoveAt(node);
}

// Load compares against these tag names and Save writes them, so a caller who changes the public
// ones must do so before Load.
CXmlProfile::CXmlProfile()
    : m_strProfileTag(u"profile"), m_strSectionTag(u"section"), m_strKeyTag(u"key"),
      m_strNameAttribute(u"name"), m_strValueAttribute(u"value"), m_strReadOnlyAttribute(u"readonly")
{
}

// Unsaved changes are dropped here; call Close(true) first to keep them.
CXmlProfile::~CXmlProfile()
{
    DeleteAllSections();
}

// Leaves m_modified and m_fileName as they are; Load and ImportIni set the file name themselves.
void CXmlProfile::DeleteAllSections()
{
    for (auto* node = m_sections.GetFirst(); !SectionList::IsEnd(node);)
        node = m_sections.RemoveAt(node);
}

// Appends without looking for an equal name, so callers try FindSection first to keep section
// names unique. m_modified is left to the caller, since LoadSection also comes through here and
// loading is no change.
ProfileSection* CXmlProfile::AddSection(const char16_t* name, int32_t readOnly)
{
    auto* section = new ProfileSection;
    section->name = name;
    section->readOnly = readOnly;
    m_sections.AddTail(section);
    return section;
}

void CXmlProfile::DeleteSection(ProfileSection* section)
{
    // Matches by pointer, not by name, and returns at once because node must not be read after
    // RemoveAt.
    for (auto* node = m_sections.GetFirst(); !SectionList::IsEnd(node); node = node->next)
    {
        if (node->element == section)
        {
            m_sections.RemoveAt(node);
            return;
        }
    }
}

bool CXmlProfile::Load(const char16_t* lpszFileName, int encoding)
{
    m_fileName = u"";
    DeleteAllSections();
    // The encoding stays 0 until the file has parsed, so a failed read leaves an empty profile
    // with encoding 0 that already carries the new file name.
    m_encoding = 0;
    m_fileName = lpszFileName;
    m_modified = 0;

    CXmlParser parser;
    if (!parser.ParseFile(lpszFileName, encoding))
        return false;
    m_encoding = encoding;

    bool repeated = false;
    CXmlElement* root = parser.GetRoot();
    // A root with another tag is not an error: no section is read and Load returns true with an
    // empty profile.
    if (root->m_strName.Compare(m_strProfileTag) == 0)
    {
        for (CXmlElement* child = parser.GetFirstChild(root); child != nullptr && !repeated;
             child = parser.GetNextChild(root))
        {
            if (child->m_strName.Compare(m_strSectionTag) == 0)
                LoadSection(parser, child, repeated);
        }
    }
    // This also holds after a repeated section, so Close(true) does not overwrite the file with
    // only the part that was read.
    m_modified = 0;
    return !repeated;
}

// The section is created only when its first usable key turns up. An element without one leaves
// nothing behind, and a later element with the same name then does not count as repeated.
void CXmlProfile::LoadSection(CXmlParser& parser, CXmlElement* element, bool& repeated)
{
    const CWTLString name = element->GetAttribute(m_strNameAttribute);
    if (name.IsEmpty())
        return;
    // Any non-zero number is stored as 1, so a value of 5 in the file is saved again as 1.
    const int32_t readOnly = wtl::ToInt(element->GetAttribute(m_strReadOnlyAttribute)) != 0 ? 1 : 0;
    // FindSection ignores case, so "Main" after "main" is a repeat. Setting the flag ends the loop
    // in Load and makes it return false.
    if (FindSection(name) != nullptr)
    {
        repeated = true;
        return;
    }
    ProfileSection* section = nullptr;
    for (CXmlElement* child = parser.GetFirstChild(element); child != nullptr;
         child = parser.GetNextChild(element))
    {
        if (child->m_strName.Compare(m_strKeyTag) != 0)
            continue;
        // Held by a unique_ptr so that each continue below frees the rejected key; release() hands
        // an accepted one to the list.
        auto key = std::make_unique<ProfileKey>();
        key->name = child->GetAttribute(m_strNameAttribute);
        key->value = child->GetAttribute(m_strValueAttribute);
        key->readOnly = wtl::ToInt(child->GetAttribute(m_strReadOnlyAttribute)) != 0 ? 1 : 0;
        // Tested before the section is created, so a key without a name or value cannot bring an
        // empty section into being.
        if (key->name.IsEmpty() || key->value.IsEmpty())
            continue;
        if (section == nullptr)
            section = AddSection(name, readOnly);
        // The first of several equal names wins, ignoring case: "Size" with 1 followed by "size"
        // with 2 leaves 1.
        if (m_checkDuplicateKeys != 0 && FindKey(section, key->name) != nullptr)
            continue;
        section->keys.AddTail(key.release());
    }
}

// Builds the whole text in memory before touching the file. The name given here is not stored in
// m_fileName, so saving elsewhere does not change where Flush writes.
int CXmlProfile::Save(const char16_t* lpszFileName, int encoding)
{
    if (IsNullOrEmpty(lpszFileName))
        return 0;
    std::u16string text = encoding == wtl::kEncodingAnsi ? u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                         : u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n";
    ((text += u'<') += m_strProfileTag) += u">\r\n";
    for (auto* s = m_sections.GetFirst(); !SectionList::IsEnd(s); s = s->next)
    {
        const ProfileSection& section = *s->element;
        // The opening tag waits for the first key that has a name, so a section without one is not
        // written and does not come back on the next Load.
        bool opened = false;
        for (auto* k = section.keys.GetFirst(); !KeyList::IsEnd(k); k = k->next)
        {
            const ProfileKey& key = *k->element;
            // Only the name is tested here, so a key with an empty value is written.
            if (key.name.IsEmpty())
                continue;
            if (!opened)
            {
                (text += u"\t<") += m_strSectionTag;
                AppendAttribute(text, m_strNameAttribute, section.name);
                if (section.readOnly != 0)
                    AppendAttribute(text, m_strReadOnlyAttribute, u"1");
                text += u">\r\n";
                opened = true;
            }
            (text += u"\t\t<") += m_strKeyTag;
            AppendAttribute(text, m_strNameAttribute, key.name);
            AppendAttribute(text, m_strValueAttribute, key.value);
            if (key.readOnly != 0)
                AppendAttribute(text, m_strReadOnlyAttribute, u"1");
            text += u"/>\r\n";
        }
        if (opened)
            ((text += u"\t</") += m_strSectionTag) += u">\r\n";
    }
    ((text += u"</") += m_strProfileTag) += u">\r\n";

    if (!SaveText(lpszFileName, text, encoding))
        return 0;
    m_modified = 0;
    return 1;
}

int CXmlProfile::Flush(int encoding)
{
    // m_fileName is set by Load and ImportIni; while it is empty, Save refuses and the result is
    // 0.
    return Save(m_fileName, encoding);
}

void CXmlProfile::Close(bool save)
{
    // The result of Flush is not passed on, but m_modified stays set after a failed write, so
    // IsModified() still tells the caller.
    if (save && m_modified != 0)
        Flush(m_encoding);
}

// Walks the list from the head and returns the first name that matches, ignoring case.
ProfileSection* CXmlProfile::FindSection(const char16_t* lpszSection) const
{
    if (IsNullOrEmpty(lpszSection))
        return nullptr;
    for (auto* node = m_sections.GetFirst(); !SectionList::IsEnd(node); node = node->next)
        if (node->element->name.CompareNoCase(lpszSection) == 0)
            return node->element;
    return nullptr;
}

ProfileKey* CXmlProfile::FindKey(const ProfileSection* section, const char16_t* lpszEntry) const
{
    // A null section is accepted so that the overload below can pass in the result of FindSection
    // directly.
    if (section == nullptr || IsNullOrEmpty(lpszEntry))
        return nullptr;
    for (auto* node = section->keys.GetFirst(); !KeyList::IsEnd(node); node = node->next)
        if (node->element->name.CompareNoCase(lpszEntry) == 0)
            return node->element;
    return nullptr;
}

ProfileKey* CXmlProfile::FindKey(const char16_t* lpszSection, const char16_t* lpszEntry) const
{
    return FindKey(FindSection(lpszSection), lpszEntry);
}

CWTLString CXmlProfile::GetKeyValue(const char16_t* lpszSection, const char16_t* lpszEntry,
                                    const char16_t* lpszDefault) const
{
    const ProfileKey* key = (lpszSection && lpszEntry) ? FindKey(lpszSection, lpszEntry) : nullptr;
    // The default is for a missing key only; a key whose value is empty returns the empty string.
    return key ? key->value : CWTLString(lpszDefault);
}

CWTLString CXmlProfile::GetProfileString(const char16_t* lpszSection, const char16_t* lpszEntry,
                                         const char16_t* lpszDefault)
{
    return GetKeyValue(lpszSection, lpszEntry, lpszDefault);
}

// The write methods and ImportIni end here. A null entry deletes the section, and a null value
// deletes an existing key. A deletion returns nullptr just as a refusal does, so the result alone
// cannot tell them apart.
ProfileKey* CXmlProfile::WriteKey(const char16_t* lpszSection, const char16_t* lpszEntry,
                                  const char16_t* lpszValue, int32_t readOnly)
{
    if (IsNullOrEmpty(lpszSection))
        return nullptr;
    ProfileSection* section = FindSection(lpszSection);
    if (section == nullptr)
        section = AddSection(lpszSection, 0);
    // A read-only section refuses new keys, changed values and its own deletion. A section just
    // created above has the flag at 0 and passes.
    if (section->readOnly != 0)
        return nullptr;
    if (lpszEntry == nullptr)
    {
        DeleteSection(section);
        m_modified = 1;
        return nullptr;
    }
    ProfileKey* key = FindKey(section, lpszEntry);
    if (key == nullptr)
    {
        // The readOnly argument counts only for a key created here; an existing key keeps its own
        // flag.
        key = new ProfileKey{CWTLString(lpszEntry), CWTLString(lpszValue), readOnly};
        section->keys.AddTail(key);
        m_modified = 1;
        return key;
    }
    if (key->readOnly != 0)
        return nullptr;
    if (lpszValue != nullptr)
    {
        key->value = lpszValue;
        // A limit of 0 means none. With a limit of 8, a new value of 10 characters keeps its first
        // 8.
        if (m_maxValueLength > 0 && key->value.GetLength() > m_maxValueLength)
            key->value = key->value.Left(m_maxValueLength);
        m_modified = 1;
        return key;
    }
    // Goes through the whole list instead of removing just the key found, so further keys with the
    // same name, ignoring case, go too.
    for (auto* node = section->keys.GetFirst(); !KeyList::IsEnd(node);)
        node = node->element->name.CompareNoCase(lpszEntry) == 0 ? section->keys.RemoveAt(node) : node->next;
    m_modified = 1;
    return nullptr;
}

bool CXmlProfile::WriteProfileString(const char16_t* lpszSection, const char16_t* lpszEntry,
                                     const char16_t* lpszValue)
{
    // True only when a value was stored; a deletion through a null argument gives false although
    // it was carried out.
    return WriteKey(lpszSection, lpszEntry, lpszValue, 0) != nullptr;
}

int32_t CXmlProfile::GetProfileInt(const char16_t* lpszSection, const char16_t* lpszEntry, int32_t nDefault)
{
    if (lpszSection == nullptr || lpszEntry == nullptr)
        return nDefault;
    // The empty default makes a missing key and an empty value look alike, and both give nDefault.
    const CWTLString value = GetKeyValue(lpszSection, lpszEntry, u"");
    return value.IsEmpty() ? nDefault : wtl::ToInt(value);
}

bool CXmlProfile::WriteProfileInt(const char16_t* lpszSection, const char16_t* lpszEntry, int32_t nValue)
{
    // A null entry has to stop here, because WriteKey would take it as a request to delete the
    // section.
    if (lpszSection == nullptr || lpszEntry == nullptr)
        return false;
    CWTLString text;
    text.Format(u"%d", nValue);
    return WriteProfileString(lpszSection, lpszEntry, text);
}

bool CXmlProfile::GetProfileBinary(const char16_t* lpszSection, const char16_t* lpszEntry,
                                   std::unique_ptr<uint8_t[]>* ppData, uint32_t* pBytes)
{
    if (ppData == nullptr || pBytes == nullptr)
        return false;
    // Cleared before the remaining checks, so a false from here on leaves the caller with a null
    // buffer and size 0 instead of old data.
    ppData->reset();
    *pBytes = 0;
    if (lpszSection == nullptr || lpszEntry == nullptr)
        return false;
    const CWTLString value = GetKeyValue(lpszSection, lpszEntry, u"");
    // Two letters make one byte. An odd letter at the end is ignored, so a value of one letter
    // gives 0 bytes and false.
    const int count = value.GetLength() / 2;
    if (count == 0)
        return false;
    auto data = std::make_unique<uint8_t[]>(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // The low half comes first: "KF" gives low 10 and high 5, so the byte is 10 + 16 * 5 = 90,
        // or 0x5A.
        const unsigned low = static_cast<unsigned>(value.GetAt(2 * i) - u'A');
        const unsigned high = static_cast<unsigned>(value.GetAt(2 * i + 1) - u'A');
        data[static_cast<std::size_t>(i)] = static_cast<uint8_t>(low + 16 * high);
    }
    *ppData = std::move(data);
    *pBytes = static_cast<uint32_t>(count);
    return true;
}

bool CXmlProfile::WriteProfileBinary(const char16_t* lpszSection, const char16_t* lpszEntry,
                                     const uint8_t* pData, uint32_t nBytes)
{
    if (lpszSection == nullptr || lpszEntry == nullptr || pData == nullptr || nBytes == 0)
        return false;
    std::u16string text;
    // Each half byte becomes a letter from A to P, low half first, so 0x5A becomes "KF".
    // GetProfileBinary depends on this order, and the letters need no escaping in XML.
    for (uint32_t i = 0; i < nBytes; ++i)
    {
        text += static_cast<char16_t>(u'A' + (pData[i] & 0x0F));
        text += static_cast<char16_t>(u'A' + (pData[i] >> 4));
    }
    return WriteProfileString(lpszSection, lpszEntry, text.c_str());
}

int CXmlProfile::GetSectionCount() const
{
    int count = 0;
    for (auto* node = m_sections.GetFirst(); !SectionList::IsEnd(node); node = node->next)
        ++count;
    return count;
}

int CXmlProfile::GetKeyCount(const char16_t* lpszSection) const
{
    // An unknown section gives 0, the same as a section without keys; SectionExists tells them
    // apart.
    const ProfileSection* section = FindSection(lpszSection);
    int count = 0;
    if (section != nullptr)
        for (auto* node = section->keys.GetFirst(); !KeyList::IsEnd(node); node = node->next)
            ++count;
    return count;
}

// The array belongs to the caller and holds copies, so later changes to the profile do not affect
// it. When the result is 0, the caller's pointer is left untouched.
int CXmlProfile::GetSectionNames(std::unique_ptr<SSection[]>* ppSSectionArray) const
{
    const int count = GetSectionCount();
    if (ppSSectionArray == nullptr || count == 0)
        return 0;
    auto array = std::make_unique<SSection[]>(static_cast<std::size_t>(count));
    int i = 0;
    for (auto* node = m_sections.GetFirst(); !SectionList::IsEnd(node); node = node->next, ++i)
        array[static_cast<std::size_t>(i)] = SSection{node->element->name, node->element->readOnly};
    *ppSSectionArray = std::move(array);
    return count;
}

int CXmlProfile::GetSectionKeys(const char16_t* lpszSection, std::unique_ptr<SKey[]>* ppKeyArray) const
{
    const int count = GetKeyCount(lpszSection);
    if (ppKeyArray == nullptr || count == 0)
        return 0;
    auto array = std::make_unique<SKey[]>(static_cast<std::size_t>(count));
    int i = 0;
    // FindSection cannot return null here, since a count above 0 means GetKeyCount found this
    // section. The same list is walked as was counted, so i stays below count.
    for (auto* node = FindSection(lpszSection)->keys.GetFirst(); !KeyList::IsEnd(node);
         node = node->next, ++i)
        array[static_cast<std::size_t>(i)] =
            SKey{node->element->name, node->element->value, node->element->readOnly};
    *ppKeyArray = std::move(array);
    return count;
}

bool CXmlProfile::WriteSectionKeys(const char16_t* lpszSectionName, const SKey* pKeyArray, int nKeys)
{
    if (IsNullOrEmpty(lpszSectionName) || pKeyArray == nullptr || nKeys <= 0)
        return false;
    bool written = false;
    // WriteKey stands left of || so that it runs for each entry; with written on the left, the
    // first success would skip the rest. One stored key is enough for true.
    for (int i = 0; i < nKeys; ++i)
        written = WriteKey(lpszSectionName, pKeyArray[i].name, pKeyArray[i].value, pKeyArray[i].readOnly) !=
                      nullptr ||
                  written;
    return written;
}

// Marks the profile modified even if the flag already had this value. The flag blocks WriteKey,
// while SetKeyReadOnly still works on the section's keys.
void CXmlProfile::SetSectionReadOnly(ProfileSection* section, bool readOnly)
{
    if (section == nullptr)
        return;
    section->readOnly = readOnly ? 1 : 0;
    m_modified = 1;
}

void CXmlProfile::SetKeyReadOnly(ProfileKey* key, bool readOnly)
{
    if (key == nullptr)
        return;
    key->readOnly = readOnly ? 1 : 0;
    m_modified = 1;
}

// Load drops empty names and values itself, but WriteKey accepts an empty value, as from the INI
// line "size=", so this can be false after a write or import. An empty profile passes.
bool CXmlProfile::Validate() const
{
    for (auto* s = m_sections.GetFirst(); !SectionList::IsEnd(s); s = s->next)
    {
        if (s->element->name.IsEmpty())
            return false;
        for (auto* k = s->element->keys.GetFirst(); !KeyList::IsEnd(k); k = k->next)
            if (k->element->name.IsEmpty() || k->element->value.IsEmpty())
                return false;
    }
    return true;
}

// Stores through WriteKey, so repeats are handled differently from Load: a section that appears
// twice is merged, and of two equal keys the later value wins.
bool CXmlProfile::ImportIni(const char16_t* lpszFileName, int encoding)
{
    m_fileName = u"";
    DeleteAllSections();
    m_fileName = lpszFileName;
    m_encoding = encoding;
    std::string bytes;
    if (lpszFileName == nullptr || !wtl::ReadFileBytes(wtl::ToUtf8(lpszFileName), bytes))
        return false;
    const std::u16string text = wtl::DecodeFileText(bytes, encoding);
    CWTLString section;
    for (std::size_t start = 0; start < text.size();)
    {
        // CR and LF each end a line, so CR LF yields an extra empty line, which is passed over. In
        // "a=1\r\nb=2" the ends are 3 and 4, and the next line starts at 5.
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos)
            end = text.size();
        CWTLString line(text.data() + start, static_cast<int>(end - start));
        start = end + 1;
        line.TrimLeft();
        line.TrimRight();
        const int close = line.Find(u']');
        // Text after the bracket is ignored: in "[ Main ] x" close is 7, Mid(1, 6) gives " Main ",
        // and trimming leaves "Main".
        if (line.GetLength() > 0 && line.GetAt(0) == u'[' && close > 0)
        {
            section = line.Mid(1, close - 1);
            section.TrimLeft();
            section.TrimRight();
            continue;
        }
        const int equals = line.Find(u'=');
        // The first '=' splits the line, so "path=a=b" gives key "path" and value "a=b". Blanks
        // beside the '=' are kept. Lines before the first header, or under an empty "[]", have no
        // section and are dropped.
        if (equals >= 0 && !section.IsEmpty())
            WriteKey(section, line.Left(equals), line.Mid(equals + 1), 0);
    }
    return true;
}

// Read-only flags are not written, and m_modified stays as it is, so an export does not count as a
// save.
int CXmlProfile::ExportIni(const char16_t* lpszFileName, int encoding) const
{
    if (IsNullOrEmpty(lpszFileName))
        return 0;
    std::u16string text;
    bool first = true;
    for (auto* s = m_sections.GetFirst(); !SectionList::IsEnd(s); s = s->next)
    {
        bool opened = false;
        for (auto* k = s->element->keys.GetFirst(); !KeyList::IsEnd(k); k = k->next)
        {
            const ProfileKey& key = *k->element;
            if (key.name.IsEmpty() || key.value.IsEmpty())
                continue;
            if (!opened)
            {
                // The blank line goes before each written section but the first, so skipped
                // sections leave no gap.
                if (!first)
                    text += u"\r\n";
                ((text += u'[') += s->element->name) += u"]\r\n";
                opened = true;
                first = false;
            }
            ((((text += key.name) += u'=') += key.value)) += u"\r\n";
        }
    }
    return SaveText(lpszFileName, text, encoding) ? 1 : 0;
}

// 0 stands for a null name, a failed stat or something other than a regular file, but also for an
// empty file.
uint32_t CXmlProfile::GetFileSize(const char16_t* lpszFileName)
{
    struct stat st
    {
    };
    if (lpszFileName == nullptr || ::stat(wtl::ToUtf8(lpszFileName).c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return 0;
    return static_cast<uint32_t>(st.st_size);
}
