// The application object: runs the main window modally and ends when it closes.
#pragma once

#include "platform/ui/Context.h"

class CQuarrowApp
{
  public:
    explicit CQuarrowApp(ui::Context& context) : m_context(context) {}

    // Runs the main window's modal loop; returns false, so the process ends afterwards.
    bool InitInstance();

  private:
    ui::Context& m_context;
};
