// The monitor list window: rows of objects, a column per chosen property, and a
// one-second refresh that re-reads one row per tick through the main window's
// request road.
#pragma once

#include "app/QuarrowDlg.h"
#include "app/ResizeDlg.h"
#include "app/monitor/MonitorListFile.h"
#include "app/road/SilentDevices.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ListControl.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>

class CMonitorListDlg : public CResizeDlg
{
  public:
    static constexpr const char* kCaption = "Monitor list";
    static constexpr int IDC_LIST = 1077;
    static constexpr int IDC_CLOSE = 3;
    static constexpr int IDC_SETTINGS = 1051;
    static constexpr int IDC_REMOVE = 4;
    static constexpr int IDC_REFRESH = 1047;
    static constexpr int IDC_SAVE = 6;
    static constexpr int IDC_LOAD = 5;
    static constexpr int IDC_DEBUG = 1083;
    static constexpr unsigned kRefreshTimer = 1;
    static constexpr int kFixedColumns = 7;
    // 7 fixed and 18 property columns.
    static constexpr int kMaxColumns = 25;
    static constexpr int kMaxPropertyColumns = kMaxColumns - kFixedColumns;
    // A device the list gave up on is tried again with one read this often.
    static constexpr ui::Millis kGivenUpRetry{60000};

    explicit CMonitorListDlg(ui::Context& context);
    ~CMonitorListDlg() override;

    void SetOwner(CQuarrowDlg* owner) { m_owner = owner; }
    ui::ListControl& List() { return *m_list; }

    // Adds an object on top unless the list holds it already.
    void AddMonitorRow(uint16_t network, uint32_t deviceInstance, uint32_t objectInstance,
                       uint16_t objectType, const uint8_t* mac, const uint8_t* ip, int networkType,
                       uint16_t ipPort = 0);
    int FindMonitorRow(const MonitorRowTexts& texts) const;
    // The device was heard again: if the list had given it up, its rows are read
    // again from their next turn.
    void DeviceHeard(const SilentDevices::Device& device) { m_silent.Heard(device); }
    // One refresh step: the next row of the rotation is read.
    void RefreshMonitorRow();
    // The property columns, from the column file.
    void RebuildPropertyColumns();
    void AddPropertyColumn(const std::string& title);

    // The window's commands.
    void OnBnClickedLoad();
    void OnBnClickedSave();
    void OnBnClickedRefresh();
    void OnBnClickedRemove();
    void OnBnClickedSettings();

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;

  private:
    // Whether the window may read now: shown, with rows and columns, and the main
    // window's request road free.
    bool CanRead() const;
    // Reads the row; false when it cannot be turned into an object (reported once)
    // or its device was given up and its next try is not due (its cells say so).
    bool ReadRowAt(int row);
    // Reads the row's properties one after another and writes each value into the
    // row and the column found again after its wait. Input for the main window
    // that came meanwhile ends the row early: the operator's command goes first.
    // `retry`: the device was given up, and this is its try again.
    void ReadRow(MonitorRowTexts identity, BACnetTreeObject& object, bool retry);
    // The row shows the address its device answered at: its fixed texts, found by
    // `identity`, become the record's (and `identity` with them).
    void ShowRowAddress(MonitorRowTexts& identity, const BACnetTreeObject& object);
    // Every property cell of the row set to the text.
    void SetPropertyCells(const MonitorRowTexts& identity, const std::string& text);
    // One read of the row's object through the main window; the value text of the
    // answer, or none, and how the request failed (none: it did not fail, or it was
    // not sent).
    bool OwnerReadProperty(BACnetTreeObject& object, std::string& value,
                           std::optional<CQuarrowDlg::RequestFailure>& failure);
    // A failed read of a cell in the error list: an error answer once until the
    // cell's answer changes, a time-out each time but on a try of a given-up device.
    void TellFailure(const MonitorRowTexts& identity, const std::string& column,
                     const std::optional<CQuarrowDlg::RequestFailure>& failure, const std::string& value,
                     bool retry);
    // Whether the given-up device's next try is due now (and then the one after is set).
    bool RetryDue(const SilentDevices::Device& device);
    // Load and Refresh start the list's reads afresh.
    void StartReadsAfresh();
    int FindPropertyColumn(const std::string& title) const;
    void Message(const std::string& text);

    CQuarrowDlg* m_owner = nullptr;
    ui::ListControl* m_list = nullptr;
    bool m_refreshing = false;
    int m_nextRow = 0;
    // Rows that could not be turned into objects, already reported once.
    std::set<std::string> m_reportedRows;
    // The devices (link, network, instance) a Who-Is went to since the list was
    // loaded or refreshed: each is looked for once.
    std::set<std::tuple<int, uint16_t, uint32_t>> m_whoIsSent;
    // The devices that stopped answering since the list was loaded or refreshed:
    // one run that lasts until then, their rows skipped meanwhile, or until the
    // device is heard again.
    SilentDevices m_silent;
    // When each given-up device is tried again.
    std::map<SilentDevices::Device, ui::Millis> m_retryAt;
    // The error answers told in the error list, by row and column title: told
    // again only when the cell's answer changed in between.
    std::map<std::pair<std::string, std::string>, std::string> m_toldErrors;
};

// The program's one monitor list: the main window's, while it exists.
extern CMonitorListDlg* theMonitorListDlg;

// The number of columns of a list and the title of one (empty when it does not exist).
int GetColumnCount(const ui::ListControl* list);
std::string GetColumnHeaderText(const ui::ListControl* list, int column);

// The seven fixed texts of a row; the first row from the top with the same texts,
// ignoring case (-1: none); a new row on top with the texts.
MonitorRowTexts MonitorRowTextsOf(const ui::ListControl* list, int row);
int FindMonitorRow(const ui::ListControl* list, const MonitorRowTexts& texts);
void InsertMonitorRow(ui::ListControl* list, const MonitorRowTexts& texts);
// The seven fixed texts of an object as the columns show them; ip: four IPv4
// octets, ipPort: the UDP port of the device (0: the settings' BACnet/IP port).
MonitorRowTexts MonitorRowTextsFor(uint16_t network, uint32_t deviceInstance, uint32_t objectInstance,
                                   uint16_t objectType, const uint8_t* mac, const uint8_t* ip,
                                   int networkType, uint16_t ipPort = 0);
