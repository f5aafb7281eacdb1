// How the report command brings the tree up to date before it writes the reports.
#pragma once

class CQuarrowDlg;

// The report dialog's choice: 1 the present values of every object the tree shows,
// 2 a refresh of everything from the first top-level item, 3 the operator's
// discovery with its dialog, 4 a discovery of everything without a dialog.
// 0 and any other value read nothing.
void UpdateTreeForReport(CQuarrowDlg& dlg, int reportMode);
