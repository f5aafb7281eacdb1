// The "Network" page of the settings sheet: link check boxes, BACnet/IP port, the
// capture adapter list and the MS/TP COM port, baud rate and station.
#include "app/settingspages/Settings_Network.h"

#include "app/settingspages/MainWindowSeams.h"
#include "app/settingspages/SettingsResource.h"
#include "datalink/NetworkDrivers.h"
#include "platform/SerialDevice.h"
#include "platform/ui/Context.h"
#include "platform/ui/ListControl.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace
{

// Edits the page's own copy of the link settings; theSettings is read here but not written, so the
// values count only once the sheet takes them over after OK. CopyFrom fills that copy before the
// sheet opens, OnInitDialog sets up the lists, and a one-shot timer then has LoadControls put the
// stored values into the controls. From then on m_loaded is true, and each reported change runs
// UpdateControls, which reads all the controls back into the members. OnKillActive holds the page
// while the port text is no valid port.
constexpr std::array<int32_t, 8> kBaudRates = {300, 1200, 2400, 4800, 9600, 19200, 38400, 76800};
constexpr int kDefaultBaudIndex = 6; // 38400
constexpr int kStationCount = 255;   // stations 0 to 254; 255 stands for none
constexpr uint8_t kNoStation = 255;

// Adapter list columns.
enum AdapterColumn
{
    // The values are column positions, so OnInitDialog has to insert the columns in this order.
    ColumnId,
    ColumnAddress,
    ColumnName,
    ColumnDescription,
};

// Guards g_adapterSource, which SetAdapterSource may replace while a list is being made.
std::mutex g_sourceMutex;
CSettings_Network::AdapterSource g_adapterSource;

// Asks the source that was set or, when none is, ListCaptureAdapters.
bool ListAdapters(std::vector<CaptureAdapter>& adapters, std::string& error)
{
    CSettings_Network::AdapterSource source;
    {
        // Only the copying is done under the lock. The source runs after it is released, so it may
        // take its time or call SetAdapterSource itself without a deadlock.
        std::lock_guard<std::mutex> lock(g_sourceMutex);
        source = g_adapterSource;
    }
    return source ? source(adapters, error) : ListCaptureAdapters(adapters, error);
}

// Cuts out each occurrence of the part. The search goes on at the place of the cut, as the
// following text has moved up to it. The part must not be empty: it would be found at the same
// place for ever.
std::string RemoveAll(std::string text, const std::string& part)
{
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
    return text;
}

// The four octets of an address kept in network order.
std::string DottedAddress(uint32_t networkOrder)
{
    uint8_t octets[4];
    std::memcpy(octets, &networkOrder, sizeof octets);
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
    return text;
}

// Copies at most 99 octets and the terminating NUL, never cutting a UTF-8 character.
void CopyText(char (&field)[CSettings_Network::kTextSize], const std::string& text)
{
    // A text that fits is copied whole. In a longer one the cut moves back while the first octet
    // left out is a continuation octet (10xxxxxx): if a two-octet character starts at 98, text[99]
    // is its second octet, so the length drops from 99 to 98 and the character is left out whole.
    size_t length = std::min(text.size(), sizeof field - 1);
    while (length > 0 && length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
        --length;
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// Reads a fixed-size field without running past its end, even when it holds no NUL.
std::string FieldText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// A rate that is not in the list, such as 57600, is shown as 38400, and UpdateControls then takes
// that as the page's rate.
int BaudIndex(int32_t baud)
{
    const auto it = std::find(kBaudRates.begin(), kBaudRates.end(), baud);
    return it == kBaudRates.end() ? kDefaultBaudIndex : static_cast<int>(it - kBaudRates.begin());
}

// What a COM list entry says of its adapter: " (/dev/ttyUSB0, usb-FTDI_..._A1-if00-port0,
// serial number A1)", " (absent: ...)" for an adapter not plugged in, "" for none.
std::string ComPortAdapterText(const SerialAdapter& adapter)
{
    // Joins the stable name and the telling-apart text, with a comma only when both are there. An
    // absent adapter with neither is named by its identity, and one without an identity gives no
    // text at all.
    std::string names = adapter.stableName;
    if (!adapter.tellApart.empty())
        names += (names.empty() ? "" : ", ") + adapter.tellApart;
    if (!adapter.Exists())
        return adapter.identity.empty() ? ""
                                        : " (absent: " + (names.empty() ? adapter.identity : names) + ")";
    return " (" + adapter.device + (names.empty() ? "" : ", " + names) + ")";
}

// The decimal number after "COM" in a COM list entry ("COM3" or "COM3 (/dev/ttyS2)").
bool ComNumber(const std::string& text, uint8_t& number)
{
    // The shortest entry is "COM" and one digit. Whatever follows the digits is ignored, as
    // ComPortAdapterText and LoadControls add their notes there.
    if (text.size() < 4 || text.compare(0, 3, "COM") != 0)
        return false;
    unsigned value = 0;
    size_t i = 3;
    // The loop ends as soon as the value passes 255, so a long row of digits cannot overflow it:
    // "COM2567" stops at 256 and is refused. i still at 3 means that no digit followed "COM".
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value <= 255; ++i)
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    if (i == 3 || value > 255)
        return false;
    number = static_cast<uint8_t>(value);
    return true;
}

} // namespace

// The three check boxes share UpdateControls, since each of them both enables controls and changes
// a member.
CSettings_Network::CSettings_Network(ui::Context& context)
    : ui::PropertyPage(context, "Network", DluSize(411, 174))
{
    BuildControls();
    MapCommand(IDC_CHECK_BACNETIP, [this] { UpdateControls(); });
    MapCommand(IDC_CHECK_BACNETETH, [this] { UpdateControls(); });
    MapCommand(IDC_CHECK_MSTP, [this] { UpdateControls(); });
    MapCommand(IDC_BUTTON_REFRESH_ADAPTERS, [this] { RefreshAdapters(); });
}

void CSettings_Network::BuildControls()
{
    AddControl<ui::StaticText>(IDC_SETTINGS_STATIC, Dlu(7, 7, 90, 62), "Networks", true);
    m_checkIP = &AddControl<ui::CheckBox>(IDC_CHECK_BACNETIP, Dlu(14, 20, 49, 10), "BACnet IP");
    m_checkEth = &AddControl<ui::CheckBox>(IDC_CHECK_BACNETETH, Dlu(14, 35, 70, 10), "BACnet Ethernet");
    m_checkMSTP = &AddControl<ui::CheckBox>(IDC_CHECK_MSTP, Dlu(14, 49, 59, 10), "BACnet MSTP");
    AddControl<ui::StaticText>(IDC_SETTINGS_STATIC, Dlu(101, 7, 134, 34), "BACnet IP ", true);
    AddControl<ui::StaticText>(IDC_SETTINGS_STATIC, Dlu(110, 23, 51, 8), "BACnet IP Port ");
    m_portEdit = &AddControl<ui::Edit>(IDC_EDIT_BACNETIP_PORT, Dlu(166, 20, 62, 14));
    AddControl<ui::StaticText>(IDC_SETTINGS_STATIC, Dlu(102, 43, 131, 18),
                               "* BACnet MSTP MAC address must be unique on the MSTP network. ");
    AddControl<ui::StaticText>(IDC_SETTINGS_STATIC, Dlu(239, 7, 165, 62), "BACnet MSTP", true);
    AddControl<ui::StaticText>(IDC_SETTINGS_STATIC, Dlu(246, 23, 36, 8), "Comm port");
    m_comPort = &AddControl<ui::ComboBox>(IDC_COMBO_COMPORT, Dlu(308, 20, 88, 30));
    AddControl<ui::StaticText>(IDC_SETTINGS_STATIC, Dlu(246, 37, 32, 8), "Baud rate");
    m_baudRate = &AddControl<ui::ComboBox>(IDC_COMBO_BAUDRATE, Dlu(308, 35, 88, 30));
    AddControl<ui::StaticText>(IDC_SETTINGS_STATIC, Dlu(246, 51, 43, 8), "MAC address");
    m_station = &AddControl<ui::ComboBox>(IDC_COMBO_MSTP_MAC, Dlu(308, 49, 88, 30));
    AddControl<ui::StaticText>(IDC_SETTINGS_STATIC, Dlu(7, 68, 397, 98), "Select a network device ", true);
    m_adapters = &AddControl<ui::ListControl>(IDC_LIST_ADAPTERS, Dlu(14, 82, 382, 62),
                                              ui::ListStyle{.singleSelection = true, .fullRowSelect = true});
    AddControl<ui::Button>(IDC_BUTTON_REFRESH_ADAPTERS, Dlu(346, 146, 50, 14), "Refresh");
}

// Replaces where the adapter list comes from, for all pages; an empty source brings back
// ListCaptureAdapters. It takes effect at the next refresh.
void CSettings_Network::SetAdapterSource(AdapterSource source)
{
    std::lock_guard<std::mutex> lock(g_sourceMutex);
    g_adapterSource = std::move(source);
}

// Has to run before the sheet opens. Until LoadControls has run, UpdateControls leaves these
// members alone, so an OK given before then hands back the stored settings unchanged.
void CSettings_Network::CopyFrom(const AppSettings& settings)
{
    m_bEnabledBACnetIP = settings.bEnabledBACnetIP;
    m_bEnabledBACnetEth = settings.bEnabledBACnetEth;
    m_bEnabledBACnetMSTP = settings.bEnabledBACnetMSTP;
    m_iMSTPBaudRate = settings.iMSTPBaudRate;
    m_iMSTPCommPort = settings.iMSTPCommPort;
    m_iMSTPMacAddress = settings.iMSTPMacAddress;
    m_bacnet_port = settings.bacnet_port;
    CopyText(m_csSelectedDeviceName,
             FieldText(settings.csSelectedDeviceName, sizeof settings.csSelectedDeviceName));
    CopyText(m_csSelectedDeviceAddress,
             FieldText(settings.csSelectedDeviceAddress, sizeof settings.csSelectedDeviceAddress));
}

bool CSettings_Network::OnInitDialog()
{
    // Rows and columns are cleared first, so that a repeated initialisation does not double them.
    m_adapters->DeleteAllItems();
    while (m_adapters->GetColumnCount() > 0)
        m_adapters->DeleteColumn(0);
    m_adapters->InsertColumn(ColumnId, "ID", 25);
    m_adapters->InsertColumn(ColumnAddress, "IP address", 85);
    m_adapters->InsertColumn(ColumnName, "Name", 400);
    // The description column has no width, so the operator does not see it. It carries the
    // adapter's device name, which SelectAdapterRow and UpdateControls read back from the row.
    m_adapters->InsertColumn(ColumnDescription, "Description", 0);

    m_baudRate->ResetContent();
    for (int32_t baud : kBaudRates)
        m_baudRate->AddString(std::to_string(baud));

    m_station->ResetContent();
    // Stations are added in order from 0, so a row's index is its station number; LoadControls and
    // UpdateControls rely on that.
    for (int station = 0; station < kStationCount; ++station)
    {
        char text[32];
        std::snprintf(text, sizeof text, "% 3d  (0x%02X)", station, station);
        m_station->AddString(text);
    }

    m_portEdit->SetWindowText(std::to_string(m_portEditValue));
    // Must be false before UpdateControls runs: the controls are still empty here, and only their
    // enabling may be set.
    m_loaded = false;
    UpdateControls();
    SetTimer(kTimerLoad, 1);
    return true;
}

void CSettings_Network::OnTimer(unsigned id)
{
    if (id != kTimerLoad)
        return;
    // Stopped before loading, so the load runs once even if it shows a message box that lets
    // further timer events in.
    KillTimer(kTimerLoad);
    LoadControls();
}

// Fills the controls from theSettings once the page is shown.
void CSettings_Network::LoadControls()
{
    // Station 255 stands for none and selects nothing; UpdateControls turns an empty selection
    // back into 255.
    m_station->SetCurSel(theSettings.iMSTPMacAddress == kNoStation ? -1 : theSettings.iMSTPMacAddress);
    m_baudRate->SetCurSel(BaudIndex(theSettings.iMSTPBaudRate));

    m_comPort->ResetContent();
    const SerialAdapter inUse = theMainWindowSeams.networkDrivers != nullptr
                                    ? theMainWindowSeams.networkDrivers->SerialLineInUse()
                                    : SerialAdapter{};
    // The entries are gathered first and put into the box afterwards, because whether the line's
    // adapter shows under any number is known only after the whole pass.
    std::vector<std::string> entries;
    bool inUseShown = false;
    for (int com = 0; com < kComPortCount; ++com)
    {
        // The adapter behind the number, so that the operator can tell the adapters
        // apart, and which one the MS/TP line runs on.
        const SerialAdapter adapter = com > 0 ? LookUpSerialPort(com) : SerialAdapter{};
        entries.push_back("COM" + std::to_string(com) + ComPortAdapterText(adapter));
        if (inUse.present && adapter.present && IsSameSerialAdapter(inUse, adapter))
        {
            entries.back() += " - in use";
            inUseShown = true;
        }
    }
    // The line runs on an adapter its COM number no longer names: the entry of
    // that number says so.
    if (inUse.present && !inUseShown && theSettings.iMSTPCommPort < kComPortCount)
        entries[theSettings.iMSTPCommPort] += " - not the adapter in use, " + SerialAdapterText(inUse);
    for (int com = 0; com < kComPortCount; ++com)
    {
        // The row is taken from AddString, not assumed to equal the COM number. UpdateControls
        // likewise reads the number out of the entry's text.
        const int row = m_comPort->AddString(entries[static_cast<size_t>(com)]);
        if (com == theSettings.iMSTPCommPort)
            m_comPort->SetCurSel(row);
    }

    RefreshAdapters();

    m_portEditValue = theSettings.bacnet_port;
    m_checkIP->SetCheck(theSettings.bEnabledBACnetIP ? 1 : 0);
    m_checkEth->SetCheck(theSettings.bEnabledBACnetEth ? 1 : 0);
    m_checkMSTP->SetCheck(theSettings.bEnabledBACnetMSTP ? 1 : 0);
    m_portEdit->SetWindowText(std::to_string(m_portEditValue));
    // Set only when every control holds its stored value. Any earlier, a change reported while the
    // controls are being filled would copy half-filled ones into the members.
    m_loaded = true;
    UpdateControls();
}

// Lists one row per IPv4 address, so an adapter with two addresses takes two rows and one without
// an address takes none. When listing fails the list stays empty, and UpdateControls then keeps
// the adapter chosen before.
void CSettings_Network::RefreshAdapters()
{
    m_adapters->DeleteAllItems();
    std::vector<CaptureAdapter> adapters;
    std::string error;
    if (!ListAdapters(adapters, error))
    {
        GetContext().AppMessageBox(kNoDevicesText, ui::MB_OK);
        return;
    }
    int id = 0;
    for (const CaptureAdapter& adapter : adapters)
    {
        // Most adapters have no description here: they are listed under their name.
        const std::string name =
            adapter.description.empty() ? adapter.name : RemoveAll(adapter.description, "Network adapter ");
        for (uint32_t address : adapter.ipv4)
        {
            // Each row goes on top, so the last one found comes first.
            m_adapters->InsertItem(0, std::to_string(id++));
            m_adapters->SetItemText(0, ColumnAddress, DottedAddress(address));
            m_adapters->SetItemText(0, ColumnName, name);
            m_adapters->SetItemText(0, ColumnDescription, adapter.name);
        }
    }
    SelectAdapterRow();
    if (m_adapters->GetItemCount() == 0)
        SeamShowFYI(8, kFYIBoxWarning);
}

// Selects the row of the stored adapter. Of several rows of that adapter (one per
// address) the one with the stored address wins, so that opening the sheet and
// pressing OK never swaps the address; without it the top one is taken.
void CSettings_Network::SelectAdapterRow()
{
    const std::string stored =
        FieldText(theSettings.csSelectedDeviceName, sizeof theSettings.csSelectedDeviceName);
    const std::string storedAddress =
        FieldText(theSettings.csSelectedDeviceAddress, sizeof theSettings.csSelectedDeviceAddress);
    int topMatch = -1;
    int addressMatch = -1;
    for (int row = 0; row < m_adapters->GetItemCount(); ++row)
    {
        const std::string device = RemoveAll(m_adapters->GetItemText(row, ColumnDescription), "rpcap://");
        if (!ui::TextEqualNoCase(device, stored))
            continue;
        if (topMatch < 0)
            topMatch = row;
        if (addressMatch < 0 && m_adapters->GetItemText(row, ColumnAddress) == storedAddress)
            addressMatch = row;
    }
    const int chosen = addressMatch >= 0 ? addressMatch : topMatch;
    if (chosen >= 0)
        m_adapters->SetSelected(chosen, true);
}

// Takes decimal digits with spaces around them: " 47808 " gives 47808, while an empty text, a sign
// or a space between digits gives false. The value is written only on success. The port range is
// left to the callers: 70000 is read here and refused there.
bool CSettings_Network::ReadPortEdit(uint32_t& value) const
{
    std::string text = m_portEdit->GetWindowText();
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos)
        return false;
    text = text.substr(first, last - first + 1);
    uint64_t number = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(c - '0');
        // Checked after each digit, so the 64-bit number cannot overflow however long the text is.
        if (number > UINT32_MAX)
            return false;
    }
    value = static_cast<uint32_t>(number);
    return true;
}

// Runs after every change and does two things: it enables the controls of the links that are
// checked, then copies all controls into the members. The adapter list serves both BACnet/IP and
// Ethernet, so either one enables it.
void CSettings_Network::UpdateControls()
{
    const bool ip = m_checkIP->GetCheck() == 1;
    const bool eth = m_checkEth->GetCheck() == 1;
    const bool mstp = m_checkMSTP->GetCheck() == 1;
    m_adapters->EnableWindow(ip || eth);
    m_portEdit->EnableWindow(ip);
    m_comPort->EnableWindow(mstp);
    m_baudRate->EnableWindow(mstp);
    m_station->EnableWindow(mstp);
    // Before the controls are loaded they would only clear the members.
    if (!m_loaded)
        return;

    // A text that is no port yet (while it is typed) keeps the last port; it is
    // checked, with one message, when the page is left.
    uint32_t value = 0;
    if (ReadPortEdit(value) && value <= UINT16_MAX)
        m_portEditValue = value;

    m_bEnabledBACnetIP = ip ? 1 : 0;
    m_bEnabledBACnetEth = eth ? 1 : 0;
    m_bEnabledBACnetMSTP = mstp ? 1 : 0;
    const int station = m_station->GetCurSel();
    m_iMSTPMacAddress = station < 0 ? kNoStation : static_cast<uint8_t>(station);
    m_bacnet_port = static_cast<uint16_t>(m_portEditValue & 0xFFFF);

    // With no entry selected, or one whose number cannot be read, the last COM port stays.
    const int com = m_comPort->GetCurSel();
    if (com >= 0)
    {
        uint8_t number = 0;
        if (ComNumber(m_comPort->GetLBText(com), number))
            m_iMSTPCommPort = number;
    }

    const int baud = m_baudRate->GetCurSel();
    m_iMSTPBaudRate = baud >= 0 && baud < static_cast<int>(kBaudRates.size())
                          ? kBaudRates[static_cast<size_t>(baud)]
                          : kBaudRates[kDefaultBaudIndex];

    // With no row selected the last adapter stays, so a stored adapter that is not listed just now
    // is not lost. Name and address come from the same row and change together.
    const int row = m_adapters->GetNextSelected();
    if (m_adapters->GetItemCount() > 0 && row >= 0)
    {
        CopyText(m_csSelectedDeviceName,
                 RemoveAll(m_adapters->GetItemText(row, ColumnDescription), "rpcap://"));
        CopyText(m_csSelectedDeviceAddress, m_adapters->GetItemText(row, ColumnAddress));
    }
}

bool CSettings_Network::OnKillActive()
{
    // Before loading, the edit does not yet hold the stored port, so there is nothing to check.
    if (!m_loaded)
        return true;
    uint32_t value = 0;
    if (!ReadPortEdit(value) || value > UINT16_MAX)
    {
        GetContext().AppMessageBox(kPortRangeText, ui::MB_OK | ui::MB_ICONWARNING);
        return false;
    }
    // Takes over the checked port and the other controls once more, so the members are current
    // when the page is left.
    UpdateControls();
    return true;
}

// Only the port text and the selections are handled here; the check boxes and the Refresh button
// come through MapCommand.
void CSettings_Network::OnNotify(const ui::Event& event)
{
    const bool edited = event.id == IDC_EDIT_BACNETIP_PORT && event.notify == ui::Notify::TextChanged;
    const bool chosen = event.notify == ui::Notify::SelChange &&
                        (event.id == IDC_COMBO_COMPORT || event.id == IDC_COMBO_BAUDRATE ||
                         event.id == IDC_COMBO_MSTP_MAC || event.id == IDC_LIST_ADAPTERS);
    if (edited || chosen)
        UpdateControls();
}
