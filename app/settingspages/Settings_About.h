// CSettings_About: the "About" page of the settings sheet.
#pragma once

#include "platform/ui/Window.h"

class CSettings_About : public ui::PropertyPage
{
  public:
    explicit CSettings_About(ui::Context& context);
};
