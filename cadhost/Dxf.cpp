/*
 * Reads DXF text into a Database and writes a Database back out as DXF. On reading, lines become
 * pairs of group code and value, the pairs up to the next group 0 form one object, and a handler
 * for that kind of object turns them into a table record or an entity. The first error stops the
 * whole read, and the caller's database is replaced only after a complete one. Writing emits the
 * header, the tables and then the entities in drawing order, in group codes that the reading side
 * understands.
 */
#include "cadhost/Dxf.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/FilePath.h"
#include "platform/Text.h"

namespace cadhost {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The value is a view into the text being parsed, so that text must outlive every pair and every
// group built from it.
struct Pair {
    int code = 0;
    std::string_view value;
    int line = 0;  // line number of the code
};

// Splits the text into pairs and keeps one error message for the whole parse. It can step back by
// a single pair, which lets a group stop at the start of the next object without consuming it.
class Reader
{
public:
    explicit Reader(std::string_view text) : m_Text(text) {}

    // Next pair; false at the end of the text or on a malformed pair (error set).
    bool Next(Pair& p)
    {
        if (m_Pending) {
            p = m_Last;
            m_Pending = false;
            return true;
        }
        std::string_view codeLine, valueLine;
        if (!Line(codeLine))
            return false;
        // Saved before the value line is read, since Line advances the counter. Errors about a
        // value therefore report line + 1, while errors about the code or the object report line
        // itself.
        const int codeLineNo = m_LineNo;
        if (!Line(valueLine)) {
            m_Error = StrFormat("line %d: group code without a value", codeLineNo);
            return false;
        }
        int code = 0;
        if (!ParseInt(codeLine, code) || code < 0 || code > 1071) {
            m_Error = StrFormat("line %d: not a group code", codeLineNo);
            return false;
        }
        p = {code, valueLine, codeLineNo};
        m_Last = p;
        return true;
    }
    // Makes the next call to Next return the last pair again. Only one pair is remembered, so this
    // is meant to follow directly on a successful Next.
    void PushBack() { m_Pending = true; }
    const std::string& Error() const { return m_Error; }
    // The first message wins. Callers on the way out may set a more general error without hiding
    // the precise one found deeper down.
    void SetError(std::string e)
    {
        if (m_Error.empty())
            m_Error = std::move(e);
    }
    bool Failed() const { return !m_Error.empty(); }

private:
    bool Line(std::string_view& out)
    {
        // The position ends up one past the size when the last line has no line break, hence the
        // test with >= and not ==. Such a last line is still returned.
        if (m_Pos >= m_Text.size())
            return false;
        std::size_t end = m_Text.find('\n', m_Pos);
        if (end == std::string_view::npos)
            end = m_Text.size();
        out = m_Text.substr(m_Pos, end - m_Pos);
        // Drops the carriage return of a CR LF ending, so files with either line ending give the
        // same values. An empty line is a valid value, for example a style without a big font.
        if (!out.empty() && out.back() == '\r')
            out.remove_suffix(1);
        m_Pos = end + 1;
        ++m_LineNo;
        return true;
    }

    std::string_view m_Text;
    std::size_t m_Pos = 0;
    int m_LineNo = 0;
    Pair m_Last;
    bool m_Pending = false;
    std::string m_Error;
};

// Codes whose value has to parse as a floating-point number. ReadGroup uses this to reject bad
// numbers before any handler sees them.
bool IsDoubleCode(int c)
{
    return (c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) ||
           (c >= 1010 && c <= 1059);
}

bool IsIntCode(int c)
{
    return (c >= 60 && c <= 99) || (c >= 160 && c <= 179) || (c >= 270 && c <= 289) ||
           (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 1060 && c <= 1071);
}

// Values of one object's pairs, checked by kind of code.
struct Group {
    std::vector<Pair> pairs;

    bool Double(Reader& r, const Pair& p, double& out) const
    {
        if (!ParseDouble(p.value, out)) {
            r.SetError(StrFormat("line %d: group %d needs a finite number", p.line + 1, p.code));
            return false;
        }
        return true;
    }
    bool Int(Reader& r, const Pair& p, int& out) const
    {
        std::int64_t v = 0;
        // Parsed as 64 bits first, so a value such as 3000000000 is rejected by the range test and
        // not cut down to 32 bits.
        if (!ParseInt64(p.value, v) || v < INT32_MIN || v > INT32_MAX) {
            r.SetError(StrFormat("line %d: group %d needs an integer", p.line + 1, p.code));
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }
    bool Text(Reader& r, const Pair& p, std::string& out) const
    {
        if (!IsValidUtf8(p.value)) {
            r.SetError(StrFormat("line %d: text is not UTF-8", p.line + 1));
            return false;
        }
        out.assign(p.value);
        return true;
    }
};

// Reads the pairs up to the next group 0 (left unread).
bool ReadGroup(Reader& r, Group& g)
{
    g.pairs.clear();
    Pair p;
    while (r.Next(p)) {
        if (p.code == 0) {
            r.PushBack();
            return true;
        }
        if (IsDoubleCode(p.code)) {
            double d;
            if (!g.Double(r, p, d))
                return false;
        } else if (IsIntCode(p.code)) {
            int i;
            if (!g.Int(r, p, i))
                return false;
        }
        g.pairs.push_back(p);
    }
    if (!r.Failed())
        r.SetError("unexpected end of file (no EOF)");
    return false;
}

// Common entity fields; false when an error was set.
bool CommonField(Reader& r, const Group& g, const Pair& p, Entity& e, bool& paperSpace)
{
    switch (p.code) {
    case 8: return g.Text(r, p, e.Layer);
    case 62: {
        int c;
        if (!g.Int(r, p, c))
            return false;
        // Here 0 and 256 are accepted besides the plain indices 1 to 255, unlike in a layer
        // record; Database::EffectiveColor resolves both through the layer.
        if (c < 0 || c > 256) {
            r.SetError(StrFormat("line %d: colour %d is not an index", p.line + 1, c));
            return false;
        }
        e.ColorIndex = c;
        return true;
    }
    case 67: {
        int v;
        if (!g.Int(r, p, v))
            return false;
        paperSpace = v != 0;
        return true;
    }
    default: return true;
    }
}

// The y and z codes lie 10 and 20 above the x code: base 11 takes 11, 21 and 31. Any other code
// leaves the point alone and counts as success.
bool Coord(Reader& r, const Group& g, const Pair& p, int base, Point3d& pt)
{
    if (p.code == base)
        return g.Double(r, p, pt.x);
    if (p.code == base + 10)
        return g.Double(r, p, pt.y);
    if (p.code == base + 20)
        return g.Double(r, p, pt.z);
    return true;
}

bool CheckRadius(Reader& r, const Pair& at, double radius)
{
    // Written as a negated comparison so that NaN fails too. A missing radius also fails, because
    // the caller starts from 0.
    if (!(radius > 0.0)) {
        r.SetError(StrFormat("line %d: radius must be positive", at.line));
        return false;
    }
    return true;
}

// Walks the sections and fills the database. Each handler starts just after an object's group 0
// and leaves the next group 0 unread, and the loops depend on that to stay in step. A handler that
// returns false has already set the error.
class DxfParser
{
public:
    DxfParser(std::string_view text, Database& db, DxfResult& res) : m_R(text), m_Db(db), m_Res(res) {}

    bool Run()
    {
        Pair p;
        while (m_R.Next(p)) {
            // Comment pairs are passed over between sections, which is where WriteDxf puts its
            // own.
            if (p.code == 999)
                continue;
            if (p.code != 0)
                return Fail(p, "expected group 0");
            // Success needs an explicit EOF record; whatever follows it is not read. Text that
            // merely stops is reported as an error below, so a truncated file is not taken for a
            // complete one.
            if (p.value == "EOF")
                return true;
            if (p.value != "SECTION")
                return Fail(p, "expected SECTION");
            // When Next itself fails, p still holds the SECTION pair, and Fail cannot replace the
            // error that Next may have set.
            if (!m_R.Next(p) || p.code != 2)
                return Fail(p, "SECTION without a name");
            const std::string name(p.value);
            bool ok = name == "TABLES" ? Tables() : name == "ENTITIES" ? Entities() : SkipSection();
            if (!ok)
                return false;
        }
        if (!m_R.Failed())
            m_R.SetError("unexpected end of file (no EOF)");
        return false;
    }
    const std::string& Error() const { return m_R.Error(); }

private:
    bool Fail(const Pair& p, const char* what)
    {
        m_R.SetError(StrFormat("line %d: %s", p.line, what));
        return false;
    }

    bool SkipSection()
    {
        Pair p;
        // Pairs are only split here, not checked as numbers, so a section that is not used can
        // hold malformed values without failing the read.
        while (m_R.Next(p))
            if (p.code == 0 && p.value == "ENDSEC")
                return true;
        if (!m_R.Failed())
            m_R.SetError("unexpected end of file in a section");
        return false;
    }

    bool Tables()
    {
        Pair p;
        Group g;
        // Name of the table being read, empty between tables. A LAYER or STYLE record counts only
        // inside the table of the same name; elsewhere its pairs are read and dropped.
        std::string table;
        while (m_R.Next(p)) {
            if (p.code != 0)
                return Fail(p, "expected group 0");
            if (p.value == "ENDSEC")
                return true;
            if (p.value == "TABLE") {
                // The pairs directly after TABLE belong to the table itself, and group 2 among
                // them names it. The records follow as objects of their own.
                if (!ReadGroup(m_R, g))
                    return false;
                table.clear();
                for (const Pair& q : g.pairs)
                    if (q.code == 2)
                        table.assign(q.value);
            } else if (p.value == "ENDTAB") {
                if (!ReadGroup(m_R, g))
                    return false;
                table.clear();
            } else if (p.value == "LAYER" && table == "LAYER") {
                if (!ReadGroup(m_R, g) || !Layer(g))
                    return false;
            } else if (p.value == "STYLE" && table == "STYLE") {
                if (!ReadGroup(m_R, g) || !Style(g))
                    return false;
            } else {
                if (!ReadGroup(m_R, g))
                    return false;
            }
        }
        if (!m_R.Failed())
            m_R.SetError("unexpected end of file in TABLES");
        return false;
    }

    bool Layer(const Group& g)
    {
        LayerRecord rec;
        int flags = 0;
        for (const Pair& p : g.pairs) {
            int v = 0;
            switch (p.code) {
            case 2:
                if (!g.Text(m_R, p, rec.Name))
                    return false;
                break;
            case 6:
                if (!g.Text(m_R, p, rec.Linetype))
                    return false;
                break;
            case 62:
                if (!g.Int(m_R, p, v))
                    return false;
                // A negative colour means the layer is off: -3 gives Off with index 3. Zero has no
                // sign to carry that and is refused. The range test comes before abs, so the most
                // negative int never reaches it.
                if (v == 0 || v < -255 || v > 255)
                    return Fail(p, "layer colour is not an index");
                rec.Off = v < 0;
                rec.ColorIndex = std::abs(v);
                break;
            case 70:
                if (!g.Int(m_R, p, flags))
                    return false;
                break;
            default: break;
            }
        }
        if (rec.Name.empty())
            return true;  // a nameless record is dropped
        // Applied after the loop, because group 70 may stand anywhere in the record. A value of 5
        // means frozen (1) and locked (4).
        rec.Frozen = flags & 1;
        rec.FrozenInNewViewports = flags & 2;
        rec.Locked = flags & 4;
        if (LayerRecord* existing = m_Db.FindLayer(rec.Name)) {  // layer "0" of the new drawing
            // The record is replaced as a whole but keeps its id, so a later layer of the same
            // name, in any ASCII case, overrides the earlier one. Adding it instead would be
            // refused as a duplicate.
            rec.Id = existing->Id;
            *existing = rec;
        } else {
            m_Db.AddLayer(rec);
        }
        return true;
    }

    bool Style(const Group& g)
    {
        // Fields whose group is absent keep the record's defaults, such as a width factor of 1.
        TextStyleRecord rec;
        for (const Pair& p : g.pairs) {
            switch (p.code) {
            case 2:
                if (!g.Text(m_R, p, rec.Name))
                    return false;
                break;
            case 3:
                if (!g.Text(m_R, p, rec.FontFile))
                    return false;
                break;
            case 4:
                if (!g.Text(m_R, p, rec.BigFontFile))
                    return false;
                break;
            case 40:
                if (!g.Double(m_R, p, rec.FixedHeight))
                    return false;
                break;
            case 41:
                if (!g.Double(m_R, p, rec.WidthFactor))
                    return false;
                break;
            default: break;
            }
        }
        if (rec.Name.empty())
            return true;
        // The new drawing already holds "Standard", so a style of that name in the file takes its
        // place under the same id.
        if (TextStyleRecord* existing = m_Db.FindTextStyle(rec.Name)) {
            rec.Id = existing->Id;
            *existing = rec;
        } else {
            m_Db.AddTextStyle(rec);
        }
        return true;
    }

    bool Entities()
    {
        Pair p;
        Group g;
        while (m_R.Next(p)) {
            if (p.code != 0)
                return Fail(p, "expected group 0");
            if (p.value == "ENDSEC")
                return true;
            const std::string kind(p.value);
            const Pair at = p;
            // Read before the kind is looked at, so an unknown entity is consumed completely,
            // counted as skipped, and the loop goes on with the next object.
            if (!ReadGroup(m_R, g))
                return false;
            bool ok = true;
            if (kind == "LINE")
                ok = LineEnt(g);
            else if (kind == "LWPOLYLINE")
                ok = LwPolylineEnt(g);
            else if (kind == "POLYLINE")
                ok = PolylineEnt(g, at);
            else if (kind == "ARC" || kind == "CIRCLE")
                ok = ArcEnt(g, at, kind == "ARC");
            else if (kind == "SPLINE")
                ok = SplineEnt(g, at);
            else if (kind == "TEXT")
                ok = TextEnt(g);
            else
                ++m_Res.Skipped;
            if (!ok)
                return false;
        }
        if (!m_R.Failed())
            m_R.SetError("unexpected end of file in ENTITIES");
        return false;
    }

    // Only model space is kept. A paper-space entity has been fully parsed by now, so errors in it
    // still fail the read; it is then counted and freed.
    void Add(std::unique_ptr<Entity> e, bool paperSpace)
    {
        if (paperSpace) {
            ++m_Res.Skipped;
            return;
        }
        m_Db.Append(std::move(e));
    }

    bool LineEnt(const Group& g)
    {
        auto e = std::make_unique<cadhost::Line>();
        bool paper = false;
        // Each pair is offered to all three helpers, and each acts only on its own codes. The
        // chain stops at the first that fails.
        for (const Pair& p : g.pairs)
            if (!CommonField(m_R, g, p, *e, paper) || !Coord(m_R, g, p, 10, e->Start) ||
                !Coord(m_R, g, p, 11, e->End))
                return false;
        Add(std::move(e), paper);
        return true;
    }

    bool LwPolylineEnt(const Group& g)
    {
        auto e = std::make_unique<LwPolyline>();
        bool paper = false;
        int flags = 0;
        for (const Pair& p : g.pairs) {
            if (!CommonField(m_R, g, p, *e, paper))
                return false;
            switch (p.code) {
            case 70:
                if (!g.Int(m_R, p, flags))
                    return false;
                break;
            case 38:
                if (!g.Double(m_R, p, e->Elevation))
                    return false;
                break;
            case 10:
                // Group 10 starts a new vertex, and the codes after it belong to that vertex until
                // the next 10. The sequence 10, 20, 42, 10, 20 therefore gives two vertices, with
                // the bulge on the first.
                e->Vertices.emplace_back();
                if (!g.Double(m_R, p, e->Vertices.back().x))
                    return false;
                break;
            case 20:
            case 40:
            case 41:
            case 42: {
                // Without this check, a file that gives a y, width or bulge before any group 10
                // would reach back() on an empty vector.
                if (e->Vertices.empty())
                    return Fail(p, "vertex value before its vertex");
                LwVertex& v = e->Vertices.back();
                // A reference to the chosen field, so one conversion and one error path serve all
                // four codes.
                double& target = p.code == 20   ? v.y
                                 : p.code == 40 ? v.StartWidth
                                 : p.code == 41 ? v.EndWidth
                                                : v.Bulge;
                if (!g.Double(m_R, p, target))
                    return false;
                break;
            }
            default: break;
            }
        }
        e->Closed = flags & 1;
        Add(std::move(e), paper);
        return true;
    }

    // POLYLINE with its VERTEX records up to SEQEND. 3-D polylines and meshes are skipped.
    bool PolylineEnt(const Group& g, const Pair& at)
    {
        auto e = std::make_unique<Polyline2d>();
        bool paper = false;
        int flags = 0;
        for (const Pair& p : g.pairs) {
            if (!CommonField(m_R, g, p, *e, paper))
                return false;
            if (p.code == 70 && !g.Int(m_R, p, flags))
                return false;
        }
        Pair p;
        // The vertices are objects of their own, so they get a separate group; g still refers to
        // the caller's pairs of the POLYLINE.
        Group v;
        while (m_R.Next(p)) {
            if (p.code != 0)
                return Fail(p, "expected group 0");
            // Done for SEQEND too, so that its own pairs are consumed before Entities carries on.
            if (!ReadGroup(m_R, v))
                return false;
            if (p.value == "SEQEND") {
                e->Closed = flags & 1;
                // Tested only at the end, because the vertices of a skipped polyline must still be
                // read past. With flags 9 (8 and 1) the polyline counts as one skipped entity,
                // however many vertices it has.
                if (flags & (8 | 16 | 64))
                    ++m_Res.Skipped;
                else
                    Add(std::move(e), paper);
                return true;
            }
            if (p.value != "VERTEX")
                return Fail(p, "POLYLINE without SEQEND");
            Point3d pt;
            for (const Pair& q : v.pairs)
                if (!Coord(m_R, v, q, 10, pt))
                    return false;
            e->Vertices.push_back(pt);
        }
        if (!m_R.Failed())
            m_R.SetError(StrFormat("line %d: POLYLINE without SEQEND", at.line));
        return false;
    }

    bool ArcEnt(const Group& g, const Pair& at, bool arc)
    {
        Point3d c;
        // An ARC without angles runs from 0 to 360 degrees. For a CIRCLE the angles are parsed but
        // not used.
        double radius = 0, a1 = 0, a2 = 360;
        // Only collects the layer and colour, since CommonField needs an entity and the arc or
        // circle is not made until the radius has passed. Both values are copied over afterwards.
        auto probe = std::make_unique<cadhost::Line>();
        bool paper = false;
        for (const Pair& p : g.pairs) {
            if (!CommonField(m_R, g, p, *probe, paper) || !Coord(m_R, g, p, 10, c))
                return false;
            if (p.code == 40 && !g.Double(m_R, p, radius))
                return false;
            if (p.code == 50 && !g.Double(m_R, p, a1))
                return false;
            if (p.code == 51 && !g.Double(m_R, p, a2))
                return false;
        }
        if (!CheckRadius(m_R, at, radius))
            return false;
        if (arc) {
            auto e = std::make_unique<cadhost::Arc>();
            e->Center = c;
            e->Radius = radius;
            // The file holds degrees and the entity radians: 90 becomes pi / 2. WriteDxf applies
            // the inverse.
            e->StartAngle = a1 * kPi / 180.0;
            e->EndAngle = a2 * kPi / 180.0;
            e->Layer = probe->Layer;
            e->ColorIndex = probe->ColorIndex;
            Add(std::move(e), paper);
        } else {
            auto e = std::make_unique<cadhost::Circle>();
            e->Center = c;
            e->Radius = radius;
            e->Layer = probe->Layer;
            e->ColorIndex = probe->ColorIndex;
            Add(std::move(e), paper);
        }
        return true;
    }

    // Knots, weights and points are gathered in file order. Groups 40 and 41 repeat here, one
    // value each, where other entities use them for a single size or a width.
    bool SplineEnt(const Group& g, const Pair& at)
    {
        auto e = std::make_unique<Spline>();
        bool paper = false;
        for (const Pair& p : g.pairs) {
            if (!CommonField(m_R, g, p, *e, paper))
                return false;
            double d = 0;
            switch (p.code) {
            case 71:
                if (!g.Int(m_R, p, e->Degree))
                    return false;
                break;
            case 40:
                if (!g.Double(m_R, p, d))
                    return false;
                e->Knots.push_back(d);
                break;
            case 41:
                if (!g.Double(m_R, p, d))
                    return false;
                e->Weights.push_back(d);
                break;
            case 10:
                // Groups 10 and 11 each start a point in their own list. The y and z codes go to
                // the last point of the matching list, 20 and 30 to control points, 21 and 31 to
                // fit points.
                e->ControlPoints.emplace_back();
                if (!g.Double(m_R, p, e->ControlPoints.back().x))
                    return false;
                break;
            case 11:
                e->FitPoints.emplace_back();
                if (!g.Double(m_R, p, e->FitPoints.back().x))
                    return false;
                break;
            case 20:
            case 30:
                if (e->ControlPoints.empty())
                    return Fail(p, "control point value before its point");
                if (!g.Double(m_R, p,
                              p.code == 20 ? e->ControlPoints.back().y : e->ControlPoints.back().z))
                    return false;
                break;
            case 21:
            case 31:
                if (e->FitPoints.empty())
                    return Fail(p, "fit point value before its point");
                if (!g.Double(m_R, p, p.code == 21 ? e->FitPoints.back().y : e->FitPoints.back().z))
                    return false;
                break;
            default: break;
            }
        }
        // Checked once all pairs are in, because the counts can be compared only then. A spline
        // that fails ends the whole read and is not counted as skipped.
        if (!e->IsValid()) {
            m_R.SetError(
                StrFormat("line %d: SPLINE whose degree, knots and points do not agree", at.line));
            return false;
        }
        Add(std::move(e), paper);
        return true;
    }

    bool TextEnt(const Group& g)
    {
        auto e = std::make_unique<cadhost::Text>();
        bool paper = false;
        bool hasAlign = false;
        for (const Pair& p : g.pairs) {
            if (!CommonField(m_R, g, p, *e, paper) || !Coord(m_R, g, p, 10, e->Position) ||
                !Coord(m_R, g, p, 11, e->AlignmentPoint))
                return false;
            double deg = 0;
            switch (p.code) {
            // Coord has already stored the value; this only records that the file gave an
            // alignment point, which the coordinates alone cannot show, as (0, 0, 0) is a legal
            // point.
            case 11: hasAlign = true; break;
            case 1:
                if (!g.Text(m_R, p, e->TextString))
                    return false;
                break;
            case 7:
                if (!g.Text(m_R, p, e->StyleName))
                    return false;
                break;
            case 40:
                if (!g.Double(m_R, p, e->Height))
                    return false;
                break;
            case 41:
                if (!g.Double(m_R, p, e->WidthFactor))
                    return false;
                break;
            case 50:
                if (!g.Double(m_R, p, deg))
                    return false;
                e->Rotation = deg * kPi / 180.0;
                break;
            case 72:
                if (!g.Int(m_R, p, e->HorizontalMode))
                    return false;
                break;
            case 73:
                if (!g.Int(m_R, p, e->VerticalMode))
                    return false;
                break;
            default: break;
            }
        }
        // Without a group 11 the text is aligned at its position: a text at (5, 3) gets the
        // alignment point (5, 3) and not the default.
        if (!hasAlign)
            e->AlignmentPoint = e->Position;
        Add(std::move(e), paper);
        return true;
    }

    Reader m_R;
    Database& m_Db;
    DxfResult& m_Res;
};

// Writer -------------------------------------------------------------------------------

class Writer
{
public:
    void Pair(int code, std::string_view v)
    {
        // The value is appended separately and not passed through the format, so a percent sign in
        // a name or text is written as it stands.
        m_Out += StrFormat("%3d\n", code);
        m_Out += v;
        m_Out += '\n';
    }
    void Int(int code, long long v) { Pair(code, StrFormat("%lld", v)); }
    // 17 significant digits are enough for a double to come back unchanged: 0.1 is written as
    // 0.10000000000000001.
    void Num(int code, double v) { Pair(code, StrFormat("%.17g", v)); }
    void Hex(int code, unsigned long long v) { Pair(code, StrFormat("%llX", v)); }
    void Pt(int base, const Point3d& p)
    {
        Num(base, p.x);
        Num(base + 10, p.y);
        Num(base + 20, p.z);
    }
    // Moves the text out, so this has to be the last call on a writer.
    std::string Take() { return std::move(m_Out); }
    unsigned long long NextHandle() { return m_Handle++; }

private:
    std::string m_Out;
    // Starts above the fixed handles 2 and 3 that the two tables are given, so counted handles
    // cannot collide with them. The first one is written as 20, in hexadecimal.
    unsigned long long m_Handle = 0x20;
};

// Writes the pairs that open every entity; its geometry must follow directly. The handle comes
// from the running counter and not from the entity's id, so ids do not survive a write and a read.
void WriteEntityHead(Writer& w, const char* kind, const Entity& e, const char* subclass)
{
    w.Pair(0, kind);
    w.Hex(5, w.NextHandle());
    w.Pair(100, "AcDbEntity");
    w.Pair(8, e.Layer);
    // A colour taken from the layer is expressed by leaving the pair out.
    if (e.ColorIndex != kColorByLayer)
        w.Int(62, e.ColorIndex);
    w.Pair(100, subclass);
}

}  // namespace

DxfResult ReadDxf(std::string_view text, Database& out)
{
    DxfResult res;
    // Parsing fills this separate database, so a failure half-way leaves the caller's drawing
    // exactly as it was. It starts with layer "0" and style "Standard", which therefore exist even
    // when the file lacks them.
    Database db;
    // A UTF-8 byte-order mark is allowed.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    DxfParser parser(text, db, res);
    if (!parser.Run()) {
        res.Ok = false;
        res.Error = parser.Error().empty() ? "not a DXF file" : parser.Error();
        // Entities counted before the error are dropped with the unfinished database, so the count
        // goes back to 0.
        res.Skipped = 0;
        return res;
    }
    res.Ok = true;
    out = std::move(db);
    return res;
}

DxfResult ReadDxfFile(const std::string& path, Database& out)
{
    // Binary mode hands over the bytes as stored; the reader deals with the line endings itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        DxfResult res;
        res.Error = "cannot open " + path;
        return res;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // The temporary string lives until the call returns, which covers the views the parser holds
    // into it.
    return ReadDxf(ss.str(), out);
}

// Builds the complete file as a string. The order of pairs matters: group 0 opens an object, and
// the pairs after it belong to it until the next group 0.
std::string WriteDxf(const Database& db)
{
    Writer w;
    w.Pair(999, "cadhost");
    w.Pair(0, "SECTION");
    w.Pair(2, "HEADER");
    w.Pair(9, "$ACADVER");
    w.Pair(1, "AC1021");
    w.Pair(9, "$INSUNITS");
    w.Int(70, 6);
    w.Pair(0, "ENDSEC");

    w.Pair(0, "SECTION");
    w.Pair(2, "TABLES");
    w.Pair(0, "TABLE");
    w.Pair(2, "LAYER");
    w.Hex(5, 2);
    w.Pair(100, "AcDbSymbolTable");
    w.Int(70, static_cast<long long>(db.Layers().Size()));
    for (const LayerRecord& l : db.Layers().Records()) {
        w.Pair(0, "LAYER");
        w.Hex(5, w.NextHandle());
        w.Pair(100, "AcDbSymbolTableRecord");
        w.Pair(100, "AcDbLayerTableRecord");
        w.Pair(2, l.Name);
        // The same bits that the reader takes apart: a frozen and locked layer gives 1 | 4 = 5.
        w.Int(70, (l.Frozen ? 1 : 0) | (l.FrozenInNewViewports ? 2 : 0) | (l.Locked ? 4 : 0));
        // Off has no flag bit of its own and travels as the sign: colour 7 switched off is written
        // as -7 and read back as off with index 7.
        w.Int(62, l.Off ? -l.ColorIndex : l.ColorIndex);
        w.Pair(6, l.Linetype);
    }
    w.Pair(0, "ENDTAB");
    w.Pair(0, "TABLE");
    w.Pair(2, "STYLE");
    w.Hex(5, 3);
    w.Pair(100, "AcDbSymbolTable");
    w.Int(70, static_cast<long long>(db.TextStyles().Size()));
    for (const TextStyleRecord& s : db.TextStyles().Records()) {
        w.Pair(0, "STYLE");
        w.Hex(5, w.NextHandle());
        w.Pair(100, "AcDbSymbolTableRecord");
        w.Pair(100, "AcDbTextStyleTableRecord");
        w.Pair(2, s.Name);
        // This pair and groups 50, 71 and 42 below are constants with no counterpart in
        // TextStyleRecord; the reader passes over them.
        w.Int(70, 0);
        w.Num(40, s.FixedHeight);
        w.Num(41, s.WidthFactor);
        w.Num(50, 0.0);
        w.Int(71, 0);
        w.Num(42, 2.5);
        w.Pair(3, s.FontFile);
        w.Pair(4, s.BigFontFile);
    }
    w.Pair(0, "ENDTAB");
    w.Pair(0, "ENDSEC");

    w.Pair(0, "SECTION");
    w.Pair(2, "ENTITIES");
    // Follows the drawing order, and since reading appends entities in file order, that order
    // survives a write and a read.
    for (ObjectId id : db.ModelSpace()) {
        const Entity* e = db.Get(id);
        if (!e)
            continue;
        // The casts below are unchecked and rely on Type() naming the entity's real class. A new
        // entity type needs its own case here, or it is left out of the file.
        switch (e->Type()) {
        case EntityType::Line: {
            const auto& l = static_cast<const cadhost::Line&>(*e);
            WriteEntityHead(w, "LINE", l, "AcDbLine");
            w.Pt(10, l.Start);
            w.Pt(11, l.End);
            break;
        }
        case EntityType::LwPolyline: {
            const auto& l = static_cast<const LwPolyline&>(*e);
            WriteEntityHead(w, "LWPOLYLINE", l, "AcDbPolyline");
            w.Int(90, static_cast<long long>(l.Vertices.size()));
            w.Int(70, l.Closed ? 1 : 0);
            if (l.Elevation != 0.0)
                w.Num(38, l.Elevation);
            // Each vertex begins with its group 10, and widths and bulge come after it, because
            // the reader attaches them to the latest vertex. Zero values are left out to keep the
            // output short.
            for (const LwVertex& v : l.Vertices) {
                w.Num(10, v.x);
                w.Num(20, v.y);
                if (v.StartWidth != 0.0)
                    w.Num(40, v.StartWidth);
                if (v.EndWidth != 0.0)
                    w.Num(41, v.EndWidth);
                if (v.Bulge != 0.0)
                    w.Num(42, v.Bulge);
            }
            break;
        }
        case EntityType::Polyline2d: {
            const auto& l = static_cast<const Polyline2d&>(*e);
            WriteEntityHead(w, "POLYLINE", l, "AcDb2dPolyline");
            w.Int(66, 1);
            // A placeholder point for the polyline as a whole; the real coordinates are in the
            // VERTEX records, and the reader ignores this one.
            w.Pt(10, Point3d{});
            w.Int(70, l.Closed ? 1 : 0);
            for (const Point3d& v : l.Vertices) {
                w.Pair(0, "VERTEX");
                w.Hex(5, w.NextHandle());
                w.Pair(100, "AcDbEntity");
                w.Pair(8, l.Layer);
                w.Pair(100, "AcDbVertex");
                w.Pair(100, "AcDb2dVertex");
                w.Pt(10, v);
            }
            // Required even for a polyline without vertices, as the reader goes on looking for
            // vertices until it meets this record.
            w.Pair(0, "SEQEND");
            w.Hex(5, w.NextHandle());
            w.Pair(100, "AcDbEntity");
            w.Pair(8, l.Layer);
            break;
        }
        case EntityType::Circle: {
            const auto& c = static_cast<const cadhost::Circle&>(*e);
            WriteEntityHead(w, "CIRCLE", c, "AcDbCircle");
            w.Pt(10, c.Center);
            w.Num(40, c.Radius);
            break;
        }
        case EntityType::Arc: {
            const auto& a = static_cast<const cadhost::Arc&>(*e);
            WriteEntityHead(w, "ARC", a, "AcDbCircle");
            w.Pt(10, a.Center);
            w.Num(40, a.Radius);
            // The angles stand under a subclass marker of their own, after the centre and radius
            // that an arc shares with a circle.
            w.Pair(100, "AcDbArc");
            w.Num(50, a.StartAngle * 180.0 / kPi);
            w.Num(51, a.EndAngle * 180.0 / kPi);
            break;
        }
        case EntityType::Spline: {
            const auto& s = static_cast<const Spline&>(*e);
            WriteEntityHead(w, "SPLINE", s, "AcDbSpline");
            // 12 is 8 with bit 4 added, set when the spline carries weights. The reader ignores
            // this value and recognises weights by their group 41 pairs.
            w.Int(70, s.Weights.empty() ? 8 : 12);
            w.Int(71, s.Degree);
            w.Int(72, static_cast<long long>(s.Knots.size()));
            w.Int(73, static_cast<long long>(s.ControlPoints.size()));
            w.Int(74, static_cast<long long>(s.FitPoints.size()));
            for (double k : s.Knots)
                w.Num(40, k);
            for (double wt : s.Weights)
                w.Num(41, wt);
            for (const Point3d& p : s.ControlPoints)
                w.Pt(10, p);
            for (const Point3d& p : s.FitPoints)
                w.Pt(11, p);
            break;
        }
        case EntityType::Text: {
            const auto& t = static_cast<const cadhost::Text&>(*e);
            WriteEntityHead(w, "TEXT", t, "AcDbText");
            w.Pt(10, t.Position);
            w.Num(40, t.Height);
            w.Pair(1, t.TextString);
            w.Num(50, t.Rotation * 180.0 / kPi);
            w.Num(41, t.WidthFactor);
            w.Pair(7, t.StyleName);
            w.Int(72, t.HorizontalMode);
            // Written even when it equals the position, so on reading back the stored point is
            // used and not the fallback.
            w.Pt(11, t.AlignmentPoint);
            w.Pair(100, "AcDbText");
            w.Int(73, t.VerticalMode);
            break;
        }
        }
    }
    w.Pair(0, "ENDSEC");
    w.Pair(0, "EOF");
    return w.Take();
}

bool WriteDxfFile(const Database& db, const std::string& path, std::string& error)
{
    // The text is complete before the file is touched, and the error string is set only when
    // replacing the contents fails.
    const std::string text = WriteDxf(db);
    if (!ReplaceFileContents(path, text.data(), text.size())) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace cadhost
