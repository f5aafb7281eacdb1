// Placing the controls of the request dialogs: templates are drawn in dialog units and
// turned into the widget layer's pixels here, so every dialog keeps its designed proportions.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/Window.h"

#include <string>

namespace DialogLayout
{

// A dialog unit is a quarter of the dialog font's average character width and an
// eighth of its height (6 x 13 pixels for the usual dialog font).
constexpr int X(int units)
{
    return units * 3 / 2;
}
constexpr int Y(int units)
{
    return units * 13 / 8;
}

// Rectangle of a control at (x, y) with width w and height h, all in dialog units.
constexpr ui::Rect Units(int x, int y, int w, int h)
{
    return {X(x), Y(y), X(x + w), Y(y + h)};
}

// Client size of a dialog of w x h dialog units.
constexpr ui::Point Size(int w, int h)
{
    return {X(w), Y(h)};
}

// Static texts carry no id of their own.
inline constexpr int kStaticId = -1;

inline ui::StaticText& Label(ui::Window& dlg, int x, int y, int w, int h, std::string text)
{
    return dlg.AddControl<ui::StaticText>(kStaticId, Units(x, y, w, h), std::move(text));
}

inline ui::StaticText& Group(ui::Window& dlg, int x, int y, int w, int h, std::string text)
{
    return dlg.AddControl<ui::StaticText>(kStaticId, Units(x, y, w, h), std::move(text), true);
}

// The two buttons in the bottom-right corner of a dialog of w x h units: the default
// button (IDOK) left of the other one (IDCANCEL).
inline void ButtonPair(ui::Window& dlg, int w, int h, std::string okText, std::string cancelText)
{
    dlg.AddControl<ui::Button>(ui::IDOK, Units(w - 115, h - 21, 50, 14), std::move(okText), true);
    dlg.AddControl<ui::Button>(ui::IDCANCEL, Units(w - 57, h - 21, 50, 14), std::move(cancelText));
}

} // namespace DialogLayout
