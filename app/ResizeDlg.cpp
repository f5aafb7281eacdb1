// Resizable dialog base: anchor rules applied to the registered controls on each size change.
#include "app/ResizeDlg.h"

#include "platform/ui/Context.h"

namespace
{

constexpr int kGripSize = 16;

// These two rules compute from the opening size, so the registered rectangle must stay untouched
// between calls.
bool ScalesWithInitial(AnchorMode m)
{
    return m == Proportional || m == Ratio;
}

struct AxisInput
{
    AnchorMode rule;        // the rule that applies on this axis
    bool fixedTakesCurrent; // Fixed, while the other rule of the axis scales
    int newSize;
    int lastSize;
    int initialSize;
    double posRatio;
    double sizeRatio;
};

// Applies one axis rule to [low, high]; returns false when the rule works from the
// initial size (the stored rectangle then stays as registered).
bool LayoutAxis(const AxisInput& in, int& low, int& high, int currentLow, int currentHigh)
{
    // dl is the step since the last layout and suits a rectangle that is updated each time; d0 is
    // the total change since the dialog opened.
    const int dl = in.newSize - in.lastSize;
    const int d0 = in.newSize - in.initialSize;
    switch (in.rule)
    {
    case Fixed:
        // If only the height changes, a control whose left rule is Proportional gets Fixed on this
        // axis. Its registered left would throw it back to its opening place, so the present
        // position is used.
        if (in.fixedTakesCurrent)
        {
            low = currentLow;
            high = currentHigh;
            return false;
        }
        return true;
    case Stretch:
        high += dl;
        return true;
    case Move:
        low += dl;
        high += dl;
        return true;
    case Center:
    {
        const int w = high - low;
        // Keeps the centre at a constant share of the client size. A control at 50 to 100 in a
        // width of 200 has ratio 0.375; at width 400, low is 150 - 25 = 125 and high 175.
        low = static_cast<int>(in.newSize * in.posRatio - w / 2);
        high = low + w;
        return true;
    }
    case Proportional:
        // The test avoids a division by zero. Both edges scale alike: 20 to 60 at size 200 becomes
        // 30 to 90 at 300.
        if (in.initialSize != 0)
        {
            low = static_cast<int>(low * static_cast<double>(in.newSize) / in.initialSize);
            high = static_cast<int>(high * static_cast<double>(in.newSize) / in.initialSize);
        }
        return false;
    case Ratio:
    {
        const int w = high - low;
        // Computed before low changes, because it starts from the old low. With 10 to 60, d0 =
        // 100, posRatio 0.5 and sizeRatio 0.25, high is 10 + 50 + 50 + 25 = 135 and low 60.
        high = static_cast<int>(low + d0 * in.posRatio + w + d0 * in.sizeRatio);
        low = low + static_cast<int>(d0 * in.posRatio);
        return false;
    }
    }
    return true;
}

AnchorMode PickRule(bool lowDragged, AnchorMode lowMode, bool highDragged, AnchorMode highMode)
{
    // Only the dragged edge's rule counts. A Fixed rule there holds the control still, even if the
    // opposite edge has another rule.
    if (lowDragged && lowMode != Fixed)
        return lowMode;
    if (highDragged && highMode != Fixed)
        return highMode;
    return Fixed;
}

} // namespace

bool ResizeCtrlInfo::Layout(ui::Window& dialog, unsigned edges, const ui::Rect& now, const ui::Rect& last,
                            const ui::Rect& initial)
{
    ui::Control* control = dialog.GetDlgItem(static_cast<int>(id));
    if (!control)
        return false;
    const ui::Rect current = control->GetRect();
    ui::Rect r = rect;

    const AxisInput h{PickRule(edges & EdgeLeft, LeftMode(), edges & EdgeRight, RightMode()),
                      ScalesWithInitial(LeftMode()) || ScalesWithInitial(RightMode()),
                      now.Width(),
                      last.Width(),
                      initial.Width(),
                      xRatio,
                      widthRatio};
    const AxisInput v{PickRule(edges & EdgeTop, TopMode(), edges & EdgeBottom, BottomMode()),
                      ScalesWithInitial(TopMode()) || ScalesWithInitial(BottomMode()),
                      now.Height(),
                      last.Height(),
                      initial.Height(),
                      yRatio,
                      heightRatio};
    const bool keepH = LayoutAxis(h, r.left, r.right, current.left, current.right);
    const bool keepV = LayoutAxis(v, r.top, r.bottom, current.top, current.bottom);
    const bool keep = keepH && keepV;

    // When an axis scales, the stored rectangle no longer tells where the control is, so its real
    // position decides whether a move is needed.
    const ui::Rect old = keep ? rect : current;
    if (r == old)
        return false;
    control->MoveWindow(r);
    if (keep)
        rect = r;
    return true;
}

CResizeDlg::CResizeDlg(ui::Context& context, std::string caption, ui::Point clientSize)
    : ui::Dialog(context, std::move(caption), clientSize)
{
    SetResizable(true);
}

ui::Rect CResizeDlg::ClientOnScreen() const
{
    // Screen coordinates let OnSize compare the middle of the client area with the pointer.
    const ui::Rect client = GetClientRect();
    const ui::Point tl = ClientToScreen({client.left, client.top});
    return {tl.x, tl.y, tl.x + client.Width(), tl.y + client.Height()};
}

bool CResizeDlg::OnInitDialog()
{
    const bool result = ui::Dialog::OnInitDialog();
    m_initial = m_last = ClientOnScreen();
    const ui::Rect client = GetClientRect();
    if (!GetDlgItem(kSizeGripId))
    {
        ui::Window::AddControl<ui::SizeGrip>(
            kSizeGripId,
            ui::Rect{client.right - kGripSize, client.bottom - kGripSize, client.right, client.bottom});
    }
    // Move on all four edges keeps the grip in the corner whichever edge is dragged. Move reads no
    // ratio, so the 1.0 values have no effect.
    AddControl(kSizeGripId, Move, Move, Move, Move, 0, 1.0, 1.0, 1.0, 1.0);
    m_minTrack = {client.Width(), client.Height()};
    SetMinTrackSize(m_minTrack);
    return result;
}

void CResizeDlg::AddControl(uint32_t id, AnchorMode left, AnchorMode right, AnchorMode top, AnchorMode bottom,
                            uint32_t flags, double xRatio, double widthRatio, double yRatio,
                            double heightRatio)
{
    ResizeCtrlInfo info;
    // The control should exist before it is registered; otherwise its rectangle stays empty and
    // the ratios below are derived from that.
    if (ui::Control* control = GetDlgItem(static_cast<int>(id)))
        info.rect = control->GetRect();
    info.id = id;
    // Four bits per edge, left lowest: Move, Move, Fixed, Stretch packs to 0x1022. The assignment
    // also drops the default kNoErase, which returns only with bit 0 of the argument.
    info.flags = (left & 0xF) | ((right & 0xF) << 4) | ((top & 0xF) << 8) | ((bottom & 0xF) << 12);
    if (flags & 1)
        info.flags |= ResizeCtrlInfo::kNoErase;
    if (flags & 2)
        info.flags |= ResizeCtrlInfo::kRepaint;
    info.xRatio = xRatio;
    info.widthRatio = widthRatio;
    info.yRatio = yRatio;
    info.heightRatio = heightRatio;

    const ui::Rect client = GetClientRect();
    auto centres = [](AnchorMode m) { return m == Center || m == Proportional; };
    // For these modes the ratio passed in is replaced by the control's measured centre, unless the
    // client width is zero.
    if ((centres(left) || centres(right)) && client.Width() != 0)
        info.xRatio = ((info.rect.left + info.rect.right) / 2.0) / client.Width();
    if ((centres(top) || centres(bottom)) && client.Height() != 0)
        info.yRatio = ((info.rect.top + info.rect.bottom) / 2.0) / client.Height();

    for (ResizeCtrlInfo& existing : m_controls)
    {
        // Registering an id again replaces its entry, so each id is laid out once.
        if (existing.id == id)
        {
            existing = info;
            return;
        }
    }
    m_controls.push_back(info);
}

void CResizeDlg::OnSize(int /*width*/, int /*height*/)
{
    if (m_controls.empty())
        return;
    const ui::Rect now = ClientOnScreen();
    const int dw = now.Width() - m_last.Width();
    const int dh = now.Height() - m_last.Height();
    const ui::Point cursor = GetContext().GetCursorPos();
    unsigned edges = 0;
    // The pointer's half of the window stands for the dragged edge. An axis whose size did not
    // change sets no edge.
    if (dw != 0)
        edges |= cursor.x < (now.left + now.right) / 2 ? EdgeLeft : EdgeRight;
    if (dh != 0)
        edges |= cursor.y < (now.top + now.bottom) / 2 ? EdgeTop : EdgeBottom;
    if (edges != 0 && m_resizing)
    {
        for (ResizeCtrlInfo& info : m_controls)
            info.Layout(*this, edges, now, m_last, m_initial);
    }
    // Updated even while resizing is off, so the next dl covers only the newest step.
    m_last = now;
}

void CResizeDlg::HideSizeGrip()
{
    // The grip is hidden but stays registered, so it still follows the corner.
    if (ui::Control* grip = GetDlgItem(kSizeGripId))
        grip->ShowWindow(false);
}

bool CResizeDlg::UpdateControlRect(uint32_t id)
{
    ui::Control* control = GetDlgItem(static_cast<int>(id));
    if (!control)
        return false;
    for (ResizeCtrlInfo& info : m_controls)
    {
        if (info.id == id)
        {
            info.rect = control->GetRect();
            return true;
        }
    }
    return false;
}
