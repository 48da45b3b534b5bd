#pragma once
// The CAD versions the plug-in supports: list texts, product keys under HKEY_CURRENT_USER
// and plug-in files. The installer registers the plug-in under one of them; the CAD host
// stands in for one of them.

#include <span>
#include <string>
#include <string_view>

// One supported CAD version. Rows with a single text have equal 64/32 texts; refused
// rows have no plug-in file.
struct CAcadVersionRow {
    std::string_view text64;
    std::string_view text32;
    std::string_view productKey;  // under HKEY_CURRENT_USER
    std::string_view file64;
    std::string_view file32;

    std::string_view Text(bool system64) const { return system64 ? text64 : text32; }
    std::string_view File(bool system64) const { return system64 ? file64 : file32; }
    bool Refused() const { return file64.empty(); }
    // The product key followed by "\Applications\Veltrin".
    std::string AppKey() const;
};

std::span<const CAcadVersionRow> AcadVersionTable();
