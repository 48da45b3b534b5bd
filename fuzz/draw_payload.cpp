// Result-drawing payload: imported by the plug-in into a drawing of the CAD host.
#include <cstdint>
#include <string>

#include "cadhost/Editor.h"
#include "cadhost/Host.h"
#include "cadplugin/ResultImport.h"
#include "platform/Archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    cadhost::ScriptedEditor editor;
    cadhost::Host host(editor);
    host.Docs().Create("slope.dxf");
    CArchiveReader ar(data, size);
    quillet::CDrawCounts counts;
    std::string error;
    quillet::ReadDrawData(counts, ar, host, error);
    return 0;
}
