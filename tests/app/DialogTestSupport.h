// The fixture of the dialog tests: a headless back end whose script must be used
// up without a failure, a modal dialog run with the operator's acts, and the
// operator's hand on its controls.
#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace dialogtest
{

class DialogTest : public ::testing::Test
{
  protected:
    ui::HeadlessBackend h;

    void TearDown() override
    {
        for (const std::string& f : h.Failures())
            ADD_FAILURE() << f;
        EXPECT_TRUE(h.ScriptDone());
    }
    // Runs the dialog, expected under its caption; the operator acts once the
    // dialog's fill timer has run.
    template <class Dlg> int Run(Dlg& dlg, const std::function<void(ui::Dialog&)>& op)
    {
        h.ExpectDialog(Dlg::kCaption,
                       [&](ui::Dialog& d)
                       {
                           h.RunFor(ui::Millis(5));
                           op(d);
                       });
        return dlg.DoModal();
    }
    static std::string Text(ui::Dialog& d, int id) { return d.GetDlgItem(id)->GetWindowText(); }
    static void SetText(ui::Dialog& d, int id, const std::string& text)
    {
        d.GetDlgItem(id)->SetWindowText(text);
    }
    static bool Enabled(ui::Dialog& d, int id) { return d.GetDlgItem(id)->IsEnabled(); }
    static int Check(ui::Dialog& d, int id) { return d.GetItem<ui::CheckBox>(id)->GetCheck(); }
    static ui::ComboBox& Combo(ui::Dialog& d, int id) { return *d.GetItem<ui::ComboBox>(id); }
    static std::string Selected(ui::Dialog& d, int id)
    {
        return Combo(d, id).GetLBText(Combo(d, id).GetCurSel());
    }
    // The operator picks the combo row of exactly that text.
    void Choose(ui::Dialog& d, int id, const std::string& text)
    {
        const int row = Combo(d, id).FindStringExact(-1, text);
        ASSERT_GE(row, 0) << text;
        h.Notify(d, id, ui::Notify::SelChange, {}, row);
        h.RunPending();
    }
};

} // namespace dialogtest
