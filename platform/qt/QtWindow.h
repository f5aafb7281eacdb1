// One native Qt window mirroring a window model of the widget layer and its controls.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/ListControl.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/Window.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <map>
#include <vector>

class QtBackend;
class QMainWindow;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QTableWidget;
class QLabel;

class QtWindow final : public ui::ControlObserver
{
  public:
    QtWindow(QtBackend& backend, ui::Window& model, QWidget* parentClient);
    ~QtWindow() override;

    ui::Window& Model() const { return m_model; }
    // The top-level widget (or the child widget of a page).
    QWidget* Widget() const { return m_top.data(); }
    // The widget whose area is the model's client area.
    QWidget* Client() const { return m_client; }
    QMainWindow* MainWindow() const { return m_main; }

    void AddControl(ui::Control& control);
    void Show(bool shown);
    // Shown where the window manager puts it, the keyboard left where it is.
    void ShowWithoutActivating();
    // Whether its last showing left the keyboard where it was.
    bool ShownWithoutKeyboard() const { return m_shownWithoutKeyboard; }
    // To the front of the other windows, with the input focus.
    void Raise();
    void UpdateCaption();
    void UpdateClientSize();
    void UpdateMinTrackSize();
    void RebuildMenuBar();
    void SetModal(bool modal);

    // Reported by the native widgets.
    void ClientResized(int width, int height);
    void CloseRequested();
    void WindowKey(unsigned key);

    void ControlChanged(ui::Control& control, const ui::Change& change) override;

    // For the test hook: the native tree's item count, or -1 without a tree.
    int TreeItemCount() const;
    QString StatusText() const;
    // For the test hook: the native tree's geometry as "x,y,width,height".
    QString TreeGeometry() const;
    // For the test hook: the window's caption, geometry, controls with their texts
    // and geometry, the tree's items (a line each, indented by depth), the commands
    // that have a handler, and a "clipped=" line for each text that does not fit.
    QString Describe() const;
    // The texts of labels, buttons, check boxes, radio buttons and group boxes
    // that do not fit their control, as "id|text|needed WxH|has WxH".
    QStringList ClippedTexts() const;

  private:
    ui::Event MakeEvent(ui::EventKind kind, int id, bool withCursor = true) const;
    void PostNotify(int id, ui::Notify code, ui::TreeItem item = {}, int row = -1);
    // The native widget of a control: one builder per kind of control.
    QWidget* CreateWidget(ui::Control& control);
    QWidget* BuildLabel(ui::Control& control);
    QWidget* BuildButton(ui::Button& control);
    QWidget* BuildCheckBox(ui::Control& control);
    QWidget* BuildRadioGroup(ui::RadioGroup& control);
    QWidget* BuildIpAddress(ui::IpAddressField& field);
    QWidget* BuildMultiLineEdit(ui::Edit& edit);
    QWidget* BuildLineEdit(ui::Edit& edit);
    QWidget* BuildCombo(ui::ComboBox& control);
    QWidget* BuildTree(ui::TreeControl& model);
    QWidget* BuildList(ui::ListControl& list);
    void ApplyCommon(ui::Control& control, QWidget* widget);
    void FitLabel(QLabel* label, const ui::Control& control);
    void SyncValue(ui::Control& control, QWidget* widget);
    void SyncEdit(ui::Edit& edit, QWidget* widget);
    void SyncTreeChange(ui::TreeControl& tree, QTreeWidget* widget, const ui::Change& change);
    void InsertTreeItem(ui::TreeControl& tree, QTreeWidget* widget, ui::TreeItem item);
    void RebuildTable(ui::ListControl& list, QTableWidget* table);

    QtBackend& m_backend;
    ui::Window& m_model;
    QPointer<QWidget> m_top;
    QMainWindow* m_main = nullptr;
    QWidget* m_client = nullptr;
    std::map<const ui::Control*, QWidget*> m_widgets;
    std::map<uint64_t, QTreeWidgetItem*> m_treeItems;
    int m_updating = 0;                        // native changes made by us are not reported back
    const ui::Control* m_focusOwner = nullptr; // had the focus when it was disabled
    bool m_shownWithoutKeyboard = false;
};
