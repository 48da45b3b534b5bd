/*
 * Checks the soil-block cells that a model holds after CheckData or BuildPolygons. Generated
 * ground and layer lines are put into a model, the cells are built, and PlainCells then works out
 * the same picture slowly, strip by strip. Small models must match cell for cell. Large ones,
 * whose cells may be joined across strips, are compared by area per colour and by the heights each
 * colour covers at sampled x. The reference reads the working lines, so it can only be made once
 * these are filled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "geometry/Polyline.h"
#include "model/MySlide.h"

namespace {

// n ground points and one line of n points per layer; layer(k, i) gives the raw point i
// of layer k, a point of no number leaving it out.
void BuildModel(CMySlide& m, int layers, int n, const std::function<CPntStr(int, int)>& layer)
{
    m.m_Setting.Direction = 1;
    m.m_Setting.SurfaceType = 0;
    m.m_Setting.GetSurface = 3;
    // The ground has a point every 0.5, so 1500 points end at x = 749.5. Its height stays between
    // 197 and 203, above every layer these tests generate.
    for (int i = 0; i < n; ++i)
        m.m_GroundData.PntList1.emplace_back(i * 0.5, 200.0 + 3.0 * std::sin(i * 0.5 / 37.0));
    for (int k = 0; k < layers; ++k) {
        CSoilInfo& s = m.m_SoilData.SoilMap[k];
        // The factor gives each layer its own grey, 0x010101 for key 0 and 0x0C0C0C for key 11, so
        // a colour identifies its layer in the comparisons.
        s.color = 0x010101u * static_cast<unsigned>(k + 1);
        for (int i = 0; i < n; ++i) {
            const CPntStr p = layer(k, i);
            if (!std::isnan(p.x))
                s.PntList1.push_back(p);
        }
    }
}

// The check's soil-block arguments, in working coordinates.
void BlockRange(CMySlide& m, double& x1, double& x2, double& lowY)
{
    // A failed ASSERT leaves only this function, and the caller goes on with the values it passed
    // in.
    ASSERT_EQ(m.GetCalRange(x1, x2, lowY), 101u);
    x1 -= m.m_Convert.Origin.x;
    x2 -= m.m_Convert.Origin.x;
    lowY -= m.m_Convert.Origin.y;
}

// One cell per band and strip, as the strips and levels define them: the cells to compare
// with.
struct Strips {
    std::vector<double> x;                         // strip ends
    std::vector<std::vector<CPolygonInfo>> cells;  // by strip
    // Becomes 115 at the first strip without a layer; the cells of the strips to its left are
    // kept.
    unsigned int code = 101;
};

// Vertices of all lines cut the range into strips. The layers of a strip are put in order at its
// middle, and neighbouring lines then enclose one cell each.
Strips PlainCells(const CMySlide& m, double x1, double x2, double lowY)
{
    const std::vector<CPntStr>& ground = m.m_GroundData.PntList;
    // Only the x of the merged points is used further on, as strip ends; the bottom height is
    // always lowY.
    std::vector<CPntStr> bottom{CPntStr(x1, lowY), CPntStr(x2, lowY)};
    MergePntsAboveLine(ground, bottom, bottom);
    for (const auto& [key, soil] : m.m_SoilData.SoilMap)
        MergePntsAboveLine(soil.PntList, bottom, bottom);
    // Each layer gets three walkers, because a strip asks for its middle first and then for its
    // two ends. A single one would have to step back from the middle to the left end.
    std::map<int, CPolylineWalker> mid, atA, atB;
    for (const auto& [key, soil] : m.m_SoilData.SoilMap) {
        mid.emplace(key, CPolylineWalker(soil.PntList));
        atA.emplace(key, CPolylineWalker(soil.PntList));
        atB.emplace(key, CPolylineWalker(soil.PntList));
    }
    CPolylineWalker groundA(ground), groundB(ground);
    Strips s;
    for (const CPntStr& p : bottom)
        s.x.push_back(p.x);
    for (size_t i = 0; i + 1 < bottom.size(); ++i) {
        const double xa = bottom[i].x, xb = bottom[i + 1].x;
        std::vector<CSoilLevelInfo> levels;
        for (auto& [key, w] : mid) {
            double y = 0;
            if (w.YAt((xa + xb) * 0.5, y))
                levels.push_back({y, key});
        }
        // The order is that at the middle. Lines that cross inside the strip are in the opposite
        // order at one end, which gives a folded cell.
        SortLayerLevels(levels);
        if (levels.empty()) {
            s.code = 115;
            break;
        }
        std::vector<CPolygonInfo>& strip = s.cells.emplace_back();
        // Heights of the bottom (-1), a layer or the ground (-2) at xa and xb.
        auto heights = [&](int line, double& ya, double& yb) {
            if (line == -1) {
                ya = yb = lowY;
                return true;
            }
            CPolylineWalker& a = line == -2 ? groundA : atA.at(line);
            CPolylineWalker& b = line == -2 ? groundB : atB.at(line);
            return a.YAt(xa, ya) && b.YAt(xb, yb);
        };
        // L layers make L + 1 bands: with layers A and B they are bottom to A, A to B, and B to
        // the ground.
        for (size_t k = 0; k <= levels.size(); ++k) {
            const int lower = k == 0 ? -1 : levels[k - 1].soil_id;
            const int upper = k == levels.size() ? -2 : levels[k].soil_id;
            CPolygonInfo c;
            c.p1.x = c.p4.x = xa;
            c.p2.x = c.p3.x = xb;
            // A band has the colour of the line below it, but the lowest one takes that of the
            // line above, as the bottom has none. Layers A and B thus give A, A, B. An empty strip
            // has left the loop already, so the key is a layer's.
            c.color = m.m_SoilData.SoilMap.at(k == 0 ? upper : lower).color;
            // A band is dropped if one of its lines has no height at either end of the strip.
            if (heights(lower, c.p1.y, c.p2.y) && heights(upper, c.p4.y, c.p3.y))
                strip.push_back(c);
        }
    }
    return s;
}

std::vector<CPolygonInfo> Flat(const Strips& s)
{
    std::vector<CPolygonInfo> all;
    for (const auto& strip : s.cells)
        all.insert(all.end(), strip.begin(), strip.end());
    return all;
}

// Area filled by each colour; the cells have vertical sides, so each is a trapezoid.
std::map<COLORREF, double> AreaByColour(const std::vector<CPolygonInfo>& cells)
{
    std::map<COLORREF, double> area;
    // Sides of 2 and 4 over a width of 0.5 give 1.5. The area is signed: a folded cell with sides
    // 2 and -2 counts as zero, in both lists alike.
    for (const CPolygonInfo& c : cells)
        area[c.color] += ((c.p4.y - c.p1.y) + (c.p3.y - c.p2.y)) * 0.5 * (c.p2.x - c.p1.x);
    return area;
}

// The y-intervals each colour covers at x (sorted, touching ones joined).
std::map<COLORREF, std::vector<std::pair<double, double>>>
CoverAt(const std::vector<CPolygonInfo>& cells, double x)
{
    std::map<COLORREF, std::vector<std::pair<double, double>>> cover;
    for (const CPolygonInfo& c : cells) {
        // Both ends count as inside, so at a shared end the cells of both neighbours are found.
        if (!(c.p1.x <= x && x <= c.p2.x))
            continue;
        const double t = (x - c.p1.x) / (c.p2.x - c.p1.x);
        const double lo = c.p1.y + (c.p2.y - c.p1.y) * t, up = c.p4.y + (c.p3.y - c.p4.y) * t;
        // In a folded cell the upper line can lie below the lower one, so the two heights are put
        // in order.
        cover[c.color].push_back({std::min(lo, up), std::max(lo, up)});
    }
    for (auto& [colour, v] : cover) {
        std::sort(v.begin(), v.end());
        std::vector<std::pair<double, double>> joined;
        for (const auto& iv : v) {
            // Sorted by their start, the intervals need comparing only with the last joined one:
            // {1, 2} and {2, 3} become {1, 3}. The maximum keeps the end when an interval lies
            // within the last.
            if (!joined.empty() && iv.first <= joined.back().second + 1e-7)
                joined.back().second = std::max(joined.back().second, iv.second);
            else
                joined.push_back(iv);
        }
        v = joined;
    }
    return cover;
}

// Counts the working lines, so a checked model includes the vertices the check added.
size_t Vertices(const CMySlide& m)
{
    size_t n = m.m_GroundData.PntList.size();
    for (const auto& [key, soil] : m.m_SoilData.SoilMap)
        n += soil.PntList.size();
    return n;
}

}  // namespace

// Beyond two hundred thousand cells, the cells of a band are joined where its lines run
// straight: the same colours over the same area, from about two cells per line vertex.
TEST(SoilBlocks, ManyCellsAreJoinedOverTheSameArea)
{
    // Thirteen lines of 1500 points with separate x give about 19500 strips. With up to 13 bands
    // each that is some 250000 cells, beyond the limit.
    const int layers = 12, n = 1500;
    struct Case {
        const char* name;
        std::function<CPntStr(int, int)> layer;
        unsigned int code;
        bool checked = true;  // else taken as working lines as they are
    };
    const Case cases[] = {
        {"wavy layers, each with vertices of its own",
         [](int k, int i) {
             // The shift grows from 0.5/13 to 6/13, less than the spacing of 0.5, so no two lines
             // share an x.
             const double x = i * 0.5 + 0.5 * (k + 1) / (layers + 1);
             return CPntStr(x, 190.0 - 3.0 * k + std::sin(x / 37.0 + k));
         },
         101},
        {"layers crossing each other again and again",
         [](int k, int i) {
             const double x = i * 0.5 + 0.03 * k;
             return CPntStr(x, 170.0 + 8.0 * std::sin(x / (3.0 + k) + k));
         },
         101},
        {"layers that begin and end inside the range",
         [](int k, int i) {
             const double x = i * 0.5 + 0.5 * (k + 1) / (layers + 1);
             // Layer 0 keeps every point, so no strip is without a layer. Layer 11 keeps points 0
             // to 149, 300 to 1169 and 1200 to 1349; its gaps become long straight segments and it
             // ends before the ground does.
             const bool in = k == 0 || (i > 40 * k && i < n - 30 * k) || i % 300 < 150;
             return in ? CPntStr(x, 190.0 - 3.0 * k + std::sin(x / 11.0 + k)) : CPntStr(NAN, 0);
         },
         101},
        {"a stretch that no layer covers",
         [](int k, int i) {
             const double x = i * 0.5 + 0.5 * (k + 1) / (layers + 1);
             // Layer 1 starts at x of about 725.6 and the others end near 710, which leaves the
             // strips between them empty.
             const bool in = k == 1 ? i > 1450 : i < 1420;
             return in ? CPntStr(x, 190.0 - 3.0 * k + std::sin(x / 17.0)) : CPntStr(NAN, 0);
         },
         115},
        {"working layers crossing inside strips, so that cells fold",
         [](int k, int i) {
             const double x = i * 0.5 + 0.03 * k;
             return CPntStr(x, 170.0 + 8.0 * std::sin(x / (3.0 + k) + k));
         },
         101, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMySlide m;
        BuildModel(m, layers, n, c.layer);
        double x1 = 0, x2 = 0, lowY = 0;
        if (c.checked) {
            ASSERT_EQ(m.CheckData(), c.code);
            BlockRange(m, x1, x2, lowY);
        } else {
            // Copying the raw lines bypasses the check, so crossings do not become vertices and
            // there is no shift of origin.
            m.m_GroundData.PntList = m.m_GroundData.PntList1;
            for (auto& [key, soil] : m.m_SoilData.SoilMap)
                soil.PntList = soil.PntList1;
            // The last layer starts at 0.03 * 11 = 0.33 and the ground ends at 749.5, so all lines
            // cover the whole range.
            x1 = 0.03 * (layers - 1);
            x2 = m.m_GroundData.PntList.back().x;
            lowY = 100;
            ASSERT_EQ(m.BuildPolygons(x1, x2, lowY), c.code);
        }
        const Strips plain = PlainCells(m, x1, x2, lowY);
        ASSERT_EQ(plain.code, c.code);
        const std::vector<CPolygonInfo> all = Flat(plain);
        ASSERT_GT(all.size(), 200000u) << "the model must be beyond the limit";
        const std::vector<CPolygonInfo>& cells = m.m_PolygonData.PolygonList;
        // Checked lines cross only at vertices; a strip whose cells fold keeps them all.
        if (c.checked)
            EXPECT_LE(cells.size(), 3 * Vertices(m) + layers + 2);
        else
            EXPECT_LT(cells.size(), all.size() / 2);

        const auto want = AreaByColour(all), got = AreaByColour(cells);
        ASSERT_EQ(got.size(), want.size());
        for (const auto& [colour, area] : want)
            EXPECT_NEAR(got.at(colour), area, 1e-6 * area + 1e-6) << "colour " << colour;
        // Colour by colour at the middle and near the ends of strips spread over the range.
        const size_t strips = plain.cells.size();
        // With 19500 strips the step is 201 + 1 = 202, about 97 samples. The added 1 keeps the
        // step above zero when there are fewer than 97 strips.
        for (size_t i = 0; i < strips; i += strips / 97 + 1) {
            const double xa = plain.x[i], xb = plain.x[i + 1];
            // Staying one percent inside the strip keeps its neighbours' cells out of the
            // comparison.
            for (const double x : {xa + (xb - xa) * 0.01, (xa + xb) * 0.5, xb - (xb - xa) * 0.01}) {
                // The reference needs only this strip's cells, but a joined cell may start many
                // strips earlier, so the whole list is looked through.
                const auto w = CoverAt(plain.cells[i], x), g = CoverAt(cells, x);
                ASSERT_EQ(g.size(), w.size()) << "x " << x;
                for (const auto& [colour, iv] : w) {
                    const auto& giv = g.at(colour);
                    ASSERT_EQ(giv.size(), iv.size()) << "x " << x << " colour " << colour;
                    for (size_t j = 0; j < iv.size(); ++j) {
                        EXPECT_NEAR(giv[j].first, iv[j].first, 1e-7) << "x " << x;
                        EXPECT_NEAR(giv[j].second, iv[j].second, 1e-7) << "x " << x;
                    }
                }
            }
        }
    }
}

// Under the limit every strip keeps its own cells, in strip order and from the bottom up.
TEST(SoilBlocks, ModelsUnderTheLimitKeepOneCellPerBandAndStrip)
{
    CMySlide m;
    // Seven lines of 300 points give about 2100 strips of seven cells before crossings are added,
    // far below the limit.
    BuildModel(m, 6, 300, [](int k, int i) {
        const double x = i * 0.5 + 0.07 * k;
        return CPntStr(x, 180.0 + 6.0 * std::sin(x / (2.0 + k)));
    });
    ASSERT_EQ(m.CheckData(), 101u);
    double x1 = 0, x2 = 0, lowY = 0;
    BlockRange(m, x1, x2, lowY);
    const std::vector<CPolygonInfo> want = Flat(PlainCells(m, x1, x2, lowY));
    const std::vector<CPolygonInfo>& got = m.m_PolygonData.PolygonList;
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_TRUE(got[i].p1 == want[i].p1 && got[i].p2 == want[i].p2 && got[i].p3 == want[i].p3 &&
                    got[i].p4 == want[i].p4 && got[i].color == want[i].color)
            << "cell " << i;
}
