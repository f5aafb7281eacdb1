// The error list window: rows added at the top, Clear with confirmation, details
// of a row, and Exit, which empties the list and hides the window.
#include "app/notes/ERRMessageDlg.h"

#include "platform/ui/Context.h"

#include <cstdio>

// Collects errors in a list that can be filled before its window is first shown, and displays one
// row's details on request. The constructor builds controls and columns, AddError puts each new
// row at index 0, and both the button and a double-click end in ShowErrorDetails. Clear and Exit
// each empty the list and raise m_clearCount, but only Clear asks first. This pointer starts as
// null and is not set here, so users must test it.
CERRMessageDlg* theErrorListDlg = nullptr;

namespace
{

constexpr int kWidth = 520;
constexpr int kHeight = 300;

// Null means the system clock; TimeText checks this on each call, so a clock can be swapped at any
// time.
std::time_t (*g_clock)() = nullptr;

std::string TimeText()
{
    const std::time_t now = g_clock ? g_clock() : std::time(nullptr);
    // localtime_r fills this local struct instead of the shared buffer of localtime, so other
    // callers cannot overwrite the result.
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace

void CERRMessageDlg::SetClock(std::time_t (*clock)())
{
    g_clock = clock;
}

CERRMessageDlg::CERRMessageDlg(ui::Context& context) : ui::Dialog(context, kCaption, {kWidth, kHeight})
{
    AddControl<ui::Image>(-1, ui::Rect{10, 10, 42, 42}, 177);
    AddControl<ui::StaticText>(-1, ui::Rect{52, 10, kWidth - 10, 58},
                               "An Error has occurred. \nClick on the error in the list below for more "
                               "information.  \nIf possible the current task will continue ");
    // With a height of 300 the list ends at 256 and the buttons run from 266 to 290, which leaves
    // a gap of ten units.
    m_list = &AddControl<ui::ListControl>(IDC_LIST, ui::Rect{10, 64, kWidth - 10, kHeight - 44});
    AddControl<ui::Button>(IDC_CLEAR, ui::Rect{10, kHeight - 34, 100, kHeight - 10}, "Clear");
    AddControl<ui::Button>(IDC_MORE_INFORMATION, ui::Rect{110, kHeight - 34, 240, kHeight - 10},
                           "More information");
    AddControl<ui::Button>(ui::IDCANCEL, ui::Rect{kWidth - 100, kHeight - 34, kWidth - 10, kHeight - 10},
                           "Exit");
    // The columns exist with the list, so that errors raised before the window
    // is first shown keep all their texts.
    m_list->InsertColumn(ColumnId, "ID", 50);
    m_list->InsertColumn(ColumnTime, "Time", 75);
    m_list->InsertColumn(ColumnDescription, "Description", 300);
    // Width 0 keeps this column out of sight; it serves as storage for the long text that
    // ShowErrorDetails reads back.
    m_list->InsertColumn(ColumnFullDescription, "Full Description", 0);
    MapCommand(IDC_CLEAR, [this] { OnBnClickedClear(); });
    MapCommand(IDC_MORE_INFORMATION, [this] { ShowErrorDetails(); });
    MapCommand(ui::IDCANCEL, [this] { OnBnClickedCancel(); });
}

bool CERRMessageDlg::OnInitDialog()
{
    // Starting from the current style changes only full-row selection and keeps the other
    // settings.
    ui::ListStyle style = m_list->GetStyle();
    style.fullRowSelect = true;
    m_list->SetExtendedStyle(style);
    return true;
}

void CERRMessageDlg::AddError(const std::string& description, const std::string& fullDescription)
{
    m_list->InsertItem(0, "");
    // The count is taken after the insertion, so the first error gets 1 and the third 3. Numbering
    // starts again at 1 once the list has been emptied.
    m_list->SetItemText(0, ColumnId, std::to_string(m_list->GetItemCount()));
    m_list->SetItemText(0, ColumnTime, TimeText());
    m_list->SetItemText(0, ColumnDescription, description);
    m_list->SetItemText(0, ColumnFullDescription, fullDescription);
}

void CERRMessageDlg::ShowErrorDetails()
{
    ui::Context& context = GetContext();
    const int row = m_list->GetNextSelected();
    if (row < 0)
    {
        context.AppMessageBox("Please first select an error item from the list above.", ui::MB_OK);
        return;
    }
    const std::string full = m_list->GetItemText(row, ColumnFullDescription);
    // An error added without a long text shows its short description instead, so the box is not
    // left without a message.
    const std::string shown = full.empty() ? m_list->GetItemText(row, ColumnDescription) : full;
    const std::string text = "Error:\t\t" + m_list->GetItemText(row, ColumnId) + "\nTime:\t\t" +
                             m_list->GetItemText(row, ColumnTime) + "\n" + shown + "\n\n";
    context.MessageBox(this, text, "Error message", ui::MB_OK | ui::MB_ICONERROR);
}

void CERRMessageDlg::OnNotify(const ui::Event& event)
{
    if (event.id == IDC_LIST && event.notify == ui::Notify::DoubleClick)
        ShowErrorDetails();
}

void CERRMessageDlg::OnBnClickedClear()
{
    // Any answer other than Yes leaves both the rows and the count untouched.
    if (GetContext().MessageBox(this, "Are you sure you want to clear the error list.", "Are you sure?",
                                ui::MB_YESNO) == ui::IDYES)
    {
        m_list->DeleteAllItems();
        ++m_clearCount;
    }
}

void CERRMessageDlg::OnBnClickedCancel()
{
    m_list->DeleteAllItems();
    // Counted even if the list was already empty, so the number tells how often it was cleared,
    // not how often rows were lost.
    ++m_clearCount;
    EndDialog(ui::IDOK);
}
