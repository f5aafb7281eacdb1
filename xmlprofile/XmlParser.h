// CXmlParser and CXmlElement: a lenient single-pass reader and writer of small XML files.
#pragma once

#include "xmlprofile/LinkedList.h"
#include "xmlprofile/WTLString.h"

class CXmlElement
{
  public:
    using ChildList = CLinkedList<CXmlElement>;

    CXmlElement() = default;
    CXmlElement(const CXmlElement&) = delete;
    CXmlElement& operator=(const CXmlElement&) = delete;
    virtual ~CXmlElement();

    // The value of the attribute of exactly this name, unescaped; empty when absent.
    CWTLString GetAttribute(const char16_t* name) const;

    // Deletes every child (and their children) without recursion.
    void DeleteChildren();

    CWTLString m_strName;
    CWTLString m_strAttributes; // everything after the name in the start tag, trimmed, still escaped
    CWTLString m_strValue;      // text content, trimmed
    CWTLString m_strSearchName; // name given to the last FindFirstChild
    ChildList m_children;       // owned, in document order
    ChildList::Node* m_cursor = nullptr;
    CXmlElement* m_pParent = nullptr;
};

class CXmlParser
{
  public:
    CXmlParser();
    CXmlParser(const CXmlParser&) = delete;
    CXmlParser& operator=(const CXmlParser&) = delete;
    virtual ~CXmlParser() = default;

    // Reads the file (encoding: 0 automatic, 1 narrow, 2 UTF-16) and parses
    // it; false with an empty tree when it is missing, empty, unreadable or
    // yields no text.
    bool ParseFile(const char16_t* fileName, int encoding);
    // Builds the tree from the text; never fails.
    bool Parse(const char16_t* text);
    void Reset();

    CXmlElement* GetRoot() { return &m_root; }
    CXmlElement* GetFirstChild(CXmlElement* parent);
    CXmlElement* GetNextChild(CXmlElement* parent);
    CXmlElement* FindFirstChild(CXmlElement* parent, const char16_t* name);
    CXmlElement* FindNextChild(CXmlElement* parent);

    CXmlElement* AddElement(CXmlElement* parent, const char16_t* name, const char16_t* attributes,
                            const char16_t* value);
    CWTLString GetXML(bool unicode);
    bool WriteElement(CXmlElement* element, CWTLString& output);
    // Writes GetXML to the file (UTF-16LE after FF FE for every encoding but
    // 1); true only when the file was written whole.
    bool SaveFile(const char16_t* fileName, int encoding);

  private:
    void ParseTag(const CWTLString& tag);

    int m_depth = -1;
    CWTLString m_text;
    CXmlElement m_root;
    CXmlElement* m_current;
};
