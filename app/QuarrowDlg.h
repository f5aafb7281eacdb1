// The main window: device tree, status line, menus, timers, start-up and exit.
// Its logic is grouped by concern: app/road (start-up, timers and poll, request
// road, receive dispatch), app/tree (the device tree) and app/notes (status line,
// debug-log channels, error list, FYI notes).
#pragma once

#include "app/ResizeDlg.h"
#include "app/tree/TreeObject.h"
#include "bacnetapi/BACnetAbstractSyntaxType.h"
#include "bacnetapi/BACnetEnumerated.h"
#include "bacnetapi/CBACnetAPINPDU.h"
#include "platform/ui/TreeControl.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

class CQuarrowDlg;
class CERRMessageDlg;

// The running main window; null until its constructor runs and after it is destroyed.
extern CQuarrowDlg* theMainDialog;
// Set once the exit command has begun; the timers and long operations then stop.
extern bool g_bShuttingDown;
// The poll's re-entry guard.
extern bool g_bPolling;

class CQuarrowDlg : public CResizeDlg {
public:
    static constexpr const char* kCaption = "Quarrow";

    explicit CQuarrowDlg(ui::Context& context);
    ~CQuarrowDlg() override;

    ui::TreeControl& Tree() { return *m_tree; }
    const std::string& VersionText() const { return m_version; }
    bool AllowInsert() const { return m_bAllowInsert; }
    void SetAllowInsert(bool allow) { m_bAllowInsert = allow; }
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
    // A request's error into the error list (nothing while shutting down).
    void ShowError(const std::string& description, const std::string& fullDescription);

    // ---- the device tree (app/tree/DeviceTree.cpp, app/tree/TreeTextFile.cpp) ----
    static int GetNetworkTypeName(char* buffer, int size, int networkType);
    ui::TreeItem GetNetworkItem(int networkType, uint16_t network);
    ui::TreeItem AddObjectItem(ui::TreeItem parent, uint16_t objectType, uint32_t instance, uint16_t network,
                               int networkType, const uint8_t* ip, const uint8_t* mac,
                               const HCWBACnetAPI::CBACnetAPINPDU* npdu);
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

    // Data exchange, repaint, then at most one waiting message dispatched.
    void PumpMessages(bool save);

    // ---- timers, start-up and exit (app/road/Poll.cpp, app/road/Startup.cpp) ----
    // The exit command (File > Quit; Close, Escape and the close box come here too).
    void OnMenuExit();
    void OnDiagnosticsDebug() {}

protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void OnSize(int width, int height) override;

private:
    void BuildControls();
    void BuildMenu();
    void Startup();
    void UpdateStatusIcons();
    void OnBnClickedCancel();
    void OnBnClickedOk() {}


    ui::TreeControl* m_tree = nullptr;
    ui::Edit* m_status = nullptr;
    bool m_bAllowInsert = false;
    std::unique_ptr<CERRMessageDlg> m_errorList;
    bool m_busy = false;
    std::string m_version;
};
