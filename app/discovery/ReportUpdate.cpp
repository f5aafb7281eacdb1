// The tree brought up to date for a report: present values, a refresh or a discovery.
#include "app/discovery/ReportUpdate.h"

#include "app/QuarrowDlg.h"
#include "bacnetapi/BACnetPropertyIds.h"

namespace
{

enum : int
{
    kPresentValuesOnly = 1,
    kRefreshAll = 2,
    kDiscoverCustom = 3,
    kDiscoverAll = 4,
};
using HCWBACnetAPI::kPropertyAll;
constexpr uint16_t kPropertyPresentValue = 85;

// Every object item of every device: the present value of each is read on its own,
// so no request names a link or network instead of a device.
void RefreshPresentValues(CQuarrowDlg& dlg)
{
    ui::TreeControl& tree = dlg.Tree();
    for (ui::TreeItem root = tree.GetRootItem(); root && !g_bShuttingDown;
         root = tree.GetNextSiblingItem(root))
        for (ui::TreeItem net = tree.GetChildItem(root); net && !g_bShuttingDown;
             net = tree.GetNextSiblingItem(net))
            for (ui::TreeItem device = tree.GetChildItem(net); device && !g_bShuttingDown;
                 device = tree.GetNextSiblingItem(device))
                for (ui::TreeItem item = tree.GetChildItem(device); item && !g_bShuttingDown;
                     item = tree.GetNextSiblingItem(item))
                {
                    BACnetTreeObject record;
                    if (record.TreeItemToObject(&tree, item) && record.type == ItemObject)
                        dlg.Refresh(true, item, kPropertyPresentValue);
                }
}

} // namespace

void UpdateTreeForReport(CQuarrowDlg& dlg, int reportMode)
{
    switch (reportMode)
    {
    case kPresentValuesOnly:
        RefreshPresentValues(dlg);
        break;
    case kRefreshAll:
        dlg.Refresh(true, dlg.Tree().GetRootItem(), kPropertyAll);
        break;
    case kDiscoverCustom:
        dlg.OnDiscover(false, {}, false);
        break;
    case kDiscoverAll:
        dlg.OnDiscover(true, {}, true);
        break;
    default:
        break;
    }
}
