// The error list window: errors of requests and the Error, Reject and Abort
// answers of devices, newest first, each with a number and the time.
#pragma once

#include "platform/ui/ListControl.h"
#include "platform/ui/Window.h"

#include <ctime>
#include <string>

class CERRMessageDlg : public ui::Dialog
{
  public:
    static constexpr const char* kCaption = "Error";
    static constexpr int IDC_LIST = 1116;
    static constexpr int IDC_CLEAR = 1117;
    static constexpr int IDC_MORE_INFORMATION = 1072;
    enum Column
    {
        ColumnId,
        ColumnTime,
        ColumnDescription,
        ColumnFullDescription
    };

    explicit CERRMessageDlg(ui::Context& context);

    // Inserts a row at the top: its ID (the row count after adding), the time and the texts.
    void AddError(const std::string& description, const std::string& fullDescription);
    // The selected row's details in a box (a reminder when nothing is selected).
    void ShowErrorDetails();
    ui::ListControl& List() { return *m_list; }
    // How often the list was emptied (Clear, or closing it).
    unsigned ClearCount() const { return m_clearCount; }

    // The clock of the time column; null restores the system clock (tests).
    static void SetClock(std::time_t (*clock)());

  protected:
    bool OnInitDialog() override;
    void OnNotify(const ui::Event& event) override;

  private:
    void OnBnClickedClear();
    void OnBnClickedCancel();

    ui::ListControl* m_list = nullptr;
    unsigned m_clearCount = 0;
};

// The program's one error list window: the main window's, while the main window
// exists (its window needs the widget layer's context); null otherwise.
extern CERRMessageDlg* theErrorListDlg;
