// Menu model.
#include "platform/ui/Menu.h"

namespace ui
{

// Builds a tree of menu items in which each submenu is owned by its item, and finds commands by
// searching that tree. Append calls can be chained on the same menu, except that AppendSubmenu
// with only a text returns the new child, so calls chained after it fill the child.
Menu& Menu::AppendItem(int id, const std::string& text, bool grayed)
{
    Item item;
    item.id = id;
    item.text = text;
    item.grayed = grayed;
    m_items.push_back(std::move(item));
    return *this;
}

Menu& Menu::AppendSeparator()
{
    Item item;
    item.separator = true;
    m_items.push_back(std::move(item));
    return *this;
}

Menu& Menu::AppendSubmenu(const std::string& text)
{
    AppendSubmenu(text, std::make_unique<Menu>());
    // The child lives on the heap, so this reference stays good when more items make the parent's
    // vector grow.
    return *m_items.back().submenu;
}

Menu& Menu::AppendSubmenu(const std::string& text, std::unique_ptr<Menu> submenu)
{
    if (!submenu)
        return *this;
    Item item;
    item.text = text;
    item.submenu = std::move(submenu);
    m_items.push_back(std::move(item));
    return *this;
}

Menu::Item* Menu::FindCommandMutable(int id)
{
    // Searches depth first in item order, so the first of several equal ids wins. Separators and
    // submenu items are passed over, which keeps their id of 0 from matching.
    for (Item& item : m_items)
    {
        if (item.submenu)
        {
            if (Item* found = item.submenu->FindCommandMutable(id))
                return found;
        }
        else if (!item.separator && item.id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

// The cast is sound because the search changes nothing and the result is const again.
const Menu::Item* Menu::FindCommand(int id) const
{
    return const_cast<Menu*>(this)->FindCommandMutable(id);
}

bool Menu::EnableItem(int id, bool enable)
{
    Item* item = FindCommandMutable(id);
    if (!item)
        return false;
    item->grayed = !enable;
    return true;
}

// An id that is not found counts as not grayed.
bool Menu::IsGrayed(int id) const
{
    const Item* item = FindCommand(id);
    return item && item->grayed;
}

std::string Menu::Describe() const
{
    std::string out;
    for (const Item& item : m_items)
    {
        if (!out.empty())
            out += " | ";
        if (item.separator)
            out += "-";
        else if (item.submenu)
            out += item.text + " > (" + item.submenu->Describe() + ")";
        else if (item.grayed)
            out += "[" + item.text + "]";
        else
            out += item.text;
    }
    return out;
}

} // namespace ui
