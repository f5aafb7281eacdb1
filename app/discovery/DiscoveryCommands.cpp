// The command map of discovery, refresh, Who-Is and Read Property Index.
#include "app/discovery/DiscoveryCommands.h"

#include "app/QuarrowDlg.h"
#include "app/Resource.h"

namespace
{
// Refresh of every property the tree shows.
constexpr uint16_t kAllProperties = 8;
} // namespace

void MapDiscoveryCommands(CQuarrowDlg& dlg)
{
    using namespace DiscoveryCommand;
    dlg.MapCommand(ID_ADVANCED_WHOIS, [&dlg] { dlg.OnAdvancedWhoIs(); });
    dlg.MapCommand(kWhoIsCommand, [&dlg] { dlg.OnAdvancedWhoIs(); });
    dlg.MapCommand(ID_ADVANCED_READPROPERTYINDEX, [&dlg] { dlg.OnAdvancedReadPropertyIndex(); });
    dlg.MapCommand(kDiscoverButton, [&dlg] { dlg.OnBnClickedDiscover(); });
    dlg.MapCommand(kDiscoverMenu, [&dlg] { dlg.OnDiscover(false, dlg.Tree().GetSelectedItem(), false); });
    dlg.MapCommand(kRefreshButton, [&dlg] { dlg.OnBnClickedRefreshButton(); });
    dlg.MapCommand(kRefreshMenu, [&dlg] { dlg.Refresh(false, {}, kAllProperties); });
}
