// Basic types of the widget layer: geometry, handles, codes of boxes and keys.
#pragma once

#include <cstdint>
#include <string>

namespace ui
{

struct Point
{
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

// Message-box types and the buttons they return (the classic desktop codes,
// which the program logic stores and compares as numbers).
enum MessageBoxType : unsigned
{
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100, // the second button, not the first, is the default
};
inline constexpr unsigned MB_TYPEMASK = 0x0F;
inline constexpr unsigned MB_ICONMASK = 0xF0;
inline constexpr unsigned MB_DEFMASK = 0xF00;

enum DialogResult : int
{
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};

// The buttons a message box's keys press: Return the default button (the first, or
// the second with MB_DEFBUTTON2), Escape the one that cancels (Cancel, else No,
// else the only button).
struct MessageBoxKeys
{
    int returnButton;
    int escapeButton;
};
MessageBoxKeys KeysOfMessageBox(unsigned type);

// Virtual key codes of the keys the program reacts to.
enum VirtualKey : unsigned
{
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_SHIFT = 0x10,
    VK_CONTROL = 0x11,
    VK_ESCAPE = 0x1B,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_RIGHT = 0x27,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_KEY_C = 0x43,
    VK_KEY_V = 0x56,
    VK_KEY_X = 0x58,
};

// Modifier bits carried with key events.
enum KeyModifier : unsigned
{
    KM_SHIFT = 1,
    KM_CONTROL = 2,
};

// A tree item handle: slot index and the generation of the item that held
// the slot when the handle was made. The null handle names the root.
struct TreeItem
{
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool IsNull() const { return slot == 0; }
    explicit operator bool() const { return slot != 0; }
    bool operator==(const TreeItem&) const = default;
};
inline constexpr TreeItem TVI_ROOT{};

// Text of the layer is UTF-8; edit positions count code points.
std::u32string Utf8ToU32(const std::string& text);
std::string U32ToUtf8(const std::u32string& text);

} // namespace ui
