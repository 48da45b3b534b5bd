/*
 * Checks the drawings by a round trip: each example is written as DXF to a temporary folder, read
 * back into an empty database and compared layer by layer with a model built anew. The build
 * function runs once for the drawing and once for the comparison, so it must give the same
 * coordinates each time.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cadhost/Dxf.h"
#include "examples/ExampleDrawings.h"
#include "examples/ExampleProjects.h"
#include "model/MySlide.h"

namespace {

// Returns the polylines in model space order, which the soil comparison depends on; other entities
// and layers are skipped.
std::vector<std::vector<CPntStr>> LinesOn(const cadhost::Database& db, const char* layer)
{
    std::vector<std::vector<CPntStr>> lines;
    for (cadhost::ObjectId id : db.ModelSpace()) {
        const auto* pl = cadhost::EntityCast<cadhost::LwPolyline>(db.Get(id));
        if (!pl || pl->Layer != layer)
            continue;
        std::vector<CPntStr>& line = lines.emplace_back();
        for (const cadhost::LwVertex& v : pl->Vertices)
            line.emplace_back(v.x, v.y);
    }
    return lines;
}

bool Same(const std::vector<CPntStr>& a, const std::vector<CPntStr>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y)
            return false;
    return true;
}

}  // namespace

// Each example's drawing holds exactly the model's lines, one polyline each, on their layers.
TEST(ExampleDrawings, HoldTheLinesOfTheirModels)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("veltrin_drawings_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const auto& example : examples::ExampleProjects()) {
        SCOPED_TRACE(example.file);
        const std::string project = (dir / example.file).string();
        ASSERT_TRUE(examples::WriteExampleDrawing(example, project));
        cadhost::Database db;
        // Cuts the four characters of ".vlt", so "seismic.vlt" is read from "seismic.dxf"; every
        // name in the example table must keep that ending.
        const std::string drawing = project.substr(0, project.size() - 4) + ".dxf";
        ASSERT_TRUE(cadhost::ReadDxfFile(drawing, db).Ok);

        CMySlide s;
        example.build(s);
        const auto ground = LinesOn(db, examples::kGroundLayer);
        ASSERT_EQ(ground.size(), 1u);
        EXPECT_TRUE(Same(ground[0], s.m_GroundData.PntList1));
        const auto soil = LinesOn(db, examples::kSoilLayer);
        // Must stop the test on a mismatch, since soil[i++] below has no bounds check. The writer
        // walks the same map, so polyline i belongs to entry i.
        ASSERT_EQ(soil.size(), s.m_SoilData.SoilMap.size());
        std::size_t i = 0;
        for (const auto& [key, layer] : s.m_SoilData.SoilMap)
            EXPECT_TRUE(Same(soil[i++], layer.PntList1)) << "layer " << key;
        const auto water = LinesOn(db, examples::kWaterLayer);
        // Mirrors the two-point minimum in AddLine: the layered example's four water points give
        // one polyline, the homogeneous slope's empty list none.
        ASSERT_EQ(water.size(), s.m_WaterData.PntList1.size() >= 2 ? 1u : 0u);
        if (!water.empty()) {
            EXPECT_TRUE(Same(water[0], s.m_WaterData.PntList1));
        }
        const auto surface = LinesOn(db, examples::kSurfaceLayer);
        if (s.m_Setting.SurfaceType == CSetting::SURFACE_POLYLINE) {
            ASSERT_EQ(surface.size(), 1u);
            EXPECT_TRUE(Same(surface[0], s.m_SurfaceData.PntList1));
        } else {
            // Circle searches must leave this layer without lines.
            EXPECT_TRUE(surface.empty());
        }
    }
    std::filesystem::remove_all(dir);
}
