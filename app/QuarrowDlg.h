// The main window: device tree, status line, menus, timers, start-up and exit.
// This class is the window's state; its logic is grouped by concern, one folder
// each:
//   app/window        start-up and exit, the timers and their poll, the layout
//                     of the controls, buttons and banner
//   app/road          the request road (RequestRoad: the requests out and the way
//                     to a device's address), reading, receive dispatch, reply texts
//   app/commands      the command table, menus, context menu, tree commands,
//                     write, profiles and their texts
//   app/tree          the device tree, its records and its text format
//   app/discovery     discovery, refresh, read by index, the update before a report
//   app/notes         status line, debug-log channels, error list, FYI notes
//   app/dialogs       the command dialogs (Who-Is, discovery, read, write, report...)
//   app/monitor       the monitor list and the statistics windows
//   app/reports       the report command: dump, reports and their index
//   app/settingspages the settings sheet and its pages
//   app/web           the update check and usage statistics through the web service
//   app/images        the pictures of the buttons and the banner
#pragma once

#include "app/ResizeDlg.h"
#include "app/commands/ValueText.h"
#include "app/road/DeviceAddressBook.h"
#include "app/road/NetworkStats.h"
#include "app/road/RequestRoad.h"
#include "app/road/SilentDevices.h"
#include "app/tree/TreeObject.h"
#include "bacnetapi/CBACnetAPI.h"
#include "datalink/NetworkDrivers.h"
#include "platform/ui/TreeControl.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CQuarrowDlg;
class CERRMessageDlg;
class CMonitorListDlg;
class CNetworkStatsDlg;
class CMSTPSettingsDlg;
struct MonitorWindows;

// The running main window; null until its constructor runs and after it is destroyed.
extern CQuarrowDlg* theMainDialog;
// Set once the exit command has begun; the timers and long operations then stop.
extern bool g_bShuttingDown;
// The poll's re-entry guard.
extern bool g_bPolling;

// Keeps the main window painted while the data links or a long operation work.
int UpdateMainWindow();

class CQuarrowDlg : public CResizeDlg
{
  public:
    static constexpr const char* kCaption = "Quarrow";

    explicit CQuarrowDlg(ui::Context& context);
    ~CQuarrowDlg() override;

    ui::TreeControl& Tree() { return *m_tree; }
    const std::string& VersionText() const { return m_version; }
    bool AllowInsert() const { return m_bAllowInsert; }
    void SetAllowInsert(bool allow) { m_bAllowInsert = allow; }
    CNetworkDrivers& Drivers() { return m_drivers; }
    HCWBACnetAPI::CBACnetAPI& Api() { return m_api; }
    // The record of the request the window waits for itself.
    PendingRequest& Pending() { return m_road.Foreground(); }
    RequestRoad& Road() { return m_road; }
    CNetworkStats& NetworkStats() { return m_networkStats; }
    CERRMessageDlg& ErrorList() { return *m_errorList; }

    // ---- status line, busy state and log channels (app/notes/StatusLine.cpp) ----
    // Every status text is logged; level 3 and above is also shown.
    void SetStatus(const std::string& text, uint16_t level);
    void SetStatus(std::u16string_view text, uint16_t level);
    void SetBusy(bool busy);
    bool IsBusy() const { return m_busy; }
    // One log entry with the handler's name, e.g. "OnMenuExit()".
    void DlgTrace(const char* text);
    // A level-3 status that is also shown in a box with OK.
    void StatusMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void CopyItemToClipboard(ui::TreeItem item);
    // A request's error into the error list (nothing while shutting down). Raised
    // by background work (a QuietErrors is held), the list shows without taking the
    // keyboard from the window the operator works in.
    void ShowError(const std::string& description, const std::string& fullDescription);
    // Held by background work (the monitor list's reads, runs of automatic reads,
    // the main window's timers): the error list it raises leaves the keyboard alone.
    class QuietErrors
    {
      public:
        explicit QuietErrors(CQuarrowDlg& main) : m_main(main) { ++m_main.m_quietErrors; }
        ~QuietErrors() { --m_main.m_quietErrors; }
        QuietErrors(const QuietErrors&) = delete;
        QuietErrors& operator=(const QuietErrors&) = delete;

      private:
        CQuarrowDlg& m_main;
    };
    // Held by the monitor list's ticks, which run between the window's messages and
    // never wait: a status they set is shown, but the messages that came meanwhile
    // are left for the window's own loop. A command or dialog started inside a tick
    // would hold the list (and the tick's work half done) until it ended.
    class ListTick
    {
      public:
        explicit ListTick(CQuarrowDlg& main) : m_main(main) { ++m_main.m_listTicks; }
        ~ListTick() { --m_main.m_listTicks; }
        ListTick(const ListTick&) = delete;
        ListTick& operator=(const ListTick&) = delete;

      private:
        CQuarrowDlg& m_main;
    };
    // How the request the window waits for failed, as the error list would tell it.
    struct RequestFailure
    {
        std::string description;
        std::string fullDescription;
        // No answer came; otherwise the device answered with an error, a reject or an abort.
        bool timedOut = false;
    };

    // ---- the device tree (app/tree/DeviceTree.cpp, app/tree/TreeTextFile.cpp) ----
    static int GetNetworkTypeName(char* buffer, int size, int networkType);
    ui::TreeItem GetNetworkItem(int networkType, uint16_t network);
    // ip: the four IPv4 octets of a device's address, ipPort its UDP port (0: the
    // settings' BACnet/IP port).
    ui::TreeItem AddObjectItem(ui::TreeItem parent, uint16_t objectType, uint32_t instance, uint16_t network,
                               int networkType, const uint8_t* ip, const uint8_t* mac,
                               const HCWBACnetAPI::CBACnetAPINPDU* npdu, uint16_t ipPort = 0);
    ui::TreeItem UpdatePropertyItem(ui::TreeItem parent, HCWBACnetAPI::BACnetPropertyIdentifier* property,
                                    HCWBACnetAPI::BACnetAbstractSyntaxType* value, uint16_t network,
                                    int networkType, const uint8_t* ip, const uint8_t* mac);
    void AppendObjectName(ui::TreeItem item, HCWBACnetAPI::BACnetAbstractSyntaxType* value);
    ui::TreeItem SetPropertyItem(ui::TreeItem parent, const std::string& name, const std::string& value);
    ui::TreeItem UpdateChildItem(ui::TreeItem parent, const std::string& name, const std::string& value);
    ui::TreeItem FindOrInsertChild(ui::TreeItem parent, const std::string& text);
    ui::TreeItem InsertTreeItem(const std::string& text, ui::TreeItem parent);
    void UpdateLastUpdated(ui::TreeItem item);
    void DumpTreeText(std::FILE* file, ui::TreeItem item, int depth);
    void LoadTreeText(std::FILE* file, ui::TreeItem parent, int depth);

    // ---- request road (app/road/RequestRoad.cpp, app/road/ReadByIndex.cpp) ----
    // FYI 1 without an enabled link, FYI 12 while busy or while a poll runs.
    bool CheckReady();
    bool ReadProperty(bool useReadPropertyMultiple, BACnetTreeObject* object, bool automatic,
                      bool hasArrayIndex, uint32_t arrayIndex);
    bool WaitForResponse(uint16_t seconds);
    // Polls the links and pumps the window's messages until `done` holds, the time
    // is up (whole seconds of the window's clock) or shutdown has begun; whether it held.
    bool WaitUntil(uint16_t seconds, const std::function<bool()>& done);
    // The device item the tree shows for the keys' link, network and instance, as a
    // record, when its address names one device; false otherwise.
    bool KnownDeviceAddress(const BACnetTreeObject& keys, BACnetTreeObject& device) const;
    // The same on any network of the keys' link (for the global network 65535).
    bool KnownDeviceOnAnyNetwork(const BACnetTreeObject& keys, BACnetTreeObject& device) const;
    // Gives the record of an operator's read the address of its device when it has
    // none of one device: the tree's, or the one its I-Am comes from after a Who-Is for
    // its one instance; for network 65535 the device found on any network. Either
    // way the address is then reached through ConfirmDeviceAddress. False, the
    // operator told, when the device is not found (app/road/FindDevice.cpp).
    bool FindDeviceAddress(BACnetTreeObject& object);
    // The one way of every door to a device's address (RequestRoad::ReachDevice):
    // false, told, when the road found another or no device there: each time within
    // an operator's command (once per command, device and address), once per device
    // and address for the monitor list, kept for a background read.
    bool ConfirmDeviceAddress(BACnetTreeObject& object, RequestRoad::Door door, bool automatic = false);
    // Which device is at which address, as far as the program can vouch for it.
    DeviceAddressBook& AddressBook() { return m_book; }
    // Sends a confirmed request to the record's device and waits for the answer for
    // the time-out of the settings. The caller has made the window busy; `wasBusy`
    // is its state before, put back here once the wait is over. False, the operator
    // told, when no answer came.
    bool SendAndWait(const uint8_t* request, uint16_t length, const BACnetTreeObject& object, bool wasBusy);
    // Tells the operator that the answer to the record's request does not decode.
    void ShowUndecodableReply(const BACnetTreeObject& object);
    // A failure of a request into the error list; the pending request's (`pending`)
    // is kept instead while a background read keeps it.
    void ShowRequestError(bool pending, bool timedOut, const std::string& description,
                          const std::string& fullDescription);
    void WaitSeconds(uint16_t seconds);
    // Data exchange, repaint, then at most one waiting message dispatched.
    void PumpMessages(bool save);
    void ReadObjectListByIndex(BACnetTreeObject* object, uint32_t count, uint32_t index);
    bool ReadPropertiesFromProfile(BACnetTreeObject* object, bool automatic);
    bool ReadAllSupportedProperties(BACnetTreeObject* object, bool automatic, bool unused);
    // How each 1 ms turn of a wait passes: by default it sleeps until a frame may
    // have arrived on a link or the time is up (tests replace it).
    using TurnWaiter = std::function<void(std::chrono::milliseconds)>;
    void SetTurnWaiter(TurnWaiter waiter) { m_turnWaiter = std::move(waiter); }
    // One run of automatic reads, held while it lasts: a device that times out
    // three times in a row is skipped for the rest of the run, and the end of the
    // outermost run tells the operator which devices were skipped. The reads made
    // while a run lasts count against its record of silent devices: the window's
    // own, or one its caller keeps open across runs (the monitor list's).
    class ReadRun
    {
      public:
        explicit ReadRun(CQuarrowDlg& main) : ReadRun(main, main.m_silent) {}
        ReadRun(CQuarrowDlg& main, SilentDevices& record);
        ~ReadRun();
        ReadRun(const ReadRun&) = delete;
        ReadRun& operator=(const ReadRun&) = delete;

      private:
        CQuarrowDlg& m_main;
        QuietErrors m_quiet;
        SilentDevices& m_record;
        SilentDevices* m_before;
    };
    // The failure (an Error, Reject or Abort answer) of a request the monitor list
    // has out in the background is kept for the list, which tells it as it sees fit,
    // instead of told in the error list by the receive dispatch.
    void KeepFailureOf(const PendingRequest& record);
    std::optional<RequestFailure> TakeFailureOf(const PendingRequest& record);
    // What the error list tells of a request that did not reach its device ("Device
    // not found", or "Request not sent" where the link refused the identity read);
    // none where the road asked nothing.
    static std::optional<RequestFailure> NotReached(const BACnetTreeObject& object,
                                                    const RequestRoad::Reach& reach);
    // Where the check found another device and marked values shown as the device's:
    // how many, and since when (a sentence of its own, after a blank); else empty.
    static std::string MarkedText(const BACnetTreeObject& object, const RequestRoad::Reach& reach);
    // The error-list entry of a device the give-up rule cut off; `after` tells what
    // becomes of its further reads.
    void ShowDeviceNotAnswering(const SilentDevices::Device& device, const std::string& after);
    // A device was heard (an answer to a request of ours, an I-Am): the monitor
    // list takes up its rows again if it had given it up.
    void DeviceHeard(const SilentDevices::Device& device);

    // ---- Who-Is, discovery, refresh and reading by index (app/discovery) ----
    // One Who-Is on every enabled link, or on the one link given; silent: no readiness
    // check, no dialog, broadcast. With a record `to` (silent only), the Who-Is goes to
    // that one device instead: its link, address, network and remote station.
    // `sentOctets`, where given, receives the Who-Is built, so a caller that gives up
    // waiting for its I-Am can withdraw it.
    bool WhoIs(uint16_t network, uint32_t lowInstance, uint32_t highInstance, bool silent,
               int networkType = NETWORK_ALL, const BACnetTreeObject* to = nullptr,
               std::vector<uint8_t>* sentOctets = nullptr);
    // The discovery command and its walk of the tree from `item` (none: the whole tree).
    bool OnDiscover(bool silent, ui::TreeItem item, bool all);
    // Re-reads what the tree shows from `item` (an operator call: the selection) on,
    // adding nothing; a property other than 8 re-reads that one property.
    bool Refresh(bool silent, ui::TreeItem item, uint32_t property);
    // One read of the record's property; a Who-Is for its device first when the
    // tree does not show it.
    bool RefreshDevice(BACnetTreeObject* object);
    // The value part of the item the record names, or "Error".
    std::string GetTreeValueText(const BACnetTreeObject* object);
    // True when the tree holds at least one device item (notes do not count).
    bool HasDeviceItems() const;
    void OnAdvancedWhoIs();
    void OnAdvancedReadPropertyIndex();
    void OnBnClickedDiscover();
    void OnBnClickedRefreshButton();

    // ---- receive dispatch (app/road/Dispatch.cpp) ----
    // sourceIP: the sender's six-octet B/IP address (IPv4 and UDP port), BACnet/IP only.
    static void OnReceive(void* context, int networkType, const uint8_t* npdu, uint16_t length,
                          const uint8_t* sourceIP, const uint8_t* sourceMAC);
    void ProcessMessage(int networkType, const uint8_t* npdu, uint16_t length, const uint8_t* sourceIP,
                        const uint8_t* sourceMAC);

    // ---- timers, start-up and exit (app/window/Poll.cpp, app/window/Startup.cpp) ----
    // The poll of timer 2: links connected as the settings say, then every frame
    // received handed to the dispatch; returns at once inside another poll.
    void Poll();
    // The exit command (File > Quit; Close, Escape and the close box come here too).
    void OnMenuExit();
    // Saves theSettings to their file. A failure is logged with the file and the
    // system's reason, and the operator is told of the first one of the run.
    bool SaveSettings();
    // Why a link the settings enabled could not be opened (the capture, and how
    // to allow it; the serial port, its device and the system's reason), in the
    // error list; the same reason is told once only while it stands, but for a
    // serial port the operator has just asked for again (serialAgain).
    void TellLinkErrors(bool serialAgain = false);
    // "Ready...", or while a link is lost which one and why.
    std::string ReadyText() const;
    // Brings the status line's lost links up to date where it shows them or "Ready...".
    void ShowLostLinks();
    static constexpr const char* kOpenedAgainByItself = "it is opened again by itself";
    static constexpr const char* kTakenByTheOperator = "switch MS/TP off and on to take the port again";
    // No link is enabled, and none is off because it failed to open (that
    // failure is in the error list): the operator has yet to choose a link.
    bool NoLinkChosen() const;
    // The settings sheet, opened on the page of that dialog number (app/settingspages).
    void ShowSettings(int page);
    // The update check (automatic: timer 3), its menu command, and the usage
    // statistics sent at exit (app/web).
    void CheckForUpdates(bool automatic);
    void OnHelpCheckforupdates();
    void SendUsageStatistics();
    void OnDiagnosticsDebug() {}
    // The operator's Read Property command (Advanced > Read Property).
    void OnAdvancedReadProperty();

    // ---- commands of the menu bar, buttons and tree (app/commands) ----
    // Writes one value with a priority and reads it back; true only when the device
    // took the write (a SimpleACK).
    bool WriteProperts(BACnetTreeObject* object, uint8_t priority, uint16_t dataType, bool silent);
    void OnAdvancedWrite();
    void SaveProfile();
    void LoadProfile();
    // The tree and "Generated with Quarrow" to a file; false when it was not written.
    bool WriteDumpFile(const std::string& path);
    void OnMenuClear();
    void OnDiagnosticsViewDebugLog();
    void OnRclickTree();
    void OnDblclkTree();
    void OnItemexpandedTree(ui::TreeItem item);
    void UpdateStatusIcons();
    void UpdateFYINotes();

    // ---- monitor list and statistics windows (app/monitor) ----
    // Builds the windows and maps their commands; creates them (hidden) with the main window.
    void InitMonitorWindows();
    void CreateMonitorWindows();
    CMonitorListDlg& MonitorList();
    CNetworkStatsDlg& NetworkStatsWindow();
    CMSTPSettingsDlg& MSTPStatsWindow();
    // Shows the monitor list; adds the selected item's object, or every object of its
    // device, to it; shows the network or the MS/TP statistics.
    void OnBnClickedMonitorList();
    void AddToMonitorList(bool allObjects);
    void OnStnClickedIconEth();
    void OnFileMstpsettings();

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void OnSize(int width, int height) override;
    void OnNotify(const ui::Event& event) override;

  private:
    void ConnectSeams();
    using Message = HCWBACnetAPI::CBACnetAPIResponce;
    using Header = HCWBACnetAPI::CBACnetAPINPDU;

    void BuildControls();
    void BuildMenu();
    void Startup();
    void LogMemoryFigures();
    void OnBnClickedCancel();
    void OnBnClickedOk() {}
    // Escape asks before quitting while the tree holds more than the standing notes.
    void OnEscape() override;

    // Receive handlers, each with the received octets, the decoded header and message.
    void OnUnconfirmedRequest(const uint8_t* npdu, uint16_t length, Header* header, Message* message,
                              int networkType, const uint8_t* ip, const uint8_t* mac);
    void OnSimpleAck(const uint8_t* npdu, uint16_t length, Header* header, Message* message, int networkType,
                     const uint8_t* ip, const uint8_t* mac);
    void OnComplexAck(const uint8_t* npdu, uint16_t length, Header* header, Message* message, int networkType,
                      const uint8_t* ip, const uint8_t* mac);
    void OnErrorPDU(const uint8_t* npdu, uint16_t length, Header* header, Message* message, int networkType,
                    const uint8_t* ip, const uint8_t* mac);
    void OnRejectPDU(const uint8_t* npdu, uint16_t length, Header* header, Message* message, int networkType,
                     const uint8_t* ip, const uint8_t* mac);
    void OnAbortPDU(const uint8_t* npdu, uint16_t length, Header* header, Message* message, int networkType,
                    const uint8_t* ip, const uint8_t* mac);
    // Gives an answer to the request out it answers (invoke id and sender); its record.
    PendingRequest* StoreReply(uint8_t invokeId, const uint8_t* npdu, uint16_t length, Header* header,
                               int networkType, const uint8_t* ip, const uint8_t* mac);
    // The item the request's values go under, found again by its keys when the
    // handle it held has gone; none when it no longer exists.
    ui::TreeItem PendingOwnerItem(PendingRequest& request);
    // Whether the tree holds the request's device at another address than the
    // answer's sender: the device of the item the request names, while it is there,
    // else the one KnownDeviceAddress finds.
    bool PendingDeviceElsewhere(const PendingRequest& request, const BACnetTreeObject& sender);
    // The items of the request's device and object, made as discovery makes them,
    // for an answer to the operator's own request; none otherwise.
    ui::TreeItem MakePendingOwnerItems(PendingRequest& request, Header* header, int networkType,
                                       const uint8_t* ip, const uint8_t* mac);

    // After the operator's dialog: the record names its target afresh.
    void RetargetRecord(BACnetTreeObject& object);
    // One turn of a wait: at most `most`, ended early by traffic on a link.
    void WaitOneTurn(std::chrono::milliseconds most);
    bool FallBackAfterAbort(BACnetTreeObject& object, bool hasArrayIndex);
    // True (and the reads counted as skipped) when the record's device stopped
    // answering in the current run of automatic reads.
    bool SkipSilentDevice(const BACnetTreeObject& object, uint64_t reads);
    // The visit of one item by the discovery walk; the Add Object dialog's device.
    bool DiscoverVisit(ui::TreeItem item);
    bool AddObjectByHand();
    // Adds or removes a note under a device or object item of a request.
    void SetItemNote(ui::TreeItem item, unsigned number, bool shown);
    // An I-Am, as a device record with the address it came from, before the tree takes
    // it: it confirms the awaited device, and an address other than the one the tree
    // holds for the device is told in the error list (app/road/FindDevice.cpp).
    void NoteIAm(const BACnetTreeObject& heard);

    ui::TreeControl* m_tree = nullptr;
    ui::Edit* m_status = nullptr;
    bool m_bAllowInsert = false;
    std::unique_ptr<CERRMessageDlg> m_errorList;
    CNetworkStats m_networkStats;
    HCWBACnetAPI::CBACnetAPI m_api;
    CNetworkDrivers m_drivers;
    SilentDevices m_silent;
    DeviceAddressBook m_book;
    // The road's links, wait and texts: this window's (app/road/ReadProperty.cpp).
    std::unique_ptr<RequestRoad::Host> m_roadHost;
    RequestRoad m_road;
    // What the Write command proposes for the values the devices sent.
    ValueProposals m_valueProposals;
    // The record the time-outs of automatic reads count against now.
    SilentDevices* m_silentNow = &m_silent;
    // Where the failure of the pending request goes instead of the error list.
    std::optional<RequestFailure>* m_keptFailure = nullptr;
    // The failures kept for the monitor list, by request record; and the record the
    // receive dispatch stored the answer in now (none outside its poll).
    std::map<const PendingRequest*, std::optional<RequestFailure>> m_keptFailures;
    const PendingRequest* m_storedNow = nullptr;
    // QuietErrors held now.
    int m_quietErrors = 0;
    int m_listTicks = 0;
    bool m_busy = false;
    // True while the optional properties of a device are read after its "all" read
    // was aborted for size.
    bool m_readingRestOfDevice = false;
    bool m_settingsLoaded = false;
    bool m_settingsSaveFailureTold = false;
    std::string m_captureErrorTold;
    std::string m_serialErrorTold;
    std::string m_serialTableErrorTold;
    std::string m_version;
    TurnWaiter m_turnWaiter;
    // The monitor list and statistics windows (shared_ptr: their type stays private to app/monitor).
    std::shared_ptr<MonitorWindows> m_monitorWindows;
};
