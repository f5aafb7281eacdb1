// Toolkit-neutral control models: the base, static text, buttons, check box, radio group,
// image, IP address field, edit and combo. A back end mirrors them through an observer.
#pragma once

#include "platform/ui/Event.h"
#include "platform/ui/UiTypes.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui
{

class Window;
class Control;

enum class ControlKind
{
    Static,
    GroupBox,
    Button,
    CheckBox,
    RadioGroup,
    Image,
    IpAddress,
    Edit,
    Combo,
    Tree,
    List,
    SizeGrip,
};

// What changed in a control, so that a back end can update its native widget.
enum class ChangeKind
{
    Geometry,
    Visible,
    Enabled,
    Text,
    Value,        // check state, radio choice, image, address, combo selection
    Selection,    // edit selection, tree selection, list selection
    Items,        // combo rows, list rows or columns rebuilt
    ItemInserted, // tree `item` / list `row`
    ItemDeleted,  // tree `item` (and its subtree) / list `row`
    ItemText,     // tree `item` / list `row`,`column`
    ItemExpanded, // tree `item`
    ItemCheck,    // list `row`
    Cleared,
    Focus, // the program gave the control the keyboard
};

struct Change
{
    ChangeKind kind;
    TreeItem item{};
    int row = -1;
    int column = -1;
};

class ControlObserver
{
  public:
    virtual ~ControlObserver() = default;
    virtual void ControlChanged(Control& control, const Change& change) = 0;
};

class Control
{
  public:
    Control(Window& owner, int id, ControlKind kind, Rect rect, std::string text);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    int Id() const { return m_id; }
    ControlKind Kind() const { return m_kind; }
    Window& Owner() const { return m_owner; }

    const Rect& GetRect() const { return m_rect; }
    void MoveWindow(const Rect& rect);
    bool IsVisible() const { return m_visible; }
    void ShowWindow(bool show);
    bool IsEnabled() const { return m_enabled; }
    void EnableWindow(bool enable);
    const std::string& GetWindowText() const { return m_text; }
    virtual void SetWindowText(const std::string& text);

    // Click notification wanted (static texts and images that act as links).
    bool NotifiesClicks() const { return m_notify; }
    void SetNotifyClicks(bool on) { m_notify = on; }

    void SetObserver(ControlObserver* observer) { m_observer = observer; }

    // Gives this control the keyboard: its window routes the operator's keys here
    // (headless), and the back end moves its native focus here.
    void SetFocus();
    // Keyboard input routed to this control by its window.
    virtual void HandleKey(const Event&) {}

  protected:
    void Notify(const Change& change);
    void SetTextSilently(const std::string& text) { m_text = text; }

  private:
    Window& m_owner;
    int m_id;
    ControlKind m_kind;
    Rect m_rect;
    std::string m_text;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_notify = false;
    ControlObserver* m_observer = nullptr;
};

class StaticText : public Control
{
  public:
    StaticText(Window& owner, int id, Rect rect, std::string text, bool group = false)
        : Control(owner, id, group ? ControlKind::GroupBox : ControlKind::Static, rect, std::move(text))
    {
    }
};

// The grip in the bottom-right corner of a resizable window.
class SizeGrip : public Control
{
  public:
    SizeGrip(Window& owner, int id, Rect rect) : Control(owner, id, ControlKind::SizeGrip, rect, {}) {}
};

class Button : public Control
{
  public:
    Button(Window& owner, int id, Rect rect, std::string text, bool isDefault = false)
        : Control(owner, id, ControlKind::Button, rect, std::move(text)), m_default(isDefault)
    {
    }
    bool IsDefault() const { return m_default; }
    // A picture button shows image number `image` (0: its text).
    int GetImage() const { return m_image; }
    void SetImage(int image);

  private:
    bool m_default;
    int m_image = 0;
};

class CheckBox : public Control
{
  public:
    CheckBox(Window& owner, int id, Rect rect, std::string text)
        : Control(owner, id, ControlKind::CheckBox, rect, std::move(text))
    {
    }
    int GetCheck() const { return m_check; }
    void SetCheck(int state);

  private:
    int m_check = 0;
};

// A group of radio buttons that exchange one index; each button has its own id.
class RadioGroup : public Control
{
  public:
    struct Option
    {
        int id;
        std::string text;
        Rect rect;
    };
    RadioGroup(Window& owner, int firstId, std::vector<Option> options);
    const std::vector<Option>& Options() const { return m_options; }
    int GetSelected() const { return m_selected; }
    void SetSelected(int index);
    int IndexOfId(int id) const;

  private:
    std::vector<Option> m_options;
    int m_selected = -1;
};

// A picture showing one of several images, named by number.
class Image : public Control
{
  public:
    Image(Window& owner, int id, Rect rect, int image)
        : Control(owner, id, ControlKind::Image, rect, {}), m_image(image)
    {
    }
    int GetImage() const { return m_image; }
    void SetImage(int image);

  private:
    int m_image;
};

// An IPv4 address field: four octets, each field possibly blank.
class IpAddressField : public Control
{
  public:
    IpAddressField(Window& owner, int id, Rect rect) : Control(owner, id, ControlKind::IpAddress, rect, {}) {}
    void SetAddress(const std::array<uint8_t, 4>& octets);
    // Number of fields that are not blank; the octets of blank fields read 0.
    int GetAddress(std::array<uint8_t, 4>& octets) const;
    void ClearAddress();
    bool IsBlank() const { return m_filled == 0; }
    // Parses "a.b.c.d" typed by the operator; false and no change when malformed.
    bool SetFromText(const std::string& text);
    // What the operator has typed so far ("127.0..", see IpAddressText): blank
    // fields read 0 and are not counted by GetAddress. Malformed text is ignored.
    void TakeTypedText(const std::string& text);

  private:
    std::array<uint8_t, 4> m_octets{};
    int m_filled = 0;
};

class Edit;

// Takes over an edit's keyboard and clipboard messages (a masked edit).
// Each returns true when it handled the message, false for the edit's own handling.
class EditKeyHook
{
  public:
    virtual ~EditKeyHook() = default;
    virtual bool OnChar(Edit& edit, char32_t ch) = 0;
    virtual bool OnKeyDown(Edit& edit, unsigned key) = 0;
    virtual bool OnKeyUp(Edit& edit, unsigned key) = 0;
    virtual bool OnCut(Edit& edit) = 0;
    virtual bool OnClear(Edit& edit) = 0;
    virtual bool OnPaste(Edit& edit) = 0;
};

struct EditStyle
{
    bool readOnly = false;
    bool multiLine = false;
    bool number = false;
    bool vScroll = false;
};

class Edit : public Control
{
  public:
    using Style = EditStyle;
    Edit(Window& owner, int id, Rect rect, Style style = {})
        : Control(owner, id, ControlKind::Edit, rect, {}), m_style(style)
    {
    }
    const Style& GetStyle() const { return m_style; }
    void SetReadOnly(bool on);

    // Setting the text puts the caret at the start.
    void SetWindowText(const std::string& text) override;
    // Text typed in a native widget: taken over with the caret the widget reports.
    void TakeNativeText(const std::string& text, int selStart, int selEnd);
    std::u32string GetText32() const;
    int Length() const;

    // Selection in code points; both ends are kept within the text and ordered.
    void GetSel(int& start, int& end) const
    {
        start = m_selStart;
        end = m_selEnd;
    }
    void SetSel(int start, int end);
    void ReplaceSel(const std::string& text);

    void Cut();
    void Copy();
    void Paste();
    void Clear();

    void SetKeyHook(EditKeyHook* hook) { m_hook = hook; }
    bool HasKeyHook() const { return m_hook != nullptr; }
    void HandleKey(const Event& ev) override;

  private:
    void DefaultChar(char32_t ch);
    void DefaultKeyDown(unsigned key, unsigned modifiers);
    void DeleteSelection();

    Style m_style;
    int m_selStart = 0;
    int m_selEnd = 0;
    int m_anchor = 0; // the end that stays when Shift moves the caret
    int m_caret = 0;
    EditKeyHook* m_hook = nullptr;
};

struct ComboStyle
{
    bool sorted = false;
    bool dropList = true; // false: the text can be typed
};

class ComboBox : public Control
{
  public:
    using Style = ComboStyle;
    ComboBox(Window& owner, int id, Rect rect, Style style = {})
        : Control(owner, id, ControlKind::Combo, rect, {}), m_style(style)
    {
    }
    const Style& GetStyle() const { return m_style; }

    int AddString(const std::string& text);               // index of the new row
    int InsertString(int index, const std::string& text); // -1 appends; -1 on a bad index
    int DeleteString(int index);                          // rows left, or -1
    void ResetContent();
    int GetCount() const { return static_cast<int>(m_rows.size()); }
    int GetCurSel() const { return m_cur; }
    int SetCurSel(int index); // index, or -1 when none is selected
    bool GetLBText(int index, std::string& text) const;
    std::string GetLBText(int index) const;
    int FindStringExact(int startAfter, const std::string& text) const;
    void SetItemData(int index, uint32_t data);
    uint32_t GetItemData(int index) const;
    // Selection made by the operator in the native widget.
    void TakeNativeSelection(int index);

  private:
    struct Row
    {
        std::string text;
        uint32_t data = 0;
    };
    Style m_style;
    std::vector<Row> m_rows;
    int m_cur = -1;
};

// Case-insensitive order of sorted lists.
bool TextLess(const std::string& a, const std::string& b);
bool TextEqualNoCase(const std::string& a, const std::string& b);

} // namespace ui
