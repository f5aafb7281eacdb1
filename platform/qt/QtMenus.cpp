// Qt menus from menu models, and the program's pictures by number.
#include "platform/qt/QtMenus.h"

#include <QPainter>

void FillQMenu(QMenu& menu, const ui::Menu& model, const std::function<bool(int)>& enabled)
{
    for (const ui::Menu::Item& item : model.Items()) {
        if (item.separator) {
            menu.addSeparator();
        } else if (item.submenu) {
            FillQMenu(*menu.addMenu(QString::fromStdString(item.text)), *item.submenu, enabled);
        } else {
            QAction* action = menu.addAction(QString::fromStdString(item.text));
            action->setData(item.id);
            action->setEnabled(!item.grayed && enabled(item.id));
        }
    }
}

QPixmap QtImage(int image)
{
    // Link status icons: 13 x 13, one colour on black.
    QColor colour;
    switch (image) {
    case 139: colour = QColor(128, 128, 128); break;
    case 140: colour = QColor(220, 0, 0); break;
    case 141: colour = QColor(0, 200, 0); break;
    default: return {};
    }
    QPixmap pixmap(13, 13);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(2, 2, 9, 9);
    return pixmap;
}
