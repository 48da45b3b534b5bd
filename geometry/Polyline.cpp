#include "geometry/Polyline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

inline const CPntStr& PntOf(const CPntStr& p) { return p; }
inline const CPntStr& PntOf(const CSurfPntInfo& p) { return p.Pnt; }

// Strict weak order on x even with NaN (NaN after every number).
inline bool XLess(double a, double b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

template <class T>
void UniqueImpl(std::vector<T>& v)
{
    if (v.size() < 2)
        return;
    size_t kept = 0;
    for (size_t i = 1; i < v.size(); ++i) {
        if (!IsSamePnt(PntOf(v[kept]), PntOf(v[i]))) {
            ++kept;
            if (kept != i)
                v[kept] = v[i];
        }
    }
    v.resize(kept + 1);
}

// Stable insertion sort of v[0, n).
template <class T, class Less>
void InsertionSort(T* v, size_t n, Less less)
{
    for (size_t i = 1; i < n; ++i) {
        if (!less(v[i], v[i - 1]))
            continue;
        T t = v[i];
        size_t j = i;
        do {
            v[j] = v[j - 1];
            --j;
        } while (j > 0 && less(t, v[j - 1]));
        v[j] = t;
    }
}

template <class T>
void SortImpl(std::vector<T>& v)
{
    auto less = [](const T& a, const T& b) { return XLess(PntOf(a).x, PntOf(b).x); };
    if (std::is_sorted(v.begin(), v.end(), less))
        return;
    constexpr size_t kRun = 32;
    const size_t n = v.size();
    for (size_t lo = 0; lo < n; lo += kRun)
        InsertionSort(v.data() + lo, std::min(kRun, n - lo), less);
    if (n <= kRun)
        return;
    // Bottom-up merges of the sorted runs through a per-thread buffer: stable, and
    // free of allocation once the buffer has grown to the longest list sorted.
    thread_local std::vector<T> scratch;
    if (scratch.size() < n)
        scratch.resize(n);
    T* src = v.data();
    T* dst = scratch.data();
    for (size_t w = kRun; w < n; w *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * w) {
            const size_t mid = std::min(lo + w, n);
            const size_t hi = std::min(lo + 2 * w, n);
            std::merge(src + lo, src + mid, src + mid, src + hi, dst + lo, less);
        }
        std::swap(src, dst);
    }
    if (src != v.data())
        std::copy(src, src + n, v.data());
}

template <class T>
bool SortedImpl(const std::vector<T>& v)
{
    for (size_t j = 0; j + 1 < v.size(); ++j)
        if (!(PntOf(v[j]).x <= PntOf(v[j + 1]).x))
            return false;
    return true;
}

// Interpolated y at x on the first segment of B with xj + 0.00001 < x < xj+1 - 0.00001;
// returns the segment's index or -1. On a line sorted by x only the segment whose ends
// bracket x can qualify, so a binary search finds it.
template <class T>
long FindStrictSegment(const std::vector<T>& b, bool sorted, double x, double& y)
{
    size_t j = 0, jEnd = b.size() - 1;
    if (sorted) {
        const auto it =
            std::lower_bound(b.begin(), b.end(), x, [](const T& p, double v) { return PntOf(p).x < v; });
        const size_t k = static_cast<size_t>(it - b.begin());
        if (k == 0 || k == b.size())
            return -1;
        j = k - 1;
        jEnd = k;
    }
    for (; j < jEnd; ++j) {
        const CPntStr& p = PntOf(b[j]);
        const CPntStr& q = PntOf(b[j + 1]);
        if (p.x + 0.00001 < x && x < q.x - 0.00001) {
            y = p.y + (q.y - p.y) / (q.x - p.x) * (x - p.x);
            return static_cast<long>(j);
        }
    }
    return -1;
}

}  // namespace

bool IsSamePnt(const CPntStr& a, const CPntStr& b)
{
    return std::fabs(a.x - b.x) < 0.0001 && std::fabs(a.y - b.y) < 0.0001;
}

void UniquePnts(std::vector<CPntStr>& pnts) { UniqueImpl(pnts); }
void UniquePnts(std::vector<CSurfPntInfo>& pnts) { UniqueImpl(pnts); }
void SortPntsByX(std::vector<CPntStr>& pnts) { SortImpl(pnts); }
void SortPntsByX(std::vector<CSurfPntInfo>& pnts) { SortImpl(pnts); }
bool IsSortedByX(const std::vector<CPntStr>& pnts) { return SortedImpl(pnts); }
bool IsSortedByX(const std::vector<CSurfPntInfo>& pnts) { return SortedImpl(pnts); }

bool IsFiniteSortedByX(const std::vector<CPntStr>& pnts)
{
    for (const CPntStr& p : pnts)
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    return IsSortedByX(pnts);
}

bool GetPolylineY(const std::vector<CPntStr>& line, double x, double& y)
{
    const size_t n = line.size();
    if (n < 2)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (std::fabs(x - line[i].x) <= 0.0001) {
            y = line[i].y;
            return true;
        }
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const CPntStr& p = line[i];
        const CPntStr& q = line[i + 1];
        if (x - p.x > 0.0001 && q.x - x > 0.0001) {
            y = p.y + (q.y - p.y) / (q.x - p.x) * (x - p.x);
            return true;
        }
    }
    return false;
}

CPolylineWalker::CPolylineWalker(const std::vector<CPntStr>& line)
    : m_line(&line), m_sorted(SortedImpl(line)), m_lastX(-HUGE_VAL)
{
}

bool CPolylineWalker::YAt(double x, double& y)
{
    const std::vector<CPntStr>& line = *m_line;
    const size_t n = line.size();
    if (!m_sorted || n < 2)
        return GetPolylineY(line, x, y);
    // Back to the start when x goes back (or is not a number: then nothing is found).
    if (!(x >= m_lastX))
        m_k = 0;
    m_lastX = x;
    // Vertices this far left of x can neither match it nor end a segment holding it.
    const double left = x - 0.001;
    size_t k = m_k;
    while (k < n && line[k].x < left)
        ++k;
    m_nVisits += k - m_k + 1;
    m_k = k;
    // The first vertex at x, as the full scan finds it.
    const double right = x + 0.001;
    for (size_t i = k; i < n && line[i].x <= right; ++i) {
        ++m_nVisits;
        if (std::fabs(x - line[i].x) <= 0.0001) {
            y = line[i].y;
            return true;
        }
    }
    // Only the segment whose ends bracket x can hold it strictly inside.
    size_t j = k;
    while (j < n && line[j].x < x)
        ++j;
    m_nVisits += j - k;
    if (j == 0 || j == n)
        return false;
    const CPntStr& p = line[j - 1];
    const CPntStr& q = line[j];
    if (x - p.x > 0.0001 && q.x - x > 0.0001) {
        y = p.y + (q.y - p.y) / (q.x - p.x) * (x - p.x);
        return true;
    }
    return false;
}

void SetSurfPntsY(std::vector<CSurfPntInfo>& pnts, const std::vector<CPntStr>& line)
{
    const size_t n = line.size();
    if (n == 0)
        return;
    const CPntStr& last = line[n - 1];
    if (n >= 2 && SortedImpl(line)) {
        // With a moving index: only the segment whose ends bracket x can hold it strictly
        // inside, and only vertices near x can match it; the same choice as the scan below.
        size_t k = 0;  // first vertex not far left of x
        double lastX = -HUGE_VAL;
        // The last segment found, for the x more than 0.001 inside it: its height needs neither
        // the walk nor a division there. k and lastX stay as the walk left them.
        double segLo = HUGE_VAL, segHi = -HUGE_VAL, segX = 0.0, segY = 0.0, slope = 0.0;
        for (CSurfPntInfo& s : pnts) {
            const double x = s.Pnt.x;
            if (segLo < x && x < segHi) {
                s.Pnt.y = segY + slope * (x - segX);
                continue;
            }
            if (!(x >= lastX))
                k = 0;
            lastX = x;
            const double left = x - 0.001;
            while (k < n && line[k].x < left)
                ++k;
            size_t j = k;
            while (j < n && line[j].x < x)
                ++j;
            bool inside = false;
            if (j >= 1 && j < n) {
                const CPntStr& p = line[j - 1];
                const CPntStr& q = line[j];
                if (x - p.x > 0.0001 && q.x - x > 0.0001) {
                    slope = (q.y - p.y) / (q.x - p.x);
                    segX = p.x;
                    segY = p.y;
                    segLo = p.x + 0.001;
                    segHi = q.x - 0.001;
                    s.Pnt.y = segY + slope * (x - segX);
                    inside = true;
                }
            }
            if (!inside) {
                const double right = x + 0.001;
                for (size_t i = k; i + 1 < n && line[i].x <= right; ++i) {
                    if (std::fabs(x - line[i].x) < 0.0001) {
                        s.Pnt.y = line[i].y;
                        break;
                    }
                }
            }
            if (std::fabs(x - last.x) < 0.0001)
                s.Pnt.y = last.y;
        }
        return;
    }
    for (CSurfPntInfo& s : pnts) {
        const double x = s.Pnt.x;
        for (size_t i = 0; i + 1 < n; ++i) {
            const CPntStr& p = line[i];
            const CPntStr& q = line[i + 1];
            if (std::fabs(x - p.x) < 0.0001) {
                s.Pnt.y = p.y;
                break;
            }
            if (x - p.x > 0.0001 && q.x - x > 0.0001) {
                s.Pnt.y = p.y + (q.y - p.y) / (q.x - p.x) * (x - p.x);
                break;
            }
        }
        if (std::fabs(x - last.x) < 0.0001)
            s.Pnt.y = last.y;
    }
}

bool CalSegmentCross(const CPntStr& p1, const CPntStr& p2, const CPntStr& p3, const CPntStr& p4,
                     CPntStr& cross)
{
    const CPntStr& a1 = p1.x <= p2.x ? p1 : p2;
    const CPntStr& a2 = p1.x <= p2.x ? p2 : p1;
    const CPntStr& b1 = p3.x <= p4.x ? p3 : p4;
    const CPntStr& b2 = p3.x <= p4.x ? p4 : p3;
    if (b1.x > a2.x || a1.x > b2.x)
        return false;
    if (std::min(a1.y, a2.y) > std::max(b1.y, b2.y) || std::min(b1.y, b2.y) > std::max(a1.y, a2.y))
        return false;
    // Vertical and zero-length segments have no slope and never cross.
    if (!(a2.x - a1.x != 0.0) || !(b2.x - b1.x != 0.0))
        return false;
    const double ka = (a2.y - a1.y) / (a2.x - a1.x);
    const double kb = (b2.y - b1.y) / (b2.x - b1.x);
    if (ka == kb)
        return false;
    const double x = (ka * a1.x + (b1.y - a1.y) - kb * b1.x) / (ka - kb);
    const double y = (x - a1.x) * ka + a1.y;
    if (a1.x <= x && x <= a2.x && b1.x <= x && x <= b2.x) {
        cross.x = x;
        cross.y = y;
        return true;
    }
    return false;
}

void CalPolylineCross(const std::vector<CPntStr>& a, const std::vector<CPntStr>& b,
                      std::vector<CPntStr>& out)
{
    if (&out == &a || &out == &b) {
        std::vector<CPntStr> tmp;
        CalPolylineCross(a, b, tmp);
        out = std::move(tmp);
        return;
    }
    out.clear();
    if (a.size() < 2 || b.size() < 2)
        return;
    CPntStr c;
    bool bSorted = true;
    for (size_t j = 0; bSorted && j + 1 < b.size(); ++j)
        bSorted = b[j].x <= b[j + 1].x;
    if (bSorted && SortedImpl(a)) {
        // A's segments come in x order, so the range of B's segments that can meet each one
        // only moves right: two moving indices give the searches' ranges below.
        const size_t m = b.size();
        size_t from = 1;  // first vertex after B's first not left of the segment
        size_t to = 0;    // first vertex before B's last right of the segment
        // A's segments left of B's first vertex meet none of B's; from there on, the indices
        // found by search are those the walk would reach.
        const auto xLess = [](const CPntStr& p, double x) { return p.x < x; };
        size_t i = static_cast<size_t>(std::lower_bound(a.begin() + 1, a.end(), b.front().x, xLess) -
                                       a.begin() - 1);
        if (i + 1 < a.size()) {
            from =
                static_cast<size_t>(std::lower_bound(b.begin() + 1, b.end(), a[i].x, xLess) - b.begin());
            to = std::min(m - 1, static_cast<size_t>(std::upper_bound(b.begin(), b.end(), a[i + 1].x,
                                                                      [](double x, const CPntStr& p) {
                                                                          return x < p.x;
                                                                      }) -
                                                     b.begin()));
        }
        for (; i + 1 < a.size() && !(b.back().x < a[i].x); ++i) {
            const double lo = a[i].x, hi = a[i + 1].x;
            while (from < m && b[from].x < lo)
                ++from;
            while (to + 1 < m && !(hi < b[to].x))
                ++to;
            const double bottom = std::min(a[i].y, a[i + 1].y), top = std::max(a[i].y, a[i + 1].y);
            for (size_t j = from - 1; j < to; ++j) {
                // Segments apart in height do not cross: CalSegmentCross's own first test, inline.
                if (std::min(b[j].y, b[j + 1].y) > top || bottom > std::max(b[j].y, b[j + 1].y))
                    continue;
                if (CalSegmentCross(a[i], a[i + 1], b[j], b[j + 1], c))
                    out.push_back(c);
            }
        }
        UniquePnts(out);
        return;
    }
    for (size_t i = 0; i + 1 < a.size(); ++i) {
        size_t j = 0, jEnd = b.size() - 1;
        if (bSorted) {
            // Only B's segments whose x-extent meets A's segment can cross it; the rest
            // fail the extent test anyway.
            const double lo = std::min(a[i].x, a[i + 1].x);
            const double hi = std::max(a[i].x, a[i + 1].x);
            if (!(lo <= hi))
                continue;
            const auto it = std::lower_bound(b.begin() + 1, b.end(), lo,
                                             [](const CPntStr& p, double v) { return p.x < v; });
            j = static_cast<size_t>(it - b.begin()) - 1;
            jEnd = static_cast<size_t>(
                std::upper_bound(b.begin(), b.end() - 1, hi,
                                 [](double v, const CPntStr& p) { return v < p.x; }) -
                b.begin());
        }
        for (; j < jEnd; ++j)
            if (CalSegmentCross(a[i], a[i + 1], b[j], b[j + 1], c))
                out.push_back(c);
    }
    UniquePnts(out);
}

void InsertPolylineCross(std::vector<CPntStr>& a, const std::vector<CPntStr>& b)
{
    if (a.size() < 2 || b.size() < 2)
        return;
    std::vector<CPntStr> c;
    CalPolylineCross(b, a, c);
    if (c.empty() && SortedImpl(a)) {
        UniquePnts(a);
        return;
    }
    if (SortedImpl(a) && SortedImpl(c)) {
        // The stable sort of A followed by C, as one merge: on equal x A's points come first.
        std::vector<CPntStr> m(a.size() + c.size());
        std::merge(a.begin(), a.end(), c.begin(), c.end(), m.begin(),
                   [](const CPntStr& p, const CPntStr& q) { return p.x < q.x; });
        a = std::move(m);
    } else {
        a.insert(a.end(), c.begin(), c.end());
        SortPntsByX(a);
    }
    UniquePnts(a);
}

namespace {

// The record added to B: a plain point, or a slip point numbered as B's left vertex.
inline CPntStr PntUnder(const CPntStr&, const CPntStr& p) { return p; }
inline CSurfPntInfo PntUnder(const CSurfPntInfo& left, const CPntStr& p)
{
    return CSurfPntInfo(left.index, p);
}

// MergeAboveImpl for A and B both sorted by x: the points added under A's vertices come
// in x order too, so a moving index finds each vertex's segment and one merge pass stands
// in for the stable sort and UniquePnts: the same list.
template <class T>
void MergeSortedAbove(const std::vector<CPntStr>& a, const std::vector<T>& b, std::vector<T>& out)
{
    out.clear();
    out.reserve(b.size() + a.size());
    // Each point goes in unless it is the same point as the last one kept.
    auto put = [&out](const T& p) {
        if (out.empty() || !IsSamePnt(PntOf(out.back()), PntOf(p)))
            out.push_back(p);
    };
    const size_t n = b.size();
    size_t k = 0;     // first point of B not left of the vertex
    size_t next = 0;  // points of B taken so far
    for (const CPntStr& v : a) {
        const double x = v.x;
        while (k < n && PntOf(b[k]).x < x)
            ++k;
        if (k == 0 || k == n)
            continue;
        const CPntStr& p = PntOf(b[k - 1]);
        const CPntStr& q = PntOf(b[k]);
        if (!(p.x + 0.00001 < x && x < q.x - 0.00001))
            continue;
        const double y = p.y + (q.y - p.y) / (q.x - p.x) * (x - p.x);
        if (!(v.y > y - 0.0001))
            continue;
        // After every point of B at the same x: the added points follow B's own.
        while (next < n && !(x < PntOf(b[next]).x))
            put(b[next++]);
        put(PntUnder(b[k - 1], CPntStr(x, y)));
    }
    while (next < n)
        put(b[next++]);
}

template <class T>
void MergeAboveImpl(const std::vector<CPntStr>& a, const std::vector<T>& b, std::vector<T>& out)
{
    if (a.size() < 2 || b.size() < 2)
        return;
    if (static_cast<const void*>(&out) == &a || &out == &b) {
        std::vector<T> res;
        MergeAboveImpl(a, b, res);
        out = std::move(res);
        return;
    }
    const bool sorted = SortedImpl(b);
    if (sorted && SortedImpl(a)) {
        MergeSortedAbove(a, b, out);
        return;
    }
    // Built in out itself, so that a caller reusing out allocates nothing.
    out.assign(b.begin(), b.end());
    for (const CPntStr& p : a) {
        double yB = 0.0;
        const long j = FindStrictSegment(b, sorted, p.x, yB);
        if (j >= 0 && p.y > yB - 0.0001)
            out.push_back(PntUnder(b[static_cast<size_t>(j)], CPntStr(p.x, yB)));
    }
    SortPntsByX(out);
    UniquePnts(out);
}

}  // namespace

void MergePntsAboveLine(const std::vector<CPntStr>& a, const std::vector<CPntStr>& b,
                        std::vector<CPntStr>& out)
{
    MergeAboveImpl(a, b, out);
}

void MergeSurfPntsAboveLine(const std::vector<CPntStr>& a, const std::vector<CSurfPntInfo>& b,
                            std::vector<CSurfPntInfo>& out)
{
    MergeAboveImpl(a, b, out);
}

bool ClipPolylineByXRange(const std::vector<CPntStr>& line, double x1, double x2, bool extend,
                          std::vector<CPntStr>& out)
{
    // An undefined end gives no range.
    if (std::isnan(x1) || std::isnan(x2)) {
        out.clear();
        return false;
    }
    std::vector<CPntStr> c(line);
    out.clear();
    UniquePnts(c);
    const size_t n = c.size();
    if (n < 2)
        return false;
    for (size_t i = 1; i < n; ++i)
        if (c[i].x - c[i - 1].x < 0.001)
            c[i].x = c[i - 1].x + 0.001;

    const CPntStr first = c.front();
    const CPntStr last = c.back();
    double y1 = 0.0, y2 = 0.0;
    const bool f1 = GetPolylineY(c, x1, y1);
    const bool f2 = GetPolylineY(c, x2, y2);
    CPntStr s, e;
    if (f1 && f2) {
        s = CPntStr(x1, y1);
        e = CPntStr(x2, y2);
    } else if (!f1 && f2) {
        s = extend ? CPntStr(x1, first.y) : first;
        e = CPntStr(x2, y2);
    } else if (f1 && !f2) {
        s = CPntStr(x1, y1);
        e = extend ? CPntStr(x2, last.y) : last;
    } else if (x1 - last.x > 0.0001) {
        if (!extend)
            return false;
        s = CPntStr(x1, last.y);
        e = CPntStr(x2, last.y);
    } else if (first.x - x2 > 0.0001) {
        if (!extend)
            return false;
        s = CPntStr(x1, first.y);
        e = CPntStr(x2, first.y);
    } else if (x2 - last.x > 0.0001 && first.x - x1 > 0.0001) {
        s = extend ? CPntStr(x1, first.y) : first;
        e = extend ? CPntStr(x2, last.y) : last;
    } else {
        // Only reachable with a reversed range.
        return false;
    }

    out.reserve(n + 2);
    out.push_back(s);
    for (const CPntStr& p : c)
        if (s.x + 0.0001 < p.x && p.x < e.x - 0.0001)
            out.push_back(p);
    out.push_back(e);
    UniquePnts(out);
    return true;
}

bool GetPolylinePart(const std::vector<CPntStr>& line, double xa, double xb, std::vector<CPntStr>& out)
{
    if (line.size() < 2 || std::isnan(xa) || std::isnan(xb))
        return false;
    double lo = std::min(xa, xb);
    double hi = std::max(xa, xb);
    if (hi - lo < 0.001)
        hi = lo + 0.001;
    const CPntStr& first = line.front();
    const CPntStr& last = line.back();
    if (hi - first.x < 0.0001 || last.x - lo < 0.0001)
        return false;

    std::vector<CPntStr> res;
    res.reserve(line.size() + 2);
    double y = 0.0;
    if (GetPolylineY(line, lo, y)) {
        res.emplace_back(lo, y);
    } else {
        res.push_back(first);
        lo = first.x;
    }
    for (const CPntStr& p : line)
        if (lo + 0.0001 < p.x && p.x < hi - 0.0001)
            res.push_back(p);
    if (GetPolylineY(line, hi, y))
        res.emplace_back(hi, y);
    else
        res.push_back(last);
    SortPntsByX(res);
    UniquePnts(res);
    out = std::move(res);
    return true;
}

void KeepLongestRunBelow(std::vector<CPntStr>& a, const std::vector<CPntStr>& b)
{
    std::vector<CPntStr> t;
    CalPolylineCross(b, a, t);
    CPolylineWalker onB(b);
    if (t.empty()) {
        for (const CPntStr& p : a) {
            double yB = 0.0;
            if (onB.YAt(p.x, yB) && p.y - yB > 0.00001) {
                a.clear();
                return;
            }
        }
    }
    t.insert(t.end(), a.begin(), a.end());
    SortPntsByX(t);
    UniquePnts(t);

    double acc = 0.0, best = 0.0;
    size_t rs = 0, bs = 0, be = 0;
    for (size_t i = 0; i + 1 < t.size(); ++i) {
        double yB = 0.0;
        if (!onB.YAt((t[i].x + t[i + 1].x) / 2, yB))
            continue;
        if (yB > (t[i].y + t[i + 1].y) / 2) {
            if (acc < 0.001)
                rs = i;
            acc += t[i + 1].x - t[i].x;
            if (acc > best) {
                best = acc;
                bs = rs;
                be = i + 1;
            }
        } else {
            acc = 0.0;
        }
    }
    if (bs == be) {
        a.clear();
        return;
    }
    a.assign(t.begin() + static_cast<long>(bs), t.begin() + static_cast<long>(be) + 1);
}
