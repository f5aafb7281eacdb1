// The tree text format: dump and load round trips, indentation rules, and trees
// too long or too deep for a recursive walk.
#include "AppTestSupport.h"

#include "app/tree/TreeText.h"

using apptest::MainWindowTest;

namespace
{

const char* const kFile = "BACnet IP\r\n"
                          "\tNetwork: 0 - Local area network\r\n"
                          "\t\tFYI #007 - Local area network\r\n"
                          "\t\tdevice: 1001  (Plant)\r\n"
                          "\t\t\tobject_type: device\r\n"
                          "\t\t\tanalog_input: 3\r\n"
                          "\t\t\t\tpresent_value: 21.5\r\n"
                          "\t\tdevice: 12\r\n"
                          "FYI #021 - BBMD warring\r\n"
                          "BACnet MSTP\r\n"
                          "\tNetwork: 3\r\n";

TEST_F(MainWindowTest, DumpOfALoadedFileIsTheFileByteForByte)
{
    Load(kFile);
    EXPECT_EQ(Tree().GetCount(), 11);
    EXPECT_EQ(Dump(), kFile);
    // Loading ignores empty lines and takes LF-only files as well.
    Tree().DeleteAllItems();
    std::string sparse;
    for (const char* p = kFile; *p; ++p)
        if (*p != '\r')
            sparse += *p;
    sparse.insert(sparse.find("\t\tdevice: 12"), "\n\r\n\n");
    Load("\n" + sparse + "\n\n");
    EXPECT_EQ(Dump(), kFile);
}

TEST_F(MainWindowTest, LoaderTrimsTextsCountsAtMostTenTabsAndHangsDeeperLinesUnderThePreviousItem)
{
    Load("root  \n"
         "\t\t\tthree levels deeper \t\n"
         "\t\t\t\t\t\t\t\t\t\t\t\ttwelve tabs\n"
         "\tback to one\n");
    const ui::TreeItem root = Item({"root"});
    ASSERT_TRUE(root);
    const ui::TreeItem deeper = Item({"root", "three levels deeper"});
    ASSERT_TRUE(deeper);
    const ui::TreeItem twelve = Item({"root", "three levels deeper", "twelve tabs"});
    ASSERT_TRUE(twelve);
    // The depth followed is the lines' own, so after lines that skipped levels a
    // shallower line climbs as many items as it has levels fewer.
    EXPECT_TRUE(Item({"back to one"}));
    // Written back at the depths they now have.
    EXPECT_EQ(Dump(), "root\r\n\tthree levels deeper\r\n\t\ttwelve tabs\r\nback to one\r\n");

    // Loading under a given parent at its depth, and never under a deleted one.
    Tree().DeleteAllItems();
    const ui::TreeItem parent = Tree().InsertItem("parent");
    Load("\tchild\n\t\tgrandchild\n", parent, 0);
    EXPECT_TRUE(Item({"parent", "child", "grandchild"}));
    Tree().DeleteItem(parent);
    Load("\tlost\n", parent, 0);
    EXPECT_EQ(Tree().GetCount(), 0);
}

TEST_F(MainWindowTest, LineBreaksInsideTextsNeverSplitAnItemAndLongLinesStayOneItem)
{
    const ui::TreeItem top = Tree().InsertItem("object_name: two\nlines\r");
    Tree().InsertItem(std::string(5000, 'y'), top);
    const std::string dumped = Dump();
    EXPECT_EQ(dumped, "object_name: two lines \r\n\t" + std::string(5000, 'y') + "\r\n");
    Tree().DeleteAllItems();
    Load(dumped);
    EXPECT_EQ(Tree().GetCount(), 2);
    EXPECT_EQ(Dump(), "object_name: two lines\r\n\t" + std::string(5000, 'y') + "\r\n");
}

TEST_F(MainWindowTest, LongSiblingRunsAndDeepChainsAreWrittenAndReadWithoutRecursion)
{
    // A deep chain and a long sibling run.
    ui::TreeItem at{};
    for (int i = 0; i < 2000; ++i)
        at = Tree().InsertItem("d", at);
    const ui::TreeItem run = Tree().InsertItem("run");
    for (int i = 0; i < 100000; ++i)
        Tree().InsertItem("s", run);
    std::FILE* file = std::tmpfile();
    main->DumpTreeText(file, Tree().GetRootItem(), 0);
    const long size = std::ftell(file);
    // 2000 chain lines with 0..1999 TABs, the run's head and its children.
    const long chain = 2000L * 3 + 2000L * 1999L / 2;
    EXPECT_EQ(size, chain + 5 + 100000L * 4);
    std::rewind(file);
    Tree().DeleteAllItems();
    main->LoadTreeText(file, {}, 0);
    std::fclose(file);
    // The chain comes back ten levels deep at most; the run whole.
    EXPECT_EQ(Tree().GetCount(), 102001);
    int depth = 0;
    for (ui::TreeItem c = Tree().GetRootItem(); Tree().GetChildItem(c); c = Tree().GetChildItem(c))
        ++depth;
    EXPECT_EQ(depth, 10);
    const ui::TreeItem loadedRun = Item({"run"});
    ASSERT_TRUE(loadedRun);
    int children = 0;
    for (ui::TreeItem c = Tree().GetChildItem(loadedRun); c; c = Tree().GetNextSiblingItem(c))
        ++children;
    EXPECT_EQ(children, 100000);
}

} // namespace
