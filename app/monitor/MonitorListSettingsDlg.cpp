// The property chooser of the monitor list. It lets the operator choose no more
// properties than the list has columns for.
#include "app/monitor/MonitorListSettingsDlg.h"

#include "app/NameTables.h"
#include "app/dialogs/DialogLayout.h"
#include "platform/ui/Context.h"

#include <cstdio>
#include <cstdlib>

using namespace DialogLayout;

namespace
{

// The identifier of a row, read back from its "ID" text (the digits before the blank).
uint16_t RowIdentifier(const ui::ListControl& list, int row)
{
    // strtoul stops at the blank, so "85 (0x55)" gives 85. This relies on AddPropertyRow putting
    // the decimal number first.
    return static_cast<uint16_t>(std::strtoul(list.GetItemText(row, 0).c_str(), nullptr, 10));
}

void AddColumns(ui::ListControl& list)
{
    ui::ListStyle style = list.GetStyle();
    style.fullRowSelect = true;
    style.gridLines = true;
    list.SetExtendedStyle(style);
    list.InsertColumn(0, "ID", 100);
    list.InsertColumn(1, "Name", 150);
}

} // namespace

CMonitorListSettingsDlg::CMonitorListSettingsDlg(ui::Context& context)
    : ui::Dialog(context, kCaption, Size(438, 155))
{
    Group(*this, 7, 7, 181, 141, "Properties");
    m_available = &AddControl<ui::ListControl>(IDC_AVAILABLE, Units(12, 16, 171, 125));
    Group(*this, 250, 7, 181, 141, "Selected Properties");
    m_selected = &AddControl<ui::ListControl>(IDC_SELECTED, Units(255, 16, 171, 125));
    AddControl<ui::Button>(IDC_ADD, Units(190, 63, 54, 14), "Add =>");
    AddControl<ui::Button>(IDC_REMOVE, Units(190, 78, 54, 14), "<= Remove");
    AddControl<ui::Button>(IDC_REMOVE_ALL, Units(190, 93, 54, 14), "<= Remove all");
    AddControl<ui::Button>(ui::IDOK, Units(194, 127, 50, 14), "OK", true);
    MapCommand(IDC_ADD, [this] { MoveSelected(*m_available, *m_selected, kMaxSelected); });
    MapCommand(IDC_REMOVE, [this] { MoveSelected(*m_selected, *m_available, -1); });
    MapCommand(IDC_REMOVE_ALL, [this] { OnBnClickedRemoveAll(); });
}

// Appends the row at the end of the list and returns its index, or -1 without a list. The
// identifier is kept nowhere but in the row's text, from which RowIdentifier reads it back when
// the row is moved or saved.
int CMonitorListSettingsDlg::AddPropertyRow(ui::ListControl* list, uint16_t identifier,
                                            const std::string& name)
{
    if (list == nullptr)
        return -1;
    char id[32];
    std::snprintf(id, sizeof id, "%d (0x%02X)", identifier, identifier);
    const int row = list->InsertItem(list->GetItemCount(), id);
    list->SetItemText(row, 1, name);
    return row;
}

bool CMonitorListSettingsDlg::OnInitDialog()
{
    AddColumns(*m_available);
    AddColumns(*m_selected);
    m_selection.Load(MonitorColumnFilePath());
    // The table ends at the row with a null name. Each of its properties goes into exactly one of
    // the two lists, in table order, so the order in which rows were moved earlier does not show
    // when the window opens again.
    for (const NameTableRow* row = PropertyNameTable; row->name != nullptr; ++row)
    {
        const auto id = static_cast<uint16_t>(row->value);
        AddPropertyRow(m_selection.IsSet(id) ? m_selected : m_available, id, row->name);
    }
    return true;
}

// Moves the selected rows to the end of the other list; a negative limit means no limit.
void CMonitorListSettingsDlg::MoveSelected(ui::ListControl& from, ui::ListControl& to, int limit)
{
    // The search starts afresh after each move, because deleting a row shifts the indexes of those
    // below it.
    for (int row = from.GetNextSelected(); row >= 0; row = from.GetNextSelected())
    {
        // Checked before each row, so a move can end halfway: with a limit of 18, 17 rows in the
        // target and 3 selected, one row moves, then the message comes and two stay where they
        // were.
        if (limit >= 0 && to.GetItemCount() >= limit)
        {
            GetContext().AppMessageBox("Max of 18 properties selected at a time", ui::MB_OK);
            return;
        }
        // The texts are copied before the row that holds them is deleted.
        AddPropertyRow(&to, RowIdentifier(from, row), from.GetItemText(row, 1));
        from.DeleteItem(row);
    }
}

void CMonitorListSettingsDlg::OnBnClickedRemoveAll()
{
    // Row 0 is taken each time, as the rows below move up after the deletion.
    while (m_selected->GetItemCount() > 0)
    {
        AddPropertyRow(m_available, RowIdentifier(*m_selected, 0), m_selected->GetItemText(0, 1));
        m_selected->DeleteItem(0);
    }
}

void CMonitorListSettingsDlg::OnOK()
{
    // The selection still holds what was loaded from the file; without clearing it, properties the
    // operator removed would stay set.
    m_selection.Clear();
    for (int row = 0; row < m_selected->GetItemCount(); ++row)
        m_selection.Set(RowIdentifier(*m_selected, row), true);
    if (!m_selection.Save(MonitorColumnFilePath()))
        GetContext().AppMessageBox("Error could not save monitoring list", ui::MB_OK);
    EndDialog(ui::IDOK);
}
