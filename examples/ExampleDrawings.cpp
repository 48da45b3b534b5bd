/*
 * Turns a slope model into a DXF drawing. The layer records go into an in-memory database first,
 * then the model's raw lines as polylines that name those layers, and one call writes the database
 * out. The example variant builds a new model with the example's own function, so it never reads
 * the project file whose path it is given.
 */
#include "examples/ExampleDrawings.h"

#include <vector>

#include "cadhost/Database.h"
#include "cadhost/Dxf.h"
#include "examples/ExampleProjects.h"
#include "model/MySlide.h"

namespace examples {

namespace {

void AddLine(cadhost::Database& db, const char* layer, const std::vector<CPntStr>& points)
{
    // A model without a water line therefore gets no polyline there, though the layer record still
    // exists.
    if (points.size() < 2)
        return;
    cadhost::LwPolyline line;
    line.Layer = layer;
    for (const CPntStr& p : points)
        line.Vertices.push_back({p.x, p.y});
    db.Append(line);
}

}  // namespace

bool WriteSlopeDrawing(const CMySlide& s, const std::string& path)
{
    cadhost::Database db;
    const struct {
        const char* name;
        int color;
    } layers[] = {{kGroundLayer, 7}, {kSoilLayer, 3}, {kWaterLayer, 5}, {kSurfaceLayer, 1}};
    for (const auto& l : layers) {
        cadhost::LayerRecord r;
        r.Name = l.name;
        r.ColorIndex = l.color;
        db.AddLayer(r);
    }
    AddLine(db, kGroundLayer, s.m_GroundData.PntList1);
    for (const auto& [key, soil] : s.m_SoilData.SoilMap)
        AddLine(db, kSoilLayer, soil.PntList1);
    AddLine(db, kWaterLayer, s.m_WaterData.PntList1);
    if (s.m_Setting.SurfaceType == CSetting::SURFACE_POLYLINE)
        AddLine(db, kSurfaceLayer, s.m_SurfaceData.PntList1);
    std::string error;
    return WriteDxfFile(db, path, error);
}

bool WriteExampleDrawing(const ExampleProject& example, const std::string& projectPath)
{
    CMySlide slide;
    example.build(slide);
    std::string path = projectPath;
    // "out/x.vlt" is cut to "out/x"; a path without that ending stays whole and just gets ".dxf"
    // appended.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".vlt") == 0)
        path.resize(path.size() - 4);
    return WriteSlopeDrawing(slide, path + ".dxf");
}

}  // namespace examples
