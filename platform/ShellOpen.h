// Opening a file or address with the desktop's default program, and starting a program detached,
// always through an argument vector and never through a shell.
#pragma once

#include <string>
#include <vector>

// Starts the program argv[0] (found on PATH unless it holds a "/") with the
// given arguments, as a process of its own that the caller never waits for.
// 0 once the program runs, else the system's error number (ENOENT when it
// is not found).
int SpawnDetached(const std::vector<std::string>& argv);

// Opens a file or address with "xdg-open"; the result is that of SpawnDetached.
int ShellOpen(const std::string& target);
