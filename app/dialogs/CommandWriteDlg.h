// The full Write dialog: data link, addresses, network, device, object, property, data
// type, a floating-point value and the priority of one WriteProperty.
#pragma once

#include "app/dialogs/RequestFields.h"
#include "platform/ui/Window.h"

#include <array>
#include <cstdint>
#include <string>

// The request: the caller fills every member; Send rewrites them all from the fields.
struct CommandWriteRequest
{
    // dataType of a list without a chosen row; priority likewise.
    static constexpr uint8_t kNoDataType = 255;
    static constexpr uint8_t kNoPriority = 0;
    // The data-type list offers the application tags Null (0) to Enumerated (9).
    static constexpr uint8_t kDataTypeRows = 10;

    uint16_t network = 0;
    uint32_t deviceInstance = 0;
    uint32_t objectInstance = 0;
    uint8_t objectType = 0;
    uint16_t propertyId = 0;
    uint8_t networkType = NETWORK_ALL;
    std::array<uint8_t, 4> ipAddress = kNoIpAddress;
    uint8_t dataType = kNoDataType; // position in the list, which is the application tag
    std::string macText;            // at most 99 characters
    uint8_t priority = kNoPriority; // 1 to 16
    float value = 0.0f;

    bool HasDataType() const { return dataType < kDataTypeRows; }
    bool HasPriority() const { return priority >= 1 && priority <= 16; }
    // A write may be sent only with both a data type and a priority.
    bool IsComplete() const { return HasDataType() && HasPriority(); }
};

class CCommandWriteDlg : public ui::Dialog, public RequestFieldIds
{
  public:
    static constexpr const char* kCaption = "Write";
    static constexpr int IDC_PROPERTY_ID = RequestFieldId::PropertyId;
    static constexpr int IDC_DATA_TYPE = 1073;
    static constexpr int IDC_VALUE = 1074;
    static constexpr int IDC_PRIORITY = 1075;
    static constexpr unsigned kFillTimer = 1;

    explicit CCommandWriteDlg(ui::Context& context);

    // Filled by the caller before DoModal; rewritten only by Send (IDOK). After Send the
    // caller checks request.IsComplete() before it writes anything.
    CommandWriteRequest request;

  protected:
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void OnNotify(const ui::Event& event) override;
    void DoDataExchange(bool save) override;

  private:
    void BuildControls();
    void OnSelchangeNetworkType();
    void OnBnClickedOk();

    CAddressEntry m_address;
    uint32_t m_network = 0;
    uint32_t m_deviceInstance = 0;
    uint32_t m_objectInstance = 0;
    std::array<uint8_t, 4> m_ipAddress{};
    std::string m_macText;
    float m_value = 0.0f;
    uint8_t m_networkType = NETWORK_ALL;
};
