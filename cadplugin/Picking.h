#pragma once
// Filling a data item from the active drawing: the points of one picked entity, or points
// given one by one; the clean-up of the point list and what each item stores.

#include <vector>

#include "cadhost/Entities.h"
#include "cadplugin/DocData.h"

namespace cadhost {
class Document;
class Host;
}  // namespace cadhost
class CPrompts;

namespace quillet {

// True when the drawing works in the world coordinate system (WORLDUCS is 1); otherwise
// shows the message that asks for it and answers false.
bool CheckWorldUcs(cadhost::Host& host, CPrompts& prompts);

// "拾取线型": one entity for items 1000, 2000, 3000, 4000, 5000 and 8000 + index.
void PickEntity(CDocData& data, cadhost::Host& host, int baseCode, int index);
// Reads the picked entity of the drawing `doc` (the active one when null) into a point list
// and stores it into the item.
void ProcessPickedEntity(CDocData& data, cadhost::Host& host, cadhost::ObjectId entity, int baseCode,
                         int index, cadhost::Document* doc = nullptr);
// "多点连线": points given one by one, for every item but 3000.
void PickPoints(CDocData& data, cadhost::Host& host, int baseCode, int index);
// Stores a cleaned point list into the item; nothing when it holds too few points.
void StoreItemPoints(CDocData& data, std::vector<CPntStr> points, int baseCode, int index);

// Drops each point within 0.001 in x and y of the last point kept.
void RemoveNearDuplicates(std::vector<CPntStr>& points);

// Segment counts of splines and of arcs taken as broken lines, kept for the whole run (5 at
// start; 5 to 200).
int SplineSegments();
int ArcSegments();
void ResetSegmentCounts();

}  // namespace quillet
