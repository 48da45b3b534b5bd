// The crossings of every line with every other line, trying only the pairs that can cross.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <queue>
#include <utility>

#include "geometry/Polyline.h"

namespace {

// A segment steeper than this, or vertical, makes its line one that is tried against every
// other line.
constexpr double kSteep = 1e6;

// A line of strictly increasing x under the sweep: a height at each x of its range.
struct Piece {
    size_t line;
    const CPntStr* p;
    size_t n;
    size_t seg = 0;  // the segment under the sweep
    bool on = false;
    size_t slot = 0;  // the piece's place in the order

    double YAt(double x) const
    {
        const CPntStr& a = p[seg];
        const CPntStr& b = p[seg + 1];
        if (x <= a.x)
            return a.y;
        if (x >= b.x)
            return b.y;
        return a.y + (b.y - a.y) / (b.x - a.x) * (x - a.x);
    }
    double Slope() const { return (p[seg + 1].y - p[seg].y) / (p[seg + 1].x - p[seg].x); }
    double SegEnd() const { return p[seg + 1].x; }
};

// Slots in an order kept by a tree with random priorities. A new slot goes where the
// comparisons on its way down put it, and the slots' contents may be swapped, so the order is
// whatever the insertions and swaps made it; the tree's depth depends on the priorities alone.
class CSlotOrder
{
public:
    static constexpr size_t kNil = std::numeric_limits<size_t>::max();

    // A new slot holding piece, before every slot on its way down for which before(its piece).
    template <class Before>
    size_t Insert(size_t piece, Before before)
    {
        const size_t x = m_nodes.size();
        m_seed ^= m_seed << 13;
        m_seed ^= m_seed >> 17;
        m_seed ^= m_seed << 5;
        m_nodes.push_back({piece, kNil, kNil, kNil, m_seed});
        size_t up = kNil, cur = m_root;
        bool left = false;
        while (cur != kNil) {
            up = cur;
            left = before(m_nodes[cur].piece);
            cur = left ? m_nodes[cur].l : m_nodes[cur].r;
        }
        m_nodes[x].up = up;
        if (up == kNil)
            m_root = x;
        else
            (left ? m_nodes[up].l : m_nodes[up].r) = x;
        while (m_nodes[x].up != kNil && m_nodes[x].prio > m_nodes[m_nodes[x].up].prio)
            Rotate(x);
        return x;
    }

    void Erase(size_t x)
    {
        while (m_nodes[x].l != kNil || m_nodes[x].r != kNil) {
            const size_t l = m_nodes[x].l, r = m_nodes[x].r;
            Rotate(l == kNil ? r : r == kNil ? l : m_nodes[l].prio > m_nodes[r].prio ? l : r);
        }
        const size_t up = m_nodes[x].up;
        if (up == kNil)
            m_root = kNil;
        else
            (m_nodes[up].l == x ? m_nodes[up].l : m_nodes[up].r) = kNil;
        m_nodes[x].up = kNil;
    }

    size_t Next(size_t x) const
    {
        if (m_nodes[x].r != kNil) {
            x = m_nodes[x].r;
            while (m_nodes[x].l != kNil)
                x = m_nodes[x].l;
            return x;
        }
        while (m_nodes[x].up != kNil && m_nodes[m_nodes[x].up].r == x)
            x = m_nodes[x].up;
        return m_nodes[x].up;
    }

    size_t Prev(size_t x) const
    {
        if (m_nodes[x].l != kNil) {
            x = m_nodes[x].l;
            while (m_nodes[x].r != kNil)
                x = m_nodes[x].r;
            return x;
        }
        while (m_nodes[x].up != kNil && m_nodes[m_nodes[x].up].l == x)
            x = m_nodes[x].up;
        return m_nodes[x].up;
    }

    size_t& Piece(size_t x) { return m_nodes[x].piece; }
    size_t Piece(size_t x) const { return m_nodes[x].piece; }

private:
    struct Node {
        size_t piece, l, r, up;
        std::uint32_t prio;
    };

    // x takes its parent's place, the parent becomes its child.
    void Rotate(size_t x)
    {
        Node& n = m_nodes[x];
        const size_t p = n.up, g = m_nodes[p].up;
        if (m_nodes[p].l == x) {
            m_nodes[p].l = n.r;
            if (n.r != kNil)
                m_nodes[n.r].up = p;
            n.r = p;
        } else {
            m_nodes[p].r = n.l;
            if (n.l != kNil)
                m_nodes[n.l].up = p;
            n.l = p;
        }
        m_nodes[p].up = x;
        n.up = g;
        if (g == kNil)
            m_root = x;
        else
            (m_nodes[g].l == p ? m_nodes[g].l : m_nodes[g].r) = x;
    }

    std::vector<Node> m_nodes;
    size_t m_root = kNil;
    std::uint32_t m_seed = 2463534242u;
};

// Pairs of lines that come within a distance of each other somewhere, or cross, from a sweep
// over x that keeps the pieces in order of height. Adjacent pieces change places where they
// cross; at every vertex the pieces near the vertex's piece are collected. Each step costs a
// logarithm of the pieces under the sweep, so the work follows the vertices and the pairs
// found, never the product of the lines.
class CNearSweep
{
public:
    // Beyond an eighth of all pairs of the lines, trying every pair costs little more.
    CNearSweep(std::vector<Piece>& pieces, size_t lines, double near)
        : m_pieces(pieces), m_near(near),
          m_maxPairs(std::min(kPairs, std::max<size_t>(4096, lines * (lines - (lines > 0)) / 8))),
          m_maxRecords(std::min(kRecords, 2 * m_maxPairs))
    {
    }

    // False when the pairs would pass the limit: then every pair is to be tried.
    bool Run(std::vector<std::uint64_t>& pairs)
    {
        struct Vertex {
            double x;
            size_t piece, i;
        };
        std::vector<Vertex> vertices;
        for (size_t k = 0; k < m_pieces.size(); ++k)
            for (size_t i = 0; i < m_pieces[k].n; ++i)
                vertices.push_back({m_pieces[k].p[i].x, k, i});
        std::sort(vertices.begin(), vertices.end(),
                  [](const Vertex& a, const Vertex& b) { return a.x < b.x; });
        std::vector<size_t> batch;
        size_t v = 0;
        while ((v < vertices.size() || !m_swaps.empty()) && !m_over) {
            const double xv = v < vertices.size() ? vertices[v].x : HUGE_VAL;
            if (!m_swaps.empty() && m_swaps.top().x < xv) {
                const Swap s = m_swaps.top();
                m_swaps.pop();
                DoSwap(s);
                continue;
            }
            m_x = xv;
            batch.clear();
            size_t end = v;
            for (; end < vertices.size() && vertices[end].x == xv; ++end) {
                Piece& pc = m_pieces[vertices[end].piece];
                const size_t i = vertices[end].i;
                if (i + 1 < pc.n)
                    pc.seg = i;  // the segment that starts here
                batch.push_back(vertices[end].piece);
            }
            for (size_t k = v; k < end; ++k)
                if (vertices[k].i == 0)
                    Insert(vertices[k].piece);
            for (size_t k : batch)
                Scan(k);
            for (size_t k : batch) {
                const Piece& pc = m_pieces[k];
                if (!pc.on)
                    continue;
                Predict(Prev(k), k);
                Predict(k, Next(k));
            }
            for (size_t k = v; k < end; ++k) {
                const Piece& pc = m_pieces[vertices[k].piece];
                if (vertices[k].i + 1 == pc.n && pc.on)
                    Erase(vertices[k].piece);
            }
            v = end;
        }
        Compact();
        pairs = std::move(m_pairs);
        return !m_over;
    }

private:
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();
    // Pairs kept before they are sorted and joined, and the most pairs kept.
    static constexpr size_t kRecords = size_t{1} << 23;
    static constexpr size_t kPairs = size_t{1} << 22;

    struct Swap {
        double x;
        size_t lower, upper, segLower, segUpper;
    };
    struct Later {
        bool operator()(const Swap& a, const Swap& b) const { return a.x > b.x; }
    };

    bool Lower(size_t a, size_t b) const
    {
        const Piece& pa = m_pieces[a];
        const Piece& pb = m_pieces[b];
        const double ya = pa.YAt(m_x), yb = pb.YAt(m_x);
        if (ya != yb)
            return ya < yb;
        const double ka = pa.Slope(), kb = pb.Slope();
        if (ka != kb)
            return ka < kb;
        return a < b;
    }

    void Insert(size_t k)
    {
        Piece& pc = m_pieces[k];
        pc.slot = m_order.Insert(k, [this, k](size_t other) { return Lower(k, other); });
        pc.on = true;
        // Neighbours that were adjacent no longer are; their swap is dropped when it comes.
    }

    void Erase(size_t k)
    {
        Piece& pc = m_pieces[k];
        const size_t below = Prev(k), above = Next(k);
        m_order.Erase(pc.slot);
        pc.on = false;
        if (below != kNone && above != kNone)
            Predict(below, above);
    }

    size_t Prev(size_t k) const
    {
        const size_t s = m_order.Prev(m_pieces[k].slot);
        return s == CSlotOrder::kNil ? kNone : m_order.Piece(s);
    }

    size_t Next(size_t k) const
    {
        const size_t s = m_order.Next(m_pieces[k].slot);
        return s == CSlotOrder::kNil ? kNone : m_order.Piece(s);
    }

    void Record(size_t a, size_t b)
    {
        const size_t la = m_pieces[a].line, lb = m_pieces[b].line;
        if (la == lb || m_over)
            return;
        m_pairs.push_back(static_cast<std::uint64_t>(std::min(la, lb)) << 32 | std::max(la, lb));
        if (m_pairs.size() >= m_maxRecords)
            Compact();
    }

    void Compact()
    {
        std::sort(m_pairs.begin(), m_pairs.end());
        m_pairs.erase(std::unique(m_pairs.begin(), m_pairs.end()), m_pairs.end());
        m_over = m_over || m_pairs.size() > m_maxPairs;
    }

    // Every piece within the distance of piece k at the sweep's x, in both directions.
    void Scan(size_t k)
    {
        const Piece& pc = m_pieces[k];
        if (!pc.on)
            return;
        const double y = pc.YAt(m_x);
        for (int dir = 0; dir < 2; ++dir) {
            for (size_t s = pc.slot;;) {
                s = dir == 0 ? m_order.Prev(s) : m_order.Next(s);
                if (s == CSlotOrder::kNil)
                    break;
                const size_t other = m_order.Piece(s);
                if (!(std::fabs(m_pieces[other].YAt(m_x) - y) <= m_near))
                    break;
                Record(k, other);
            }
        }
    }

    // Pieces next to each other, lower below upper: recorded when they meet before either
    // bends, and swapped where they cross when the upper one ends up below.
    void Predict(size_t lower, size_t upper)
    {
        if (lower == kNone || upper == kNone)
            return;
        const Piece& a = m_pieces[lower];
        const Piece& b = m_pieces[upper];
        const double xe = std::min(a.SegEnd(), b.SegEnd());
        const double g0 = b.YAt(m_x) - a.YAt(m_x);
        const double ge = b.YAt(xe) - a.YAt(xe);
        if (!(g0 > m_near && ge > m_near) && !(g0 < -m_near && ge < -m_near))
            Record(lower, upper);
        if (!(ge < 0.0))
            return;
        double xc = m_x;
        if (g0 > 0.0)
            xc = std::clamp(m_x + g0 / (g0 - ge) * (xe - m_x), m_x, xe);
        m_swaps.push({xc, lower, upper, a.seg, b.seg});
    }

    void DoSwap(const Swap& s)
    {
        const Piece& a = m_pieces[s.lower];
        const Piece& b = m_pieces[s.upper];
        if (!a.on || !b.on || a.seg != s.segLower || b.seg != s.segUpper || Next(s.lower) != s.upper)
            return;  // no longer adjacent, or bent since
        m_x = std::max(m_x, s.x);
        Record(s.lower, s.upper);
        const size_t below = Prev(s.lower), above = Next(s.upper);
        Piece& pa = m_pieces[s.lower];
        Piece& pb = m_pieces[s.upper];
        std::swap(m_order.Piece(pa.slot), m_order.Piece(pb.slot));
        std::swap(pa.slot, pb.slot);
        Scan(s.lower);
        Scan(s.upper);
        Predict(below, s.upper);
        Predict(s.upper, s.lower);
        Predict(s.lower, above);
    }

    std::vector<Piece>& m_pieces;
    const double m_near;
    double m_x = -HUGE_VAL;
    CSlotOrder m_order;  // the pieces under the sweep, from the lowest up
    std::priority_queue<Swap, std::vector<Swap>, Later> m_swaps;
    const size_t m_maxPairs, m_maxRecords;
    std::vector<std::uint64_t> m_pairs;  // lower line in the high half
    bool m_over = false;
};

// How far, in y, the point lies from the line over the line's segments that hold its x
// (a vertical segment by its span); infinite where none does. k is a moving index for x
// values that only grow.
double Deviation(const std::vector<CPntStr>& line, const CPntStr& q, size_t& k)
{
    const size_t n = line.size();
    while (k + 1 < n && line[k + 1].x < q.x)
        ++k;
    double best = HUGE_VAL;
    for (size_t i = k; i + 1 < n && line[i].x <= q.x; ++i) {
        const CPntStr& a = line[i];
        const CPntStr& b = line[i + 1];
        if (q.x > b.x)
            continue;
        double d;
        if (b.x == a.x)
            d = q.y < std::min(a.y, b.y) ? std::min(a.y, b.y) - q.y
                                         : std::max(0.0, q.y - std::max(a.y, b.y));
        else
            d = std::fabs(q.y - (a.y + (b.y - a.y) / (b.x - a.x) * (q.x - a.x)));
        best = std::min(best, d);
    }
    return best;
}

// The greatest distance in y between a line and its form before the crossings were added,
// at the vertices of both over the x-range they share.
double LineDeviation(const std::vector<CPntStr>& now, const std::vector<CPntStr>& before)
{
    if (now.size() < 2)
        return 0.0;
    double d = 0.0;
    size_t k = 0;
    for (const CPntStr& q : now)
        d = std::max(d, Deviation(before, q, k));
    k = 0;
    for (const CPntStr& q : before)
        if (q.x >= now.front().x && q.x <= now.back().x)
            d = std::max(d, Deviation(now, q, k));
    return d;
}

// Finite, sorted by x and without repeated points: a line that the crossings of another line
// leave as it is when there are none.
bool Plain(const std::vector<CPntStr>& line)
{
    for (size_t i = 0; i + 1 < line.size(); ++i)
        if (IsSamePnt(line[i], line[i + 1]))
            return false;
    return IsFiniteSortedByX(line);
}

}  // namespace

void InsertCrossesOfLines(const std::vector<std::vector<CPntStr>*>& lines)
{
    const size_t n = lines.size();
    // The lines as they come: every pair is decided on these.
    std::vector<std::vector<CPntStr>> before(n);
    std::vector<bool> wild(n, false);
    std::vector<Piece> pieces;
    double maxX = 0.0, maxY = 0.0, maxSlope = 0.0;
    for (size_t l = 0; l < n; ++l) {
        const std::vector<CPntStr>& line = *lines[l];
        before[l] = line;
        if (line.size() < 2)
            continue;
        bool ok = Plain(line);
        for (size_t i = 0; ok && i + 1 < line.size(); ++i) {
            const double dx = line[i + 1].x - line[i].x, dy = std::fabs(line[i + 1].y - line[i].y);
            if (!(dx > 0.0) || dy > kSteep * dx)
                ok = false;
            else
                maxSlope = std::max(maxSlope, dy / dx);
        }
        if (!ok) {
            wild[l] = true;
            continue;
        }
        for (const CPntStr& p : line) {
            maxX = std::max(maxX, std::fabs(p.x));
            maxY = std::max(maxY, std::fabs(p.y));
        }
    }
    for (size_t l = 0; l < n; ++l) {
        const std::vector<CPntStr>& line = before[l];
        if (line.size() >= 2 && !wild[l])
            pieces.push_back({l, line.data(), line.size()});
    }
    std::vector<size_t> wildLines;
    for (size_t l = 0; l < n; ++l)
        if (wild[l])
            wildLines.push_back(l);
    // What rounding can move a crossing by, in y, on lines of this size and steepness.
    const double rounding = std::ldexp(maxSlope * maxX + maxY + 1.0, -40);
    double allowed = rounding;
    for (int round = 0;; ++round) {
        // After a few rounds, or when the pairs found would be too many to keep, every pair is
        // tried: the plain double loop.
        bool all = round == 3 || n >= (size_t{1} << 32);
        std::vector<std::uint64_t> pairs;
        if (!all) {
            for (Piece& p : pieces)
                p = Piece{p.line, p.p, p.n};
            all = !CNearSweep(pieces, n, 4.0 * allowed).Run(pairs);
        }
        if (all) {
            pairs.clear();
        } else {
            // Both orders of each pair, by the line that takes the crossings, then the other.
            const size_t found = pairs.size();
            for (size_t k = 0; k < found; ++k)
                pairs.push_back(pairs[k] << 32 | pairs[k] >> 32);
            std::sort(pairs.begin(), pairs.end());
        }

        // The double loop on these pairs and those of the lines tried with every line. A line
        // that moves further from its first form than the sweep allowed for may meet lines it
        // was not paired with: then again from the start with that distance allowed.
        double moved = 0.0;
        size_t next = 0;
        std::vector<size_t> others;
        for (size_t a = 0; a < n; ++a) {
            others.clear();
            for (; next < pairs.size() && pairs[next] >> 32 == a; ++next)
                others.push_back(static_cast<size_t>(pairs[next] & 0xffffffffu));
            if (all || wild[a]) {
                others.resize(n);
                for (size_t b = 0; b < n; ++b)
                    others[b] = b;
            } else if (!wildLines.empty()) {
                const size_t mid = others.size();
                others.insert(others.end(), wildLines.begin(), wildLines.end());
                std::inplace_merge(others.begin(), others.begin() + static_cast<long>(mid),
                                   others.end());
                others.erase(std::unique(others.begin(), others.end()), others.end());
            }
            for (size_t b : others) {
                if (b == a)
                    continue;
                InsertPolylineCross(*lines[a], *lines[b]);
                if (!wild[a] && !all)
                    moved = std::max(moved, LineDeviation(*lines[a], before[a]));
            }
        }
        if (all || !(moved > allowed))
            return;
        for (size_t l = 0; l < n; ++l)
            *lines[l] = before[l];
        allowed = 2.0 * moved;
    }
}

namespace {

// A line sorted by x and without repeated points, kept in chunks so that a change in one
// place costs the chunk and not the whole line.
class CChunkedLine
{
public:
    struct Pos {
        size_t chunk, off;
    };

    explicit CChunkedLine(const std::vector<CPntStr>& line)
    {
        for (size_t i = 0; i < line.size(); i += kChunk)
            m_chunks.emplace_back(line.begin() + static_cast<long>(i),
                                  line.begin() + static_cast<long>(std::min(line.size(), i + kChunk)));
        for (const auto& ch : m_chunks)
            m_heights.push_back(HeightsOf(ch));
        m_size = line.size();
    }

    size_t Size() const { return m_size; }

    void Flatten(std::vector<CPntStr>& out) const
    {
        out.clear();
        for (const auto& c : m_chunks)
            out.insert(out.end(), c.begin(), c.end());
    }

    // The crossings with a finite sorted line, as InsertPolylineCross adds them; false, with
    // the line unchanged, where this cannot be done in place.
    bool Insert(const std::vector<CPntStr>& b)
    {
        Crossings(b, m_new);
        for (const CPntStr& q : m_new)
            if (!std::isfinite(q.x) || !std::isfinite(q.y))
                return false;
        SortPntsByX(m_new);
        return MergeIn(m_new);
    }

    // The points under a finite sorted line's points, as MergePntsAboveLine adds them.
    bool MergeAbove(const std::vector<CPntStr>& a)
    {
        m_new.clear();
        for (const CPntStr& v : a) {
            // The segment whose right end is the first point not left of v.
            const Pos k = LowerBound(v.x);
            if ((k.chunk == 0 && k.off == 0) || k.chunk == m_chunks.size())
                continue;
            const CPntStr& p = At(Before(k));
            const CPntStr& q = At(k);
            if (!(p.x + 0.00001 < v.x && v.x < q.x - 0.00001))
                continue;
            const double y = p.y + (q.y - p.y) / (q.x - p.x) * (v.x - p.x);
            if (v.y > y - 0.0001)
                m_new.emplace_back(v.x, y);
        }
        return MergeIn(m_new);
    }

private:
    struct Change {
        Pos a, b;
        std::vector<CPntStr> pts;
    };
    struct Heights {
        double lo, hi;
    };

    static Heights HeightsOf(const std::vector<CPntStr>& ch)
    {
        Heights h{ch.front().y, ch.front().y};
        for (const CPntStr& p : ch) {
            h.lo = std::min(h.lo, p.y);
            h.hi = std::max(h.hi, p.y);
        }
        return h;
    }

    const CPntStr& At(Pos p) const { return m_chunks[p.chunk][p.off]; }
    static bool Less(Pos a, Pos b) { return a.chunk < b.chunk || (a.chunk == b.chunk && a.off < b.off); }

    // CalPolylineCross(b, the line) for a sorted b: the crossings in the same order, each of b's
    // segments against the line's segments that overlap it in x, less the chunks whose heights
    // lie wholly apart from it, whose segments the plain form passes over as well.
    void Crossings(const std::vector<CPntStr>& b, std::vector<CPntStr>& out) const
    {
        out.clear();
        CPntStr c;
        for (size_t i = 0; i + 1 < b.size(); ++i) {
            const CPntStr& u = b[i];
            const CPntStr& v = b[i + 1];
            const double bottom = std::min(u.y, v.y), top = std::max(u.y, v.y);
            const Pos end = UpperBound(v.x);
            for (Pos j = Before(LowerBound(u.x)); Less(j, end);) {
                const std::vector<CPntStr>& ch = m_chunks[j.chunk];
                const size_t lastOff = ch.size() - 1;
                const Heights& h = m_heights[j.chunk];
                if (j.off < lastOff && (h.lo > top || bottom > h.hi)) {
                    j.off = j.chunk == end.chunk ? std::max(j.off, end.off) : lastOff;
                    continue;
                }
                const Pos n = Next(j);
                const CPntStr& p = ch[j.off];
                const CPntStr& q = At(n);
                if (!(std::min(p.y, q.y) > top || bottom > std::max(p.y, q.y)) &&
                    CalSegmentCross(u, v, p, q, c))
                    out.push_back(c);
                j = n;
            }
        }
        UniquePnts(out);
    }

    // Points sorted by x go into the line after its own points of the same x, and the points
    // that are then the same as the one kept before them are dropped, as UniquePnts drops them.
    // That changes nothing before a new point, and nothing after the first point of the line
    // kept after it: each group of new points near one another changes only its own stretch.
    // False, with the line unchanged, when a stretch would run on too far.
    bool MergeIn(const std::vector<CPntStr>& c)
    {
        m_changes.clear();
        std::vector<CPntStr>& w = m_window;
        size_t g = 0;
        while (g < c.size()) {
            const Pos p0 = Before(LowerBound(c[g].x));
            // The stretch from the point before the group to a few points after it; the group
            // takes every new point up to the stretch's end.
            w.clear();
            size_t h = g, extra = 0;
            bool toEnd = true;
            for (Pos p = p0; p.chunk < m_chunks.size(); p = Next(p)) {
                const CPntStr& q = At(p);
                w.push_back(q);
                while (h + 1 < c.size() && !(q.x < c[h + 1].x)) {
                    ++h;
                    extra = 0;
                }
                if (c[h].x < q.x && ++extra > kExtra) {
                    toEnd = false;
                    break;
                }
            }
            const auto xLess = [](const CPntStr& q, double x) { return q.x < x; };
            const size_t r0 =
                static_cast<size_t>(std::lower_bound(w.begin(), w.end(), c[g].x, xLess) - w.begin());
            Change ch;
            std::vector<CPntStr>& out = ch.pts;
            out.reserve(w.size() + h + 1 - g);
            bool lastIsLine = r0 > 0;  // the last point kept is one of the line's own
            const CPntStr* last = r0 > 0 ? &w[r0 - 1] : nullptr;
            auto put = [&](const CPntStr& q, bool own) {
                if (last && IsSamePnt(*last, q))
                    return;
                out.push_back(q);
                last = &out.back();
                lastIsLine = own;
            };
            size_t i = r0, k = g;
            while (k <= h) {
                if (i < w.size() && !(c[k].x < w[i].x))
                    put(w[i++], true);
                else
                    put(c[k++], false);
            }
            while (!lastIsLine && i < w.size())
                put(w[i++], true);
            if (!lastIsLine && !toEnd)
                return false;
            ch.a = Advance(p0, r0);
            ch.b = Advance(p0, i);
            m_changes.push_back(std::move(ch));
            g = h + 1;
        }
        if (m_changes.empty())
            return true;
        // Few changes far apart one by one, from the right so that the places of those to the
        // left stay as they are; many at once.
        if (4 * m_changes.size() < m_changes.back().a.chunk - m_changes.front().a.chunk) {
            for (size_t k = m_changes.size(); k-- > 0;)
                Replace(m_changes[k].a, m_changes[k].b, m_changes[k].pts);
        } else {
            ReplaceAll();
        }
        return true;
    }

    // Every change at once: the chunks from the first change to the last are made again.
    void ReplaceAll()
    {
        const size_t first = m_changes.front().a.chunk;
        const Pos end = m_changes.back().b;
        const size_t last = std::min(end.chunk, m_chunks.size() - 1);
        std::vector<std::vector<CPntStr>> rebuilt;
        std::vector<CPntStr> buf;
        auto flush = [&](bool all) {
            size_t i = 0;
            for (; i < buf.size() && buf.size() - i >= (all ? 1 : 2 * kChunk); i += kChunk)
                rebuilt.emplace_back(buf.begin() + static_cast<long>(i),
                                     buf.begin() + static_cast<long>(std::min(buf.size(), i + kChunk)));
            buf.erase(buf.begin(), buf.begin() + static_cast<long>(std::min(i, buf.size())));
        };
        // The line's own points from p up to q (excluded).
        auto copy = [&](Pos p, Pos q) {
            while (p.chunk < q.chunk) {
                const auto& ch = m_chunks[p.chunk];
                buf.insert(buf.end(), ch.begin() + static_cast<long>(p.off), ch.end());
                flush(false);
                p = {p.chunk + 1, 0};
            }
            if (p.chunk < m_chunks.size() && p.off < q.off)
                buf.insert(buf.end(), m_chunks[p.chunk].begin() + static_cast<long>(p.off),
                           m_chunks[p.chunk].begin() + static_cast<long>(q.off));
        };
        Pos cur{first, 0};
        for (const Change& ch : m_changes) {
            copy(cur, ch.a);
            buf.insert(buf.end(), ch.pts.begin(), ch.pts.end());
            flush(false);
            cur = ch.b;
        }
        copy(cur, Pos{last + 1, 0});
        flush(true);
        Splice(first, last + 1, rebuilt);
    }

    static constexpr size_t kChunk = 256;
    static constexpr size_t kExtra = 8;

    Pos Next(Pos p) const
    {
        if (++p.off == m_chunks[p.chunk].size()) {
            ++p.chunk;
            p.off = 0;
        }
        return p;
    }
    Pos Before(Pos p) const
    {
        if (p.off > 0)
            return {p.chunk, p.off - 1};
        if (p.chunk == 0)
            return p;
        return {p.chunk - 1, m_chunks[p.chunk - 1].size() - 1};
    }
    Pos Advance(Pos p, size_t k) const
    {
        while (k > 0 && p.chunk < m_chunks.size()) {
            const size_t step = std::min(k, m_chunks[p.chunk].size() - p.off);
            k -= step;
            p.off += step;
            if (p.off == m_chunks[p.chunk].size()) {
                ++p.chunk;
                p.off = 0;
            }
        }
        return p;
    }
    // The first point with x >= v, or with x > v.
    template <class Less>
    Pos Bound(double v, Less less) const
    {
        const auto it =
            std::partition_point(m_chunks.begin(), m_chunks.end(),
                                 [&](const std::vector<CPntStr>& ch) { return less(ch.back(), v); });
        if (it == m_chunks.end())
            return {m_chunks.size(), 0};
        const auto q =
            std::partition_point(it->begin(), it->end(), [&](const CPntStr& pt) { return less(pt, v); });
        return {static_cast<size_t>(it - m_chunks.begin()), static_cast<size_t>(q - it->begin())};
    }
    Pos LowerBound(double v) const
    {
        return Bound(v, [](const CPntStr& q, double x) { return q.x < x; });
    }
    Pos UpperBound(double v) const
    {
        Pos p = Bound(v, [](const CPntStr& q, double x) { return !(x < q.x); });
        // The last point when none lies beyond: B's segments run up to it.
        if (p.chunk == m_chunks.size())
            p = Before(p);
        return p;
    }

    // The points from a up to b (excluded) become pts.
    void Replace(Pos a, Pos b, const std::vector<CPntStr>& pts)
    {
        std::vector<CPntStr> joined(m_chunks[a.chunk].begin(),
                                    m_chunks[a.chunk].begin() + static_cast<long>(a.off));
        joined.insert(joined.end(), pts.begin(), pts.end());
        size_t endChunk = b.chunk;
        if (b.chunk < m_chunks.size()) {
            joined.insert(joined.end(), m_chunks[b.chunk].begin() + static_cast<long>(b.off),
                          m_chunks[b.chunk].end());
            ++endChunk;
        }
        std::vector<std::vector<CPntStr>> pieces;
        for (size_t i = 0; i < joined.size(); i += kChunk)
            pieces.emplace_back(joined.begin() + static_cast<long>(i),
                                joined.begin() + static_cast<long>(std::min(joined.size(), i + kChunk)));
        Splice(a.chunk, endChunk, pieces);
    }

    // Chunks from..to (excluded) become the pieces, none empty.
    void Splice(size_t from, size_t to, std::vector<std::vector<CPntStr>>& pieces)
    {
        std::vector<Heights> heights;
        for (const auto& ch : pieces) {
            heights.push_back(HeightsOf(ch));
            m_size += ch.size();
        }
        for (size_t k = from; k < to; ++k)
            m_size -= m_chunks[k].size();
        m_chunks.erase(m_chunks.begin() + static_cast<long>(from),
                       m_chunks.begin() + static_cast<long>(to));
        m_chunks.insert(m_chunks.begin() + static_cast<long>(from),
                        std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
        m_heights.erase(m_heights.begin() + static_cast<long>(from),
                        m_heights.begin() + static_cast<long>(to));
        m_heights.insert(m_heights.begin() + static_cast<long>(from), heights.begin(), heights.end());
    }

    std::vector<std::vector<CPntStr>> m_chunks;  // none empty
    std::vector<Heights> m_heights;              // of each chunk
    size_t m_size = 0;                           // points
    std::vector<CPntStr> m_window, m_new;
    std::vector<Change> m_changes;
};

}  // namespace

namespace {

// For every line in order: plain(a, line), or add(chunks, line) on a that is kept in chunks
// while it is sorted and without repeated points and the lines are finite and sorted.
template <class Add, class Plain_>
void EachLineInto(std::vector<CPntStr>& a, const std::vector<const std::vector<CPntStr>*>& lines,
                  Add add, Plain_ plain)
{
    size_t k = 0;
    while (k < lines.size() && a.size() >= 2 && Plain(a)) {
        CChunkedLine chunks(a);
        for (; k < lines.size(); ++k) {
            const std::vector<CPntStr>& b = *lines[k];
            // A line of many points goes the plain way, which is then no dearer than the chunks.
            if (b.size() >= 2 &&
                !(4 * b.size() < chunks.Size() && IsFiniteSortedByX(b) && add(chunks, b)))
                break;
        }
        chunks.Flatten(a);
        if (k < lines.size())
            plain(a, *lines[k++]);
    }
    for (; k < lines.size(); ++k)
        plain(a, *lines[k]);
}

}  // namespace

void InsertPolylineCrossAll(std::vector<CPntStr>& a,
                            const std::vector<const std::vector<CPntStr>*>& lines)
{
    EachLineInto(
        a, lines, [](CChunkedLine& c, const std::vector<CPntStr>& b) { return c.Insert(b); },
        [](std::vector<CPntStr>& line, const std::vector<CPntStr>& b) { InsertPolylineCross(line, b); });
}

void MergePntsAboveAll(std::vector<CPntStr>& b, const std::vector<const std::vector<CPntStr>*>& lines)
{
    EachLineInto(
        b, lines, [](CChunkedLine& c, const std::vector<CPntStr>& a) { return c.MergeAbove(a); },
        [](std::vector<CPntStr>& line, const std::vector<CPntStr>& a) {
            MergePntsAboveLine(a, line, line);
        });
}
