// Tree-text functions and the key index behind the keyed lookups: a tree of
// thousands of objects with hundreds of properties each is searched by key in
// constant time, never by scanning long sibling runs.
#include "app/tree/TreeText.h"

#include "app/tree/DeviceTree.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A key under which an item is found among its siblings: its name part, its name
// with the whole number that starts its value, its whole trimmed text (items
// without a name part), or its FYI number.
struct Key
{
    enum Kind : uint8_t
    {
        Name = 1,
        Number = 2,
        Text = 3,
        Fyi = 4,
    };
    Kind kind;
    std::string_view text; // the name, or the trimmed text
    uint64_t number = 0;

    // Whether an item's text carries this key.
    bool HeldBy(std::string_view itemText) const
    {
        switch (kind)
        {
        case Name:
            return NamePart(itemText) == text;
        case Number:
            return NamePart(itemText) == text && LeadingNumber(itemText) == number;
        case Text:
            return !NamePart(itemText) && TrimText(itemText) == text;
        case Fyi:
            return NamePart(itemText) == std::nullopt && FyiNumber(itemText) == number;
        }
        return false;
    }
};

// At most two keys per item.
struct Keys
{
    Key key[2];
    int count = 0;
};

Keys KeysOf(std::string_view text)
{
    Keys keys;
    if (const auto name = NamePart(text))
    {
        keys.key[keys.count++] = Key{Key::Name, *name};
        if (const auto number = LeadingNumber(text))
            keys.key[keys.count++] = Key{Key::Number, *name, *number};
        return keys;
    }
    keys.key[keys.count++] = Key{Key::Text, TrimText(text)};
    if (const auto fyi = FyiNumber(text))
        keys.key[keys.count++] = Key{Key::Fyi, {}, *fyi};
    return keys;
}

uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The slot of a key among the children of a parent. Different keys may share a
// slot; every lookup checks the candidates' own texts.
uint64_t Slot(uint64_t parent, const Key& key)
{
    return Mix(parent ^ Mix(std::hash<std::string_view>{}(key.text) ^ Mix(key.number * 8 + key.kind)));
}

// The names of the items that hold a device's address.
constexpr std::string_view kIPAddressName = "IP Address";
constexpr std::string_view kMACAddressName = "MAC (hex)";
constexpr std::string_view kSADRLengthName = "SADR_Length";
constexpr std::string_view kSADRName = "SADR (hex)";
constexpr std::string_view kAddressItemNames[] = {kIPAddressName, kMACAddressName, kSADRLengthName,
                                                  kSADRName};

bool IsAddressItemText(std::string_view text)
{
    // The name part is the text before its first colon.
    return std::any_of(std::begin(kAddressItemNames), std::end(kAddressItemNames),
                       [text](std::string_view name) {
                           return text.size() > name.size() && text[name.size()] == ':' &&
                                  text.starts_with(name);
                       });
}

// Per-parent index from key to the children carrying it, in sibling order. The
// index of a parent is built on its first lookup and then kept up to date by the
// indexed changes below; any other change of the tree (seen by its change stamp)
// drops the whole index.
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

    ui::TreeItem Find(const ui::TreeControl& tree, ui::TreeItem parent, const Key& key)
    {
        if (IsStaleParent(tree, parent))
            return {};
        Sync(tree);
        IndexParent(tree, parent);
        const auto it = m_slots.find(Slot(Bits(parent), key));
        if (it == m_slots.end())
            return {};
        ui::TreeItem found;
        it->second.ForEach(
            [&](const Entry& e)
            {
                std::string text;
                if (!found && tree.GetItemText(e.item, text) && key.HeldBy(text))
                    found = e.item;
            });
        return found;
    }

    ui::TreeItem Insert(ui::TreeControl& tree, const std::string& whole, ui::TreeItem parent)
    {
        Sync(tree);
        const std::string text = CutItemText(whole);
        const ui::TreeItem item = tree.InsertItem(text, parent);
        if (item && IsAddressItemText(text))
            ++m_addressChanges;
        if (item && m_indexed.count(Bits(parent)) != 0)
            Add(Bits(parent), item, text, ++m_nextOrdinal);
        if (item)
            KeepWhole(item, text, whole);
        m_synced = tree.ChangeStamp();
        return item;
    }

    bool SetText(ui::TreeControl& tree, ui::TreeItem item, const std::string& whole)
    {
        return Show(tree, item, CutItemText(whole), whole);
    }

    // The item shows the mark after its whole text (cut to leave room for it); its
    // whole text stays what it was.
    bool Mark(ui::TreeControl& tree, ui::TreeItem item, const std::string& mark)
    {
        if (!tree.IsValid(item) || mark.size() >= kMaxItemText)
            return false;
        const std::string whole = WholeText(tree, item);
        return Show(tree, item, CutItemText(whole, kMaxItemText - mark.size()) + mark, whole);
    }

    // The item shows `text` and keeps `whole` as its whole text.
    bool Show(ui::TreeControl& tree, ui::TreeItem item, const std::string& text, const std::string& whole)
    {
        Sync(tree);
        std::string old;
        if (!tree.GetItemText(item, old))
            return false;
        const auto info = m_items.find(Bits(item));
        tree.SetItemText(item, text);
        if (IsAddressItemText(old) || IsAddressItemText(text))
            ++m_addressChanges;
        if (info != m_items.end())
        {
            const ItemInfo kept = info->second;
            Remove(kept.parent, item, old);
            Add(kept.parent, item, text, kept.ordinal);
        }
        KeepWhole(item, text, whole);
        m_synced = tree.ChangeStamp();
        return true;
    }

    // The whole text of an item that shows a cut one; the item's own text otherwise.
    std::string WholeText(const ui::TreeControl& tree, ui::TreeItem item) const
    {
        std::string text;
        if (!tree.GetItemText(item, text))
            return text;
        const auto it = m_whole.find(Bits(item));
        // An item rewritten past this index shows its own text.
        return it != m_whole.end() && it->second.shown == text ? it->second.whole : text;
    }

    uint64_t AddressChanges(const ui::TreeControl& tree)
    {
        Sync(tree);
        return m_addressChanges;
    }

    bool Delete(ui::TreeControl& tree, ui::TreeItem item)
    {
        Sync(tree);
        if (!tree.IsValid(item))
            return false;
        // The subtree may hold a device, or its address items.
        ++m_addressChanges;
        // The subtree's entries and indexes go with it.
        std::vector<ui::TreeItem> stack{item};
        while (!stack.empty())
        {
            const ui::TreeItem at = stack.back();
            stack.pop_back();
            const auto info = m_items.find(Bits(at));
            if (info != m_items.end())
                Remove(info->second.parent, at, tree.GetItemText(at));
            m_indexed.erase(Bits(at));
            m_whole.erase(Bits(at));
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
        uint64_t ordinal = 0;
        ui::TreeItem item;
    };
    // The entries of one slot in sibling order; the first is kept inline, since
    // nearly every slot holds one item.
    struct Bucket
    {
        Entry first;
        bool hasFirst = false;
        std::vector<Entry> more;

        template <class F> void ForEach(F f) const
        {
            if (hasFirst)
                f(first);
            for (const Entry& e : more)
                f(e);
        }
        void Insert(const Entry& e)
        {
            if (!hasFirst)
            {
                first = e;
                hasFirst = true;
                return;
            }
            Entry add = e;
            if (add.ordinal < first.ordinal)
                std::swap(add, first);
            const auto at = std::lower_bound(more.begin(), more.end(), add.ordinal,
                                             [](const Entry& x, uint64_t o) { return x.ordinal < o; });
            more.insert(at, add);
        }
        void Remove(ui::TreeItem item)
        {
            if (hasFirst && first.item == item)
            {
                if (more.empty())
                {
                    hasFirst = false;
                    return;
                }
                first = more.front();
                more.erase(more.begin());
                return;
            }
            more.erase(
                std::remove_if(more.begin(), more.end(), [&](const Entry& e) { return e.item == item; }),
                more.end());
        }
        bool Empty() const { return !hasFirst; }
    };
    struct ItemInfo
    {
        uint64_t parent;
        uint64_t ordinal;
    };
    // The text an item shows and the whole text it was given.
    struct WholeInfo
    {
        std::string shown;
        std::string whole;
    };

    static uint64_t Bits(ui::TreeItem item)
    {
        return (static_cast<uint64_t>(item.slot) << 32) | item.generation;
    }

    void Sync(const ui::TreeControl& tree)
    {
        if (tree.ChangeStamp() == m_synced)
            return;
        // A change made past this index may have touched any address.
        ++m_addressChanges;
        m_slots.clear();
        m_items.clear();
        m_indexed.clear();
        // The whole texts outlive other changes (each is checked against the text its
        // item shows), but not the emptied tree.
        if (tree.GetCount() == 0)
            m_whole.clear();
        m_synced = tree.ChangeStamp();
    }

    void KeepWhole(ui::TreeItem item, const std::string& shown, const std::string& whole)
    {
        if (shown == whole)
            m_whole.erase(Bits(item));
        else
            m_whole[Bits(item)] = WholeInfo{shown, whole};
    }

    void IndexParent(const ui::TreeControl& tree, ui::TreeItem parent)
    {
        if (!m_indexed.insert(Bits(parent)).second)
            return;
        for (ui::TreeItem c = tree.GetChildItem(parent); c; c = tree.GetNextSiblingItem(c))
            Add(Bits(parent), c, tree.GetItemText(c), ++m_nextOrdinal);
    }

    void Add(uint64_t parent, ui::TreeItem item, std::string_view text, uint64_t ordinal)
    {
        m_items[Bits(item)] = ItemInfo{parent, ordinal};
        const Keys keys = KeysOf(text);
        for (int i = 0; i < keys.count; ++i)
            m_slots[Slot(parent, keys.key[i])].Insert(Entry{ordinal, item});
    }

    void Remove(uint64_t parent, ui::TreeItem item, std::string_view text)
    {
        const Keys keys = KeysOf(text);
        for (int i = 0; i < keys.count; ++i)
        {
            const auto it = m_slots.find(Slot(parent, keys.key[i]));
            if (it == m_slots.end())
                continue;
            it->second.Remove(item);
            if (it->second.Empty())
                m_slots.erase(it);
        }
        m_items.erase(Bits(item));
    }

    std::unordered_map<uint64_t, Bucket> m_slots;
    std::unordered_map<uint64_t, ItemInfo> m_items;
    std::unordered_set<uint64_t> m_indexed;
    std::unordered_map<uint64_t, WholeInfo> m_whole;
    uint64_t m_synced = 0;
    uint64_t m_nextOrdinal = 0;
    uint64_t m_addressChanges = 0;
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

std::string BIPAddressText(const uint8_t* ip, uint16_t port)
{
    std::string text = std::to_string(ip[0]) + "." + std::to_string(ip[1]) + "." + std::to_string(ip[2]) +
                       "." + std::to_string(ip[3]);
    if (port != 0 && port != theSettings.bacnet_port)
        text += ":" + std::to_string(port);
    return text;
}

std::optional<uint16_t> ReadBIPPort(std::string_view rest)
{
    if (rest.empty())
        return uint16_t{0};
    if (rest.front() != ':')
        return std::nullopt;
    const char* end = rest.data() + rest.size();
    uint16_t port = 0;
    const auto [at, ec] = std::from_chars(rest.data() + 1, end, port);
    if (ec != std::errc() || at != end || port == 0)
        return std::nullopt;
    return port;
}

bool ReadIPAddressItem(const ui::TreeControl* tree, ui::TreeItem device, uint8_t* out)
{
    const auto value = ChildValue(tree, device, kIPAddressName);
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
    // Text after the address other than a port is passed over, as it always was.
    const std::string_view rest = std::string_view(*value).substr(pos);
    const std::optional<uint16_t> port =
        rest.starts_with(':') ? ReadBIPPort(TrimText(rest)) : std::optional<uint16_t>(0);
    if (!port)
        return false;
    std::memcpy(out, octets, 4);
    out[4] = static_cast<uint8_t>(*port >> 8);
    out[5] = static_cast<uint8_t>(*port);
    return true;
}

int ReadMACAddressItem(const ui::TreeControl* tree, ui::TreeItem device, uint8_t* out, int max)
{
    const auto value = ChildValue(tree, device, kMACAddressName);
    if (!value)
        return 0;
    return ParseHexOctets(value->c_str(), static_cast<int>(value->size()), out, max, "-");
}

int ReadSADRItems(const ui::TreeControl* tree, ui::TreeItem device, uint8_t* out)
{
    const auto lengthText = ChildValue(tree, device, kSADRLengthName);
    if (!lengthText || !out)
        return 0;
    const auto length = LeadingNumber(": " + *lengthText);
    if (!length || *length < 1 || *length > 6)
        return 0;
    const auto octets = ChildValue(tree, device, kSADRName);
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
    return TreeKeyIndex::For(tree).Find(tree, parent, Key{Key::Name, name});
}

ui::TreeItem FindChildByNumber(const ui::TreeControl& tree, ui::TreeItem parent, std::string_view name,
                               uint64_t number)
{
    return TreeKeyIndex::For(tree).Find(tree, parent, Key{Key::Number, name, number});
}

ui::TreeItem FindChildByText(const ui::TreeControl& tree, ui::TreeItem parent, std::string_view text)
{
    const std::string_view trimmed = TrimText(text);
    if (!NamePart(trimmed))
        return TreeKeyIndex::For(tree).Find(tree, parent, Key{Key::Text, trimmed});
    // Items with a name part are indexed by it; their whole text decides among them.
    for (ui::TreeItem c = FindChildByName(tree, parent, *NamePart(trimmed)); c;
         c = tree.GetNextSiblingItem(c))
        if (TrimText(tree.GetItemText(c)) == trimmed)
            return c;
    return {};
}

ui::TreeItem FindChildFyiNote(const ui::TreeControl& tree, ui::TreeItem parent, uint32_t number)
{
    return TreeKeyIndex::For(tree).Find(tree, parent, Key{Key::Fyi, {}, number});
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

bool MarkIndexedItem(ui::TreeControl& tree, ui::TreeItem item, const std::string& mark)
{
    return TreeKeyIndex::For(tree).Mark(tree, item, mark);
}

bool DeleteIndexedItem(ui::TreeControl& tree, ui::TreeItem item)
{
    return TreeKeyIndex::For(tree).Delete(tree, item);
}

uint64_t DeviceAddressChanges(const ui::TreeControl& tree)
{
    return TreeKeyIndex::For(tree).AddressChanges(tree);
}

std::string WholeItemText(const ui::TreeControl& tree, ui::TreeItem item)
{
    return TreeKeyIndex::For(tree).WholeText(tree, item);
}

std::optional<std::string> WholeItemValueText(const ui::TreeControl& tree, ui::TreeItem item)
{
    const std::string text = WholeItemText(tree, item);
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 2 >= text.size())
        return std::nullopt;
    return text.substr(colon + 2);
}
