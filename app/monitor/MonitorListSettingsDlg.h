// The monitor list's property chooser: properties move between "Properties" and
// "Selected Properties"; OK writes the column file.
#pragma once

#include "app/monitor/MonitorPropertySet.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/Window.h"

#include <cstdint>
#include <string>

class CMonitorListSettingsDlg : public ui::Dialog
{
  public:
    static constexpr const char* kCaption = "Settings";
    static constexpr int IDC_AVAILABLE = 1082;
    static constexpr int IDC_SELECTED = 1084;
    static constexpr int IDC_ADD = 1081;
    static constexpr int IDC_REMOVE = 4;
    static constexpr int IDC_REMOVE_ALL = 1108;
    // As many as the monitor list has property columns for.
    static constexpr int kMaxSelected = 18;

    explicit CMonitorListSettingsDlg(ui::Context& context);

    // Appends a row with the "ID" and "Name" texts; its index, or -1 without a list.
    static int AddPropertyRow(ui::ListControl* list, uint16_t identifier, const std::string& name);

    ui::ListControl& Available() { return *m_available; }
    ui::ListControl& Selected() { return *m_selected; }
    const MonitorPropertySet& Selection() const { return m_selection; }

    void OnOK() override;

  protected:
    bool OnInitDialog() override;

  private:
    // Moves the selected rows of one list to the end of the other; `limit` rows at most in the target.
    void MoveSelected(ui::ListControl& from, ui::ListControl& to, int limit);
    void OnBnClickedRemoveAll();

    MonitorPropertySet m_selection;
    ui::ListControl* m_available = nullptr;
    ui::ListControl* m_selected = nullptr;
};
