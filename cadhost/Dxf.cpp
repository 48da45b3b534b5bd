/*
 * Reads DXF text into a Database and writes a Database back, keeping records and fields the model
 * does not hold. Reader splits the text into code and value pairs, and DxfParser turns supported
 * records into objects while it files the pairs of the text as an ordered list of pieces in
 * DxfSource. ReadDxf then stores a print of each modelled record and hands the source to the
 * database. WriteDxf walks these pieces again when a source is present: unchanged records are
 * copied, changed ones are rewritten, and new ones go in at placeholder pieces. Without a source
 * it writes a small file from nothing. New handles start above those seen in the reading, so the
 * whole file must be read before the first one is given out.
 */
#include "cadhost/Dxf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "platform/FilePath.h"
#include "platform/Text.h"

namespace cadhost {

// Owns its value, unlike Pair below: the pieces outlive the text they were read from, so a view
// into that text would dangle.
struct RawPair {
    int code = 0;
    std::string value;
};

// The layout of a file that was read. The order of the pieces is the order of the output, and the
// New... kinds and HandSeed hold no pairs but mark the places where the writer fills something in.
struct DxfSource {
    enum class Kind {
        Raw,          // pairs written as read
        Entity,       // a model-space entity of the model (pairs: as read)
        Layer,        // a layer record of the model
        Style,        // a text-style record of the model
        NewLayers,    // layers of the model not read from the file
        NewStyles,    // text styles of the model not read from the file
        NewTables,    // a TABLES section for new layers and styles (the file had none)
        NewEntities,  // entities of the model not read from the file
        HandSeed,     // the header's next free handle
    };
    // One stretch of the file. Raw pieces may span many records, while an Entity, Layer or Style
    // piece is one record tied to a model object by its id. For the other kinds the id stays
    // kNullId, which is how the writer tells them apart when it gathers the ids already in the
    // file.
    struct Piece {
        Kind kind = Kind::Raw;
        std::vector<RawPair> pairs;
        ObjectId id = kNullId;
        // Filled by ReadDxf after parsing. Comparing prints rather than the pairs read means that
        // a value such as "1.50" does not count as changed merely because the writer would print
        // it as 1.5.
        std::string print;  // the record as the writer makes it from the model read
        // Texts as read, empty when the record had none. The writer then takes a fresh handle, or
        // the handle of the table or model space as owner.
        std::string handle, owner;
        bool wrap = false;  // new records: the file had no table or section for them
    };
    std::vector<Piece> pieces;
    // Empty only while reading: ReadDxf fills in a default, because the writer takes an empty
    // version to mean a new file of its own form.
    std::string version;               // $ACADVER
    // Starts at 1 so that 0, which means "no object" in DXF, is not given out as a handle.
    unsigned long long firstFree = 1;  // above every handle of the file
    // Owner of new entities. Stays empty when the file has no such block record, and no owner pair
    // is written then.
    std::string modelSpace;            // handle of the model space block record
    std::string layerTable, styleTable;
    // At most two pairs, the first met among the layers read. They are lent to new layers, for
    // which the model has no such values.
    std::vector<RawPair> layerExtras;  // plot style and line weight of a layer read
};

namespace {

constexpr double kPi = 3.14159265358979323846;
// Handles at or above this are refused, so that h + 1 and the count upwards from it stay far from
// the end of 64 bits. Sixteen F digits would otherwise turn into 0 when one is added.
constexpr unsigned long long kHandleLimit = 1ull << 62;

// The value is a view into the text given to the Reader and is good only as long as that text. The
// value stands one line below its code, which is why messages about a value use line + 1.
struct Pair {
    int code = 0;
    std::string_view value;
    int line = 0;  // line number of the code
};

class Reader
{
public:
    explicit Reader(std::string_view text) : m_Text(text) {}

    // Next pair; false at the end of the text or on a malformed pair (error set).
    bool Next(Pair& p)
    {
        // Gives the pair put back once more without moving on in the text or the line count. Only
        // the last pair is remembered, so one step back is the limit.
        if (m_Pending) {
            p = m_Last;
            m_Pending = false;
            return true;
        }
        std::string_view codeLine, valueLine;
        // The end of the text between two pairs leaves the error empty. Callers rely on this: they
        // test Failed() to tell a plain end, for which they set their own message, from a
        // malformed pair.
        if (!Line(codeLine))
            return false;
        const int codeLineNo = m_LineNo;
        if (!Line(valueLine)) {
            m_Error = StrFormat("第%d行：组码后缺少值", codeLineNo);
            return false;
        }
        int code = 0;
        // A text whose lines have slipped by one usually fails here, as a value then stands where
        // a code is due.
        if (!ParseInt(codeLine, code) || code < 0 || code > 1071) {
            m_Error = StrFormat("第%d行：不是组码", codeLineNo);
            return false;
        }
        p = {code, valueLine, codeLineNo};
        m_Last = p;
        return true;
    }
    // Needs a successful Next before it, since it hands out m_Last again.
    void PushBack() { m_Pending = true; }
    const std::string& Error() const { return m_Error; }
    void SetError(std::string e)
    {
        // The first error wins: it is the closest to the cause, and a more general message set on
        // the way out must not hide it.
        if (m_Error.empty())
            m_Error = std::move(e);
    }
    bool Failed() const { return !m_Error.empty(); }

private:
    // A line without its end: every carriage return before the line feed goes, so that a
    // value never ends in one and reads back as it is written.
    bool Line(std::string_view& out)
    {
        // A line feed at the very end starts no further line: "0\nEOF\n" gives exactly two lines.
        // m_Pos may also stand one past the end after a last line without a line feed, hence >=
        // and not ==.
        if (m_Pos >= m_Text.size())
            return false;
        std::size_t end = m_Text.find('\n', m_Pos);
        if (end == std::string_view::npos)
            end = m_Text.size();
        out = m_Text.substr(m_Pos, end - m_Pos);
        while (!out.empty() && out.back() == '\r')
            out.remove_suffix(1);
        m_Pos = end + 1;
        ++m_LineNo;
        return true;
    }

    std::string_view m_Text;
    std::size_t m_Pos = 0;
    int m_LineNo = 0;
    // A copy of the last pair, kept on each successful read so that PushBack needs no argument.
    Pair m_Last;
    bool m_Pending = false;
    std::string m_Error;
};

bool IsDoubleCode(int c)
{
    // Codes whose values ReadGroup requires to be finite numbers. A code in neither this list nor
    // the next, such as 5 or 330, is passed on as text without a check.
    return (c >= 10 && c <= 59) || (c >= 110 && c <= 149) || (c >= 210 && c <= 239) ||
           (c >= 1010 && c <= 1059);
}

bool IsIntCode(int c)
{
    // Codes whose values ReadGroup requires to be whole numbers within 32 bits. No range here
    // overlaps one of IsDoubleCode, so the order of the two tests does not matter.
    return (c >= 60 && c <= 99) || (c >= 160 && c <= 179) || (c >= 270 && c <= 289) ||
           (c >= 370 && c <= 389) || (c >= 400 && c <= 409) || (c >= 1060 && c <= 1071);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The unit of a "\U+XXXX" escape at `i`, or -1.
int EscapeAt(std::string_view s, std::size_t i)
{
    // The length is tested first, so `i` may lie at or beyond the end. DecodeEscapes depends on
    // that when it looks for the second half of a pair at i + 7. Seven is the backslash, the U,
    // the plus sign and four digits.
    if (i + 7 > s.size() || s[i] != '\\' || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+')
        return -1;
    int v = 0;
    for (std::size_t k = i + 3; k < i + 7; ++k) {
        const int d = HexDigit(s[k]);
        if (d < 0)
            return -1;
        // For "\U+4E2D" v runs 4, 78, 1250, 20013, which is 0x4E2D.
        v = v * 16 + d;
    }
    return v;
}

// Text with its "\U+XXXX" escapes as characters (a surrogate pair as one); an escape of no
// character (zero, a lone surrogate) stays as it is.
std::string DecodeEscapes(std::string_view s)
{
    // Without a backslash there can be no escape, so most texts are copied in one go.
    if (s.find('\\') == std::string_view::npos)
        return std::string(s);
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const int u = EscapeAt(s, i);
        std::u16string units;
        std::size_t used = 7;
        // A high surrogate counts only with a low one directly behind it: "\U+D83D\U+DE00" uses 14
        // characters and gives one character. If the second half is missing, `units` stays empty.
        if (u >= 0xD800 && u <= 0xDBFF) {
            const int low = EscapeAt(s, i + 7);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                units = {static_cast<char16_t>(u), static_cast<char16_t>(low)};
                used = 14;
            }
        } else if (u > 0 && (u < 0xDC00 || u > 0xDFFF)) {
            units = {static_cast<char16_t>(u)};
        }
        if (units.empty()) {
            // Moves on by one character, not by the whole escape, so an escape that follows a lone
            // surrogate is still looked at on its own. EscapeAt's -1 for ordinary text ends up
            // here too.
            out += s[i++];
        } else {
            out += Utf16ToUtf8(units);
            i += used;
        }
    }
    return out;
}

// Text as the file's version holds it: characters beyond ASCII as "\U+XXXX" escapes (`escape`,
// older versions) or UTF-8; line breaks, and a backslash that would read as an escape, escaped.
// Malformed UTF-8 becomes U+FFFD.
std::string EncodeText(std::string_view text, bool escape)
{
    // From here on `s` is valid UTF-8, which the length taken from the lead byte below depends on.
    const std::string s = IsValidUtf8(text) ? std::string(text) : Utf16ToUtf8(Utf8ToUtf16(text));
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // A raw line break would split the value and shift each pair after it. A text that
            // literally holds "\U+0041" is written as "\U+005CU+0041": reading turns the first
            // seven characters into a backslash and leaves "U+0041" alone, so the text returns
            // unchanged instead of becoming "A".
            if (c == '\n' || c == '\r' || (c == '\\' && EscapeAt(s, i) >= 0))
                out += StrFormat("\\U+%04X", static_cast<unsigned>(c));
            else
                out += static_cast<char>(c);
            ++i;
            continue;
        }
        // Bytes below 0x80 are handled above and continuation bytes are stepped over with their
        // lead byte, so `c` is a lead byte: 0xE4 means three bytes, 0xF0 means four.
        const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (!escape) {
            out.append(s, i, len);
        } else {
            // A character beyond U+FFFF gives two units and so two escapes, which DecodeEscapes
            // joins again.
            for (char16_t u : Utf8ToUtf16(std::string_view(s).substr(i, len)))
                out += StrFormat("\\U+%04X", static_cast<unsigned>(u));
        }
        i += len;
    }
    return out;
}

// Handle value of a hex text; false when it is none or out of range.
bool ParseHandle(std::string_view s, unsigned long long& out)
{
    // Blanks around the digits are allowed, blanks between them are not. `out` is set only on
    // success, so callers can keep their start value.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    // Sixteen hex digits are all that 64 bits hold, so the sum below cannot overflow.
    if (s.empty() || s.size() > 16)
        return false;
    unsigned long long v = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        v = v * 16 + static_cast<unsigned>(d);
    }
    if (v >= kHandleLimit)
        return false;
    out = v;
    return true;
}

// Degrees as radians and back, finite for every finite angle (huge ones too, which the plain
// formula takes past the double range).
double ToRadians(double deg)
{
    // With deg = 1e308 the product with kPi is already infinite, while kPi / 180 taken first gives
    // about 1.7e306.
    const double rad = deg * kPi / 180.0;
    return std::isfinite(rad) ? rad : deg * (kPi / 180.0);
}

double ToDegrees(double rad)
{
    // Three steps, each for larger angles. Multiplying by 180 overflows first, then the factor of
    // about 57.3 does as well, and at last the angle is cut down to less than one turn, which
    // keeps its direction. An infinite angle gives NaN here, which Writer::Num turns into 0.
    double deg = rad * 180.0 / kPi;
    if (!std::isfinite(deg))
        deg = rad * (180.0 / kPi);
    if (!std::isfinite(deg))
        deg = std::fmod(rad, 2 * kPi) * 180.0 / kPi;
    return deg;
}

// Values of one object's pairs, checked by kind of code.
struct Group {
    // Views into the reader's text, without the group 0 pair that opened the record. ReadGroup
    // clears and refills them, so one Group serves a whole loop.
    std::vector<Pair> pairs;

    bool Double(Reader& r, const Pair& p, double& out) const
    {
        // The error goes to the reader, the one place where the first message is kept. A false
        // result therefore only has to be handed up.
        if (!ParseDouble(p.value, out)) {
            r.SetError(StrFormat("第%d行：组码%d的值应为有限数值", p.line + 1, p.code));
            return false;
        }
        return true;
    }
    bool Int(Reader& r, const Pair& p, int& out) const
    {
        std::int64_t v = 0;
        // Parsed with 64 bits and then bounded, so 3000000000 is refused rather than wrapped to a
        // negative number.
        if (!ParseInt64(p.value, v) || v < INT32_MIN || v > INT32_MAX) {
            r.SetError(StrFormat("第%d行：组码%d的值应为整数", p.line + 1, p.code));
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }
    bool Text(Reader& r, const Pair& p, std::string& out) const
    {
        // Applied only to texts the model takes. Pairs that are merely kept may have another
        // encoding and are copied byte for byte.
        if (!IsValidUtf8(p.value)) {
            r.SetError(StrFormat("第%d行：文字不是UTF-8编码", p.line + 1));
            return false;
        }
        out = DecodeEscapes(p.value);
        return true;
    }
    bool Angle(Reader& r, const Pair& p, double& out) const
    {
        // Read into a local first, so `out` holds radians or its old value but never degrees.
        double deg = 0;
        if (!Double(r, p, deg))
            return false;
        out = ToRadians(deg);
        return true;
    }
};

// Reads the pairs up to the next group 0 (left unread).
bool ReadGroup(Reader& r, Group& g)
{
    // The caller has taken the group 0 pair that opens the record. After success the next group 0
    // is pending, so the caller's loop meets it as its next pair.
    g.pairs.clear();
    Pair p;
    while (r.Next(p)) {
        if (p.code == 0) {
            r.PushBack();
            return true;
        }
        if (IsDoubleCode(p.code)) {
            // The value is dropped; only the check counts. It covers records that are kept as read
            // too, so a bad number in an entity of an unsupported kind still ends the reading with
            // its line.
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
    // A record must be followed by another group 0, at the latest EOF, so running out of text is
    // an error even after complete pairs.
    if (!r.Failed())
        r.SetError("文件意外结束（缺少EOF）");
    return false;
}

// Appends instead of replacing: callers put the group 0 pair in first, and a POLYLINE gathers
// several records in one list.
void AppendRaw(std::vector<RawPair>& raw, const Group& g)
{
    for (const Pair& p : g.pairs)
        raw.push_back({p.code, std::string(p.value)});
}

// Common entity fields; false when an error was set.
bool CommonField(Reader& r, const Group& g, const Pair& p, Entity& e, bool& paperSpace)
{
    // Codes that are not common count as success, so the entity methods can run this on each pair
    // before they look for their own codes.
    switch (p.code) {
    case 8: return g.Text(r, p, e.Layer);
    case 62: {
        int c;
        if (!g.Int(r, p, c))
            return false;
        // 256 stands for "by layer". Unlike a layer's colour, an entity's colour has no meaning
        // below zero.
        if (c < 0 || c > 256) {
            r.SetError(StrFormat("第%d行：颜色%d不是颜色号", p.line + 1, c));
            return false;
        }
        e.ColorIndex = c;
        return true;
    }
    case 67: {
        int v;
        if (!g.Int(r, p, v))
            return false;
        // Only noted here; Place decides what becomes of the entity once its pairs have been
        // checked.
        paperSpace = v != 0;
        return true;
    }
    default: return true;
    }
}

// Takes one part of a point: base 10 answers to 10, 20 and 30, base 11 to 11, 21 and 31. Other
// codes return true, which lets callers chain several points with ||. A part that is absent keeps
// the value `pt` had.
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
    // Written as "not greater" so that NaN fails too. A record without code 40 arrives with 0 and
    // fails as well, and as there may be no value line to name, the message names the line of the
    // record.
    if (!(radius > 0.0)) {
        r.SetError(StrFormat("第%d行：半径必须为正数", at.line));
        return false;
    }
    return true;
}

using Kind = DxfSource::Kind;

// Handle (5) and owner (330, outside the 102 groups) of a record's pairs.
void HandleAndOwner(const std::vector<RawPair>& raw, std::string& handle, std::string& owner)
{
    // Code 102 opens a group with a value that starts with "{" and closes it with "}". A 330 in
    // between links to some other object and must not pass for the owner. The first match wins, so
    // for a POLYLINE with its vertices the polyline's own pairs, which come first, decide.
    bool inGroup = false;
    for (const RawPair& p : raw) {
        if (p.code == 102)
            inGroup = !p.value.empty() && p.value.front() == '{';
        else if (p.code == 5 && handle.empty())
            handle = p.value;
        else if (p.code == 330 && !inGroup && owner.empty())
            owner = p.value;
    }
}

// Each record goes into one piece, either tied to a model object or as raw pairs, so the pieces in
// order give the file back. The database and the source are filled side by side; after a failure
// both are half done and the caller drops them.
class DxfParser
{
public:
    DxfParser(std::string_view text, Database& db, DxfSource& src, DxfResult& res)
        : m_R(text), m_Db(db), m_Src(src), m_Res(res)
    {
    }

    bool Run()
    {
        // The section methods consume their own ENDSEC without storing it, and this loop adds it
        // afterwards. That is why a placeholder added at the end of a section lands inside it.
        Pair p;
        while (m_R.Next(p)) {
            // Comments may stand between sections; they are kept where they were.
            if (p.code == 999) {
                Raw({{999, std::string(p.value)}});
                continue;
            }
            if (p.code != 0)
                return Fail(p, "此处应为组码0");
            // Whatever follows EOF is not looked at. The pair itself is not stored, since the
            // writer ends each file with its own.
            if (p.value == "EOF")
                return Finish();
            if (p.value != "SECTION")
                return Fail(p, "此处应为SECTION");
            // Next overwrites `p`, and the message has to point at the SECTION line.
            const Pair at = p;
            if (!m_R.Next(p) || p.code != 2)
                return Fail(at, "SECTION缺少名称");
            const std::string name(p.value);
            // The index is taken just before the call below starts a piece of its own, so it is
            // exactly where the section begins. Were the pairs joined to the piece before, Finish
            // could not put anything in front of the section.
            m_SectionStarts.push_back({name, m_Src.pieces.size()});
            Raw({{0, "SECTION"}, {2, name}}, true);
            bool ok = name == "HEADER"     ? Header()
                      : name == "TABLES"   ? Tables()
                      : name == "ENTITIES" ? Entities()
                                           : RawSection();
            if (!ok)
                return false;
            Raw({{0, "ENDSEC"}});
        }
        if (!m_R.Failed())
            m_R.SetError("文件意外结束（缺少EOF）");
        return false;
    }
    const std::string& Error() const { return m_R.Error(); }

private:
    // Returns false so that callers can report and leave in one statement.
    bool Fail(const Pair& p, const char* what)
    {
        m_R.SetError(StrFormat("第%d行：%s", p.line, what));
        return false;
    }

    // Own handles raise the first free one (group 5 of a dimension style is a block name).
    void NoteHandles(const std::vector<RawPair>& pairs)
    {
        bool dimStyle = false;
        for (const RawPair& q : pairs) {
            // A new group 0 starts a new record. Joined lists hold several, so the mark has to
            // follow each of them. In a DIMSTYLE record the handle is under 105.
            if (q.code == 0)
                dimStyle = q.value == "DIMSTYLE";
            // A handle "2F" is 47 and lifts the first free one to at least 48. Texts that are no
            // handle are passed over without an error.
            unsigned long long h = 0;
            if (((q.code == 5 && !dimStyle) || q.code == 105) && ParseHandle(q.value, h))
                m_Src.firstFree = std::max(m_Src.firstFree, h + 1);
        }
    }
    DxfSource::Piece& Add(Kind kind, std::vector<RawPair> pairs = {})
    {
        // This method and Raw are the two ways for pairs to enter the pieces, and both note the
        // handles. A third way that forgot to do so could let a new record take a handle already
        // in use.
        NoteHandles(pairs);
        m_Src.pieces.push_back({});
        m_Src.pieces.back().kind = kind;
        m_Src.pieces.back().pairs = std::move(pairs);
        // The reference holds only until the next piece is added, as the vector may move its
        // elements.
        return m_Src.pieces.back();
    }
    // Pairs written as read, joined to the raw piece before unless `own`.
    void Raw(std::vector<RawPair> pairs, bool own = false)
    {
        // Joining keeps a run of unmodelled records in one piece instead of one piece for each.
        if (own || m_Src.pieces.empty() || m_Src.pieces.back().kind != Kind::Raw) {
            Add(Kind::Raw, std::move(pairs));
            return;
        }
        NoteHandles(pairs);
        auto& last = m_Src.pieces.back().pairs;
        last.insert(last.end(), std::make_move_iterator(pairs.begin()),
                    std::make_move_iterator(pairs.end()));
    }
    // A record of the model: its pairs as read, handle and owner.
    void Modeled(Kind kind, ObjectId id, std::vector<RawPair> pairs)
    {
        DxfSource::Piece& piece = Add(kind, std::move(pairs));
        piece.id = id;
        // Reads piece.pairs, because the parameter was moved from just above.
        HandleAndOwner(piece.pairs, piece.handle, piece.owner);
    }

    // Ends the reading: what the file lacks for new records is added at its place.
    bool Finish()
    {
        // Gives the start of the first section, in file order, that bears one of the names. If
        // there is none it gives the end of the list, which is still ahead of EOF because EOF is
        // no piece.
        auto before = [&](std::initializer_list<const char*> names) {
            for (const auto& [name, index] : m_SectionStarts)
                for (const char* n : names)
                    if (name == n)
                        return index;
            return m_Src.pieces.size();
        };
        auto insert = [&](std::size_t at, Kind kind) {
            DxfSource::Piece piece;
            piece.kind = kind;
            // Tells the writer that it has to supply the surrounding records itself.
            piece.wrap = true;
            m_Src.pieces.insert(m_Src.pieces.begin() + static_cast<std::ptrdiff_t>(at), piece);
            // Starts at or behind the new piece move by one, so that the second insertion still
            // finds the right index.
            for (auto& s : m_SectionStarts)
                if (s.second >= at)
                    ++s.second;
        };
        if (!m_HasEntities)
            insert(before({"OBJECTS", "THUMBNAILIMAGE", "ACDSDATA"}), Kind::NewEntities);
        if (!m_HasTables)
            insert(before({"BLOCKS", "ENTITIES", "OBJECTS", "THUMBNAILIMAGE", "ACDSDATA"}),
                   Kind::NewTables);
        return true;
    }

    // Keeps a section the model knows nothing of. The values are not checked in any way, so codes
    // with special rules or private data pass through.
    bool RawSection()
    {
        std::vector<RawPair> raw;
        Pair p;
        while (m_R.Next(p)) {
            if (p.code == 0 && p.value == "ENDSEC") {
                Raw(std::move(raw));
                return true;
            }
            raw.push_back({p.code, std::string(p.value)});
        }
        if (!m_R.Failed())
            m_R.SetError("文件在段中意外结束");
        return false;
    }

    // Variables as read; the version is noted and the next free handle is written anew.
    bool Header()
    {
        // Collects the variables since the last piece that was added. It is emptied at $HANDSEED
        // so that the placeholder comes between the pairs before and after it.
        std::vector<RawPair> raw;
        bool seed = false;
        Pair p;
        while (m_R.Next(p)) {
            if (p.code == 0 && p.value == "ENDSEC") {
                Raw(std::move(raw));
                // A header without the variable gets one at its end, since new handles may be
                // given out later.
                if (!seed)
                    Add(Kind::HandSeed);
                return true;
            }
            if (p.code == 9 && (p.value == "$ACADVER" || p.value == "$HANDSEED")) {
                const std::string name(p.value);
                if (!m_R.Next(p))
                    break;
                if (name == "$HANDSEED" && p.code == 5) {
                    unsigned long long h = 0;
                    // The value is itself the next free handle, so it is taken without the + 1
                    // that a handle in use needs. A seed that is too low does no harm, because the
                    // handles found in the file raise the result further.
                    if (ParseHandle(p.value, h))
                        m_Src.firstFree = std::max(m_Src.firstFree, h);
                    // What came before must be stored first, or the variables would change their
                    // order.
                    Raw(std::move(raw));
                    raw.clear();
                    Add(Kind::HandSeed);
                    seed = true;
                    continue;
                }
                if (name == "$ACADVER" && p.code == 1)
                    m_Src.version.assign(p.value);
                // A $HANDSEED with some other code is kept as read and counts as present, so that
                // no second one is added at the end.
                seed = seed || name == "$HANDSEED";
                raw.push_back({9, name});
                // The value goes back to the loop, which stores it like any other. If the variable
                // has no value and ENDSEC or the next name follows, that pair gets its proper
                // treatment as well.
                m_R.PushBack();
                continue;
            }
            raw.push_back({p.code, std::string(p.value)});
        }
        if (!m_R.Failed())
            m_R.SetError("文件在段中意外结束");
        return false;
    }

    bool Tables()
    {
        // Set as soon as the section is met, even if it is empty: Finish must not add a second
        // one.
        m_HasTables = true;
        Pair p;
        Group g;
        std::string table;
        bool layers = false, styles = false;
        while (m_R.Next(p)) {
            if (p.code != 0)
                return Fail(p, "此处应为组码0");
            std::vector<RawPair> raw{{0, std::string(p.value)}};
            if (p.value == "ENDSEC") {
                // The section holds no table of this kind, so new records need a TABLE and ENDTAB
                // around them. ENDSEC is not stored yet, which puts the placeholder in front of
                // it.
                if (!layers)
                    Add(Kind::NewLayers).wrap = true;
                if (!styles)
                    Add(Kind::NewStyles).wrap = true;
                return true;
            }
            const std::string kind(p.value);
            if (!ReadGroup(m_R, g))
                return false;
            AppendRaw(raw, g);
            if (kind == "TABLE") {
                table.clear();
                std::string handle;
                for (const Pair& q : g.pairs) {
                    // Only the first name and handle count; later pairs with these codes are left
                    // to the raw copy.
                    if (q.code == 2 && table.empty())
                        table.assign(q.value);
                    if (q.code == 5 && handle.empty())
                        handle.assign(q.value);
                }
                if (table == "LAYER" && !layers) {
                    // From now on this is the table that takes new layers, and its handle becomes
                    // their owner.
                    layers = true;
                    m_Src.layerTable = handle;
                } else if (table == "STYLE" && !styles) {
                    styles = true;
                    m_Src.styleTable = handle;
                } else if (table == "LAYER" || table == "STYLE") {
                    // "(LAYER)" equals none of the names tested below, so the records and the
                    // ENDTAB of this table fall through to the raw branches.
                    table = "(" + table + ")";  // a second table of the kind is kept as it is
                }
                Raw(std::move(raw));
            } else if (kind == "ENDTAB") {
                // Added before ENDTAB itself, so new records become the last ones inside the
                // existing table.
                if (table == "LAYER")
                    Add(Kind::NewLayers);
                else if (table == "STYLE")
                    Add(Kind::NewStyles);
                table.clear();
                Raw(std::move(raw));
            } else if (kind == "LAYER" && table == "LAYER") {
                ObjectId id = kNullId;
                if (!Layer(g, id))
                    return false;
                // No id without an error means that the model did not take the record, so only its
                // pairs are kept.
                if (id == kNullId) {
                    Raw(std::move(raw));
                } else {
                    // If the first layer has a 370 and a 390, both are taken and later layers add
                    // nothing.
                    for (const RawPair& q : raw)
                        if ((q.code == 370 || q.code == 390) && m_Src.layerExtras.size() < 2)
                            m_Src.layerExtras.push_back(q);
                    Modeled(Kind::Layer, id, std::move(raw));
                }
            } else if (kind == "STYLE" && table == "STYLE") {
                ObjectId id = kNullId;
                if (!Style(g, id))
                    return false;
                if (id == kNullId)
                    Raw(std::move(raw));
                else
                    Modeled(Kind::Style, id, std::move(raw));
            } else {
                // The handle of the model space record becomes the owner of entities added later.
                // The first match with a handle is kept, and the record itself stays raw.
                if (kind == "BLOCK_RECORD" && table == "BLOCK_RECORD" && m_Src.modelSpace.empty()) {
                    std::string name, handle;
                    for (const Pair& q : g.pairs) {
                        if (q.code == 2 && name.empty())
                            name.assign(q.value);
                        if (q.code == 5 && handle.empty())
                            handle.assign(q.value);
                    }
                    if (SameName(name, "*Model_Space"))
                        m_Src.modelSpace = handle;
                }
                Raw(std::move(raw));
            }
        }
        if (!m_R.Failed())
            m_R.SetError("文件在TABLES段中意外结束");
        return false;
    }

    // The first record of a name goes into the model (layer "0" of a new drawing gives way to
    // the file's); a nameless record or a second one of a name is kept as it is (id kNullId).
    bool Layer(const Group& g, ObjectId& id)
    {
        // Has three outcomes: false for an error, true with an id when the model took the layer,
        // and true with kNullId when the caller should keep the pairs.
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
                // The sign carries the on or off state: -3 is colour 3, switched off. Zero could
                // not carry a sign and is refused.
                if (v == 0 || v < -255 || v > 255)
                    return Fail(p, "图层颜色不是颜色号");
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
            return true;
        // Bits of code 70: a value of 5 is 1 + 4, so the layer is frozen and locked but not frozen
        // in new viewports. Other bits are not held by the model and stay only in the pairs read.
        rec.Frozen = flags & 1;
        rec.FrozenInNewViewports = flags & 2;
        rec.Locked = flags & 4;
        // A match can be a layer the database had from the start or one read earlier. m_Read tells
        // them apart: the first is overwritten, the second wins over the record at hand.
        if (LayerRecord* existing = m_Db.FindLayer(rec.Name)) {
            if (m_Read.count(existing->Id))
                return true;
            // The old id is kept so that whatever refers to the layer by id still finds it after
            // the overwrite.
            rec.Id = existing->Id;
            *existing = rec;
            id = rec.Id;
        } else {
            id = m_Db.AddLayer(rec);
        }
        m_Read.insert(id);
        return true;
    }

    bool Style(const Group& g, ObjectId& id)
    {
        // Starts from the defaults of the record type, which stay in force for codes that do not
        // occur. The meaning of the result and of `id` is the same as in Layer.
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
        // Same rule as for layers: a built-in style of that name gives way, one already read from
        // the file does not.
        if (TextStyleRecord* existing = m_Db.FindTextStyle(rec.Name)) {
            if (m_Read.count(existing->Id))
                return true;
            rec.Id = existing->Id;
            *existing = rec;
            id = rec.Id;
        } else {
            id = m_Db.AddTextStyle(rec);
        }
        m_Read.insert(id);
        return true;
    }

    bool Entities()
    {
        m_HasEntities = true;
        Pair p;
        Group g;
        while (m_R.Next(p)) {
            if (p.code != 0)
                return Fail(p, "此处应为组码0");
            if (p.value == "ENDSEC") {
                // Stands in front of ENDSEC, so new entities follow those of the file.
                Add(Kind::NewEntities);
                return true;
            }
            const std::string kind(p.value);
            // Kept for messages about the record as a whole, since reading goes on past its first
            // line.
            const Pair at = p;
            if (!ReadGroup(m_R, g))
                return false;
            // Built before the entity is parsed, because PolylineEnt appends the pairs of its
            // vertices to it.
            std::vector<RawPair> raw{{0, kind}};
            AppendRaw(raw, g);
            // Stays kNullId for unsupported kinds, for 3-D polylines and for paper space, and then
            // the record is kept as raw pairs.
            ObjectId id = kNullId;
            bool ok = true;
            if (kind == "LINE")
                ok = LineEnt(g, id);
            else if (kind == "LWPOLYLINE")
                ok = LwPolylineEnt(g, id);
            else if (kind == "POLYLINE")
                ok = PolylineEnt(g, at, raw, id);
            else if (kind == "ARC" || kind == "CIRCLE")
                ok = ArcEnt(g, at, kind == "ARC", id);
            else if (kind == "SPLINE")
                ok = SplineEnt(g, at, id);
            else if (kind == "TEXT")
                ok = TextEnt(g, id);
            else
                ++m_Res.Skipped;
            if (!ok)
                return false;
            if (id == kNullId)
                Raw(std::move(raw));
            else
                Modeled(Kind::Entity, id, std::move(raw));
        }
        if (!m_R.Failed())
            m_R.SetError("文件在ENTITIES段中意外结束");
        return false;
    }

    // Into the model space, or kept as read when it lies in paper space.
    ObjectId Place(std::unique_ptr<Entity> e, bool paperSpace)
    {
        // The entity built so far is thrown away, as its pairs are enough to write it back. The
        // check of its values has been done by then, so bad input in paper space fails like any
        // other.
        if (paperSpace) {
            ++m_Res.Skipped;
            return kNullId;
        }
        return m_Db.Append(std::move(e));
    }

    bool LineEnt(const Group& g, ObjectId& id)
    {
        // The three helpers look at different codes, so each pair can go through all of them.
        auto e = std::make_unique<cadhost::Line>();
        bool paper = false;
        for (const Pair& p : g.pairs)
            if (!CommonField(m_R, g, p, *e, paper) || !Coord(m_R, g, p, 10, e->Start) ||
                !Coord(m_R, g, p, 11, e->End))
                return false;
        id = Place(std::move(e), paper);
        return true;
    }

    bool LwPolylineEnt(const Group& g, ObjectId& id)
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
                // Code 10 opens a vertex, and 20, 40, 41 and 42 go to the newest one. The sequence
                // 10, 20, 42, 10, 20 thus gives two vertices, with the bulge on the first.
                e->Vertices.emplace_back();
                if (!g.Double(m_R, p, e->Vertices.back().x))
                    return false;
                break;
            case 20:
            case 40:
            case 41:
            case 42: {
                // Without a vertex there is nothing for back() to refer to, so such a file is
                // refused.
                if (e->Vertices.empty())
                    return Fail(p, "顶点的值出现在顶点之前");
                LwVertex& v = e->Vertices.back();
                // The four codes differ only in the field they fill, so one reference saves four
                // copies of the check.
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
        // Only bit 1 is taken. Other bits live on in the pairs and are written back as long as the
        // polyline is unchanged.
        e->Closed = flags & 1;
        id = Place(std::move(e), paper);
        return true;
    }

    // POLYLINE with its VERTEX records up to SEQEND (their pairs go into `raw` too). 3-D
    // polylines and meshes are kept as read.
    bool PolylineEnt(const Group& g, const Pair& at, std::vector<RawPair>& raw, ObjectId& id)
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
        Group v;
        while (m_R.Next(p)) {
            if (p.code != 0)
                return Fail(p, "此处应为组码0");
            const std::string kind(p.value);
            if (!ReadGroup(m_R, v))
                return false;
            // Stored before the kind is tested, so that SEQEND is in the list too and the raw copy
            // is complete.
            raw.push_back({0, kind});
            AppendRaw(raw, v);
            if (kind == "SEQEND") {
                e->Closed = flags & 1;
                // The three bits add up to 88. A closed 3-D polyline has flags 9, and 9 & 88 is 8,
                // so it is counted as skipped and keeps `id` empty. Flags 1 pass and give a closed
                // 2-D polyline.
                if (flags & (8 | 16 | 64))
                    ++m_Res.Skipped;
                else
                    id = Place(std::move(e), paper);
                return true;
            }
            // Any other record, ENDSEC included, means that the list of vertices was not closed.
            if (kind != "VERTEX")
                return Fail(p, "POLYLINE缺少SEQEND");
            Point3d pt;
            for (const Pair& q : v.pairs)
                if (!Coord(m_R, v, q, 10, pt))
                    return false;
            e->Vertices.push_back(pt);
        }
        if (!m_R.Failed())
            m_R.SetError(StrFormat("第%d行：POLYLINE缺少SEQEND", at.line));
        return false;
    }

    bool ArcEnt(const Group& g, const Pair& at, bool arc, ObjectId& id)
    {
        Point3d c;
        // An arc without angles is a full turn. The end is computed from 360 in the same way as
        // ToRadians does it.
        double radius = 0, a1 = 0, a2 = 360 * kPi / 180.0;
        // CommonField needs an Entity to fill, but arc and circle are told apart only further
        // down. This line takes layer and colour for the time being and never reaches the
        // database.
        auto probe = std::make_unique<cadhost::Line>();
        bool paper = false;
        for (const Pair& p : g.pairs) {
            if (!CommonField(m_R, g, p, *probe, paper) || !Coord(m_R, g, p, 10, c))
                return false;
            // Angles in a CIRCLE are parsed as well, and checked with it, but not used.
            if (p.code == 40 && !g.Double(m_R, p, radius))
                return false;
            if (p.code == 50 && !g.Angle(m_R, p, a1))
                return false;
            if (p.code == 51 && !g.Angle(m_R, p, a2))
                return false;
        }
        if (!CheckRadius(m_R, at, radius))
            return false;
        if (arc) {
            auto e = std::make_unique<cadhost::Arc>();
            e->Center = c;
            e->Radius = radius;
            e->StartAngle = a1;
            e->EndAngle = a2;
            e->Layer = probe->Layer;
            e->ColorIndex = probe->ColorIndex;
            id = Place(std::move(e), paper);
        } else {
            auto e = std::make_unique<cadhost::Circle>();
            e->Center = c;
            e->Radius = radius;
            e->Layer = probe->Layer;
            e->ColorIndex = probe->ColorIndex;
            id = Place(std::move(e), paper);
        }
        return true;
    }

    bool SplineEnt(const Group& g, const Pair& at, ObjectId& id)
    {
        auto e = std::make_unique<Spline>();
        bool paper = false;
        for (const Pair& p : g.pairs) {
            if (!CommonField(m_R, g, p, *e, paper))
                return false;
            double d = 0;
            // The lists grow by one for each pair, so their lengths come from the data. The counts
            // under 72, 73 and 74 are not consulted.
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
                e->ControlPoints.emplace_back();
                if (!g.Double(m_R, p, e->ControlPoints.back().x))
                    return false;
                break;
            case 11:
                e->FitPoints.emplace_back();
                if (!g.Double(m_R, p, e->FitPoints.back().x))
                    return false;
                break;
            // 10 and 11 each open a point in a list of their own. 20 and 30 complete the newest
            // control point, 21 and 31 the newest fit point.
            case 20:
            case 30:
                if (e->ControlPoints.empty())
                    return Fail(p, "控制点的值出现在控制点之前");
                if (!g.Double(m_R, p,
                              p.code == 20 ? e->ControlPoints.back().y : e->ControlPoints.back().z))
                    return false;
                break;
            case 21:
            case 31:
                if (e->FitPoints.empty())
                    return Fail(p, "拟合点的值出现在拟合点之前");
                if (!g.Double(m_R, p, p.code == 21 ? e->FitPoints.back().y : e->FitPoints.back().z))
                    return false;
                break;
            default: break;
            }
        }
        // Only now are all lists complete. WriteEntity makes the same test, so a spline accepted
        // here can be printed.
        if (!e->IsValid()) {
            m_R.SetError(StrFormat("第%d行：SPLINE的阶数、节点与控制点不一致", at.line));
            return false;
        }
        id = Place(std::move(e), paper);
        return true;
    }

    bool TextEnt(const Group& g, ObjectId& id)
    {
        auto e = std::make_unique<cadhost::Text>();
        bool paper = false;
        bool hasAlign = false;
        for (const Pair& p : g.pairs) {
            if (!CommonField(m_R, g, p, *e, paper) || !Coord(m_R, g, p, 10, e->Position) ||
                !Coord(m_R, g, p, 11, e->AlignmentPoint))
                return false;
            switch (p.code) {
            // The coordinate has been read by Coord above; this only records that it was there,
            // since a point at the origin looks the same as an absent one.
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
                if (!g.Angle(m_R, p, e->Rotation))
                    return false;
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
        // The writer puts out code 11 for each text, so the point must be meaningful even if the
        // file had none.
        if (!hasAlign)
            e->AlignmentPoint = e->Position;
        id = Place(std::move(e), paper);
        return true;
    }

    Reader m_R;
    Database& m_Db;
    DxfSource& m_Src;
    DxfResult& m_Res;
    // Name and first piece of each section in file order, used by Finish to find places.
    std::vector<std::pair<std::string, std::size_t>> m_SectionStarts;
    std::set<ObjectId> m_Read;  // layers and styles taken from the file
    bool m_HasTables = false, m_HasEntities = false;
};

// Writer -------------------------------------------------------------------------------

class Writer
{
public:
    // `version`: $ACADVER of the file written ("" for this host's own form).
    explicit Writer(std::string_view version)
        : m_Escape(!version.empty() && version < "AC1021"),
          m_Markers(version.empty() || version >= "AC1012")
    {
    }

    // Writes `v` as it stands, so it must not hold a line break. Codes are padded to three places:
    // 5 becomes "  5".
    void Pair(int code, std::string_view v)
    {
        m_Out += StrFormat("%3d\n", code);
        m_Out += v;
        m_Out += '\n';
    }
    // For texts of the model. Handles, names of records and values copied from the file go through
    // Pair, since they need no encoding or already have the file's.
    void Str(int code, std::string_view v) { Pair(code, EncodeText(v, m_Escape)); }
    void Int(int code, long long v) { Pair(code, StrFormat("%lld", v)); }
    // Numbers round-trip; one that is not finite (only the model's own, never one read) is
    // bounded, since the reader refuses it.
    void Num(int code, double v)
    {
        // Must come before the clamp: comparisons with NaN are false, so clamp would let it
        // through.
        if (std::isnan(v))
            v = 0.0;
        // An infinite value becomes the largest double of its sign. The 17 digits of the format
        // below are enough to get the same double back.
        v = std::clamp(v, -std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
        Pair(code, StrFormat("%.17g", v));
    }
    // Radians as degrees.
    void Angle(int code, double rad) { Num(code, ToDegrees(rad)); }
    void Pt(int base, const Point3d& p)
    {
        Num(base, p.x);
        Num(base + 10, p.y);
        Num(base + 20, p.z);
    }
    void Raw(const std::vector<RawPair>& pairs)
    {
        // The values are already in the file's encoding. Passing them through EncodeText could
        // escape them a second time.
        for (const RawPair& p : pairs)
            Pair(p.code, p.value);
    }
    // Subclass marker, from release 13 on.
    void Marker(std::string_view name)
    {
        if (m_Markers)
            Pair(100, name);
    }
    void Owner(const std::string& owner)
    {
        // An empty owner means "unknown" and leaves the pair out, which Print and new files use on
        // purpose.
        if (m_Markers && !owner.empty())
            Pair(330, owner);
    }
    // Release 12 or older: no subclass markers, owners or lightweight polylines.
    bool Legacy() const { return !m_Markers; }
    // Lets callers note a position in the text written so far, for the handle seed that is filled
    // in at the end.
    std::string& Out() { return m_Out; }
    // Leaves the writer without its text, so it is the last call for output. The handle count
    // remains readable.
    std::string Take() { return std::move(m_Out); }
    // Upper-case hex without leading zeros, so the default start gives "20", then "21".
    std::string NextHandle() { return StrFormat("%llX", m_Handle++); }
    unsigned long long HandleSeed() const { return m_Handle; }
    void SetHandleSeed(unsigned long long h) { m_Handle = h; }

private:
    std::string m_Out;
    // Start for new files. It lies above the handles "2" and "3" that WriteDxf gives to its
    // tables; with a source the count is set from firstFree instead.
    unsigned long long m_Handle = 0x20;
    // True for versions before AC1021. Comparing the texts works because version names have the
    // same length and prefix: "AC1009" < "AC1012" < "AC1021".
    bool m_Escape = false;
    bool m_Markers = true;
};

void WriteEntityHead(Writer& w, const char* kind, const Entity& e, const std::string& handle,
                     const std::string& owner, const char* subclass)
{
    // The order matters to strict readers: handle and owner come first, then the common fields
    // under AcDbEntity, then the marker that opens the fields of the kind itself.
    w.Pair(0, kind);
    w.Pair(5, handle);
    w.Owner(owner);
    w.Marker("AcDbEntity");
    w.Str(8, e.Layer);
    // Left out for "by layer", which is what a missing 62 means. Index 0 is "by block" and has to
    // be written.
    if (e.ColorIndex >= 0 && e.ColorIndex < kColorByLayer)
        w.Int(62, e.ColorIndex);
    w.Marker(subclass);
}

// POLYLINE, a VERTEX record for each vertex (its own fields by `fields`) and SEQEND.
template <class V, class Fields>
void WriteOldPolyline(Writer& w, const Entity& e, const std::string& handle, const std::string& owner,
                      bool closed, double elevation, const std::vector<V>& vertices, Fields fields)
{
    WriteEntityHead(w, "POLYLINE", e, handle, owner, "AcDb2dPolyline");
    // Announces that VERTEX records follow.
    w.Int(66, 1);
    // The point carries only the elevation in z; x and y are dummies.
    w.Pt(10, Point3d{0, 0, elevation});
    w.Int(70, closed ? 1 : 0);
    // Vertices belong to the polyline, but only where owners are in use at all. An empty owner
    // stays empty, so that Owner writes nothing for the vertices either.
    const std::string& vertexOwner = owner.empty() ? owner : handle;
    for (const V& v : vertices) {
        w.Pair(0, "VERTEX");
        // Vertices get new handles even when the polyline is rewritten under its old one, because
        // the model does not hold those of the file.
        w.Pair(5, w.NextHandle());
        w.Owner(vertexOwner);
        w.Marker("AcDbEntity");
        w.Str(8, e.Layer);
        w.Marker("AcDbVertex");
        w.Marker("AcDb2dVertex");
        fields(v);
    }
    w.Pair(0, "SEQEND");
    w.Pair(5, w.NextHandle());
    w.Owner(vertexOwner);
    w.Marker("AcDbEntity");
    w.Str(8, e.Layer);
}

// The entity's records; false (nothing written) for one the reader would refuse.
bool WriteEntity(Writer& w, const Entity& e, const std::string& handle, const std::string& owner)
{
    // Each case tests what the reader would refuse before it writes the head, so a false result
    // leaves no half record behind. The handle was drawn by the caller, so a refused entity may
    // leave a gap in the numbers.
    switch (e.Type()) {
    case EntityType::Line: {
        const auto& l = static_cast<const cadhost::Line&>(e);
        WriteEntityHead(w, "LINE", l, handle, owner, "AcDbLine");
        w.Pt(10, l.Start);
        w.Pt(11, l.End);
        return true;
    }
    case EntityType::LwPolyline: {
        const auto& l = static_cast<const LwPolyline&>(e);
        if (w.Legacy()) {  // as the old-style polyline these versions have
            WriteOldPolyline(w, l, handle, owner, l.Closed, l.Elevation, l.Vertices,
                             [&](const LwVertex& v) {
                                 // The old form has no elevation code on the vertex, so the height
                                 // goes into z.
                                 w.Pt(10, Point3d{v.x, v.y, l.Elevation});
                                 if (v.StartWidth != 0.0)
                                     w.Num(40, v.StartWidth);
                                 if (v.EndWidth != 0.0)
                                     w.Num(41, v.EndWidth);
                                 if (v.Bulge != 0.0)
                                     w.Num(42, v.Bulge);
                             });
            return true;
        }
        WriteEntityHead(w, "LWPOLYLINE", l, handle, owner, "AcDbPolyline");
        // The count precedes the vertices, as readers may reserve space by it.
        w.Int(90, static_cast<long long>(l.Vertices.size()));
        w.Int(70, l.Closed ? 1 : 0);
        if (l.Elevation != 0.0)
            w.Num(38, l.Elevation);
        for (const LwVertex& v : l.Vertices) {
            // x must come first for each vertex, as code 10 is what opens a new one on reading.
            w.Num(10, v.x);
            w.Num(20, v.y);
            if (v.StartWidth != 0.0)
                w.Num(40, v.StartWidth);
            if (v.EndWidth != 0.0)
                w.Num(41, v.EndWidth);
            if (v.Bulge != 0.0)
                w.Num(42, v.Bulge);
        }
        return true;
    }
    case EntityType::Polyline2d: {
        const auto& l = static_cast<const Polyline2d&>(e);
        WriteOldPolyline(w, l, handle, owner, l.Closed, 0.0, l.Vertices,
                         [&](const Point3d& v) { w.Pt(10, v); });
        return true;
    }
    case EntityType::Circle: {
        const auto& c = static_cast<const cadhost::Circle&>(e);
        // The counterpart of CheckRadius, plus infinity: Num would bound that to a huge number and
        // thus write a circle the model does not have.
        if (!(c.Radius > 0.0) || !std::isfinite(c.Radius))
            return false;
        WriteEntityHead(w, "CIRCLE", c, handle, owner, "AcDbCircle");
        w.Pt(10, c.Center);
        w.Num(40, c.Radius);
        return true;
    }
    case EntityType::Arc: {
        const auto& a = static_cast<const cadhost::Arc&>(e);
        if (!(a.Radius > 0.0) || !std::isfinite(a.Radius))
            return false;
        // An arc is a circle with angles in DXF: centre and radius stand under AcDbCircle, the
        // angles under the AcDbArc marker below.
        WriteEntityHead(w, "ARC", a, handle, owner, "AcDbCircle");
        w.Pt(10, a.Center);
        w.Num(40, a.Radius);
        w.Marker("AcDbArc");
        w.Angle(50, a.StartAngle);
        w.Angle(51, a.EndAngle);
        return true;
    }
    case EntityType::Spline: {
        const auto& s = static_cast<const Spline&>(e);
        if (!s.IsValid())
            return false;
        WriteEntityHead(w, "SPLINE", s, handle, owner, "AcDbSpline");
        // 8 marks a planar spline, and 12 is 8 + 4, where 4 marks a rational one, which is what
        // weights make it.
        w.Int(70, s.Weights.empty() ? 8 : 12);
        w.Int(71, s.Degree);
        w.Int(72, static_cast<long long>(s.Knots.size()));
        w.Int(73, static_cast<long long>(s.ControlPoints.size()));
        w.Int(74, static_cast<long long>(s.FitPoints.size()));
        // Knots, weights and points come in the order of the counts above them, and each point
        // starts with its x.
        for (double k : s.Knots)
            w.Num(40, k);
        for (double wt : s.Weights)
            w.Num(41, wt);
        for (const Point3d& p : s.ControlPoints)
            w.Pt(10, p);
        for (const Point3d& p : s.FitPoints)
            w.Pt(11, p);
        return true;
    }
    case EntityType::Text: {
        const auto& t = static_cast<const cadhost::Text&>(e);
        WriteEntityHead(w, "TEXT", t, handle, owner, "AcDbText");
        w.Pt(10, t.Position);
        w.Num(40, t.Height);
        w.Str(1, t.TextString);
        w.Angle(50, t.Rotation);
        w.Num(41, t.WidthFactor);
        w.Str(7, t.StyleName);
        w.Int(72, t.HorizontalMode);
        w.Pt(11, t.AlignmentPoint);
        // The format has this marker twice in a TEXT record; the vertical mode belongs to the
        // second part.
        w.Marker("AcDbText");
        w.Int(73, t.VerticalMode);
        return true;
    }
    }
    // Reached by kinds that have no case above.
    return false;
}

int LayerColor(const LayerRecord& l)
{
    // Brings the colour into the range the reader accepts for layers, with 7 for values outside
    // it. The result is never 0, so the sign can show the off state: colour 3 switched off gives
    // -3.
    const int c = l.ColorIndex >= 1 && l.ColorIndex <= 255 ? l.ColorIndex : 7;
    return l.Off ? -c : c;
}

void WriteLayer(Writer& w, const LayerRecord& l, const std::string& handle, const std::string& owner,
                const std::vector<RawPair>& extras)
{
    w.Pair(0, "LAYER");
    w.Pair(5, handle);
    w.Owner(owner);
    w.Marker("AcDbSymbolTableRecord");
    w.Marker("AcDbLayerTableRecord");
    w.Str(2, l.Name);
    // The inverse of the bit tests in DxfParser::Layer: frozen and locked give 1 | 4 = 5.
    w.Int(70, (l.Frozen ? 1 : 0) | (l.FrozenInNewViewports ? 2 : 0) | (l.Locked ? 4 : 0));
    w.Int(62, LayerColor(l));
    w.Str(6, l.Linetype);
    // Stands last because these codes follow the linetype in a layer record. They are copied
    // without encoding, being pairs of the file.
    w.Raw(extras);
}

void WriteStyle(Writer& w, const TextStyleRecord& s, const std::string& handle, const std::string& owner)
{
    w.Pair(0, "STYLE");
    w.Pair(5, handle);
    w.Owner(owner);
    w.Marker("AcDbSymbolTableRecord");
    w.Marker("AcDbTextStyleTableRecord");
    w.Str(2, s.Name);
    // The model holds no flags, slant, generation bits or last height, so 70, 50, 71 and 42 get
    // fixed values.
    w.Int(70, 0);
    w.Num(40, s.FixedHeight);
    w.Num(41, s.WidthFactor);
    w.Num(50, 0.0);
    w.Int(71, 0);
    w.Num(42, 2.5);
    w.Str(3, s.FontFile);
    w.Str(4, s.BigFontFile);
}

void WriteTableHead(Writer& w, const char* name, const std::string& handle, std::size_t count)
{
    w.Pair(0, "TABLE");
    w.Pair(2, name);
    w.Pair(5, handle);
    w.Marker("AcDbSymbolTable");
    // The number of records the caller is about to write into the table.
    w.Int(70, static_cast<long long>(count));
}

// The records as the writer makes them, without handles: what is compared to see whether the
// model changed a record read.
std::string Print(const DxfSource& src, const Entity& e)
{
    Writer w(src.version);
    // A fixed start, because old-style polylines draw handles for their vertices. With a running
    // count, two prints of an equal polyline would differ.
    w.SetHandleSeed(0);
    WriteEntity(w, e, "0", "");
    return w.Take();
}

std::string Print(const DxfSource& src, const LayerRecord& l)
{
    // The same fixed handle and no owner for each print, and no extras either: these do not belong
    // to the model, so they must not make a layer look changed.
    Writer w(src.version);
    WriteLayer(w, l, "0", "", {});
    return w.Take();
}

std::string Print(const DxfSource& src, const TextStyleRecord& s)
{
    Writer w(src.version);
    WriteStyle(w, s, "0", "");
    return w.Take();
}

template <class R>
const R* FindById(const SymbolTable<R>& table, ObjectId id)
{
    // Null when no record has the id, which is how the writer learns that a layer or style was
    // erased. The pointer is into the table and holds only while the table is not changed.
    for (const R& r : table.Records())
        if (r.Id == id)
            return &r;
    return nullptr;
}

// Pairs of a record read that the model does not hold and a rewritten record keeps.
std::vector<RawPair> LayerExtras(const std::vector<RawPair>& raw)
{
    std::vector<RawPair> out;
    // Line weight, plot style and material. Without this a layer that only changed its colour
    // would lose them when it is rewritten.
    for (const RawPair& p : raw)
        if (p.code == 370 || p.code == 390 || p.code == 347)
            out.push_back(p);
    return out;
}

std::string WriteWithSource(const Database& db, const DxfSource& src)
{
    Writer w(src.version);
    w.SetHandleSeed(src.firstFree);
    // Ids that have a piece. A model object outside this set was added after the reading and goes
    // to a placeholder.
    std::set<ObjectId> read;
    for (const DxfSource::Piece& piece : src.pieces)
        if (piece.id != kNullId)
            read.insert(piece.id);
    // Gathered before the walk, because NewTables must know whether there is anything to write
    // before it opens a section.
    std::vector<const LayerRecord*> newLayers;
    for (const LayerRecord& l : db.Layers().Records())
        if (!read.count(l.Id))
            newLayers.push_back(&l);
    std::vector<const TextStyleRecord*> newStyles;
    for (const TextStyleRecord& s : db.TextStyles().Records())
        if (!read.count(s.Id))
            newStyles.push_back(&s);

    auto layers = [&](bool wrap) {
        if (newLayers.empty())
            return;
        std::string owner = src.layerTable;
        if (wrap) {
            // A new table takes its handle before its records do, since they name it as their
            // owner. Without `wrap` they join the table that was read.
            owner = w.NextHandle();
            WriteTableHead(w, "LAYER", owner, newLayers.size());
        }
        for (const LayerRecord* l : newLayers)
            WriteLayer(w, *l, w.NextHandle(), owner, src.layerExtras);
        if (wrap)
            w.Pair(0, "ENDTAB");
    };
    auto styles = [&](bool wrap) {
        if (newStyles.empty())
            return;
        // Works as for layers, with the handle of the style table and without extras.
        std::string owner = src.styleTable;
        if (wrap) {
            owner = w.NextHandle();
            WriteTableHead(w, "STYLE", owner, newStyles.size());
        }
        for (const TextStyleRecord* s : newStyles)
            WriteStyle(w, *s, w.NextHandle(), owner);
        if (wrap)
            w.Pair(0, "ENDTAB");
    };

    // A record read from the file: left out when erased, written back as read when unchanged,
    // otherwise written anew under its handle and owner.
    auto keep = [&](const DxfSource::Piece& piece, const auto* record, const std::string& table,
                    auto write) {
        // Writing nothing is all that erasing needs. A polyline's vertices go with it, as their
        // pairs are in the same piece.
        if (!record)
            return;
        // Equal prints mean that no field the writer puts out has changed, so the pairs go back
        // with all the details the model does not know. Otherwise `write` makes the record, with a
        // fresh handle or the owner given by `table` where the file had none.
        if (Print(src, *record) == piece.print)
            w.Raw(piece.pairs);
        else
            write(*record, piece.handle.empty() ? w.NextHandle() : piece.handle,
                  piece.owner.empty() ? table : piece.owner);
    };

    // Stays npos when the file has no header, and then no seed is written.
    std::size_t seedAt = std::string::npos;
    for (const DxfSource::Piece& piece : src.pieces) {
        switch (piece.kind) {
        case Kind::Raw: w.Raw(piece.pairs); break;
        case Kind::Entity:
            keep(piece, db.Get(piece.id), src.modelSpace,
                 [&](const Entity& e, const std::string& handle, const std::string& owner) {
                     WriteEntity(w, e, handle, owner);
                 });
            break;
        case Kind::Layer:
            keep(piece, FindById(db.Layers(), piece.id), src.layerTable,
                 [&](const LayerRecord& l, const std::string& handle, const std::string& owner) {
                     // Uses the extras of this layer's own record, not those shared with new
                     // layers.
                     WriteLayer(w, l, handle, owner, LayerExtras(piece.pairs));
                 });
            break;
        case Kind::Style:
            keep(piece, FindById(db.TextStyles(), piece.id), src.styleTable,
                 [&](const TextStyleRecord& t, const std::string& handle, const std::string& owner) {
                     WriteStyle(w, t, handle, owner);
                 });
            break;
        case Kind::NewLayers: layers(piece.wrap); break;
        case Kind::NewStyles: styles(piece.wrap); break;
        case Kind::NewTables:
            // A section without content is not added.
            if (newLayers.empty() && newStyles.empty())
                break;
            w.Pair(0, "SECTION");
            w.Pair(2, "TABLES");
            // The section itself is new, so both tables need their own frame whatever the piece
            // says.
            layers(true);
            styles(true);
            w.Pair(0, "ENDSEC");
            break;
        case Kind::NewEntities: {
            bool any = false;
            for (ObjectId id : db.ModelSpace()) {
                const Entity* e = db.Get(id);
                // Entities with a piece are written at their place in the file. A null entity has
                // nothing to write.
                if (!e || read.count(id))
                    continue;
                // The section is opened by the first entity found, so a file without entities
                // stays without the section.
                if (piece.wrap && !any) {
                    w.Pair(0, "SECTION");
                    w.Pair(2, "ENTITIES");
                }
                any = true;
                WriteEntity(w, *e, w.NextHandle(), src.modelSpace);
            }
            if (piece.wrap && any)
                w.Pair(0, "ENDSEC");
            break;
        }
        case Kind::HandSeed:
            w.Pair(9, "$HANDSEED");
            w.Pair(5, "");
            // The value is written empty, so the output ends with the line feed of that empty
            // line, and this is its index. Text inserted there becomes the value. The number
            // itself is not known yet, as later pieces still draw handles.
            seedAt = w.Out().size() - 1;
            break;
        }
    }
    w.Pair(0, "EOF");
    std::string out = w.Take();
    // The count has now passed the last handle given out, so it is the next free one.
    if (seedAt != std::string::npos)
        out.insert(seedAt, StrFormat("%llX", w.HandleSeed()));
    return out;
}

}  // namespace

DxfResult ReadDxf(std::string_view text, Database& out)
{
    DxfResult res;
    // Everything is read into a local database, so a failure leaves `out` as it was.
    Database db;
    auto src = std::make_shared<DxfSource>();
    // A UTF-8 byte-order mark is allowed.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    DxfParser parser(text, db, *src, res);
    if (!parser.Run()) {
        res.Ok = false;
        res.Error = parser.Error().empty() ? "不是DXF文件" : parser.Error();
        // Entities counted before the failure say nothing once the whole reading is dropped.
        res.Skipped = 0;
        return res;
    }
    // A file that names no version is release 12 to every reader: what is added to it is
    // written in that form.
    if (src->version.empty())
        src->version = "AC1009";
    // Only now is the version settled, and prints depend on it through escapes, markers and the
    // form of polylines. A print made earlier could differ from the one made on writing and mark
    // an untouched record as changed.
    for (DxfSource::Piece& piece : src->pieces) {
        // The pointer is not null: the parser has just put the object in, and nothing has been
        // erased since.
        if (piece.kind == Kind::Entity)
            piece.print = Print(*src, *db.Get(piece.id));
        else if (piece.kind == Kind::Layer)
            piece.print = Print(*src, *FindById(db.Layers(), piece.id));
        else if (piece.kind == Kind::Style)
            piece.print = Print(*src, *FindById(db.TextStyles(), piece.id));
    }
    // Attached before the move below, so that the database carries its source along.
    db.SetSource(std::move(src));
    res.Ok = true;
    out = std::move(db);
    return res;
}

DxfResult ReadDxfFile(const std::string& path, Database& out)
{
    // Binary mode hands over the bytes as they are; Reader drops the carriage returns itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        DxfResult res;
        res.Error = "无法打开文件 " + path;
        return res;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // The temporary text lives until the call returns. Nothing keeps a view into it after that,
    // since the pieces own their values.
    return ReadDxf(ss.str(), out);
}

std::string WriteDxf(const Database& db)
{
    // The form of the file that was read decides, including its version; the code below serves
    // databases that came from no file.
    if (db.Source())
        return WriteWithSource(db, *db.Source());
    Writer w("");
    w.Pair(999, "cadhost");
    w.Pair(0, "SECTION");
    w.Pair(2, "HEADER");
    w.Pair(9, "$ACADVER");
    // The first version whose text is UTF-8, which fits the writer: made with an empty version, it
    // does not escape characters beyond ASCII.
    w.Pair(1, "AC1021");
    w.Pair(9, "$INSUNITS");
    w.Int(70, 6);
    w.Pair(9, "$HANDSEED");
    w.Pair(5, "");
    // As in WriteWithSource, the place of the empty value line that gets the seed once the handles
    // are known.
    const std::size_t seedAt = w.Out().size() - 1;
    w.Pair(0, "ENDSEC");

    w.Pair(0, "SECTION");
    w.Pair(2, "TABLES");
    // Fixed handles below the writer's start, so they cannot meet those drawn for the records.
    WriteTableHead(w, "LAYER", "2", db.Layers().Size());
    // Records get no owner here, so no 330 pairs appear in a new file.
    for (const LayerRecord& l : db.Layers().Records())
        WriteLayer(w, l, w.NextHandle(), "", {});
    w.Pair(0, "ENDTAB");
    WriteTableHead(w, "STYLE", "3", db.TextStyles().Size());
    for (const TextStyleRecord& s : db.TextStyles().Records())
        WriteStyle(w, s, w.NextHandle(), "");
    w.Pair(0, "ENDTAB");
    w.Pair(0, "ENDSEC");

    w.Pair(0, "SECTION");
    w.Pair(2, "ENTITIES");
    // An id without an object is passed over.
    for (ObjectId id : db.ModelSpace())
        if (const Entity* e = db.Get(id))
            WriteEntity(w, *e, w.NextHandle(), "");
    w.Pair(0, "ENDSEC");
    w.Pair(0, "EOF");
    std::string out = w.Take();
    out.insert(seedAt, StrFormat("%llX", w.HandleSeed()));
    return out;
}

bool WriteDxfFile(const Database& db, const std::string& path, std::string& error)
{
    // The whole text is made in memory before the target is touched, so the file is replaced in
    // one step from complete contents.
    const std::string text = WriteDxf(db);
    if (!ReplaceFileContents(path, text.data(), text.size())) {
        // Set only on failure; after success `error` keeps whatever the caller had in it.
        error = "无法写入文件 " + path;
        return false;
    }
    return true;
}

}  // namespace cadhost
