// The Read Property Index dialog: the object to read property by property, and the editor
// of the stored property selection (one check box per property, profiles per object type).
#pragma once

#include "platform/ui/ListControl.h"
#include "platform/ui/Window.h"

#include <array>
#include <cstdint>
#include <string>

// The request: the caller fills objectInstance and objectType; Send writes all three.
struct ReadPropertyIndexRequest
{
    uint32_t objectInstance = 0;
    uint32_t objectType = 0;
    uint32_t displayErrors = 1; // the hidden "Display Errors" box; always set
};

class ReadPropertyIndexDlg : public ui::Dialog
{
  public:
    static constexpr const char* kCaption = "Read property index";
    static constexpr int IDC_OBJECT_TYPE = 1006;
    static constexpr int IDC_OBJECT_INSTANCE = 1002;
    static constexpr int IDC_PROPERTY_LIST = 1084;
    static constexpr int IDC_SELECT_ALL = 1086;
    static constexpr int IDC_SELECT_NONE = 1085;
    static constexpr int IDC_PROFILE = 1120;
    static constexpr int IDC_DISPLAY_ERRORS = 1087;
    static constexpr unsigned kFillTimer = 1;
    // Entries of the stored selection the dialog edits (one per property identifier).
    static constexpr size_t kSelectionSize = 512;
    // Item data of the profile row "Custom", which stands for no object type.
    static constexpr uint32_t kCustomProfile = 0xFFFFFFFF;

    explicit ReadPropertyIndexDlg(ui::Context& context);

    // Filled by the caller before DoModal; rewritten only by Send (IDOK).
    ReadPropertyIndexRequest request;

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void OnNotify(const ui::Event& event) override;
    void DoDataExchange(bool save) override;

  private:
    void BuildControls();
    void FillPropertyList();
    void AddPropertyRow(uint32_t propertyId, const char* name);
    void TakeChecks();
    void OnSelchangeProfile();
    void OnBnClickedSelectAll();
    void OnBnClickedSelectNone();
    void OnBnClickedOk();
    void SetAllChecks(bool checked);

    ui::ListControl* m_list = nullptr;
    uint32_t m_objectInstance = 0;
    int m_displayErrors = 0;
    // The selection being edited: loaded from theSettings when the dialog fills, stored
    // back by Send only, so Cancel leaves the stored selection as it was.
    std::array<uint8_t, kSelectionSize> m_selection{};
};
