// The program's folders: the install (current) folder and the documents folder that holds its files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Identifier of the user's documents folder for GetSpecialFolder.
constexpr int kSpecialFolderDocuments = 5;

// The path of a special folder, or nothing when it cannot be found. The
// documents folder is $XDG_DOCUMENTS_DIR when that is an absolute path, else
// the one the desktop's user-dirs.dirs names (a localised "Dokumente" too),
// else $HOME/Documents; no other folder is known.
std::optional<std::string> GetSpecialFolder(int folderId);

// Each fills the buffer (size in characters, NUL included) with its folder
// followed by "/": the current directory, or the documents folder's
// "Quarrow/". The path is found once per run and cached; a call whose buffer
// is too small fails, and a first call that fails leaves the cache unset.
bool GetInstallFolder(char* buffer, uint16_t size);
bool GetSettingsFolder(char* buffer, uint16_t size);
bool GetDocumentsFolder(char* buffer, uint16_t size);

// The same folders as strings, without a size limit.
bool GetInstallFolder(std::string& folder);
bool GetSettingsFolder(std::string& folder);
bool GetDocumentsFolder(std::string& folder);

// Creates the folder with every missing parent. True when it exists afterwards
// (made now or before); false with the system's reason in `reason` otherwise.
bool CreateFolder(const std::string& path, std::string& reason);

// Creates the folder as CreateFolder does and writes a file into it (removed
// again). True when that worked; false with the system's reason otherwise.
bool CheckFolderWritable(const std::string& path, std::string& reason);

// The files that grow while the program runs, the debug log, the packet dump
// and the MS/TP frame log, are bounded: once a file passes the limit it is
// kept as its newest kept file and a new one starts, so that the disk never
// fills and the latest entries are always at hand.
constexpr std::uintmax_t kGrowingFileLimit = 20u * 1024u * 1024u;
// The limit in force: kGrowingFileLimit unless a test lowered it.
std::uintmax_t GrowingFileLimit();
void SetGrowingFileLimit(std::uintmax_t octets);
// How many earlier files of a growing file are kept beside it: the files of a
// run that crashed survive this many later starts or roll-overs.
constexpr int kKeptFiles = 4;
// A kept file of a growing file, beside it, 1 the newest: "Debuglog.txt"
// gives "Debuglog.1.txt" to "Debuglog.4.txt", "packets.pkt" "packets.1.pkt".
std::string KeptFilePath(const std::string& path, int generation);
// The newest kept file, where the file goes when it is kept.
std::string PreviousFilePath(const std::string& path);
// Keeps the file as its newest kept file: each kept file moves one
// generation older and the oldest is dropped. False with the system's reason
// when a move failed; the file itself is then where it was.
bool KeepAsPreviousFile(const std::string& path, std::string& reason);

// Forgets the cached folders, so that the next call looks them up again (tests).
void ResetFolderCaches();
