// The debug log of a fuzz target in a folder of its own: made afresh under the
// system's temporary folder, emptied every few thousand inputs and removed when the
// target ends, so that a long run leaves no log in its working folder (where the
// crash artifacts are kept) and never grows one without bound.
#pragma once

#include "settings/DebugLog.h"
#include "tests/TestFolders.h"

#include <cstdlib>

inline void KeepDebugLogInOwnFolder(const char* prefix)
{
    static testfolders::TempFolder folder(prefix);
    static const bool placed = !folder.Path().empty() && SetDebugLogFolder(folder.Path());
    static unsigned inputs = 0;
    if (!placed)
        std::abort(); // the log would land in the working folder
    if (++inputs % 4096 == 0)
        ClearDebugLog();
}
