// What the settings sheet, the update check and the usage statistics use of the
// main window's other parts: its data links, the FYI notes, the standing notes at
// the top of the tree, the tree's double-click handling and the counters of
// received messages. The main window fills these in when it is built; each one
// left empty does nothing (a note returns 0 or no item, a counter reads 0).
#pragma once

#include "platform/ui/UiTypes.h"

#include <cstdint>
#include <functional>

class CNetworkDrivers;

struct MainWindowSeams
{
    // The main window's data links; null: the sheet stores the settings only.
    CNetworkDrivers* networkDrivers = nullptr;
    // ShowFYI (number, hide check box, box type): the button pressed, 0 when nothing was shown.
    std::function<int(unsigned number, bool hideCheckBox, unsigned type)> showFYI;
    // AddFYITreeItem and RemoveFYITreeItem on the main tree with no parent item.
    std::function<ui::TreeItem(unsigned number)> addTopFYINote;
    std::function<void(unsigned number)> removeTopFYINote;
    // The tree's double-click handling on the selected item (OnDblclkTree).
    std::function<void()> openSelectedTreeItem;
    // Brings the standing notes at the top of the tree up to date (UpdateFYINotes).
    std::function<void()> updateFYINotes;
    // The count of received messages of one APDU type, 0 to 8 (8: unknown).
    std::function<uint64_t(int messageType)> receivedMessages;
};

extern MainWindowSeams theMainWindowSeams;

// The box types the notes are shown with.
inline constexpr unsigned kFYIBoxWarning = 0x30;
inline constexpr unsigned kFYIBoxYesNo = 0x04;

// Shorthands that honour an empty seam.
int SeamShowFYI(unsigned number, unsigned type);
