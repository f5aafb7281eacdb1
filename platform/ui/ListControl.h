// Report-view list control model: columns, rows of text cells, selection and check boxes.
#pragma once

#include "platform/ui/Control.h"

#include <string>
#include <vector>

namespace ui
{

struct ListStyle
{
    bool singleSelection = false;
    bool fullRowSelect = false;
    bool checkBoxes = false;
    bool gridLines = false;
    // The last column takes the width the others leave, and its texts wrap onto
    // more lines: long descriptions are read whole, without scrolling sideways.
    bool lastColumnWraps = false;
};

class ListControl : public Control
{
  public:
    using Style = ListStyle;
    struct Column
    {
        std::string heading;
        int width = 0;
    };

    ListControl(Window& owner, int id, Rect rect, Style style = {})
        : Control(owner, id, ControlKind::List, rect, {}), m_style(style)
    {
    }
    const Style& GetStyle() const { return m_style; }
    void SetExtendedStyle(const Style& style);

    // Columns: inserted at `index` (clamped to the end); the index used, or -1.
    int InsertColumn(int index, const std::string& heading, int width);
    bool DeleteColumn(int index);
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    const Column* GetColumn(int index) const;
    bool SetColumnWidth(int index, int width);

    // Rows: inserted at `row` (clamped to the end) with the text of column 0.
    int InsertItem(int row, const std::string& text);
    bool DeleteItem(int row);
    bool DeleteAllItems();
    int GetItemCount() const { return static_cast<int>(m_rows.size()); }
    bool SetItemText(int row, int column, const std::string& text);
    std::string GetItemText(int row, int column) const;

    bool SetCheck(int row, bool checked);
    bool GetCheck(int row) const;

    bool SetSelected(int row, bool selected);
    bool IsSelected(int row) const;
    // First selected row after `after` (-1 from the top), or -1.
    int GetNextSelected(int after = -1) const;
    int GetSelectedCount() const;
    // Selection made by the operator in a native widget.
    void TakeNativeSelection(const std::vector<int>& rows);
    void TakeNativeCheck(int row, bool checked);

  private:
    struct Row
    {
        std::vector<std::string> cells;
        bool selected = false;
        bool checked = false;
    };
    bool ValidRow(int row) const { return row >= 0 && row < GetItemCount(); }

    Style m_style;
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
};

} // namespace ui
