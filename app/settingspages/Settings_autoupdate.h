// CSettings_autoupdate: the "Auto Update" page of the settings sheet.
#pragma once

#include "platform/ui/Window.h"

class CSettings_autoupdate : public ui::PropertyPage
{
  public:
    explicit CSettings_autoupdate(ui::Context& context);
};
