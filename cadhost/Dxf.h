#pragma once
// Reading and writing drawings as ASCII DXF: the layer and text-style tables and the
// model-space entities of Entities.h. Everything else of a file read (other sections, tables,
// records and entity kinds) is kept with the drawing and written back as it was read.

#include <string>
#include <string_view>

#include "cadhost/Database.h"

namespace cadhost {

struct DxfResult {
    bool Ok = false;
    std::string Error;  // what went wrong, with the line number; "" when Ok
    int Skipped = 0;    // entities kept but not drawn (kinds this host does not hold)
};

// Reads `text` into `out`; on failure `out` is left as it was.
DxfResult ReadDxf(std::string_view text, Database& out);
DxfResult ReadDxfFile(const std::string& path, Database& out);
// A drawing read from DXF is written in its file's version, with what was kept from the file.
std::string WriteDxf(const Database& db);
// Writes to a temporary file beside `path` and renames it over `path` when complete.
bool WriteDxfFile(const Database& db, const std::string& path, std::string& error);

}  // namespace cadhost
