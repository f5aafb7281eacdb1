// The Write property dialog: shows the property about to be written, explains the value
// formats, and takes the data type, the value text and the write priority.
#pragma once

#include "platform/ui/Window.h"

#include <cstdint>
#include <string>

// The request: the caller fills every member; Send rewrites dataType, priority and valueText.
struct WriteSimpleRequest
{
    // dataType of a list without a chosen row; priority likewise.
    static constexpr uint16_t kNoDataType = 65535;
    static constexpr uint16_t kNoPriority = 0;
    // Positions of the data-type list: 0 to 12 are the application tags, 13 a value of any type.
    static constexpr uint16_t kDataTypeRows = 14;

    uint32_t objectInstance = 0; // shown only
    uint16_t objectType = 0;     // shown only
    uint32_t propertyId = 0;     // shown only
    uint16_t dataType = kNoDataType;
    uint16_t priority = kNoPriority; // 1 to 16
    std::string valueText;
    std::string deviceText; // shown only: the device and the address the write goes to

    bool HasDataType() const { return dataType < kDataTypeRows; }
    bool HasPriority() const { return priority >= 1 && priority <= 16; }
    // A write may be sent only with both a data type and a priority: the dialog can be
    // closed with Send while either list has no row chosen, and then nothing is sent.
    bool IsComplete() const { return HasDataType() && HasPriority(); }
};

class CWriteSimpleDlg : public ui::Dialog
{
  public:
    static constexpr const char* kCaption = "Write property";
    static constexpr int IDC_HELP_TEXT = 1121;
    static constexpr int IDC_DEVICE_TEXT = 1001;
    static constexpr int IDC_OBJECT_TEXT = 1002;
    static constexpr int IDC_PROPERTY_TEXT = 1005;
    static constexpr int IDC_DATA_TYPE = 1073;
    static constexpr int IDC_VALUE = 1074;
    static constexpr int IDC_PRIORITY = 1075;
    static constexpr unsigned kFillTimer = 1;

    explicit CWriteSimpleDlg(ui::Context& context);

    // Filled by the caller before DoModal; rewritten only by Send (IDOK). After Send the
    // caller checks request.IsComplete() before it writes anything.
    WriteSimpleRequest request;

    // The help text above the fields (the value formats the write routine reads).
    static std::string HelpText();

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void DoDataExchange(bool save) override;

  private:
    void BuildControls();
    void ApplyChoices();
    void OnBnClickedOk();

    std::string m_deviceText;
    std::string m_objectText;
    std::string m_propertyText;
    std::string m_valueText;
    int m_dataTypeRow = -1;
    int m_priorityRow = -1;
    uint16_t m_dataType = WriteSimpleRequest::kNoDataType;
    uint16_t m_priority = WriteSimpleRequest::kNoPriority;
};
