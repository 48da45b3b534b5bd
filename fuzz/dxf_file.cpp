// DXF drawing: read as the CAD host opens it, drawn, then written, read and written again; the
// two writes are the same. The model alone, written as a new drawing, reads back too.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cadhost/Dxf.h"
#include "cadhost/Geometry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    cadhost::Database db;
    if (!cadhost::ReadDxf(text, db).Ok)
        return 0;
    cadhost::Point3d lo, hi;
    cadhost::Extents(db, lo, hi);
    cadhost::NearestEntity(db, lo, 1.0);

    const std::string first = cadhost::WriteDxf(db);
    cadhost::Database again;
    if (!cadhost::ReadDxf(first, again).Ok || cadhost::WriteDxf(again) != first)
        std::abort();

    cadhost::Database model;
    for (cadhost::LayerRecord l : db.Layers().Records())
        if (cadhost::LayerRecord* have = model.FindLayer(l.Name)) {
            l.Id = have->Id;
            *have = l;
        } else {
            model.AddLayer(l);
        }
    for (cadhost::TextStyleRecord s : db.TextStyles().Records())
        if (cadhost::TextStyleRecord* have = model.FindTextStyle(s.Name)) {
            s.Id = have->Id;
            *have = s;
        } else {
            model.AddTextStyle(s);
        }
    for (cadhost::ObjectId id : db.ModelSpace())
        model.Append(db.Get(id)->Clone());
    cadhost::Database back;
    if (!cadhost::ReadDxf(cadhost::WriteDxf(model), back).Ok ||
        back.EntityCount() != model.EntityCount())
        std::abort();
    return 0;
}
