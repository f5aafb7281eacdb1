// Qt helpers shared by the windows and the back end: menus from menu models, pictures by number.
#pragma once

#include "platform/ui/Menu.h"

#include <QMenu>
#include <QPixmap>

#include <functional>

// Fills a Qt menu from a menu model; each command action carries its id as data.
void FillQMenu(QMenu& menu, const ui::Menu& model, const std::function<bool(int)>& enabled);

// The picture of an image number (buttons, banner, status icons); a null pixmap when unknown.
QPixmap QtImage(int image);
