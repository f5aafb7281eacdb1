// Report-view list control model.
#include "platform/ui/ListControl.h"

#include <algorithm>

namespace ui
{

// Holds the columns and rows of a report list and passes each change made through its setters to
// Notify once the data is updated. The TakeNative methods go the other way: they store what a
// native widget already shows and notify nobody. A row keeps only the cells set so far, and a
// missing cell reads as empty text, so column changes touch only rows long enough to be affected.
// Row arguments are checked before use, and a bad one is refused or ignored.
void ListControl::SetExtendedStyle(const Style& style)
{
    m_style = style;
    Notify({ChangeKind::Items});
}

int ListControl::InsertColumn(int index, const std::string& heading, int width)
{
    if (index < 0)
        return -1;
    index = std::min(index, GetColumnCount());
    m_columns.insert(m_columns.begin() + index, Column{heading, width});
    // Longer rows get an empty cell so that their later texts stay under their headings. A row
    // with one cell needs nothing when a column goes in at 1 or beyond.
    for (Row& r : m_rows)
        if (static_cast<int>(r.cells.size()) > index)
            r.cells.insert(r.cells.begin() + index, std::string());
    Notify({ChangeKind::Items});
    return index;
}

bool ListControl::DeleteColumn(int index)
{
    if (index < 0 || index >= GetColumnCount())
        return false;
    m_columns.erase(m_columns.begin() + index);
    // Cells to the right of the deleted column move one place left along with their headings.
    for (Row& r : m_rows)
        if (static_cast<int>(r.cells.size()) > index)
            r.cells.erase(r.cells.begin() + index);
    Notify({ChangeKind::Items});
    return true;
}

const ListControl::Column* ListControl::GetColumn(int index) const
{
    return index >= 0 && index < GetColumnCount() ? &m_columns[static_cast<size_t>(index)] : nullptr;
}

bool ListControl::SetColumnWidth(int index, int width)
{
    if (index < 0 || index >= GetColumnCount())
        return false;
    m_columns[static_cast<size_t>(index)].width = width;
    Notify({ChangeKind::Items});
    return true;
}

int ListControl::InsertItem(int row, const std::string& text)
{
    if (row < 0)
        return -1;
    row = std::min(row, GetItemCount());
    Row r;
    r.cells.push_back(text);
    m_rows.insert(m_rows.begin() + row, std::move(r));
    Notify({ChangeKind::ItemInserted, {}, row});
    return row;
}

bool ListControl::DeleteItem(int row)
{
    if (!ValidRow(row))
        return false;
    m_rows.erase(m_rows.begin() + row);
    // Sent after the row is gone, so this number now belongs to the row that followed it, if there
    // was one.
    Notify({ChangeKind::ItemDeleted, {}, row});
    return true;
}

bool ListControl::DeleteAllItems()
{
    m_rows.clear();
    Notify({ChangeKind::Cleared});
    return true;
}

bool ListControl::SetItemText(int row, int column, const std::string& text)
{
    // Column 0 is accepted even with no columns, because InsertItem stores its text there
    // regardless.
    if (!ValidRow(row) || column < 0 || column >= std::max(1, GetColumnCount()))
        return false;
    auto& cells = m_rows[static_cast<size_t>(row)].cells;
    // Cells in between are filled with empty texts: setting column 3 in a row with one cell makes
    // it four cells long.
    if (static_cast<int>(cells.size()) <= column)
        cells.resize(static_cast<size_t>(column) + 1);
    cells[static_cast<size_t>(column)] = text;
    Notify({ChangeKind::ItemText, {}, row, column});
    return true;
}

std::string ListControl::GetItemText(int row, int column) const
{
    if (!ValidRow(row) || column < 0)
        return {};
    const auto& cells = m_rows[static_cast<size_t>(row)].cells;
    return column < static_cast<int>(cells.size()) ? cells[static_cast<size_t>(column)] : std::string();
}

bool ListControl::SetCheck(int row, bool checked)
{
    if (!ValidRow(row))
        return false;
    m_rows[static_cast<size_t>(row)].checked = checked;
    Notify({ChangeKind::ItemCheck, {}, row});
    return true;
}

bool ListControl::GetCheck(int row) const
{
    return ValidRow(row) && m_rows[static_cast<size_t>(row)].checked;
}

bool ListControl::SetSelected(int row, bool selected)
{
    if (!ValidRow(row))
        return false;
    // Only selecting clears the other rows; deselecting one leaves them as they are. The rows
    // cleared here get no notification of their own, just the one for the given row.
    if (selected && m_style.singleSelection)
        for (Row& r : m_rows)
            r.selected = false;
    m_rows[static_cast<size_t>(row)].selected = selected;
    Notify({ChangeKind::Selection, {}, row});
    return true;
}

bool ListControl::IsSelected(int row) const
{
    return ValidRow(row) && m_rows[static_cast<size_t>(row)].selected;
}

int ListControl::GetNextSelected(int after) const
{
    // The default of -1 starts at row 0, and lower values do too. Passing each result back in
    // walks through the selection until -1 comes back.
    for (int i = std::max(after + 1, 0); i < GetItemCount(); ++i)
        if (m_rows[static_cast<size_t>(i)].selected)
            return i;
    return -1;
}

int ListControl::GetSelectedCount() const
{
    return static_cast<int>(
        std::count_if(m_rows.begin(), m_rows.end(), [](const Row& r) { return r.selected; }));
}

// The given rows replace the whole selection, so an empty list deselects everything. Row numbers
// out of range are skipped.
void ListControl::TakeNativeSelection(const std::vector<int>& rows)
{
    for (Row& r : m_rows)
        r.selected = false;
    for (int row : rows)
        if (ValidRow(row))
            m_rows[static_cast<size_t>(row)].selected = true;
}

void ListControl::TakeNativeCheck(int row, bool checked)
{
    if (ValidRow(row))
        m_rows[static_cast<size_t>(row)].checked = checked;
}

} // namespace ui
