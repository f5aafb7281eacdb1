// Tree-text functions and the key index behind the keyed lookups: a tree of
// thousands of objects with hundreds of properties each is searched by key in
// constant time, never by scanning long sibling runs.
#include "app/tree/TreeText.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace
{

uint64_t Bits(ui::TreeItem item)
{
    return (static_cast<uint64_t>(item.slot) << 32) | item.generation;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The keys under which an item is found among its siblings.
std::vector<std::string> KeysOf(std::string_view text)
{
    std::vector<std::string> keys;
    const std::string_view trimmed = TrimText(text);
    keys.push_back("T:" + std::string(trimmed));
    if (const auto fyi = FyiNumber(text))
    {
        keys.push_back("F:" + std::to_string(*fyi));
        return keys;
    }
    if (const auto name = NamePart(text))
    {
        keys.push_back("N:" + std::string(*name));
        if (const auto number = LeadingNumber(text))
            keys.push_back("V:" + std::string(*name) + "#" + std::to_string(*number));
    }
    return keys;
}

std::string NumberKey(std::string_view name, uint64_t number)
{
    return "V:" + std::string(name) + "#" + std::to_string(number);
}

// Per-parent maps from key to the children carrying it, in sibling order. The index
// of a parent is built on its first lookup and then kept up to date by the indexed
// changes below; any other change of the tree (seen by its change stamp) drops it.
class TreeKeyIndex
{
  public:
    static TreeKeyIndex& For(const ui::TreeControl& tree)
    {
        std::shared_ptr<void>& cache = tree.Cache();
        if (!cache)
            cache = std::make_shared<TreeKeyIndex>();
        return *static_cast<TreeKeyIndex*>(cache.get());
    }

    ui::TreeItem Find(const ui::TreeControl& tree, ui::TreeItem parent, const std::string& key)
    {
        if (IsStaleParent(tree, parent))
            return {};
        Sync(tree);
        ParentIndex& index = IndexOf(tree, parent);
        const auto it = index.byKey.find(key);
        if (it == index.byKey.end())
            return {};
        for (const Entry& e : it->second)
            if (tree.IsValid(e.item))
                return e.item;
        return {};
    }

    ui::TreeItem Insert(ui::TreeControl& tree, const std::string& text, ui::TreeItem parent)
    {
        Sync(tree);
        const ui::TreeItem item = tree.InsertItem(text, parent);
        if (item)
        {
            const auto p = m_parents.find(Bits(parent));
            if (p != m_parents.end())
                Add(p->second, Bits(parent), item, text, ++m_nextOrdinal);
        }
        m_synced = tree.ChangeStamp();
        return item;
    }

    bool SetText(ui::TreeControl& tree, ui::TreeItem item, const std::string& text)
    {
        Sync(tree);
        const auto info = m_items.find(Bits(item));
        if (!tree.SetItemText(item, text))
            return false;
        if (info != m_items.end())
        {
            const uint64_t parent = info->second.parent;
            const uint64_t ordinal = info->second.ordinal;
            ParentIndex& index = m_parents[parent];
            Remove(index, item);
            Add(index, parent, item, text, ordinal);
        }
        m_synced = tree.ChangeStamp();
        return true;
    }

    bool Delete(ui::TreeControl& tree, ui::TreeItem item)
    {
        Sync(tree);
        if (!tree.IsValid(item))
            return false;
        const auto info = m_items.find(Bits(item));
        if (info != m_items.end())
            Remove(m_parents[info->second.parent], item);
        // Forget the subtree's own indexes and entries.
        std::vector<ui::TreeItem> stack{item};
        while (!stack.empty())
        {
            const ui::TreeItem at = stack.back();
            stack.pop_back();
            m_parents.erase(Bits(at));
            m_items.erase(Bits(at));
            for (ui::TreeItem c = tree.GetChildItem(at); c; c = tree.GetNextSiblingItem(c))
                stack.push_back(c);
        }
        tree.DeleteItem(item);
        m_synced = tree.ChangeStamp();
        return true;
    }

  private:
    struct Entry
    {
        uint64_t ordinal;
        ui::TreeItem item;
    };
    struct ParentIndex
    {
        std::unordered_map<std::string, std::vector<Entry>> byKey;
    };
    struct ItemInfo
    {
        uint64_t parent;
        uint64_t ordinal;
        std::vector<std::string> keys;
    };

    void Sync(const ui::TreeControl& tree)
    {
        if (tree.ChangeStamp() == m_synced)
            return;
        m_parents.clear();
        m_items.clear();
        m_synced = tree.ChangeStamp();
    }

    ParentIndex& IndexOf(const ui::TreeControl& tree, ui::TreeItem parent)
    {
        const uint64_t bits = Bits(parent);
        const auto found = m_parents.find(bits);
        if (found != m_parents.end())
            return found->second;
        ParentIndex& index = m_parents[bits];
        for (ui::TreeItem c = tree.GetChildItem(parent); c; c = tree.GetNextSiblingItem(c))
            Add(index, bits, c, tree.GetItemText(c), ++m_nextOrdinal);
        return index;
    }

    void Add(ParentIndex& index, uint64_t parent, ui::TreeItem item, std::string_view text, uint64_t ordinal)
    {
        ItemInfo& info = m_items[Bits(item)];
        info.parent = parent;
        info.ordinal = ordinal;
        info.keys = KeysOf(text);
        for (const std::string& key : info.keys)
        {
            std::vector<Entry>& list = index.byKey[key];
            const auto at = std::lower_bound(list.begin(), list.end(), ordinal,
                                             [](const Entry& e, uint64_t o) { return e.ordinal < o; });
            list.insert(at, Entry{ordinal, item});
        }
    }

    void Remove(ParentIndex& index, ui::TreeItem item)
    {
        const auto info = m_items.find(Bits(item));
        if (info == m_items.end())
            return;
        for (const std::string& key : info->second.keys)
        {
            const auto list = index.byKey.find(key);
            if (list == index.byKey.end())
                continue;
            auto& entries = list->second;
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&](const Entry& e) { return e.item == item; }),
                          entries.end());
            if (entries.empty())
                index.byKey.erase(list);
        }
        m_items.erase(info);
    }

    std::unordered_map<uint64_t, ParentIndex> m_parents;
    std::unordered_map<uint64_t, ItemInfo> m_items;
    uint64_t m_synced = 0;
    uint64_t m_nextOrdinal = 0;
};

// The text of an item, or none for a missing tree or item.
std::optional<std::string> TextOf(const ui::TreeControl* tree, ui::TreeItem item)
{
    std::string text;
    if (!tree || !item || !tree->GetItemText(item, text))
        return std::nullopt;
    return text;
}

// Copies the part into the buffer when the text qualifies (see GetItemValueText).
bool ItemPart(const ui::TreeControl* tree, ui::TreeItem item, char* buffer, int size, bool value)
{
    if (!buffer || size <= 0)
        return false;
    const auto text = TextOf(tree, item);
    if (!text || text->empty() || static_cast<int>(text->size()) > size - 1)
        return false;
    const size_t colon = text->find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string_view part;
    if (value)
    {
        const size_t start = colon + 2;
        if (start >= text->size())
            return false;
        part = std::string_view(*text).substr(start);
    }
    else
    {
        part = std::string_view(*text).substr(0, colon);
    }
    std::memcpy(buffer, part.data(), part.size());
    buffer[part.size()] = '\0';
    return true;
}

// The value part of a child found by name, in a buffer of the readers' size.
std::optional<std::string> ChildValue(const ui::TreeControl* tree, ui::TreeItem device, std::string_view name)
{
    if (!tree || !device || !tree->IsValid(device))
        return std::nullopt;
    const ui::TreeItem child = FindChildByName(*tree, device, name);
    char buffer[100];
    if (!GetItemValueText(tree, child, buffer, sizeof buffer))
        return std::nullopt;
    return std::string(buffer);
}

// A decimal number 0..255 at text[pos]; pos moves past it.
bool ReadDecimalOctet(const std::string& text, size_t& pos, uint8_t& out)
{
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    unsigned value = 0;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 4)
    {
        value = value * 10 + static_cast<unsigned>(text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0 || value > 255)
        return false;
    out = static_cast<uint8_t>(value);
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

ui::TreeItem FindSiblingWithText(const ui::TreeControl* tree, ui::TreeItem first, std::string_view key)
{
    if (!tree)
        return {};
    for (ui::TreeItem item = first; item; item = tree->GetNextSiblingItem(item))
    {
        std::string text;
        if (!tree->GetItemText(item, text))
            return {};
        if (text.find(key) != std::string::npos)
            return item;
    }
    return {};
}

ui::TreeItem FindAncestorWithText(const ui::TreeControl* tree, ui::TreeItem item, std::string_view key)
{
    if (!tree)
        return {};
    for (ui::TreeItem at = item; at; at = tree->GetParentItem(at))
    {
        std::string text;
        if (!tree->GetItemText(at, text))
            return {};
        if (text.find(key) != std::string::npos)
            return at;
    }
    return {};
}

bool GetItemValueText(const ui::TreeControl* tree, ui::TreeItem item, char* buffer, int size)
{
    return ItemPart(tree, item, buffer, size, true);
}

bool GetItemNameText(const ui::TreeControl* tree, ui::TreeItem item, char* buffer, int size)
{
    return ItemPart(tree, item, buffer, size, false);
}

int GetItemDepth(const ui::TreeControl* tree, ui::TreeItem item)
{
    if (!tree || !tree->IsValid(item))
        return -1;
    int depth = 0;
    for (ui::TreeItem at = tree->GetParentItem(item); at; at = tree->GetParentItem(at))
        ++depth;
    return depth;
}

int ParseHexOctets(const char* text, int length, uint8_t* out, int max, const char* delimiters)
{
    if (!text || length <= 0 || !out || max <= 0)
        return 0;
    const char* delims = delimiters ? delimiters : "";
    auto isDelimiter = [&](char c) { return c != '\0' && std::strchr(delims, c) != nullptr; };
    int count = 0;
    int pos = 0;
    while (pos < length && count < max)
    {
        while (pos < length && isDelimiter(text[pos]))
            ++pos;
        if (pos >= length || text[pos] == '\0')
            break;
        int end = pos;
        while (end < length && text[end] != '\0' && !isDelimiter(text[end]))
            ++end;
        int at = pos;
        while (at < end && text[at] == ' ')
            ++at;
        int value = 0;
        int digits = 0;
        while (at < end && digits < 2 && HexDigit(text[at]) >= 0)
        {
            value = value * 16 + HexDigit(text[at]);
            ++at;
            ++digits;
        }
        if (digits == 0)
            break;
        out[count++] = static_cast<uint8_t>(value);
        pos = end;
    }
    return count;
}

bool ReadIPAddressItem(const ui::TreeControl* tree, ui::TreeItem device, uint8_t* out)
{
    const auto value = ChildValue(tree, device, "IP Address");
    if (!value || !out)
        return false;
    uint8_t octets[4];
    size_t pos = 0;
    for (int i = 0; i < 4; ++i)
    {
        if (i > 0)
        {
            if (pos >= value->size() || (*value)[pos] != '.')
                return false;
            ++pos;
        }
        if (!ReadDecimalOctet(*value, pos, octets[i]))
            return false;
    }
    std::memcpy(out, octets, 4);
    return true;
}

int ReadMACAddressItem(const ui::TreeControl* tree, ui::TreeItem device, uint8_t* out, int max)
{
    const auto value = ChildValue(tree, device, "MAC (hex)");
    if (!value)
        return 0;
    return ParseHexOctets(value->c_str(), static_cast<int>(value->size()), out, max, "-");
}

int ReadSADRItems(const ui::TreeControl* tree, ui::TreeItem device, uint8_t* out)
{
    const auto lengthText = ChildValue(tree, device, "SADR_Length");
    if (!lengthText || !out)
        return 0;
    const auto length = LeadingNumber(": " + *lengthText);
    if (!length || *length < 1 || *length > 6)
        return 0;
    const auto octets = ChildValue(tree, device, "SADR (hex)");
    if (!octets)
        return 0;
    uint8_t read[7];
    const int count = ParseHexOctets(octets->c_str(), static_cast<int>(octets->size()), read, 7, "-");
    if (count < static_cast<int>(*length))
        return 0;
    std::memcpy(out, read, static_cast<size_t>(*length));
    return static_cast<int>(*length);
}

// ---- keys ----

std::string_view TrimText(std::string_view text)
{
    size_t first = 0;
    while (first < text.size() && IsBlank(text[first]))
        ++first;
    size_t last = text.size();
    while (last > first && IsBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::optional<std::string_view> NamePart(std::string_view text)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return std::nullopt;
    return text.substr(0, colon);
}

std::optional<uint64_t> LeadingNumber(std::string_view text)
{
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return std::nullopt;
    size_t pos = colon + 1;
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
    uint64_t value = 0;
    size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')
    {
        if (value > (UINT64_MAX - 9) / 10)
            return std::nullopt; // no wrap-around to another number
        value = value * 10 + static_cast<uint64_t>(text[pos] - '0');
        ++pos;
        ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    return value;
}

std::optional<uint32_t> FyiNumber(std::string_view text)
{
    const std::string_view trimmed = TrimText(text);
    constexpr std::string_view kHead = "FYI #";
    if (trimmed.substr(0, kHead.size()) != kHead)
        return std::nullopt;
    size_t pos = kHead.size();
    const size_t end = std::min(trimmed.size(), pos + 8);
    while (pos < end && trimmed[pos] == ' ')
        ++pos;
    uint32_t value = 0;
    while (pos < end && trimmed[pos] >= '0' && trimmed[pos] <= '9')
    {
        value = value * 10 + static_cast<uint32_t>(trimmed[pos] - '0');
        ++pos;
    }
    return value;
}

ui::TreeItem FindChildByName(const ui::TreeControl& tree, ui::TreeItem parent, std::string_view name)
{
    return TreeKeyIndex::For(tree).Find(tree, parent, "N:" + std::string(name));
}

ui::TreeItem FindChildByNumber(const ui::TreeControl& tree, ui::TreeItem parent, std::string_view name,
                               uint64_t number)
{
    return TreeKeyIndex::For(tree).Find(tree, parent, NumberKey(name, number));
}

ui::TreeItem FindChildByText(const ui::TreeControl& tree, ui::TreeItem parent, std::string_view text)
{
    return TreeKeyIndex::For(tree).Find(tree, parent, "T:" + std::string(TrimText(text)));
}

ui::TreeItem FindChildFyiNote(const ui::TreeControl& tree, ui::TreeItem parent, uint32_t number)
{
    return TreeKeyIndex::For(tree).Find(tree, parent, "F:" + std::to_string(number));
}

ui::TreeItem FindChildLike(const ui::TreeControl& tree, ui::TreeItem parent, std::string_view text)
{
    const auto name = NamePart(text);
    const auto number = LeadingNumber(text);
    if (name && number && !FyiNumber(text))
        return FindChildByNumber(tree, parent, *name, *number);
    return FindChildByText(tree, parent, text);
}

ui::TreeItem InsertIndexedItem(ui::TreeControl& tree, const std::string& text, ui::TreeItem parent)
{
    if (IsStaleParent(tree, parent))
        return {};
    return TreeKeyIndex::For(tree).Insert(tree, text, parent);
}

bool SetIndexedItemText(ui::TreeControl& tree, ui::TreeItem item, const std::string& text)
{
    return TreeKeyIndex::For(tree).SetText(tree, item, text);
}

bool DeleteIndexedItem(ui::TreeControl& tree, ui::TreeItem item)
{
    return TreeKeyIndex::For(tree).Delete(tree, item);
}
