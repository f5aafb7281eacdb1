// Menu model: menu bars and popup menus with commands, separators and submenus.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ui
{

class Menu
{
  public:
    struct Item
    {
        int id = 0;       // 0 for separators and submenus
        std::string text; // "&" marks the access key
        bool separator = false;
        bool grayed = false;
        std::unique_ptr<Menu> submenu;
    };

    Menu& AppendItem(int id, const std::string& text, bool grayed = false);
    Menu& AppendSeparator();
    // Appends a submenu and returns it for filling.
    Menu& AppendSubmenu(const std::string& text);
    // Appends a ready submenu (nothing when it is null).
    Menu& AppendSubmenu(const std::string& text, std::unique_ptr<Menu> submenu);

    const std::vector<Item>& Items() const { return m_items; }
    size_t Count() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    // Finds a command item anywhere in the menu and its submenus.
    const Item* FindCommand(int id) const;
    bool EnableItem(int id, bool enable);
    bool IsGrayed(int id) const;
    // One line: items separated by " | ", submenus as "Name > (a | b)", grayed ones in brackets.
    std::string Describe() const;

  private:
    Item* FindCommandMutable(int id);
    std::vector<Item> m_items;
};

} // namespace ui
