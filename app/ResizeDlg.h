// Resizable dialog base: registered controls follow the window's edges by anchor rules.
#pragma once

#include "platform/ui/Window.h"

#include <cstdint>
#include <string>
#include <vector>

// How one axis of a control follows a change of the client size.
enum AnchorMode : uint32_t
{
    Fixed = 0,
    Stretch = 1,
    Move = 2,
    Center = 3,
    Proportional = 4,
    Ratio = 5,
};

// Edges being dragged, as guessed from the pointer.
enum ResizeEdge : unsigned
{
    EdgeLeft = 1,
    EdgeTop = 2,
    EdgeRight = 4,
    EdgeBottom = 8,
};

// One registered control.
struct ResizeCtrlInfo
{
    static constexpr uint32_t kNoErase = 1u << 16;
    static constexpr uint32_t kRepaint = 1u << 17;

    uint32_t id = 0;
    uint32_t flags = kNoErase; // bits 0-15: left, right, top, bottom modes (4 bits each)
    ui::Rect rect{};
    double xRatio = 1.0;
    double widthRatio = 1.0;
    double yRatio = 1.0;
    double heightRatio = 1.0;

    AnchorMode Mode(int shift) const { return static_cast<AnchorMode>((flags >> shift) & 0xF); }
    AnchorMode LeftMode() const { return Mode(0); }
    AnchorMode RightMode() const { return Mode(4); }
    AnchorMode TopMode() const { return Mode(8); }
    AnchorMode BottomMode() const { return Mode(12); }

    // New rectangle of the control for a client size change; returns whether it moved.
    bool Layout(ui::Window& dialog, unsigned edges, const ui::Rect& now, const ui::Rect& last,
                const ui::Rect& initial);
};

class CResizeDlg : public ui::Dialog
{
  public:
    static constexpr int kSizeGripId = 50;

    CResizeDlg(ui::Context& context, std::string caption, ui::Point clientSize);

    using ui::Window::AddControl;
    // Registers a control: its modes for the left, right, top and bottom edge; flags
    // bit 0 keeps it out of the background erase, bit 1 repaints it when it moves.
    void AddControl(uint32_t id, AnchorMode left, AnchorMode right, AnchorMode top, AnchorMode bottom,
                    uint32_t flags, double xRatio, double widthRatio, double yRatio, double heightRatio);

    void EnableResizing(bool on) { m_resizing = on; }
    void HideSizeGrip();
    // Re-reads one registered control's rectangle from the control.
    bool UpdateControlRect(uint32_t id);

    const std::vector<ResizeCtrlInfo>& Registered() const { return m_controls; }
    ui::Point MinTrackSize() const { return m_minTrack; }

  protected:
    bool OnInitDialog() override;
    void OnSize(int width, int height) override;

  private:
    ui::Rect ClientOnScreen() const;

    std::vector<ResizeCtrlInfo> m_controls;
    ui::Rect m_last{};
    ui::Rect m_initial{};
    ui::Point m_minTrack{32, 32};
    bool m_resizing = true;
};
