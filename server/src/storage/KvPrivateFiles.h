#pragma once

#include <QString>

// What the server keeps on disk (the SQLite database, the files folder and every file in it)
// is the server's alone: folders 0700, files 0600, whatever the process's umask. New ones are
// made so; older ones that others could read are closed at start, with a line in the log.
namespace KvPrivateFiles {
// Creates `dir` and any missing folder above it, each 0700; true when it exists afterwards.
bool makePath(const QString &dir);
// Creates an empty file 0600 unless one exists; false when it cannot.
bool createFile(const QString &path);
// Takes away every right of group and others on an existing file or folder, and says so in
// the log. Nothing when it does not exist or was private already.
void tighten(const QString &path);
// The rights of a file written from now on: read and write for its owner alone.
inline constexpr int FileMode = 0600;
} // namespace KvPrivateFiles
