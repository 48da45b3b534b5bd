#pragma once
// The example slopes as drawings of the CAD host: the lines a user picks with the plug-in.

#include <string>

class CMySlide;

namespace examples {

struct ExampleProject;

// Layers of the drawing, one per kind of line.
inline constexpr const char* kGroundLayer = "坡面线";
inline constexpr const char* kSoilLayer = "岩土层底边界线";
inline constexpr const char* kWaterLayer = "地下水位线";
inline constexpr const char* kSurfaceLayer = "指定折线滑面";

// The raw ground line, the soil layers' lower boundaries (in layer order), the water line and
// a given broken-line slip surface of the model, each as one polyline on its layer; lines
// the model does not have are left out.
bool WriteSlopeDrawing(const CMySlide& slide, const std::string& path);
// The drawing of one example project ("x.vlt" gives "x.dxf" beside it).
bool WriteExampleDrawing(const ExampleProject& example, const std::string& projectPath);

}  // namespace examples
