// The "Settings" sheet: its open flag and the page it opens on.
#pragma once

// True while a settings sheet is open; a second ShowSettings meanwhile does nothing.
extern bool g_bSettingsOpen;

// The index of the page to open first for a dialog number: the About page for 137,
// the Preferences page for 168, the Network page for any other number.
int SettingsPageIndex(int page);
