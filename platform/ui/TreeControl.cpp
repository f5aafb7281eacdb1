// Tree control model: slot storage, sibling links and generation-checked handles.
#include "platform/ui/TreeControl.h"

#include <atomic>

namespace ui
{

namespace
{
// Stores the tree in a vector of slots linked by slot number, where slot 0 is a hidden root above
// the top-level items and a link of 0 means none. A handle pairs a slot with its generation, and
// Find accepts it only while both match a slot in use. Deleting raises the generation and puts the
// slot on a free list, from which InsertItem takes slots before growing the vector. Changes to
// structure or text also draw a new stamp; selection and expansion do not.
std::atomic<uint64_t> g_nextStamp{0};
} // namespace

// The counter is shared by all trees, so a stamp is not repeated by a later change or by another
// tree.
void TreeControl::Touch()
{
    m_stamp = ++g_nextStamp;
}

TreeControl::TreeControl(Window& owner, int id, Rect rect) : Control(owner, id, ControlKind::Tree, rect, {})
{
    // The root has to exist before the first insertion, which links top-level items to it.
    m_nodes.emplace_back();
    m_nodes[0].used = true;
    Touch();
}

const TreeControl::Node* TreeControl::Find(TreeItem item) const
{
    // Slot 0 is refused so that no handle can reach the root; callers that accept a null item
    // handle it themselves.
    if (item.slot == 0 || item.slot >= m_nodes.size())
        return nullptr;
    const Node& n = m_nodes[item.slot];
    return n.used && n.generation == item.generation ? &n : nullptr;
}

TreeItem TreeControl::HandleOf(uint32_t slot) const
{
    // The root comes out as a null handle, so a top-level item reports a null parent, and a link
    // of 0 reports no item.
    return slot == 0 ? TreeItem{} : TreeItem{slot, m_nodes[slot].generation};
}

bool TreeControl::IsValid(TreeItem item) const
{
    return Find(item) != nullptr;
}

uint32_t& TreeControl::FirstChildRef(uint32_t parent)
{
    return m_nodes[parent].firstChild;
}

uint32_t& TreeControl::LastChildRef(uint32_t parent)
{
    return m_nodes[parent].lastChild;
}

TreeItem TreeControl::InsertItem(const std::string& text, TreeItem parent)
{
    if (!parent.IsNull() && !Find(parent))
        return {};
    uint32_t slot;
    if (!m_free.empty())
    {
        slot = m_free.back();
        m_free.pop_back();
    }
    else
    {
        slot = static_cast<uint32_t>(m_nodes.size());
        m_nodes.emplace_back();
    }
    // Taken only after the vector may have grown, since growth would leave an earlier reference
    // dangling.
    Node& n = m_nodes[slot];
    n.used = true;
    n.expanded = false;
    n.text = text;
    n.parent = parent.slot;
    n.firstChild = n.lastChild = n.next = 0;
    // New items go last among their siblings. The old last child must be read here, before the
    // parent's link is overwritten below.
    n.prev = LastChildRef(parent.slot);
    if (n.prev)
        m_nodes[n.prev].next = slot;
    else
        FirstChildRef(parent.slot) = slot;
    LastChildRef(parent.slot) = slot;
    ++m_count;
    Touch();
    const TreeItem handle = HandleOf(slot);
    Notify({ChangeKind::ItemInserted, handle});
    return handle;
}

// Frees a node and everything below it but leaves the links around it alone, so DeleteItem takes
// the top node out of its sibling chain first.
void TreeControl::FreeSubtree(uint32_t slot)
{
    for (uint32_t c = m_nodes[slot].firstChild; c != 0;)
    {
        const uint32_t next = m_nodes[c].next;
        FreeSubtree(c);
        c = next;
    }
    Node& n = m_nodes[slot];
    if (m_selected.slot == slot)
        m_selected = {};
    n.used = false;
    n.text.clear();
    // Handles given out for this slot stop matching, even once the slot holds a new item.
    ++n.generation;
    // Children are freed before their parent, so the parent's slot is the first to be reused.
    m_free.push_back(slot);
    --m_count;
}

bool TreeControl::DeleteItem(TreeItem item)
{
    if (!Find(item))
        return false;
    // The mirror drops the item while its handle is still valid.
    Notify({ChangeKind::ItemDeleted, item});
    // Closes the gap in the sibling chain. Deleting B from A, B, C links A and C; where a neighbor
    // is missing, the parent's first or last child link is moved instead.
    Node& n = m_nodes[item.slot];
    if (n.prev)
        m_nodes[n.prev].next = n.next;
    else
        FirstChildRef(n.parent) = n.next;
    if (n.next)
        m_nodes[n.next].prev = n.prev;
    else
        LastChildRef(n.parent) = n.prev;
    FreeSubtree(item.slot);
    Touch();
    return true;
}

void TreeControl::DeleteAllItems()
{
    for (size_t slot = 1; slot < m_nodes.size(); ++slot)
    {
        // Slots already free are skipped; adding them to the free list again would let two items
        // share one slot.
        if (m_nodes[slot].used)
        {
            m_nodes[slot].used = false;
            m_nodes[slot].text.clear();
            ++m_nodes[slot].generation;
            m_free.push_back(static_cast<uint32_t>(slot));
        }
    }
    m_nodes[0].firstChild = m_nodes[0].lastChild = 0;
    m_count = 0;
    m_selected = {};
    Touch();
    Notify({ChangeKind::Cleared});
}

bool TreeControl::GetItemText(TreeItem item, std::string& text) const
{
    const Node* n = Find(item);
    if (!n)
        return false;
    text = n->text;
    return true;
}

std::string TreeControl::GetItemText(TreeItem item) const
{
    const Node* n = Find(item);
    return n ? n->text : std::string();
}

bool TreeControl::SetItemText(TreeItem item, const std::string& text)
{
    if (!Find(item))
        return false;
    m_nodes[item.slot].text = text;
    Touch();
    Notify({ChangeKind::ItemText, item});
    return true;
}

TreeItem TreeControl::GetParentItem(TreeItem item) const
{
    const Node* n = Find(item);
    return n ? HandleOf(n->parent) : TreeItem{};
}

TreeItem TreeControl::GetChildItem(TreeItem item) const
{
    if (item.IsNull())
        return HandleOf(m_nodes[0].firstChild);
    const Node* n = Find(item);
    return n ? HandleOf(n->firstChild) : TreeItem{};
}

TreeItem TreeControl::GetNextSiblingItem(TreeItem item) const
{
    const Node* n = Find(item);
    return n ? HandleOf(n->next) : TreeItem{};
}

TreeItem TreeControl::GetPrevSiblingItem(TreeItem item) const
{
    const Node* n = Find(item);
    return n ? HandleOf(n->prev) : TreeItem{};
}

bool TreeControl::ItemHasChildren(TreeItem item) const
{
    const Node* n = item.IsNull() ? &m_nodes[0] : Find(item);
    return n && n->firstChild != 0;
}

std::vector<TreeItem> TreeControl::PreOrder() const
{
    std::vector<TreeItem> out;
    out.reserve(static_cast<size_t>(m_count));
    std::vector<uint32_t> stack;
    // Siblings are pushed from last to first so that the first is popped first. For A with
    // children B and C, followed by D, the result is A, B, C, D.
    for (uint32_t c = m_nodes[0].lastChild; c; c = m_nodes[c].prev)
        stack.push_back(c);
    while (!stack.empty())
    {
        const uint32_t slot = stack.back();
        stack.pop_back();
        out.push_back(HandleOf(slot));
        for (uint32_t c = m_nodes[slot].lastChild; c; c = m_nodes[c].prev)
            stack.push_back(c);
    }
    return out;
}

// A null item clears the selection, while a stale handle is refused and leaves it unchanged.
bool TreeControl::SelectItem(TreeItem item)
{
    if (!item.IsNull() && !Find(item))
        return false;
    m_selected = item;
    Notify({ChangeKind::Selection, item});
    return true;
}

TreeItem TreeControl::GetSelectedItem() const
{
    return Find(m_selected) ? m_selected : TreeItem{};
}

bool TreeControl::Expand(TreeItem item, bool expand)
{
    if (!Find(item))
        return false;
    m_nodes[item.slot].expanded = expand;
    Notify({ChangeKind::ItemExpanded, item});
    return true;
}

bool TreeControl::IsExpanded(TreeItem item) const
{
    const Node* n = Find(item);
    return n && n->expanded;
}

// Stores the widget's own selection without notifying; a null item clears it and a stale handle is
// ignored.
void TreeControl::TakeNativeSelection(TreeItem item)
{
    if (item.IsNull() || Find(item))
        m_selected = item;
}

void TreeControl::TakeNativeExpansion(TreeItem item, bool expanded)
{
    if (Find(item))
        m_nodes[item.slot].expanded = expanded;
}

} // namespace ui
