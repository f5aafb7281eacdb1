// The FYI catalogue, the note box and the notes in the device tree.
#include "app/notes/FYIMessages.h"

#include "app/notes/Channels.h"
#include "app/tree/TreeText.h"
#include "platform/ui/Context.h"
#include "platform/ui/DataExchange.h"
#include "settings/DebugLog.h"

#include <cstdio>

// Looks up numbered notes in a constant table and presents them in a modal box or as items in a
// tree. For a box, ShowFYI builds the text, logs it and hands it to ShowFYIDialog, which fills a
// CFYIMessageDlg before running it and reads the pressed button from m_result. For the tree, the
// title built by GetFYITitle is the key by which a note is found again, so adding and removing
// both depend on it staying the same. Nothing is kept between calls apart from the items in the
// tree itself.
extern bool g_bShuttingDown;

// Has no data members, and kNotes is built from constants, so titles and texts can be looked up
// even while other globals are still being constructed.
CFYIMessages theFYIMessages;

namespace
{

struct FyiNote
{
    // Must be unique, as Find returns the first match and a second row with the same number would
    // never be reached. Gaps are allowed: 17 has no row.
    unsigned number;
    const char* title; // null: the note has no title
    // Must be set in every row, unlike the title: GetFYIText appends it to a std::string without a
    // null test.
    const char* text;
};

// clang-format off
const FyiNote kNotes[] = {
    {1, "No Networks are enabled.",
         "No Networks are currently enabled. \n"
         "\n"
         "Before this application can find any new BACnet devices/objects it needs to know what networks to scan. \n"
         "\n"
         "Enable one or more networks from the settings dialog."},
    {2, "Reading the object list from this device with object index method. ",
         "Reading the 'object list' from a device with 'object index method'.\n"
         "\n"
         "If a device does not support reading the 'object list' of a device in a single message or there are too many objects to fit in a single message. This application will automatically switch over to using the Object index method Instead of reading all the objects in one message the application will read each object one by one. "
         "This method will consume more bandwidth on the network and take more time to complete its scans. \n"
         "\n"
         "You can disable this application from using the object index method from the settings dialog."},
    {3, "Object index method is disabled. ",
         "Reading the 'object list' from a device with 'object index method' has been disabled. \n"
         "\n"
         "If a device does not support reading the 'object list' of a device in a single message or there are too many objects to fit in a single message. "
         "The 'object list' will not be read. Normally this application would automatically switch over to reading the 'object list' with the 'object index method' but it has been disabled in the settings dialog. \n"
         "\n"
         "You can enable the object index method in the settings dialog.\n"},
    {4, "A newer version of this utility is avaliable.",
         "There is a new version of this application available.\n"
         "Would you like to download the new version of this application?\n"
         "\n"
         "You can disable 'check for updates on start up' in settings dialog. \n"},
    {5, "Error in connecting to the web service",
         "This application cannot create a connection to the web service.\n"
         "\n"
         "Possible causes. \n"
         "- This computer does not have active access to the internet.\n"
         "- Windows firewall has disabled this application from accessing the internet. \n"
         "- The web service is down for maintenance. \n"
         "\n"
         "Please check your internet connection and try again. \n"},
    {6, "No Devices found",
         "No devices have been detected, Have you clicked the discover button?\n"
         "\n"
         "Possible causes: \n"
         "- Check your connection to the device. Is the device is offline, powered down, disconnected, wiring not screwed down, affected by vibration.\n"
         "- Check to see if you are monitoring the proper network. if you are looking for a BACnet IP device make sure that you have the BACnet IP network selected for monitoring in the settings dialog. \n"
         "- Check to make sure that there is enough network bandwidth for the request.\n"
         "\n"
         "BACnet IP/Ethernet: \n"
         "- Check that you are on the same side of the router, this application does not support BBMD.\n"
         "- Check that you are using the correct port for your device, default is 47808.\n"
         "- Check to see if you have a connection to your device by pinging its IP address.\n"
         "\n"
         "BACnet MSTP:\n"
         "- Check that the this applications MAC address does not overlap with anther device on the network. \n"
         "- Check that the network settings are correct, Baudrate, Comport, MAC address. \n"
         "- Check to make sure that this applications MAC address is within the max master range. Default 0-127 \n"
         "- Check to make sure that the MSTP network is good working order and the token is passing between devices property.\n"
         "- Set the max master for this utility to 254. Its an uncommon to see a non slave device with a MAC address above 127.\n"},
    {7, "Local area network",
         "Local area network ID\n"
         "A network ID of zero indicates that the device is on the local area network. "},
    {8, nullptr,
         "No network cards can be found\n"
         "\n"
         "This problem is most commonly caused by;\n"
         "- Not running this application as an administrator. \n"
         "- Your network cards are not supported by Winpcap. \n"},
    {9, "This device does not support read property multiple.",
         "This device does not support 'Read property multiple' messages. \n"
         "\n"
         "It will take longer to discover the objects and properties of this device. "
         "Instead of reading all the available properties that this device supports the application will "
         "read only the required properties as defined by the BACnet spec.\n"
         "\n"
         "You can manually request other properties one at a time from the right click menu. \n"},
    {10, "Read property multiple has been disabled.",
         "'Read property multiple' messages have been disabled for all devices. \n"
         "\n"
         "It will take longer to discover the Objects and properties of this device. "
         "Instead of reading all the available properties that this device supports the application will "
         "read only the required properties as defined by the BACnet spec.\n"
         "\n"
         "You can manually request other properties one at a time from the right click menu. \n"
         "You can enable 'Read property multiple' messages for all devices in the settings dialog.\n"},
    {11, "Read object properties from profile.",
         "Read object properties from profile.\n\n"
         "This device does not support read property multiple. "
         "Instead Quarrow requested the required properties defined by the BACnet spec for this object type."},
    {12, nullptr,
         "The utility is currently in the process of completing anther task. "
         "Please wait until the current process has completed before starting another one."},
    {13, nullptr,
         "Nothing is selected, Please select a item from the tree first and try again. "},
    {14, nullptr,
         "This feature has not been implemented yet"},
    {15, nullptr,
         "No device or object selected. Please select a device or object from the tree first and try again. "},
    {16, nullptr,
         "This utility was not shut down correctly the last time it was run\n"
         "\n"
         "If you encountered a problem, please report it to our support staff. Include as many details as possible about your configuration and the steps you took before encountering the problem. \n"
         "If you require a response please include your contact information with your report. "},
    {18, nullptr,
         "No Updates available at this time."},
    {19, nullptr,
         "Error cannot connect to all the selected networks.\n"
         "\n"
         "If BACnet IP/Ethernet \n"
         "- Check to make sure that you have selected a network card. \n"
         "\n"
         "If BACnet MSTP\n"
         "- Check your comports connection settings. \n"},
    {20, nullptr,
         "Error cannot launch the report. \n"
         "\n"
         "Possible causes \n"
         "- Out of free memory \n"
         "- User Account Control (UAC) has denied access to the file. \n"
         "- There is no application associated with .html (A web browser) \n"
         "\n"
         "Run this utility as an administrator and try again.\n"},
    {21, "BBMD warring",
         "BACnet IP will not find devices on non local networks or different subnets because of its depends on broadcasts to find the devices.\n"
         "To read more about BBMD search the web for 'BACnet BBMD'"},
};
// clang-format on

const FyiNote* Find(unsigned number)
{
    for (const FyiNote& note : kNotes)
        if (note.number == number)
            return &note;
    // Reached for a number without a row, such as 0 or 17. Both callers test for null and fall
    // back on the bare head.
    return nullptr;
}

// Gives 7 as "FYI #007 - " with the dash and "FYI #007" without it. %03u pads to three digits but
// does not cut, so 1234 stays whole.
std::string Head(unsigned number, bool withDash)
{
    // Enough for any 32-bit number: 5 characters, up to 10 digits, 3 for the dash part and the
    // final null make 19.
    char head[32];
    std::snprintf(head, sizeof head, withDash ? "FYI #%03u - " : "FYI #%03u", number);
    return head;
}

// Client layout of the box, in pixels.
constexpr int kWidth = 420;
// The edit, the check box and the buttons are measured back from this height: the edit ends at
// 190, the check box spans 198 to 218 and the buttons 226 to 250. A larger value therefore
// stretches the edit and moves the rest down.
constexpr int kHeight = 260;

} // namespace

// Creates the buttons of both layouts, because m_type is only set after construction; OnInitDialog
// then shows the ones that apply.
CFYIMessageDlg::CFYIMessageDlg(ui::Context& context) : ui::Dialog(context, "FYI ", {kWidth, kHeight})
{
    AddControl<ui::Image>(-1, ui::Rect{10, 10, 42, 42}, 172);
    AddControl<ui::Edit>(IDC_TEXT, ui::Rect{52, 10, kWidth - 10, kHeight - 70},
                         ui::Edit::Style{.readOnly = true, .multiLine = true, .vScroll = true});
    AddControl<ui::CheckBox>(IDC_DONT_SHOW, ui::Rect{52, kHeight - 62, kWidth - 10, kHeight - 42},
                             "Do not show this message box again");
    AddControl<ui::Button>(ui::IDOK, ui::Rect{kWidth - 90, kHeight - 34, kWidth - 10, kHeight - 10}, "OK",
                           true);
    AddControl<ui::Button>(IDC_YES, ui::Rect{kWidth - 180, kHeight - 34, kWidth - 100, kHeight - 10}, "Yes");
    // Lies on exactly the same rectangle as OK, x from 330 to 410. This works because OnInitDialog
    // never shows the two together.
    AddControl<ui::Button>(IDC_NO, ui::Rect{kWidth - 90, kHeight - 34, kWidth - 10, kHeight - 10}, "No");
    MapCommand(ui::IDOK, [this] { OnBnClickedOk(); });
    MapCommand(IDC_YES, [this] { OnBnClickedYes(); });
    MapCommand(IDC_NO, [this] { OnBnClickedNo(); });
}

bool CFYIMessageDlg::OnInitDialog()
{
    UpdateData(false);
    // The mask drops whatever else is combined with the button type, such as an icon flag, which
    // would make a plain comparison fail. Any type other than Yes/No gets the single OK button.
    const bool yesNo = (m_type & ui::MB_TYPEMASK) == ui::MB_YESNO;
    GetDlgItem(ui::IDOK)->ShowWindow(!yesNo);
    GetDlgItem(IDC_YES)->ShowWindow(yesNo);
    GetDlgItem(IDC_NO)->ShowWindow(yesNo);
    SetWindowText(m_caption);
    // Hidden, not removed: DoDataExchange still refers to the control by its ID.
    if (m_hideCheckBox)
        GetDlgItem(IDC_DONT_SHOW)->ShowWindow(false);
    return true;
}

void CFYIMessageDlg::DoDataExchange(bool save)
{
    ui::DDX_Text(*this, save, IDC_TEXT, m_text);
    ui::DDX_Check(*this, save, IDC_DONT_SHOW, m_dontShow);
}

// The result has to be stored before OnOK ends the dialog. All three buttons leave through OnOK,
// so Yes and No are told apart by m_result; a box closed without passing here keeps the initial
// ui::IDCANCEL.
void CFYIMessageDlg::Close(int result)
{
    m_result = result;
    OnOK();
}

void CFYIMessageDlg::OnBnClickedOk()
{
    Close(ui::IDOK);
}

void CFYIMessageDlg::OnBnClickedYes()
{
    Close(ui::IDYES);
}

void CFYIMessageDlg::OnBnClickedNo()
{
    Close(ui::IDNO);
}

// Gives "FYI #007 - Local area network" for 7, but only "FYI #012" for 12, which has no title, and
// "FYI #017" for 17, which has no row. Since the tree is searched by this text, rewording a title
// means that items saved under the old wording no longer match.
std::string CFYIMessages::GetFYITitle(unsigned number) const
{
    const FyiNote* note = Find(number);
    if (!note || !note->title)
        return Head(number, false);
    return Head(number, true) + note->title;
}

// A number without a row yields the bare head, so the box still says which note was asked for.
std::string CFYIMessages::GetFYIText(unsigned number) const
{
    const FyiNote* note = Find(number);
    if (!note)
        return Head(number, false);
    return Head(number, true) + note->text;
}

int CFYIMessages::ShowFYI(unsigned number, bool hideCheckBox, unsigned boxType)
{
    // Tested first, so during shutdown the note is not logged either. 0 is none of the three
    // button results.
    if (g_bShuttingDown)
        return 0;
    const std::string text = GetFYIText(number);
    // Logged before the box opens, so the entry exists while the user has yet to answer, and also
    // when there is no UI context and no box appears.
    WriteDebugLog(text.c_str());
    return ShowFYIDialog(text, Head(number, false), boxType, hideCheckBox);
}

// Returns 0 without a UI context, the same value ShowFYI gives during shutdown, so a caller must
// not take 0 for an answer.
int CFYIMessages::ShowFYIDialog(const std::string& text, const std::string& caption, unsigned boxType,
                                bool hideCheckBox)
{
    ui::Context* context = GetUiContext();
    if (!context)
        return 0;
    std::string shown;
    shown.reserve(text.size() + 16);
    for (const char c : text)
    {
        // Turns "a\nb" into "a\r\nb" for the multi-line edit. The text should come with bare '\n'
        // line ends, since a '\r' already there is kept and another one added.
        if (c == '\n')
            shown += '\r';
        shown += c;
    }
    CFYIMessageDlg dlg(*context);
    // The four fields must be filled before DoModal, because OnInitDialog reads them as the box
    // opens.
    dlg.m_text = shown;
    dlg.m_caption = caption;
    dlg.m_type = boxType;
    dlg.m_hideCheckBox = hideCheckBox;
    dlg.DoModal();
    return dlg.m_result;
}

ui::TreeItem CFYIMessages::AddFYITreeItem(ui::TreeControl* tree, ui::TreeItem parent, unsigned number)
{
    // The null test has to come first, as the parent check dereferences the tree. An empty item
    // tells the caller that nothing was added.
    if (!tree || number == 0 || IsStaleParent(*tree, parent))
        return {};
    // Found by the title compared without blanks at either end, so a note read
    // back from a file (which lost them) is never added twice.
    const std::string title = GetFYITitle(number);
    if (const ui::TreeItem found = FindChildByText(*tree, parent, title))
        return found;
    const ui::TreeItem item = InsertIndexedItem(*tree, title, parent);
    // Only a newly inserted note is logged; one that was already there has returned above. A
    // failed insert passes its empty item on to the caller.
    if (item)
        WriteDebugLog(title.c_str());
    return item;
}

void CFYIMessages::RemoveFYITreeItem(ui::TreeControl* tree, ui::TreeItem parent, unsigned number, int)
{
    if (!tree || number == 0 || IsStaleParent(*tree, parent))
        return;
    // Builds the same title as AddFYITreeItem and searches the same way, so it finds what that
    // method added. At most one child is deleted per call, and a missing note is no error.
    if (const ui::TreeItem found = FindChildByText(*tree, parent, GetFYITitle(number)))
        DeleteIndexedItem(*tree, found);
}
