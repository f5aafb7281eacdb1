// The Read Property Index command: the properties ticked in its dialog read one by
// one from the selected device or object.
#include "app/QuarrowDlg.h"
#include "app/notes/FYIMessages.h"

void CQuarrowDlg::OnAdvancedReadPropertyIndex()
{
    if (!CheckReady())
        return;
    BACnetTreeObject object;
    const bool described = object.TreeItemToObject(m_tree, m_tree->GetSelectedItem());
    if (!described || (object.type != ItemDevice && object.type != ItemDeviceProperty &&
                       object.type != ItemObject && object.type != ItemObjectProperty))
    {
        theFYIMessages.ShowFYI(kFyiNoDeviceOrObject, true, ui::MB_ICONWARNING);
        return;
    }
    // For a device or one of its properties the object read is the device itself.
    ReadAllSupportedProperties(&object, false, true);
}
