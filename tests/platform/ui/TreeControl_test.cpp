// Tree model: order of items, navigation, and handles that go stale when their item is deleted.
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/TreeControl.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace
{

// Checks a tree control's model through the handles that InsertItem returns: the order of items,
// moving between relatives, and what a handle does once its item is gone. The tests build small
// trees, change them and read them back through Texts or the navigation calls. The event test also
// needs the window created and the backend's pending events run before the tree shows what the
// operator did.
class TreeTest : public ::testing::Test
{
  protected:
    // The order of these members matters: the window is built from the backend's context and the
    // tree is added to the window, and destruction runs the other way round.
    ui::HeadlessBackend h;
    ui::Window window{h.GetContext(), "Tree", {200, 200}};
    ui::TreeControl& tree = window.AddControl<ui::TreeControl>(1005, ui::Rect{0, 0, 200, 200});

    // Flattens the tree to its texts, parents before their children, so one comparison covers both
    // order and content but not depth.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (ui::TreeItem item : tree.PreOrder())
            out.push_back(tree.GetItemText(item));
        return out;
    }
};

TEST_F(TreeTest, InsertsLastUnderParentAndWalksInOrder)
{
    const auto ip = tree.InsertItem("BACnet IP");
    const auto net = tree.InsertItem("Network: 0", ip);
    tree.InsertItem("device: 1 ", net);
    tree.InsertItem("device: 2 ", net);
    tree.InsertItem("BACnet MSTP");

    EXPECT_EQ(Texts(), (std::vector<std::string>{"BACnet IP", "Network: 0", "device: 1 ", "device: 2 ",
                                                 "BACnet MSTP"}));
    EXPECT_EQ(tree.GetRootItem(), ip);
    EXPECT_EQ(tree.GetItemText(tree.GetNextSiblingItem(ip)), "BACnet MSTP");
    EXPECT_EQ(tree.GetParentItem(net), ip);
    EXPECT_TRUE(tree.GetParentItem(ip).IsNull());
    // The first child's next sibling is the second device, which shows that a new item goes after
    // its existing siblings.
    const auto second = tree.GetNextSiblingItem(tree.GetChildItem(net));
    EXPECT_EQ(tree.GetItemText(second), "device: 2 ");
    EXPECT_EQ(tree.GetPrevSiblingItem(second), tree.GetChildItem(net));
    EXPECT_TRUE(tree.ItemHasChildren(net));
    EXPECT_FALSE(tree.ItemHasChildren(second));
    EXPECT_EQ(tree.GetCount(), 5);
}

TEST_F(TreeTest, DeletedSubtreeLeavesOnlyStaleHandles)
{
    // Deleting net must also take dev, which is selected, so the test covers a selection lost
    // through a deleted ancestor. The items ip and eth remain and give the count of 2.
    const auto ip = tree.InsertItem("BACnet IP");
    const auto net = tree.InsertItem("Network: 0", ip);
    const auto dev = tree.InsertItem("device: 1 ", net);
    const auto eth = tree.InsertItem("BACnet Ethernet");
    ASSERT_TRUE(tree.SelectItem(dev));

    ASSERT_TRUE(tree.DeleteItem(net));
    EXPECT_EQ(Texts(), (std::vector<std::string>{"BACnet IP", "BACnet Ethernet"}));
    EXPECT_EQ(tree.GetCount(), 2);
    EXPECT_TRUE(tree.GetSelectedItem().IsNull());
    for (ui::TreeItem stale : {net, dev})
    {
        // The preset text shows that a failed read leaves the caller's string alone instead of
        // emptying it.
        std::string text = "untouched";
        EXPECT_FALSE(tree.IsValid(stale));
        EXPECT_FALSE(tree.GetItemText(stale, text));
        EXPECT_EQ(text, "untouched");
        EXPECT_FALSE(tree.SetItemText(stale, "x"));
        EXPECT_FALSE(tree.DeleteItem(stale));
        EXPECT_FALSE(tree.SelectItem(stale));
        EXPECT_FALSE(tree.Expand(stale, true));
        EXPECT_TRUE(tree.InsertItem("child", stale).IsNull());
        EXPECT_TRUE(tree.GetParentItem(stale).IsNull());
        EXPECT_TRUE(tree.GetChildItem(stale).IsNull());
        EXPECT_TRUE(tree.GetNextSiblingItem(stale).IsNull());
    }
    EXPECT_FALSE(tree.ItemHasChildren(ip));
    EXPECT_EQ(tree.GetNextSiblingItem(ip), eth);

    // The freed slot is reused, yet the old handle still names nothing.
    const auto fresh = tree.InsertItem("Network: 5", ip);
    // Either freed slot may be taken, as the order of reuse is not fixed here. Since the new item
    // shares a slot with an old handle, the slot number alone cannot decide whether a handle is
    // valid.
    EXPECT_TRUE(fresh.slot == dev.slot || fresh.slot == net.slot);
    EXPECT_FALSE(tree.IsValid(dev));
    EXPECT_FALSE(tree.IsValid(net));
    EXPECT_EQ(tree.GetItemText(fresh), "Network: 5");
}

TEST_F(TreeTest, ClearingMakesEveryHandleStale)
{
    const auto a = tree.InsertItem("a");
    const auto b = tree.InsertItem("b", a);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_TRUE(tree.GetRootItem().IsNull());
    EXPECT_FALSE(tree.IsValid(a));
    EXPECT_FALSE(tree.IsValid(b));
    EXPECT_FALSE(tree.SetItemText(b, "x"));
    EXPECT_TRUE(tree.PreOrder().empty());
}

TEST_F(TreeTest, OperatorSelectionAndExpansionArriveAsEvents)
{
    const auto a = tree.InsertItem("a");
    const auto b = tree.InsertItem("b", a);
    window.Create();
    h.Notify(window, 1005, ui::Notify::SelChange, b);
    h.Notify(window, 1005, ui::Notify::ItemExpanded, a);
    h.RunPending();
    EXPECT_EQ(tree.GetSelectedItem(), b);
    EXPECT_TRUE(tree.IsExpanded(a));

    // A selection event for an item deleted meanwhile changes nothing.
    h.Notify(window, 1005, ui::Notify::SelChange, a);
    // The event for a is still queued when a goes. Deleting a also removes its child b, the
    // current selection, so the selection ends up null and the late event must not set it again.
    tree.DeleteItem(a);
    h.RunPending();
    EXPECT_TRUE(tree.GetSelectedItem().IsNull());
}

} // namespace
