#pragma once
// Path pieces and the temporary file beside a target that a file is replaced through.

#include <cstddef>
#include <string>

// Folder of a path: "." when it has no slash, "/" for a file at the root.
std::string DirName(const std::string& path);
// Last part of a path after its final slash.
std::string BaseName(const std::string& path);
// The file the path stands for: a symbolic link is replaced at its target.
std::string ResolveTarget(const std::string& path);
// Creates and opens (write only, mode 0666 before umask) a new hidden file beside target
// that no one else uses; returns its descriptor and name, or -1 on failure. Its name, and a
// database companion's ("-journal"), keep within the folder's name limit whatever the
// target's (a long name is shortened at a character boundary). The descriptor
// holds an exclusive flock on the file until it is closed, which marks the file as in use:
// before creating it, temporary files of the target's pattern that no one holds (left by a
// replacement that was killed) are removed.
int OpenTempBeside(const std::string& target, std::string& temp);
// Removes the temporary files of the target's pattern, with their database companions,
// that no open descriptor holds; returns how many were removed.
int RemoveStaleTemps(const std::string& target);
// Replaces the file at path (a symbolic link at its target) with the given bytes, through a
// temporary file beside it that is synced and renamed over it: the old file stays as it was on any
// failure. The new file gets `mode` when it is 0 or more, else the old file's permissions (a new
// file: 0666 less the umask). Refuses an empty path, a folder and an existing file that cannot be
// written.
bool ReplaceFileContents(const std::string& path, const void* data, std::size_t size, int mode = -1);
