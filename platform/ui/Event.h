// Events of the widget layer's queue: input, commands, timers and notifications.
#pragma once

#include "platform/ui/UiTypes.h"

#include <cstdint>
#include <string>

namespace ui
{

using WindowId = uint64_t;

enum class EventKind
{
    Command, // a menu item, button or accelerator: id
    Timer,   // timer id (made by the queue itself when a timer is due)
    Close,   // the window's close box
    Size,    // new client size in `size`
    Char,    // a typed character `ch` for control `id`
    KeyDown, // virtual key `key` with `modifiers` for control `id`
    KeyUp,
    Notify, // a control notification `notify` from control `id`
};

enum class Notify
{
    Click,
    DoubleClick,
    RightClick,
    SelChange,     // tree: `item`; list: `row`; combo: `row`
    ItemExpanded,  // tree: `item`
    ItemCollapsed, // tree: `item`
    TextChanged,   // edit or combo text changed by the operator
};

struct Event
{
    EventKind kind = EventKind::Command;
    WindowId window = 0;
    int id = 0;
    Notify notify = Notify::Click;
    TreeItem item{};
    int row = -1;
    char32_t ch = 0;
    unsigned key = 0;
    unsigned modifiers = 0;
    Point size{};
    Point cursor{}; // screen position of the pointer when the event was made
};

} // namespace ui
