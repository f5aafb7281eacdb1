// CXmlParser and CXmlElement: a lenient single-pass reader and writer of small XML files.
#include "xmlprofile/XmlParser.h"

#include "xmlprofile/FileBytes.h"
#include "xmlprofile/WideText.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{

CWTLString MakeString(const std::u16string& text)
{
    return CWTLString(text.data(), static_cast<int>(text.size()));
}

// Takes its argument by value, so the caller's string keeps its blanks.
CWTLString Trimmed(CWTLString text)
{
    text.TrimLeft();
    text.TrimRight();
    return text;
}

// Splits "name rest" at the first blank: the name, and the rest trimmed.
void SplitNameAndAttributes(const CWTLString& inner, CXmlElement& element)
{
    // Only the plain blank separates, which is enough because Parse has already turned tabs and
    // line breaks into blanks. 'item id="1"' gives the name "item" and the attributes 'id="1"'.
    // Without a blank the attributes are not touched, so the element must come in with empty ones.
    const int blank = inner.Find(u' ');
    if (blank < 0)
    {
        element.m_strName = inner;
        return;
    }
    element.m_strName = inner.Left(blank);
    element.m_strAttributes = Trimmed(inner.Mid(blank + 1));
}

enum TagClass
{
    kSkipped = -1, // empty, declaration, processing instruction, comment, document type
    kStartTag = 0,
    kEndTag = 1,
    kEmptyElementTag = 2,
};

// Classifies the text of one tag and collects its inner text.
TagClass ClassifyTag(const std::u16string& tag, std::u16string& inner)
{
    inner.clear();
    if (tag.empty())
        return kSkipped;
    TagClass result = kStartTag;
    // Any character other than "<" and "/" would do as a start value; it only must not trigger the
    // pair tests below.
    char16_t previous = u'0';
    for (const char16_t c : tag)
    {
        if (previous == u'<' && (c == u'!' || c == u'?'))
            return kSkipped;
        if (previous == u'<' && c == u'/')
            result = kEndTag;
        else if (previous == u'/' && c == u'>')
        {
            // The "/" was collected one step earlier, before the ">" showed that it closes the
            // tag: "<br/>" has gathered "br/" and becomes "br".
            if (!inner.empty())
                inner.pop_back();
            result = kEmptyElementTag;
        }
        else if (c != u'<' && c != u'>')
            inner += c;
        previous = c;
    }
    return result;
}

// Replaces the four entity references in one pass from left to right.
CWTLString Unescape(const char16_t* text, int length)
{
    static const struct
    {
        std::u16string_view entity;
        char16_t character;
    } entities[] = {{u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}};
    // Output is never scanned again, so "&amp;lt;" gives "&lt;" and not "<". Anything else after
    // "&", such as "&apos;", is copied unchanged.
    const std::u16string_view in(text, static_cast<std::size_t>(length));
    std::u16string out;
    for (std::size_t i = 0; i < in.size();)
    {
        bool replaced = false;
        for (const auto& e : entities)
        {
            if (in.substr(i, e.entity.size()) == e.entity)
            {
                out += e.character;
                i += e.entity.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += in[i++];
    }
    return MakeString(out);
}

void AppendTabs(std::u16string& out, int count)
{
    out.append(static_cast<std::size_t>(count > 0 ? count : 0), u'\t');
}

} // namespace

CXmlElement::~CXmlElement()
{
    DeleteChildren();
}

void CXmlElement::DeleteChildren()
{
    // A deep tree from a hostile file must not exhaust the stack: every
    // descendant is detached into a work list and deleted childless.
    std::vector<CXmlElement*> doomed;
    // Moves the children of one element to the work list, which owns them from then on. The cursor
    // is cleared because it may refer to a node that has just left the list.
    auto detachChildren = [&doomed](CXmlElement& element)
    {
        while (!element.m_children.IsEmpty())
            doomed.push_back(element.m_children.Detach(element.m_children.GetFirst()));
        element.m_cursor = nullptr;
    };
    detachChildren(*this);
    while (!doomed.empty())
    {
        CXmlElement* element = doomed.back();
        doomed.pop_back();
        detachChildren(*element);
        // The destructor calls DeleteChildren again, but finds no children, so the nesting stays
        // one call deep.
        delete element;
    }
}

// For 'id="7" name="a&lt;b"' and "name", the first pass steps over id and its value, and the
// second returns "a<b". Names are case-sensitive here, unlike in FindFirstChild, and the first of
// several equal names wins.
CWTLString CXmlElement::GetAttribute(const char16_t* name) const
{
    // Walks the attributes one by one (name, "=", one opening quote, the
    // value up to the next double quote) and compares whole names.
    const int nameLength = static_cast<int>(wtl::Length(name));
    const char16_t* text = m_strAttributes;
    const int length = m_strAttributes.GetLength();
    // A null or empty name matches nothing.
    if (nameLength == 0)
        return {};
    // There is no step in the loop header: each pass moves i past a word, or past a name with its
    // value, so the loop ends.
    for (int i = 0; i < length;)
    {
        while (i < length && wtl::IsSpace(text[i]))
            ++i;
        const int start = i;
        while (i < length && text[i] != u'=' && !wtl::IsSpace(text[i]))
            ++i;
        if (i >= length || text[i] != u'=')
            continue; // a word without "=": skipped
        // The length is compared first, so the view that follows covers exactly the word just
        // read.
        const bool match = i - start == nameLength &&
                           std::u16string_view(text + start, static_cast<std::size_t>(nameLength)) == name;
        // The cap keeps i inside the text when it ends right after "=". If the closing quote is
        // missing, the value runs to the end.
        i = std::min(i + 2, length); // "=" and the opening quote
        const int valueStart = i;
        while (i < length && text[i] != u'"')
            ++i;
        if (match)
            return Unescape(text + valueStart, i - valueStart);
        ++i; // the closing quote
    }
    return {};
}

// The root is a member, not a heap element, and m_current always points to it or to one of its
// descendants.
CXmlParser::CXmlParser() : m_current(&m_root) {}

// The root object itself survives, so a pointer from GetRoot stays valid, while pointers to other
// elements dangle afterwards.
void CXmlParser::Reset()
{
    m_root.DeleteChildren();
    m_root.m_strName = u"";
    m_root.m_strAttributes = u"";
    m_root.m_strValue = u"";
    m_root.m_strSearchName = u"";
    m_root.m_pParent = nullptr;
    m_current = &m_root;
}

bool CXmlParser::ParseFile(const char16_t* fileName, int encoding)
{
    // Clearing before any check means that a failed load does not leave the previous tree behind.
    Reset();
    std::string bytes;
    // The null test must come first, because a string view cannot be built from a null pointer.
    if (fileName == nullptr || !wtl::ReadFileBytes(wtl::ToUtf8(fileName), bytes))
        return false;
    const std::u16string text = wtl::DecodeFileText(bytes, encoding);
    if (text.empty())
        return false;
    return Parse(text.c_str());
}

void CXmlParser::ParseTag(const CWTLString& inner)
{
    // An empty root name marks that no element has been read yet, so the first start tag fills the
    // root instead of creating a child. It is trimmed because blanks between a skipped declaration
    // and the root's "<" are collected with the tag.
    if (m_root.m_strName.IsEmpty())
    {
        SplitNameAndAttributes(Trimmed(inner), m_root);
        return;
    }
    // The new element becomes the current one, so the text and tags that follow belong to it until
    // an end tag returns to its parent.
    auto* element = new CXmlElement;
    element->m_pParent = m_current;
    SplitNameAndAttributes(inner, *element);
    m_current->m_children.AddTail(element);
    m_current = element;
}

// Splits the text at "<" and ">" and builds the tree along m_current. For "<a><b>x</b></a>", "a"
// fills the root, "b" becomes its child, the "<" of "</b>" stores "x" in b, and the end tag
// returns to a.
bool CXmlParser::Parse(const char16_t* text)
{
    Reset();
    m_text = text;
    // Each replacement is one for one and made in the parser's own copy. Line breaks and tabs
    // inside values and attributes therefore come back as blanks.
    m_text.Replace(u'\n', u' ');
    m_text.Replace(u'\r', u' ');
    m_text.Replace(u'\t', u' ');

    std::u16string tag;
    std::u16string content;
    std::u16string inner;
    bool inTag = false;
    // Taken only after the replacements, since writing to the string may give it a new buffer.
    const char16_t* p = m_text;
    for (int i = 0; i < m_text.GetLength(); ++i)
    {
        const char16_t c = p[i];
        if (c == u'<')
        {
            tag += c;
            // Text goes to the element that is current before the tag takes effect. Entities are
            // left in place: m_strValue holds escaped text, which WriteElement writes out as it
            // is.
            m_current->m_strValue = Trimmed(MakeString(content));
            content.clear();
            inTag = true;
        }
        else if (c == u'>')
        {
            tag += c;
            const TagClass tagClass = ClassifyTag(tag, inner);
            tag.clear();
            if (tagClass == kSkipped)
                continue; // still in a tag: what follows up to the next "<" joins it
            if (tagClass == kStartTag || tagClass == kEmptyElementTag)
                ParseTag(MakeString(inner));
            // End tags are not matched by name; each one closes the current element. An
            // empty-element tag was entered by ParseTag just above and is left at once. The root
            // has no parent, so surplus end tags leave m_current there.
            if ((tagClass == kEndTag || tagClass == kEmptyElementTag) && m_current->m_pParent != nullptr)
                m_current = m_current->m_pParent;
            inTag = false;
        }
        else
        {
            (inTag ? tag : content) += c;
        }
    }
    return true;
}

// The position is kept in the parent and shared with FindFirstChild and FindNextChild, so each
// parent supports one walk at a time. Walks over different parents may be nested.
CXmlElement* CXmlParser::GetFirstChild(CXmlElement* parent)
{
    if (parent == nullptr)
        return nullptr;
    parent->m_cursor = parent->m_children.GetFirst();
    return CXmlElement::ChildList::GetAt(parent->m_cursor);
}

CXmlElement* CXmlParser::GetNextChild(CXmlElement* parent)
{
    if (parent == nullptr)
        return nullptr;
    if (CXmlElement::ChildList::IsEnd(parent->m_cursor))
        return nullptr;
    parent->m_cursor = CXmlElement::ChildList::GetNext(parent->m_cursor);
    return CXmlElement::ChildList::GetAt(parent->m_cursor);
}

// Stores the name in the parent for FindNextChild. Names are compared without regard to ASCII
// case.
CXmlElement* CXmlParser::FindFirstChild(CXmlElement* parent, const char16_t* name)
{
    if (parent == nullptr)
        return nullptr;
    parent->m_strSearchName = name;
    // Cleared first, so that a search without a match does not leave the cursor on an earlier one.
    parent->m_cursor = nullptr;
    for (auto* node = parent->m_children.GetFirst(); !CXmlElement::ChildList::IsEnd(node); node = node->next)
    {
        if (node->element->m_strName.CompareNoCase(parent->m_strSearchName) == 0)
        {
            parent->m_cursor = node;
            return node->element;
        }
    }
    return nullptr;
}

// Continues behind the cursor with the stored name, so FindFirstChild has to come first; a
// GetFirstChild or GetNextChild in between moves the starting point. When nothing more matches,
// the cursor stays on the last match.
CXmlElement* CXmlParser::FindNextChild(CXmlElement* parent)
{
    if (parent == nullptr || CXmlElement::ChildList::IsEnd(parent->m_cursor))
        return nullptr;
    for (auto* node = parent->m_cursor->next; !CXmlElement::ChildList::IsEnd(node); node = node->next)
    {
        if (node->element->m_strName.CompareNoCase(parent->m_strSearchName) == 0)
        {
            parent->m_cursor = node;
            return node->element;
        }
    }
    return nullptr;
}

// The parent owns the returned element, so the caller must not delete it. Attributes are stored as
// given and have to arrive in finished form, such as 'id="1"', with their values already escaped.
CXmlElement* CXmlParser::AddElement(CXmlElement* parent, const char16_t* name, const char16_t* attributes,
                                    const char16_t* value)
{
    if (parent == nullptr)
        return nullptr;
    auto* element = new CXmlElement;
    element->m_pParent = parent;
    element->m_strName = Trimmed(CWTLString(name));
    element->m_strAttributes = attributes;
    element->m_strValue = value;
    // "&" must be replaced first, or the "&" of a fresh "&lt;" would be escaped again. "a<b&c"
    // becomes "a&lt;b&amp;c".
    element->m_strValue.Replace(u"&", u"&amp;");
    element->m_strValue.Replace(u"<", u"&lt;");
    element->m_strValue.Replace(u">", u"&gt;");
    parent->m_children.AddTail(element);
    return element;
}

// Appends the element and its descendants to output. A root a with a child b of value "1" gives
// "<a>", a tab with "<b>1</b>" and "</a>", each on its own line. An element without a name is left
// out together with its children.
bool CXmlParser::WriteElement(CXmlElement* element, CWTLString& output)
{
    if (element == nullptr || element->m_strName.IsEmpty())
        return false;
    // Written with an explicit stack, so that depth costs no call stack.
    struct Open
    {
        CXmlElement* element;
        CXmlElement::ChildList::Node* next;
    };
    std::vector<Open> stack;
    std::u16string out;
    auto openElement = [&](CXmlElement* e)
    {
        // m_depth rests at -1, so the outermost element is written at depth 0 without tabs. Each
        // increase is undone when the element closes, which brings it back to -1 for the next
        // call.
        ++m_depth;
        AppendTabs(out, m_depth);
        out += u'<';
        out += e->m_strName;
        if (!e->m_strAttributes.IsEmpty())
            (out += u' ') += e->m_strAttributes;
        if (e->m_children.IsEmpty() && e->m_strValue.IsEmpty())
        {
            out += u"/>\r\n";
            --m_depth;
            return;
        }
        out += u'>';
        // With a value, the text follows directly, so that no line break is added to it; without
        // one, the children start on a new line.
        out += e->m_strValue.IsEmpty() ? u"\r\n" : static_cast<const char16_t*>(e->m_strValue);
        stack.push_back({e, e->m_children.GetFirst()});
    };
    openElement(element);
    while (!stack.empty())
    {
        Open& top = stack.back();
        if (!CXmlElement::ChildList::IsEnd(top.next))
        {
            CXmlElement* child = top.next->element;
            // The position must advance before openElement runs: its push_back may move the
            // stack's storage and leave top dangling.
            top.next = top.next->next;
            if (!child->m_strName.IsEmpty())
                openElement(child);
            continue;
        }
        // Mirrors the opening: the end tag is indented only when a line break followed the start
        // tag.
        if (top.element->m_strValue.IsEmpty())
            AppendTabs(out, m_depth);
        ((out += u"</") += top.element->m_strName) += u">\r\n";
        --m_depth;
        stack.pop_back();
    }
    output += MakeString(out);
    return true;
}

// For a tree without a named root only the declaration line is returned, as WriteElement then adds
// nothing.
CWTLString CXmlParser::GetXML(bool unicode)
{
    CWTLString xml;
    xml.Format(u"<?xml version=\"1.0\" encoding=\"UTF-%d\"?>\r\n", unicode ? 16 : 8);
    WriteElement(&m_root, xml);
    return xml;
}

bool CXmlParser::SaveFile(const char16_t* fileName, int encoding)
{
    if (fileName == nullptr)
        return false;
    // The declaration has to name the encoding the text is then written in: UTF-8 for the narrow
    // one, UTF-16 for the others.
    const CWTLString xml = GetXML(encoding != wtl::kEncodingAnsi);
    // The view refers to the characters of xml, which therefore has to stay alive and unchanged
    // until the file is written.
    const std::u16string_view text(xml, static_cast<std::size_t>(xml.GetLength()));
    return wtl::WriteFileAtomically(wtl::ToUtf8(fileName), wtl::EncodeFileText(text, encoding));
}
