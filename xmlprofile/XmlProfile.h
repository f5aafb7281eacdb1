// CXmlProfile: an INI-style store of sections and keys, kept in memory and in a small XML file.
#pragma once

#include "xmlprofile/LinkedList.h"
#include "xmlprofile/WTLString.h"

#include <cstdint>
#include <memory>

class CXmlParser;
class CXmlElement;

// One entry of a section; lookups compare its name without regard to case.
struct ProfileKey
{
    CWTLString name;
    CWTLString value;
    // Non-zero makes WriteKey refuse to change or delete this key.
    int32_t readOnly = 0;
};

// Created by AddSection and held by the profile's list. Copying is disabled, so each ProfileKey
// keeps a single owning list.
struct ProfileSection
{
    ProfileSection() = default;
    ProfileSection(const ProfileSection&) = delete;
    ProfileSection& operator=(const ProfileSection&) = delete;
    ~ProfileSection();

    CWTLString name;
    // Non-zero makes WriteKey refuse any change in the section, whatever the flags of its keys
    // say.
    int32_t readOnly = 0;
    CLinkedList<ProfileKey> keys; // owned, in order
};

// Copies handed out by GetSectionNames and GetSectionKeys.
struct SSection
{
    CWTLString name;
    int32_t readOnly = 0;
};

// Also the input of WriteSectionKeys, where readOnly takes effect only for keys that do not exist
// yet.
struct SKey
{
    CWTLString name;
    CWTLString value;
    int32_t readOnly = 0;
};

// Pointers returned by FindSection, FindKey and WriteKey lead into the profile's own lists. They
// become invalid when the entry is deleted and after Load, ImportIni or DeleteAllSections, so look
// the entry up again then.
class CXmlProfile
{
  public:
    CXmlProfile();
    CXmlProfile(const CXmlProfile&) = delete;
    CXmlProfile& operator=(const CXmlProfile&) = delete;
    virtual ~CXmlProfile();

    // Replaces the profile by the file's contents. False when the file could
    // not be read (the profile stays empty) or repeated a section name (the
    // sections before it are kept).
    bool Load(const char16_t* lpszFileName, int encoding);
    // Writes the whole profile; 1 when the file was written whole, else 0
    // with the file and the modified flag as they were.
    int Save(const char16_t* lpszFileName, int encoding);
    int Flush(int encoding);
    // The contents stay in memory either way; with save false nothing happens at all.
    void Close(bool save);

    CWTLString GetProfileString(const char16_t* lpszSection, const char16_t* lpszEntry,
                                const char16_t* lpszDefault);
    bool WriteProfileString(const char16_t* lpszSection, const char16_t* lpszEntry,
                            const char16_t* lpszValue);
    int32_t GetProfileInt(const char16_t* lpszSection, const char16_t* lpszEntry, int32_t nDefault);
    bool WriteProfileInt(const char16_t* lpszSection, const char16_t* lpszEntry, int32_t nValue);
    // On success the caller owns the buffer placed in ppData.
    bool GetProfileBinary(const char16_t* lpszSection, const char16_t* lpszEntry,
                          std::unique_ptr<uint8_t[]>* ppData, uint32_t* pBytes);
    bool WriteProfileBinary(const char16_t* lpszSection, const char16_t* lpszEntry, const uint8_t* pData,
                            uint32_t nBytes);

    ProfileSection* FindSection(const char16_t* lpszSection) const;
    ProfileKey* FindKey(const ProfileSection* section, const char16_t* lpszEntry) const;
    ProfileKey* FindKey(const char16_t* lpszSection, const char16_t* lpszEntry) const;
    CWTLString GetKeyValue(const char16_t* lpszSection, const char16_t* lpszEntry,
                           const char16_t* lpszDefault) const;
    ProfileKey* WriteKey(const char16_t* lpszSection, const char16_t* lpszEntry, const char16_t* lpszValue,
                         int32_t readOnly);

    int GetSectionCount() const;
    int GetKeyCount(const char16_t* lpszSection) const;
    int GetSectionNames(std::unique_ptr<SSection[]>* ppSSectionArray) const;
    int GetSectionKeys(const char16_t* lpszSection, std::unique_ptr<SKey[]>* ppKeyArray) const;
    bool WriteSectionKeys(const char16_t* lpszSectionName, const SKey* pKeyArray, int nKeys);
    bool SectionExists(const char16_t* lpszSection) const { return FindSection(lpszSection) != nullptr; }
    bool KeyExists(const char16_t* lpszSection, const char16_t* lpszEntry) const
    {
        return FindKey(lpszSection, lpszEntry) != nullptr;
    }
    // A null section counts as not read-only, so the result of FindSection can be passed in
    // directly.
    static bool GetSectionReadOnly(const ProfileSection* section)
    {
        return section && section->readOnly != 0;
    }
    void SetSectionReadOnly(ProfileSection* section, bool readOnly);
    static bool GetKeyReadOnly(const ProfileKey* key) { return key && key->readOnly != 0; }
    void SetKeyReadOnly(ProfileKey* key, bool readOnly);
    bool Validate() const;
    void DeleteAllSections();

    bool ImportIni(const char16_t* lpszFileName, int encoding);
    int ExportIni(const char16_t* lpszFileName, int encoding) const;
    static uint32_t GetFileSize(const char16_t* lpszFileName);

    bool IsModified() const { return m_modified != 0; }
    const CWTLString& GetFileName() const { return m_fileName; }
    // The encoding of the last Load or ImportIni, or 0 after a failed Load. Saving with another
    // encoding does not change it.
    int GetEncoding() const { return m_encoding; }

    // Save writes these tags without escaping, so a replacement must be a valid XML element name.
    CWTLString m_strProfileTag;
    CWTLString m_strSectionTag;
    CWTLString m_strKeyTag;

  private:
    ProfileSection* AddSection(const char16_t* name, int32_t readOnly);
    void DeleteSection(ProfileSection* section);
    // Sets repeated to true but never back to false, so Load can test it after each child.
    void LoadSection(CXmlParser& parser, CXmlElement* element, bool& repeated);

    CLinkedList<ProfileSection> m_sections; // owned, in file or creation order
    // The target of Flush and Close.
    CWTLString m_fileName;
    int32_t m_encoding = 0;
    // Counted in UTF-16 units; 0 means no limit.
    int32_t m_maxValueLength = 0;
    // Non-zero makes LoadSection skip a key whose name the section already holds.
    int32_t m_checkDuplicateKeys = 1;
    // Set by WriteKey and the read-only setters, cleared by Load and by a successful Save; Close
    // writes only when it is set.
    int32_t m_modified = 0;
    // The constructor sets the attribute names; Load and Save share them, so changing one means
    // older files lose that attribute on reading.
    CWTLString m_strNameAttribute;
    CWTLString m_strValueAttribute;
    CWTLString m_strReadOnlyAttribute;
};
