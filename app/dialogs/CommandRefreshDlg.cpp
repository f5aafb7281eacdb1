// Refresh dialog: one explanation, OK and Cancel.
#include "app/dialogs/CommandRefreshDlg.h"

#include "app/dialogs/DialogLayout.h"

namespace
{

// Shows a fixed explanation above OK and Cancel; it maps no commands and exchanges no data, so the
// modal result is its whole answer.
constexpr int kWidth = 319;
constexpr int kHeight = 78;

} // namespace

CCommandRefreshDlg::CCommandRefreshDlg(ui::Context& context)
    : ui::Dialog(context, kCaption, DialogLayout::Size(kWidth, kHeight))
{
    AddControl<ui::StaticText>(IDC_EXPLANATION, DialogLayout::Units(7, 7, 305, 42), kExplanation);
    DialogLayout::ButtonPair(*this, kWidth, kHeight, "OK", "Cancel");
}
