// The application object: runs the main window modally and ends when it closes.
#pragma once

#include "platform/ui/Context.h"

#include <string>

// Why this run holds no single-instance lock (empty when it holds one); the
// start-up writes it to the debug log once the log is emptied.
extern std::string g_instanceLockProblem;

class CQuarrowApp
{
  public:
    explicit CQuarrowApp(ui::Context& context) : m_context(context) {}

    // Runs the main window's modal loop; returns false, so the process ends afterwards.
    bool InitInstance();

  private:
    ui::Context& m_context;
};
