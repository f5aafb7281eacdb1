// Tree control model with generation-checked item handles.
#pragma once

#include "platform/ui/Control.h"

#include <memory>
#include <string>
#include <vector>

namespace ui
{

// Items live in slots; deleting an item bumps its slot's generation, so every
// handle to it goes stale. Operations on a stale or null handle do nothing and
// report failure (false, an empty handle, or an empty text).
class TreeControl : public Control
{
  public:
    TreeControl(Window& owner, int id, Rect rect);

    // Inserts a new last child of `parent` (the null handle: a top-level item).
    TreeItem InsertItem(const std::string& text, TreeItem parent = TVI_ROOT);
    // Deletes the item and everything under it.
    bool DeleteItem(TreeItem item);
    void DeleteAllItems();

    bool IsValid(TreeItem item) const;
    bool GetItemText(TreeItem item, std::string& text) const;
    std::string GetItemText(TreeItem item) const;
    bool SetItemText(TreeItem item, const std::string& text);

    TreeItem GetParentItem(TreeItem item) const;
    TreeItem GetChildItem(TreeItem item) const; // the null handle: the first top-level item
    TreeItem GetNextSiblingItem(TreeItem item) const;
    TreeItem GetPrevSiblingItem(TreeItem item) const;
    TreeItem GetRootItem() const { return GetChildItem(TVI_ROOT); }
    bool ItemHasChildren(TreeItem item) const;
    int GetCount() const { return m_count; }
    // Changes whenever an item is inserted, deleted or renamed; no two trees ever
    // share a value, so a cache made for one tree is never taken for another.
    uint64_t ChangeStamp() const { return m_stamp; }
    // A cache the program logic keeps for this tree (an index of its items); it
    // lives and dies with the tree.
    std::shared_ptr<void>& Cache() const { return m_cache; }
    // Items in pre-order, for dumps and mirrors.
    std::vector<TreeItem> PreOrder() const;

    bool SelectItem(TreeItem item); // the null handle clears the selection
    TreeItem GetSelectedItem() const;
    bool Expand(TreeItem item, bool expand);
    bool IsExpanded(TreeItem item) const;

    // Selection or expansion made by the operator in a native widget.
    void TakeNativeSelection(TreeItem item);
    void TakeNativeExpansion(TreeItem item, bool expanded);

  private:
    struct Node
    {
        uint32_t generation = 1;
        bool used = false;
        bool expanded = false;
        std::string text;
        uint32_t parent = 0;
        uint32_t firstChild = 0;
        uint32_t lastChild = 0;
        uint32_t next = 0;
        uint32_t prev = 0;
    };
    const Node* Find(TreeItem item) const;
    TreeItem HandleOf(uint32_t slot) const;
    uint32_t& FirstChildRef(uint32_t parent);
    uint32_t& LastChildRef(uint32_t parent);
    void FreeSubtree(uint32_t slot);
    void Touch();

    std::vector<Node> m_nodes; // slot 0 is the root
    std::vector<uint32_t> m_free;
    int m_count = 0;
    TreeItem m_selected{};
    uint64_t m_stamp = 0;
    mutable std::shared_ptr<void> m_cache;
};

} // namespace ui
