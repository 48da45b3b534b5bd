#pragma once
// Entity geometry for the drawing view: polylines that draw an entity, drawing extents, the
// entity nearest to a pick point, and colour indices as RGB.

#include <cstdint>
#include <vector>

#include "cadhost/Database.h"

namespace cadhost {

// Point runs that draw the entity (arcs and splines as fine chords; a text as its anchor).
std::vector<std::vector<Point3d>> Tessellate(const Entity& e);
// Box of every model-space entity as drawn (arcs in chords); false for an empty drawing.
bool Extents(const Database& db, Point3d& lo, Point3d& hi);
// Distance in x and y from `p` to the entity's drawn geometry.
double DistanceTo(const Entity& e, const Point3d& p);
// The entity drawn nearest to `p` within `tolerance`, the last drawn on a tie; kNullId when none.
// Entities on a layer that is off or frozen are not drawn and not found.
ObjectId NearestEntity(const Database& db, const Point3d& p, double tolerance);
// 0xRRGGBB of a colour index (1..255); white for anything else.
std::uint32_t ColorIndexToRgb(int index);

}  // namespace cadhost
