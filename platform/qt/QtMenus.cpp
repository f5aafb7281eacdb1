// Qt menus from menu models, and the program's pictures by number.
#include "platform/qt/QtMenus.h"

#include <QPixmapCache>
#include <QString>

// Turns menu models into Qt menus by recursion, one level per submenu, and turns picture numbers
// into pixmaps through a name table and Qt's shared pixmap cache. The two halves share no state.
// Filling only appends, so a caller that refills a menu has to clear it first.
void FillQMenu(QMenu& menu, const ui::Menu& model, const std::function<bool(int)>& enabled)
{
    for (const ui::Menu::Item& item : model.Items())
    {
        if (item.separator)
        {
            menu.addSeparator();
        }
        else if (item.submenu)
        {
            FillQMenu(*menu.addMenu(QString::fromStdString(item.text)), *item.submenu, enabled);
        }
        else
        {
            QAction* action = menu.addAction(QString::fromStdString(item.text));
            // The triggered handler in QtWindow reads this id back to post the command event.
            action->setData(item.id);
            // The callback runs once here, for items not grayed; later changes need the action
            // updated again.
            action->setEnabled(!item.grayed && enabled(item.id));
        }
    }
}

namespace
{

// The program's pictures by number, drawn by app/images/draw_images.py and built
// into the program as resources.
const char* PictureFile(int image)
{
    switch (image)
    {
    case 136:
        return "banner";
    case 139:
        return "status_link_off";
    case 140:
        return "status_link_alone";
    case 141:
        return "status_link_on";
    case 142:
        return "status_link_lost";
    case 143:
        return "button_close";
    case 145:
        return "button_settings";
    case 156:
        return "button_about";
    case 159:
        return "button_monitor_list";
    case 160:
        return "button_report";
    case 161:
        return "button_refresh";
    case 162:
        return "button_discover";
    case 165:
        return "button_remove";
    case 166:
        return "button_load";
    case 167:
        return "button_save";
    case 172:
        return "info_sign";
    case 177:
        return "error_sign";
    default:
        return nullptr;
    }
}

} // namespace

QPixmap QtImage(int image)
{
    const char* file = PictureFile(image);
    // Number 0, a button without a picture, ends here too and gets an empty icon.
    if (!file)
        return {};
    QPixmap pixmap;
    // The file name is the cache key: 136 gives "banner", loaded from ":/images/banner.png" on a
    // miss. The cache may evict entries, so a later call can load again.
    if (!QPixmapCache::find(file, &pixmap))
    {
        pixmap.load(QString(":/images/%1.png").arg(file));
        QPixmapCache::insert(file, pixmap);
    }
    return pixmap;
}
