#pragma once
// Path pieces and the temporary file beside a target that a file is replaced through.

#include <string>

// Folder of a path: "." when it has no slash, "/" for a file at the root.
std::string DirName(const std::string& path);
// Last part of a path after its final slash.
std::string BaseName(const std::string& path);
// The file the path stands for: a symbolic link is replaced at its target.
std::string ResolveTarget(const std::string& path);
// Creates and opens (write only, mode 0666 before umask) a new hidden file beside target
// that no one else uses; returns its descriptor and name, or -1 on failure.
int OpenTempBeside(const std::string& target, std::string& temp);
