// Read Property Index dialog: object choice, the property check list and its profiles.
#include "app/dialogs/ReadPropertyIndexDlg.h"

#include "app/NameTables.h"
#include "app/dialogs/DialogLayout.h"
#include "app/dialogs/RequestFields.h"
#include "bacnetapi/BACnetPropertyDictionary.h"
#include "bacnetapi/BACnetPropertyIds.h"
#include "platform/ui/Context.h"
#include "platform/ui/DataExchange.h"
#include "settings/AppSettings.h"

#include <cstdio>

namespace
{

// Lets the operator name one object and tick the properties to read, while editing a copy of the
// stored property selection. OnInitDialog only prepares the list columns and starts a timer; its
// first tick copies the stored selection into m_selection and fills the lists. From then on the
// check boxes hold the operator's latest choices, and m_selection catches up only when TakeChecks
// runs, so that call has to precede a rebuild of the list or a save. Send validates first, then
// writes the selection to theSettings and the object to request.
constexpr int kWidth = 316;
constexpr int kHeight = 211;
// The dictionary's list of every property of a type, required and optional.

static_assert(ReadPropertyIndexDlg::kSelectionSize == HCWBACnetAPI::kPropertyListSize);
// The dialog reads and writes kSelectionSize entries of the settings array, so a shorter array
// there would be overrun in both directions.
static_assert(AppSettings::kPropertySelectionSize >= ReadPropertyIndexDlg::kSelectionSize);

// The identifier at the start of a row's "ID" text.
std::optional<uint32_t> IdOfRowText(const std::string& text)
{
    uint32_t value = 0;
    size_t digits = 0;
    // Nine digits at most keep the sum below 2^32. "77 (0x4D)" stops at the space and gives 77; a
    // ten-digit identifier is cut to nine digits, which is still far above kSelectionSize and so
    // is skipped by TakeChecks.
    while (digits < text.size() && digits < 9 && text[digits] >= '0' && text[digits] <= '9')
    {
        value = value * 10 + static_cast<uint32_t>(text[digits] - '0');
        ++digits;
    }
    // Returning 0 here would be taken for the valid identifier 0.
    if (digits == 0)
        return std::nullopt;
    return value;
}

} // namespace

ReadPropertyIndexDlg::ReadPropertyIndexDlg(ui::Context& context)
    : ui::Dialog(context, kCaption, DialogLayout::Size(kWidth, kHeight))
{
    // Sets m_list, which OnInitDialog and the button handlers use without a null check.
    BuildControls();
    MapCommand(ui::IDOK, [this] { OnBnClickedOk(); });
    MapCommand(IDC_SELECT_ALL, [this] { OnBnClickedSelectAll(); });
    MapCommand(IDC_SELECT_NONE, [this] { OnBnClickedSelectNone(); });
}

void ReadPropertyIndexDlg::BuildControls()
{
    using namespace DialogLayout;
    Group(*this, 7, 7, 302, 24, "Read property index");
    Label(*this, 14, 17, 288, 10, "From this dialog you can read several properties of a object at once. ");
    Label(*this, 14, 40, 92, 8, "Object Identifier:");
    AddControl<ui::ComboBox>(IDC_OBJECT_TYPE, Units(110, 38, 140, 14), ui::ComboBox::Style{.sorted = true});
    AddControl<ui::Edit>(IDC_OBJECT_INSTANCE, Units(256, 38, 46, 14), ui::Edit::Style{.number = true});
    Label(*this, 14, 58, 92, 8, "Select Profile:");
    AddControl<ui::ComboBox>(IDC_PROFILE, Units(110, 56, 140, 14));
    Group(*this, 7, 74, 302, 110, "Property Identifier:");
    m_list = &AddControl<ui::ListControl>(IDC_PROPERTY_LIST, Units(14, 86, 230, 92),
                                          ui::ListControl::Style{.singleSelection = true});
    AddControl<ui::Button>(IDC_SELECT_ALL, Units(250, 86, 52, 14), "Select All");
    AddControl<ui::Button>(IDC_SELECT_NONE, Units(250, 104, 52, 14), "Select None");
    auto& errors = AddControl<ui::CheckBox>(IDC_DISPLAY_ERRORS, Units(14, 192, 160, 10),
                                            "Display Errors, Aborts, Reject messages.");
    // The box is hidden but still takes part in the data exchange, so the 1 set in OnTimer comes
    // back on Send as displayErrors.
    errors.ShowWindow(false);
    ButtonPair(*this, kWidth, kHeight, "Send", "Cancel");
}

bool ReadPropertyIndexDlg::OnInitDialog()
{
    m_list->SetExtendedStyle(ui::ListControl::Style{
        .singleSelection = true, .fullRowSelect = true, .checkBoxes = true, .gridLines = true});
    // Deleting column 0 moves the next one into its place, so the loop ends when no column is
    // left.
    while (m_list->GetColumnCount() > 0)
        m_list->DeleteColumn(0);
    m_list->InsertColumn(0, "ID", 100);
    m_list->InsertColumn(1, "Name", 300);
    SetTimer(kFillTimer, 1);
    return true;
}

void ReadPropertyIndexDlg::DoDataExchange(bool save)
{
    ui::DDX_Check(*this, save, IDC_DISPLAY_ERRORS, m_displayErrors);
    ui::DDX_Unsigned(*this, save, IDC_OBJECT_INSTANCE, m_objectInstance);
}

void ReadPropertyIndexDlg::OnTimer(unsigned id)
{
    if (id != kFillTimer)
        return;
    // Stopped before the filling so that it happens once; another tick would reload the stored
    // selection over the operator's ticks.
    KillTimer(kFillTimer);

    std::copy_n(theSettings.propertySelection, kSelectionSize, m_selection.begin());
    m_objectInstance = request.objectInstance;
    m_displayErrors = 1;
    // Copies the members to the controls, so the instance and the error flag must be set before
    // it.
    UpdateData(false);

    auto* types = GetItem<ui::ComboBox>(IDC_OBJECT_TYPE);
    auto* profiles = GetItem<ui::ComboBox>(IDC_PROFILE);
    types->ResetContent();
    profiles->ResetContent();
    FillObjectTypeList(*types, request.objectType);
    // Every object type of the table is a profile, analog_input included; "Custom"
    // carries no type, so choosing it never loads a type's list.
    for (const NameTableRow* row = ObjectTypeNameTable; row->name; ++row)
    {
        const int index = profiles->AddString(NameTableRowText(*row));
        profiles->SetItemData(index, row->value);
        // Preselects the profile of the requested object type without loading its property list;
        // the boxes filled below show the stored selection.
        if (row->value == request.objectType)
            profiles->SetCurSel(index);
    }
    const int custom = profiles->AddString("Custom");
    profiles->SetItemData(custom, kCustomProfile);

    // Comes after m_selection is loaded, because each row takes its check mark from there.
    FillPropertyList();
}

void ReadPropertyIndexDlg::FillPropertyList()
{
    m_list->DeleteAllItems();
    for (const NameTableRow* row = PropertyNameTable; row->name; ++row)
        AddPropertyRow(row->value, row->name);
}

void ReadPropertyIndexDlg::AddPropertyRow(uint32_t propertyId, const char* name)
{
    char idText[32];
    // Property 85 becomes "85 (0x55)". IdOfRowText reads the identifier back from this text, so
    // the decimal number has to stay in front.
    std::snprintf(idText, sizeof idText, "%u (0x%02X)", propertyId, propertyId);
    const int row = m_list->InsertItem(m_list->GetItemCount(), idText);
    // Identifiers of 512 and above have no entry in m_selection: their rows start unticked, and
    // TakeChecks ignores them.
    m_list->SetCheck(row, propertyId < kSelectionSize && m_selection[propertyId] != 0);
    m_list->SetItemText(row, 1, name);
}

void ReadPropertyIndexDlg::TakeChecks()
{
    // Identifiers with two rows (17, 133, 171): the row whose box the operator changed
    // decides, so a box ticked on either row is never lost to its twin.
    const auto before = m_selection;
    for (int row = 0; row < m_list->GetItemCount(); ++row)
    {
        const auto id = IdOfRowText(m_list->GetItemText(row, 0));
        if (!id || *id >= kSelectionSize)
            continue;
        const bool checked = m_list->GetCheck(row);
        // Compared with the snapshot, not with m_selection. If 17 was set and the operator clears
        // its first row, m_selection[17] becomes 0; the second row, still ticked, equals the
        // snapshot and changes nothing. Against m_selection it would differ and set the entry back
        // to 1.
        if (checked != (before[*id] != 0))
            m_selection[*id] = checked ? 1 : 0;
    }
    // The twin rows show the decision, so a second reading of the list changes nothing.
    for (int row = 0; row < m_list->GetItemCount(); ++row)
    {
        const auto id = IdOfRowText(m_list->GetItemText(row, 0));
        if (id && *id < kSelectionSize)
            m_list->SetCheck(row, m_selection[*id] != 0);
    }
}

void ReadPropertyIndexDlg::OnNotify(const ui::Event& event)
{
    if (event.id == IDC_PROFILE && event.notify == ui::Notify::SelChange)
        OnSelchangeProfile();
}

void ReadPropertyIndexDlg::OnSelchangeProfile()
{
    // Saves the current ticks before the rows are deleted; they are what the list shows again for
    // "Custom" or when the lookup fails.
    TakeChecks();
    const auto* profiles = GetItem<ui::ComboBox>(IDC_PROFILE);
    const int chosen = profiles->GetCurSel();
    if (chosen >= 0 && profiles->GetItemData(chosen) != kCustomProfile)
    {
        // A separate zeroed buffer keeps m_selection intact if the lookup fails. On success it
        // replaces the whole selection, so ticks outside the type's list are dropped.
        std::array<uint8_t, kSelectionSize> listed{};
        const auto objectType = static_cast<uint16_t>(profiles->GetItemData(chosen));
        if (HCWBACnetAPI::GetObjectPropertyList(HCWBACnetAPI::kPropertyAll, objectType, listed.data(),
                                                kSelectionSize))
            m_selection = listed;
    }
    FillPropertyList();
}

// Changes the boxes only; m_selection follows at the next TakeChecks, on a profile change or Send.
void ReadPropertyIndexDlg::SetAllChecks(bool checked)
{
    for (int row = 0; row < m_list->GetItemCount(); ++row)
        m_list->SetCheck(row, checked);
}

void ReadPropertyIndexDlg::OnBnClickedSelectAll()
{
    SetAllChecks(true);
}

void ReadPropertyIndexDlg::OnBnClickedSelectNone()
{
    SetAllChecks(false);
}

void ReadPropertyIndexDlg::OnBnClickedOk()
{
    // Brings the typed instance into m_objectInstance, which the range check then tests. Each
    // failed step returns with the dialog open and neither request nor theSettings changed.
    if (!UpdateData(true))
        return;
    // An instance beyond 22 bits would spill into the object type of the identifier.
    if (!CheckRanges(*this,
                     {{IDC_OBJECT_INSTANCE, &m_objectInstance, kMaxInstance, kMsgApduObjectIdentifier}}))
        return;
    const auto objectType = SelectedObjectType(*GetItem<ui::ComboBox>(IDC_OBJECT_TYPE));
    if (!objectType)
    {
        GetContext().AppMessageBox(kMsgSelectObjectType, ui::MB_OK);
        return;
    }
    // Has to run before the copy, or ticks made since the last profile change would be missing
    // from the stored selection.
    TakeChecks();
    std::copy(m_selection.begin(), m_selection.end(), theSettings.propertySelection);
    request.objectInstance = m_objectInstance;
    request.displayErrors = static_cast<uint32_t>(m_displayErrors);
    request.objectType = *objectType;
    EndDialog(ui::IDOK);
}
