// The version store: the contents a save file had before each save, kept
// apart from the file so that no save loses what was there.  No screen.
//
// Under $XDG_STATE_HOME/quib/versions/ (~/.local/state/quib/versions/ when
// XDG_STATE_HOME is unset or not absolute): one folder per save file, named
// by the file's name and a short hash of its real path (SAVE1.GAM-3f2a9c1d),
// mode 0700.  In it, one file per version named by its UTC time
// (20261225T180512.123456Z), mode 0600, never overwritten, and never named
// before the newest one kept, so the earliest is the first version kept:
// the original, which is never removed.  `path` holds the path the file was
// last saved under.  At most KeptVersionLimit versions besides the
// original are kept: the oldest others go first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct VersionInfo {
    std::string path;      // the version's file
    std::string name;      // its name in the folder
    int64_t utcSeconds;    // the time it was kept
    uint32_t micros;
    uint64_t size;
    bool original;         // the file as first kept
};

struct StoredSave {
    std::string folder;
    std::string lastPath;  // the path the file was last saved under ("" when not recorded)
    size_t versions;
};

constexpr size_t KeptVersionLimit = 100;

// The store's folder as the environment places it.  The functions below
// take it as `root`: a program decides its store once.
std::string VersionStoreRoot();
// The folder of one save file (whether or not it exists).
std::string VersionFolder(const std::string& root, const std::string& savePath);
// The versions of a save file, newest first; empty when none are kept.
std::vector<VersionInfo> ListVersions(const std::string& root, const std::string& savePath);
// The bytes of one version; false when it cannot be read whole.
bool ReadVersion(const VersionInfo& v, std::vector<uint8_t>* bytes);
// Every save the store holds, in the order of their folders' names.
std::vector<StoredSave> ListStore(const std::string& root);

enum KeepResult : int {
    VersionKept = 0,       // a new version holds the bytes, synced
    VersionAlreadyKept,    // a version with the same bytes was there
    VersionFailed,         // nothing could be kept: errno in *err
};

// Keeps `bytes` (the save file's contents on disk now) as a version of the
// file at savePath, unless a kept version holds the same bytes, and records
// savePath as the path it is saved under.  Written to a temporary name,
// synced and linked to its own name (so no version is ever replaced); the
// folder is synced.  Drops the oldest non-original versions past the limit.
// TERM, HUP, INT and QUIT wait until it is done.
KeepResult KeepVersion(const std::string& root, const std::string& savePath, const std::vector<uint8_t>& bytes,
                       int* err);
