// Soil blocks: quadrilaterals per layer band and vertical strip, for drawing.
#include "model/MySlide.h"

#include <algorithm>
#include <cmath>
#include <queue>

#include "geometry/Polyline.h"

namespace {

// Up to this many cells every strip keeps its own cell of each band. Beyond it the cells of
// one band are joined over the strips where neither of its lines bends, so that the count
// and the work follow the number of line vertices instead of their product with the layers.
constexpr size_t kPlainCellLimit = 200000;

// A line bends at a strip end when it has a vertex this near (strip ends are the lines'
// vertices, those closer than 0.0001 merged into one).
constexpr double kBendNear = 0.0002;

// Heights of one line at the strips' left ends, right ends and middles, and at the ends of
// joined cells. The strips run from left to right, so each stream of x values only grows
// and every walker passes the line's vertices once.
struct LineHeights {
    explicit LineHeights(const std::vector<CPntStr>& line)
        : atA(line), atB(line), atMid(line), atEnd(line)
    {
    }
    CPolylineWalker atA, atB, atMid, atEnd;
};

// p1 lower-left, p2 lower-right, p3 upper-right, p4 upper-left; false at the first height
// that is not found.
bool MakeCell(LineHeights& lower, LineHeights& upper, COLORREF color, double xa, double xb,
              CPolygonInfo& cell)
{
    CPolygonInfo p;
    p.p1.x = p.p4.x = xa;
    p.p2.x = p.p3.x = xb;
    if (!lower.atA.YAt(xa, p.p1.y) || !lower.atB.YAt(xb, p.p2.y) || !upper.atB.YAt(xb, p.p3.y) ||
        !upper.atA.YAt(xa, p.p4.y))
        return false;
    p.color = color;
    cell = p;
    return true;
}

// A cell whose lower line lies above its upper line at an end folds over the next cells.
bool Folds(const CPolygonInfo& c)
{
    return !(c.p1.y <= c.p4.y + 0.0001) || !(c.p2.y <= c.p3.y + 0.0001);
}

// The lines that bound the bands, by number: 0 the bottom line (level, so it never bends),
// then the layers in key order, then the ground line.
class CBandLines
{
public:
    struct Line {
        int key;
        COLORREF color;
        const std::vector<CPntStr>* pnts;
        LineHeights heights;
    };
    struct Band {
        size_t lower, upper;
        CPolygonInfo cell;
    };

    CBandLines(const std::vector<CPntStr>& bottom, const std::vector<CPntStr>& ground,
               const std::map<int, CSoilInfo>& soils)
    {
        lines.reserve(soils.size() + 2);
        lines.push_back({0, 0, &bottom, LineHeights(bottom)});
        for (const auto& [key, soil] : soils)
            lines.push_back({key, soil.color, &soil.PntList, LineHeights(soil.PntList)});
        lines.push_back({0, 0, &ground, LineHeights(ground)});
        ground_ = lines.size() - 1;
        // A height is found only within 0.0001 of the x-range of a line's vertices (the range
        // kept here is wider).
        m_lo.assign(lines.size(), HUGE_VAL);
        m_hi.assign(lines.size(), -HUGE_VAL);
        for (size_t l = 1; l < ground_; ++l) {
            const std::vector<CPntStr>& pnts = *lines[l].pnts;
            if (pnts.size() < 2)
                continue;
            for (const CPntStr& p : pnts) {
                if (std::isfinite(p.x)) {
                    m_lo[l] = std::min(m_lo[l], p.x - 0.001);
                    m_hi[l] = std::max(m_hi[l], p.x + 0.001);
                } else if (!std::isnan(p.x)) {
                    m_lo[l] = -HUGE_VAL;
                    m_hi[l] = HUGE_VAL;
                }
            }
            if (m_lo[l] <= m_hi[l])
                m_byLo.push_back(l);
        }
        std::sort(m_byLo.begin(), m_byLo.end(),
                  [this](size_t a, size_t b) { return m_lo[a] < m_lo[b]; });
    }

    size_t Ground() const { return ground_; }

    size_t LineOf(int key) const
    {
        return static_cast<size_t>(std::lower_bound(lines.begin() + 1,
                                                    lines.begin() + static_cast<long>(ground_), key,
                                                    [](const Line& l, int k) { return l.key < k; }) -
                                   lines.begin());
    }

    // Levels of CSoilData::GetLayersAtX at the strip's middle, as layer lines from the bottom
    // up, and the strip's cells from the bottom cell up to the top cell; false when no layer
    // covers the middle. Each band takes the colour of its lower line, the lowest band that
    // of the lowest level.
    bool StripBands(double xa, double xb, std::vector<size_t>& order, std::vector<Band>& bands)
    {
        const double xm = (xa + xb) * 0.5;
        m_levels.clear();
        // Only the layers whose range holds the middle can have a height there; the levels are
        // sorted by height and key, so the order they are found in does not matter. The strips
        // come from left to right; one further left starts the list again.
        if (!(xm >= m_lastX)) {
            m_active.clear();
            m_nextLo = 0;
        }
        m_lastX = xm;
        while (m_nextLo < m_byLo.size() && m_lo[m_byLo[m_nextLo]] <= xm)
            m_active.push_back(m_byLo[m_nextLo++]);
        for (size_t k = 0; k < m_active.size();) {
            const size_t l = m_active[k];
            if (m_hi[l] < xm) {
                m_active[k] = m_active.back();
                m_active.pop_back();
                continue;
            }
            double y = 0.0;
            if (lines[l].heights.atMid.YAt(xm, y))
                m_levels.push_back({y, lines[l].key});
            ++k;
        }
        SortLayerLevels(m_levels);
        order.clear();
        bands.clear();
        if (m_levels.empty())
            return false;
        for (const CSoilLevelInfo& level : m_levels)
            order.push_back(LineOf(level.soil_id));
        for (size_t k = 0; k <= order.size(); ++k) {
            const size_t lower = k == 0 ? 0 : order[k - 1];
            const size_t upper = k == order.size() ? ground_ : order[k];
            Band b{lower, upper, {}};
            if (MakeCell(lines[lower].heights, lines[upper].heights, Colour(lower, upper), xa, xb,
                         b.cell))
                bands.push_back(b);
        }
        return true;
    }

    COLORREF Colour(size_t lower, size_t upper) const
    {
        return lower == 0 ? lines[upper].color : lines[lower].color;
    }

    std::vector<Line> lines;

private:
    size_t ground_ = 0;
    std::vector<CSoilLevelInfo> m_levels;
    std::vector<double> m_lo, m_hi;  // where each layer line may have a height
    std::vector<size_t> m_byLo;      // the layer lines by m_lo
    std::vector<size_t> m_active;    // those whose range holds the last middle
    size_t m_nextLo = 0;
    double m_lastX = -HUGE_VAL;
};

// The soil blocks with the cells of one band (the same lower and upper line) joined over
// consecutive strips while neither line bends at the x they share: inside the joined
// stretch both lines are single segments, so the joined quadrilateral fills exactly the
// area of the cells it replaces. The sweep goes from strip end to strip end and touches
// only the bands of the lines that bend there; it looks at every band again where that
// does not hold (the first strip, a vertex off the strip ends, a band whose heights are
// not found, folding cells). A strip whose cells fold keeps its own cells.
class CJoinedBands
{
public:
    CJoinedBands(const std::vector<CPntStr>& bottom, const std::vector<CPntStr>& ground,
                 const std::map<int, CSoilInfo>& soils)
        : m_lines(bottom, ground, soils), m_bottom(bottom), m_open(m_lines.Ground()),
          m_bent(m_lines.lines.size(), 0), m_inStrip(m_open.size(), 0)
    {
        // Lines not sorted by x, or with an x that is not a number, are looked at in full at
        // every strip.
        for (size_t l = 1; l < m_lines.lines.size() && m_regular; ++l) {
            m_regular = m_lines.lines[l].heights.atA.Sorted();
            for (const CPntStr& p : *m_lines.lines[l].pnts) {
                m_regular = m_regular && std::isfinite(p.x);
                m_vertices.push_back({p.x, l});
            }
        }
        if (!m_regular)
            m_vertices.clear();
        std::sort(m_vertices.begin(), m_vertices.end(),
                  [](const Vertex& a, const Vertex& b) { return a.x < b.x; });
    }

    // 101, or 115 at the first strip whose middle no layer covers; the cells of the strips
    // before it stay.
    unsigned int Build(std::vector<CPolygonInfo>& out)
    {
        unsigned int code = 101;
        bool full = true;
        for (size_t i = 0; i + 1 < m_bottom.size(); ++i) {
            const double xa = m_bottom[i].x, xb = m_bottom[i + 1].x;
            const bool off = MarkBends(xa);
            const bool meet = Meet(xa, xb);
            full = full || off || meet || !m_regular;
            Step s = full ? FullStep(xa, xb) : NextStep(xa, xb);
            if (s == Step::Redo)
                s = FullStep(xa, xb);
            if (s == Step::NoLevel) {
                code = 115;
                CloseAll(xa);
                break;
            }
            full = s != Step::Done;
        }
        if (code == 101)
            CloseAll(m_bottom.back().x);
        out = std::move(m_cells);
        return code;
    }

private:
    enum class Step { Done, Redo, Again, NoLevel };
    struct Vertex {
        double x;
        size_t line;
    };
    struct Meeting {
        double x;
        size_t lower, upper;
        double start;  // where the band began
    };
    struct Later {
        bool operator()(const Meeting& a, const Meeting& b) const { return a.x > b.x; }
    };
    struct Open {
        bool on = false;
        size_t upper = 0;
        CPolygonInfo cell;  // p1 and p4 set; p2 and p3 set when the band ends
    };

    // Marks the lines with a vertex near x; true when a vertex lay off every strip end.
    bool MarkBends(double x)
    {
        ++m_stamp;
        m_bends.clear();
        bool off = false;
        while (m_next < m_vertices.size() && m_vertices[m_next].x < x - kBendNear) {
            off = off || m_next >= m_seen;
            ++m_next;
        }
        size_t k = m_next;
        for (; k < m_vertices.size() && m_vertices[k].x <= x + kBendNear; ++k) {
            const size_t l = m_vertices[k].line;
            if (m_bent[l] != m_stamp) {
                m_bent[l] = m_stamp;
                m_bends.push_back(l);
            }
        }
        m_seen = std::max(m_seen, k);
        return off;
    }

    bool Bent(size_t line) const { return line != 0 && m_bent[line] == m_stamp; }

    void Close(size_t lower, double x)
    {
        Open& o = m_open[lower];
        if (!o.on)
            return;
        o.on = false;
        if (o.cell.p1.x == x)
            return;  // opened at this end: nothing to keep
        if (!Heights(lower).atEnd.YAt(x, o.cell.p2.y) || !Heights(o.upper).atEnd.YAt(x, o.cell.p3.y))
            return;  // not reached: a band ends only where its strips had heights
        o.cell.p2.x = o.cell.p3.x = x;
        m_cells.push_back(o.cell);
    }

    // The band's lines straight on from its first strip: where they meet, if they close in.
    void OpenBand(size_t lower, size_t upper, const CPolygonInfo& cell)
    {
        Open& o = m_open[lower];
        o.on = true;
        o.upper = upper;
        o.cell = cell;
        const double gapA = cell.p4.y - cell.p1.y, gapB = cell.p3.y - cell.p2.y;
        if (gapB < gapA)
            m_meets.push(
                {cell.p1.x + gapA / (gapA - gapB) * (cell.p2.x - cell.p1.x), lower, upper, cell.p1.x});
    }

    // Whether two lines of an open band meet where neither bends: at or before xa (the order
    // of the levels has changed there), or inside the strip from xa to xb (its cells fold).
    bool Meet(double xa, double xb)
    {
        bool meet = false;
        while (!m_meets.empty()) {
            const Meeting t = m_meets.top();
            const Open& o = m_open[t.lower];
            if (!(o.on && o.upper == t.upper && o.cell.p1.x == t.start)) {
                m_meets.pop();  // the band has ended
            } else if (t.x < xa + kBendNear) {
                m_meets.pop();
                meet = meet || !(Bent(t.lower) || Bent(t.upper));
            } else {
                return meet || t.x < xb - kBendNear;
            }
        }
        return meet;
    }

    void CloseAll(double x)
    {
        for (size_t l = 0; l < m_open.size(); ++l)
            Close(l, x);
    }

    LineHeights& Heights(size_t line) { return m_lines.lines[line].heights; }

    // Whether the open band of that lower line goes on into the strip that begins at x.
    bool Keeps(size_t lower, size_t upper, double x) const
    {
        const Open& o = m_open[lower];
        return o.on && o.upper == upper && (o.cell.p1.x == x || (!Bent(lower) && !Bent(upper)));
    }

    // All bands of the strip from its levels, as the plain cells have them.
    Step FullStep(double xa, double xb)
    {
        if (!m_lines.StripBands(xa, xb, m_order, m_bands))
            return Step::NoLevel;
        bool folds = false;
        for (const CBandLines::Band& b : m_bands)
            folds = folds || Folds(b.cell);
        if (folds) {
            CloseAll(xa);
            for (const CBandLines::Band& b : m_bands)
                m_cells.push_back(b.cell);
            return Step::Again;
        }
        ++m_stamp2;
        for (const CBandLines::Band& b : m_bands) {
            m_inStrip[b.lower] = m_stamp2;
            if (Keeps(b.lower, b.upper, xa))
                continue;
            Close(b.lower, xa);
            OpenBand(b.lower, b.upper, b.cell);
        }
        for (size_t l = 0; l < m_open.size(); ++l)
            if (m_inStrip[l] != m_stamp2)
                Close(l, xa);
        // A band missing from this strip may come back in the next one.
        return m_bands.size() == m_order.size() + 1 ? Step::Done : Step::Again;
    }

    // Only the bands of the lines that bend at xa.
    Step NextStep(double xa, double xb)
    {
        if (m_bends.empty())
            return Step::Done;
        const double xm = (xa + xb) * 0.5;
        ++m_stamp2;
        m_touched.clear();
        auto touch = [this](size_t lower) {
            if (m_inStrip[lower] != m_stamp2) {
                m_inStrip[lower] = m_stamp2;
                m_touched.push_back(lower);
            }
        };
        const size_t ground = m_lines.Ground();
        for (size_t l : m_bends) {
            const auto it = std::find(m_order.begin(), m_order.end(), l);
            if (it == m_order.end())
                continue;
            touch(it == m_order.begin() ? 0 : *(it - 1));
            touch(l);
            m_order.erase(it);
        }
        for (size_t l : m_bends) {
            if (l == ground)
                continue;
            double y = 0.0;
            if (!Heights(l).atMid.YAt(xm, y))
                continue;
            const int key = m_lines.lines[l].key;
            bool found = true;
            const auto it = std::lower_bound(m_order.begin(), m_order.end(), l, [&](size_t o, size_t) {
                double yo = 0.0;
                found = found && Heights(o).atMid.YAt(xm, yo);
                return yo < y || (yo == y && m_lines.lines[o].key < key);
            });
            if (!found)
                return Step::Redo;
            touch(it == m_order.begin() ? 0 : *(it - 1));
            touch(l);
            m_order.insert(it, l);
        }
        if (m_order.empty())
            return Step::NoLevel;
        if (Bent(ground))
            touch(m_order.back());
        for (size_t lower : m_touched) {
            size_t upper = ground + 1;  // none
            if (lower == 0) {
                upper = m_order.front();
            } else {
                const auto it = std::find(m_order.begin(), m_order.end(), lower);
                if (it != m_order.end())
                    upper = it + 1 == m_order.end() ? ground : *(it + 1);
            }
            if (upper <= ground && Keeps(lower, upper, xa))
                continue;
            Close(lower, xa);
            if (upper > ground)
                continue;
            CPolygonInfo cell;
            if (!MakeCell(Heights(lower), Heights(upper), m_lines.Colour(lower, upper), xa, xb, cell) ||
                Folds(cell))
                return Step::Redo;
            OpenBand(lower, upper, cell);
        }
        return Step::Done;
    }

    CBandLines m_lines;
    const std::vector<CPntStr>& m_bottom;
    std::vector<Open> m_open;        // by lower line
    std::vector<Vertex> m_vertices;  // of the layers and the ground, by x
    size_t m_next = 0;               // first vertex not left of the last strip end
    size_t m_seen = 0;               // vertices up to here were near a strip end
    std::vector<size_t> m_bent;      // stamp of the last strip end a line bends at
    std::vector<size_t> m_bends;
    size_t m_stamp = 0;
    std::vector<size_t> m_order;  // layer lines of the current strip from the bottom up
    std::vector<CBandLines::Band> m_bands;
    std::vector<size_t> m_inStrip, m_touched;
    size_t m_stamp2 = 0;
    bool m_regular = true;
    std::priority_queue<Meeting, std::vector<Meeting>, Later> m_meets;  // the nearest first
    std::vector<CPolygonInfo> m_cells;
};

}  // namespace

bool CMySlide::BuildPolygonCell(const std::vector<CPntStr>& lower, const std::vector<CPntStr>& upper,
                                int key, double xa, double xb, CPolygonInfo& cell) const
{
    LineHeights lo(lower), up(upper);
    const auto it = m_SoilData.SoilMap.find(key);
    CPolygonInfo p;
    if (!MakeCell(lo, up, 0, xa, xb, p) || it == m_SoilData.SoilMap.end())
        return false;
    p.color = it->second.color;
    cell = p;
    return true;
}

unsigned int CMySlide::BuildPolygons(double x1, double x2, double lowY)
{
    const std::vector<CPntStr>& ground = m_GroundData.PntList;
    const auto& soils = m_SoilData.SoilMap;
    if (ground.size() < 2)
        return 116;
    size_t layerPnts = 0;
    for (const auto& [key, soil] : soils)
        layerPnts += soil.PntList.size();
    if (soils.empty() || layerPnts < 2)
        return 116;

    std::vector<CPntStr> bottom{CPntStr(x1, lowY), CPntStr(x2, lowY)};
    std::vector<const std::vector<CPntStr>*> above{&ground};
    above.reserve(soils.size() + 1);
    for (const auto& [key, soil] : soils)
        above.push_back(&soil.PntList);
    MergePntsAboveAll(bottom, above);

    std::vector<CPolygonInfo>& cells = m_PolygonData.PolygonList;
    cells.clear();
    // Every strip's own cells, strip by strip from the left and each from the bottom up,
    // while they stay under the limit.
    {
        CBandLines lines(bottom, ground, soils);
        std::vector<size_t> order;
        std::vector<CBandLines::Band> bands;
        size_t i = 0;
        for (; i + 1 < bottom.size() && cells.size() <= kPlainCellLimit; ++i) {
            if (!lines.StripBands(bottom[i].x, bottom[i + 1].x, order, bands))
                return 115;
            for (const CBandLines::Band& b : bands)
                cells.push_back(b.cell);
        }
        if (cells.size() <= kPlainCellLimit)
            return 101;
    }
    std::vector<CPolygonInfo>().swap(cells);
    return CJoinedBands(bottom, ground, soils).Build(cells);
}
