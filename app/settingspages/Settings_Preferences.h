// CSettings_Preferences: the "Preferences" page of the settings sheet, with the two
// options of the request flow the operator may switch: the object-index method and
// ReadPropertyMultiple.
#pragma once

#include "platform/ui/Window.h"

#include <cstdint>

namespace ui
{
class CheckBox;
}

class CSettings_Preferences : public ui::PropertyPage
{
  public:
    // Reads the two options from theSettings.
    explicit CSettings_Preferences(ui::Context& context);

    // Set once the operator clicked either box; only then does OK store the values.
    uint8_t m_changed = 0;
    uint8_t m_objectIndex = 0;
    uint8_t m_readPropertyMultiple = 0;

  protected:
    bool OnInitDialog() override;

  private:
    void OnClickedBox();

    ui::CheckBox* m_checkObjectIndex = nullptr;
    ui::CheckBox* m_checkReadPropertyMultiple = nullptr;
};
