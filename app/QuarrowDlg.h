// The main window: device tree, status line, menus, timers, start-up and exit.
#pragma once

#include "app/ResizeDlg.h"
#include "platform/ui/TreeControl.h"

#include <cstdint>
#include <string>

class CQuarrowDlg;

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

    // Status line: every text is given a level; level 3 and above is shown.
    void SetStatus(const std::string& text, uint16_t level);
    void SetBusy(bool busy);
    bool IsBusy() const { return m_busy; }
    // Data exchange, repaint, then at most one waiting message dispatched.
    void PumpMessages(bool save);

    ui::TreeControl& Tree() { return *m_tree; }
    const std::string& VersionText() const { return m_version; }
    bool AllowInsert() const { return m_bAllowInsert; }

    // The exit command (File > Quit; Close, Escape and the close box come here too).
    void OnMenuExit();
    // The settings sheet, opened on the page of that dialog number (app/settingspages).
    void ShowSettings(int page);
    // The update check (automatic: timer 3), its menu command, and the usage
    // statistics sent at exit (app/web).
    void CheckForUpdates(bool automatic);
    void OnHelpCheckforupdates();
    void SendUsageStatistics();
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
    bool m_busy = false;
    std::string m_version;
};
