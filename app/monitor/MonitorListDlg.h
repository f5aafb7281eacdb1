// The monitor list window: rows of objects, a column per chosen property, and a
// one-second refresh that starts reading one row per tick through the main window's
// request road. The list never waits: a request is started, and a later tick takes
// its answer or gives it up at its time-out, so the other rows are read meanwhile.
#pragma once

#include "app/QuarrowDlg.h"
#include "app/ResizeDlg.h"
#include "app/monitor/MonitorListFile.h"
#include "app/road/RequestRoad.h"
#include "app/road/SilentDevices.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ListControl.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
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
    // The answers of the requests out are taken this often.
    static constexpr unsigned kAnswerTimer = 2;
    static constexpr unsigned kAnswerPeriodMs = 10;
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
    // One refresh step: the reads out take what came, and the next row of the
    // rotation starts to be read.
    void RefreshMonitorRow();
    // The reads out take their answers, or give up their requests at their
    // time-outs, and start their next requests.
    void TakeAnswers();
    // Rows being read now.
    size_t ReadsOut() const { return m_reads.size(); }
    // The cell of the row and column shows `mark` after its text, where it still shows
    // `shown`; whether it did.
    bool MarkCell(const MonitorRowTexts& identity, const std::string& column, const std::string& shown,
                  const std::string& mark);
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
    // A row being read: one request of it is out at a time, started by one tick and
    // taken, or given up at its time-out, by a later one.
    struct RowRead
    {
        MonitorRowTexts identity;
        BACnetTreeObject object;
        SilentDevices::Device device;
        // The device was given up, and this is its try again: one request.
        bool retry = false;
        // The check of which device is at the row's address, while it runs.
        std::unique_ptr<RequestRoad::Reaching> reaching;
        // The device the check found at the row's address in its place.
        std::optional<uint32_t> other;
        struct Column
        {
            std::string title;
            uint32_t property;
        };
        std::vector<Column> columns;
        size_t next = 0; // the column read now
        RequestRoad::Handle handle = RequestRoad::kNone;
    };

    // Whether the window may start reads now: shown, with rows and columns, and the
    // main window's request road free.
    bool CanRead() const;
    // Starts reading the row; false when it is not read now: it cannot be turned into
    // an object (reported once), its device has a read out or was found silent in
    // this round, or it was given up and its next try is not due (its cells say so).
    bool StartRow(int row);
    // The read's next request: the check of its device's address where the book does
    // not vouch for the device there, else the read of its next column. False when
    // the read is over.
    bool StartNext(RowRead& read);
    bool StartCell(RowRead& read);
    // Moves the read on with what came; false once it is over.
    bool Advance(RowRead& read);
    // The answer to the column's read (or its time-out) into its cell and, failed,
    // the error list; false when the row is not read further in this round.
    bool EndCell(RowRead& read, bool timedOut, bool notSent);
    // What a failed read of the row tells in its cells and the error list; false
    // when the device is given up now.
    bool Failed(RowRead& read, const std::string& column, const CQuarrowDlg::RequestFailure& failure,
                const std::string& value);
    // Gives up every request out (the list loaded or refreshed, or the window gone).
    void GiveUpReads();
    // Starts the rows Refresh asked for whose devices have no read out.
    void StartQueued();
    // The row shows the address its device answered at: its fixed texts, found by
    // `identity`, become the record's (and `identity` with them).
    void ShowRowAddress(MonitorRowTexts& identity, const BACnetTreeObject& object);
    // Every property cell of the row set to the text.
    void SetPropertyCells(const MonitorRowTexts& identity, const std::string& text);
    // A failed read of a cell in the error list: an error answer once until the
    // cell's answer changes, a time-out each time but on a try of a given-up device.
    void TellFailure(const MonitorRowTexts& identity, const std::string& column,
                     const std::optional<CQuarrowDlg::RequestFailure>& failure, const std::string& value,
                     bool retry);
    // Whether the given-up device's next try is due now (and then the one after is set).
    bool RetryDue(const SilentDevices::Device& device);
    // Load and Refresh start the list's rounds afresh (the reads out are left to end).
    void StartRoundsAfresh();
    // Whether the read's request out (or the check's) has waited out its time-out,
    // counted from when it left for its link: one that waits its turn is never late.
    bool Late(const RowRead& read) const;
    // The answer timer runs while reads are out, and only then.
    void WatchAnswers();
    int FindPropertyColumn(const std::string& title) const;
    void Message(const std::string& text);

    CQuarrowDlg* m_owner = nullptr;
    ui::ListControl* m_list = nullptr;
    bool m_refreshing = false;
    bool m_answerTimer = false;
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
    // The rows being read; and the devices found silent in this round of the
    // rotation, which are not asked again before the next round.
    std::list<RowRead> m_reads;
    // The rows Refresh asked for that wait for their devices' reads out to end.
    std::list<MonitorRowTexts> m_queued;
    std::set<SilentDevices::Device> m_silentThisRound;
    // The devices told "Device not found" since they last answered (or the list was
    // loaded or refreshed).
    std::set<SilentDevices::Device> m_notFoundTold;
    // The given-up devices at whose addresses another device answered: which one, as
    // their cells say until they answer again.
    std::map<SilentDevices::Device, uint32_t> m_answeredBy;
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
