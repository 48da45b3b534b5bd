// Drawings written by an independent DXF library keep everything on a save after a result
// drawing is imported; the same library reads the saved file back and audits it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cadhost/Dxf.h"
#include "cadhost/Editor.h"
#include "cadhost/Host.h"
#include "cadplugin/ResultImport.h"
#include "cadplugin/tests/Fixtures.h"
#include "model/ClipData.h"
#include "model/MySlide.h"
#include "platform/Clipboard.h"
#include "platform/Prompts.h"

namespace {

// make VERSION OUT [cjk]: a drawing with what the host does not draw beside the lines the
// plug-in picks. check ORIGINAL SAVED: every original entity, block and object is in the saved
// drawing with its attributes, the result is on its own layer, and the audit finds nothing new
// (release 2000 names in escapes are errors to it in the original already, and it mends the end
// records of release 12 blocks).
constexpr const char* kScript = R"PY(
import re, sys, ezdxf

def decode(s):
    return re.sub(r"\\U\+([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), s)

def make(version, out, cjk):
    doc = ezdxf.new(version, setup=True)
    msp = doc.modelspace()
    ground, water, note = ("地面线", "地下水位", "注释") if cjk else ("GROUND", "WATER", "NOTE")
    for name, color in ((ground, 3), (water, 5), (note, 2)):
        doc.layers.add(name, color=color)
    r12 = version == "R12"  # without MTEXT, ellipses, hatches and lightweight polylines
    add_ground = msp.add_polyline2d if r12 else msp.add_lwpolyline
    add_ground([(0, 30), (10, 30), (20, 20), (40, 20)], dxfattribs={"layer": ground})
    msp.add_line((0, 25), (40, 18), dxfattribs={"layer": water, "linetype": "DASHED"})
    msp.add_text("滑面" if cjk else "slope", dxfattribs={"layer": note, "height": 1.5}).set_placement((2, 32))
    if not r12:
        msp.add_mtext("多行\\P文字" if cjk else "first\\Psecond",
                      dxfattribs={"layer": note, "char_height": 2.5}).set_location((1, 40))
        msp.add_ellipse((5, 5), major_axis=(3, 1), ratio=0.5, dxfattribs={"color": 4})
    msp.add_point((7, 7), dxfattribs={"layer": note})
    blk = doc.blocks.new("B1")
    blk.add_circle((0, 0), 1)
    blk.add_attdef("TAG", (0, -2), dxfattribs={"height": 0.5})
    ref = msp.add_blockref("B1", (3, 3), dxfattribs={"rotation": 30})
    ref.add_attrib("TAG", "value", (3, 1))
    msp.add_linear_dim(base=(0, 35), p1=(0, 30), p2=(40, 20)).render()
    if not r12:
        hatch = msp.add_hatch(color=2)
        hatch.paths.add_polyline_path([(0, 0), (4, 0), (4, 3)], is_closed=True)
    doc.saveas(out)

def errors(doc):
    auditor = doc.audit()
    return sorted(re.sub(r"#[0-9A-F]+", "#", e.message) for e in auditor.errors + auditor.fixes)

def attribs(e):  # release 12 owners are made up at loading
    d = e.dxf.all_existing_dxf_attribs()
    if e.doc.dxfversion == "AC1009": d.pop("owner", None)
    return d

def check(original, saved):
    a, b = ezdxf.readfile(original), ezdxf.readfile(saved)
    bad = []
    for e in a.modelspace():
        s = b.entitydb.get(e.dxf.handle)
        if s is None or s.dxftype() != e.dxftype():
            bad.append("missing %s %s" % (e.dxftype(), e.dxf.handle)); continue
        if attribs(s) != attribs(e):
            bad.append("changed %s %s" % (e.dxftype(), e.dxf.handle))
        if e.dxftype() == "MTEXT" and s.text != e.text: bad.append("mtext text")
        if e.dxftype() == "HATCH" and len(s.paths) != len(e.paths): bad.append("hatch paths")
        if e.dxftype() == "INSERT" and [x.dxf.text for x in s.attribs] != [x.dxf.text for x in e.attribs]:
            bad.append("attribs")
    for blk in a.blocks:
        if blk.name.lower() == "*model_space": continue
        if blk.name not in b.blocks or len(b.blocks[blk.name]) != len(blk):
            bad.append("block " + blk.name)
    if len(b.objects) != len(a.objects): bad.append("objects %d %d" % (len(a.objects), len(b.objects)))
    for layer in a.layers:
        if not b.layers.has_entry(layer.dxf.name): bad.append("layer " + layer.dxf.name)
    if not b.layers.has_entry("Veltrin") or b.layers.get("Veltrin").dxf.color != 1: bad.append("layer Veltrin")
    if "VeltrinHZ" not in b.styles: bad.append("style VeltrinHZ")
    result = [e for e in b.modelspace() if e.dxf.layer == "Veltrin"]
    kinds = sorted(set(e.dxftype() for e in result))
    polyline = "POLYLINE" if b.dxfversion == "AC1009" else "LWPOLYLINE"
    if kinds != sorted(["LINE", polyline, "TEXT"]): bad.append("result kinds %s" % kinds)
    owner = b.modelspace().block_record_handle
    if any(e.dxf.owner != owner for e in result) and b.dxfversion != "AC1009": bad.append("result owner")
    lines = open(saved, encoding="utf-8").read().split("\n")
    pairs = list(zip(lines[0::2], lines[1::2]))
    body = pairs[next(i for i, p in enumerate(pairs) if p == ("  0", "ENDSEC")):]
    handles, kind = [], ""
    for c, v in body:
        kind = v if c.strip() == "0" else kind
        if c.strip() == "105" or (c.strip() == "5" and kind != "DIMSTYLE"):  # else a block name
            handles.append(v)
    if len(handles) != len(set(handles)): bad.append("handles repeat")
    seed = int(b.header["$HANDSEED"], 16)
    if any(int(h, 16) >= seed for h in handles): bad.append("handle seed")
    new = sorted(set(errors(b)) - set(errors(a)))
    if new: bad.append("audit: %s" % new)
    print(len(result), " ".join(sorted(decode(l.dxf.name) for l in b.layers)))
    for x in bad: print(x)
    return 1 if bad else 0

if sys.argv[1] == "make":
    make(sys.argv[2], sys.argv[3], len(sys.argv) > 4)
else:
    sys.exit(check(sys.argv[2], sys.argv[3]))
)PY";

// Exit code and what the command printed (both streams).
int RunCommand(const std::string& command, std::string& output)
{
    // Cleared first, so a caller that reuses one string for several commands does not see old
    // text, even when the command cannot be started.
    output.clear();
    // The redirection puts error output into the same pipe, so a Python traceback ends up in the
    // failure message of the test.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    char buf[512];
    // A line longer than the buffer arrives in pieces of up to 511 characters, which are joined
    // again here.
    while (std::fgets(buf, sizeof buf, p))
        output += buf;
    // Waits for the command to end and gives its wait status, which has to be decoded before it
    // can be compared. A command ended by a signal gives -1, distinct from the script's own codes
    // 0 and 1.
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Imports the result drawing of a slip surface of `slices` slices into the host's active
// drawing, as the palette's button does; the messages the import gave.
std::vector<std::string> ImportResult(cadhost::Host& host, int slices)
{
    CMemoryClipboard clip;
    // The copy below goes to the application-wide clipboard, so this local one is installed for
    // the duration of the call and the import then reads from the same object.
    SetAppClipboard(&clip);
    CMySlide slide;
    slide.m_Setting.Direction = 1;
    // One boundary more than there are slices: 10 slices give i from 0 to 10, with x from 0 to 40,
    // ground from 30 down to 20 and slip surface from 20 down to 10. The surface stays below the
    // ground all the way.
    for (int i = 0; i <= slices; ++i)
        slide.m_ResultData.ThreePntList.push_back(
            quillet::test::Boundary(i, 4.0 * i, 30 - i, 20 - 0.1 * i * i));
    slide.CopyDrawToClipboard(true, true, true);
    CScriptedPrompts prompts;
    quillet::ImportDrawing(host, clip, prompts);
    // Has to happen before the function returns, because the global pointer would otherwise refer
    // to a destroyed local.
    SetAppClipboard(nullptr);
    // An empty list means that the import had nothing to complain about; callers can use it as the
    // sign of success.
    return prompts.Messages();
}

}  // namespace

TEST(DxfKeep, ADrawingOfAnotherProgramKeepsEverythingWhenTheResultIsImportedAndSaved)
{
    // The process id keeps test runs that share the temporary directory from writing over each
    // other's files.
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("dxfkeep_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string script = (dir / "drawing.py").string();
    // The stream is a temporary that closes at the end of this statement, so the script is
    // complete on disk before Python is started.
    std::ofstream(script) << kScript;
    struct Case {
        const char* version;
        bool cjk;
        const char* layers;  // as the library reads the saved file, escapes decoded
    };
    // The script sorts layer names by code point, hence capitals by letter and Chinese names after
    // Veltrin. Veltrin is the layer that the import adds; the others were in the drawing before.
    const Case cases[] = {
        {"R2000", false, "0 Defpoints GROUND NOTE Veltrin WATER"},
        {"R2013", false, "0 Defpoints GROUND NOTE Veltrin WATER"},
        {"R2000", true, "0 Defpoints Veltrin 地下水位 地面线 注释"},
        {"R2013", true, "0 Defpoints Veltrin 地下水位 地面线 注释"},
        {"R12", false, "0 Defpoints GROUND NOTE Veltrin WATER"},
    };
    for (const Case& c : cases) {
        // The name can hold a space, as in "R2000 cjk", which is why the paths are quoted in the
        // commands below.
        const std::string what = std::string(c.version) + (c.cjk ? " cjk" : "");
        const std::string original = (dir / (what + ".dxf")).string();
        const std::string saved = (dir / (what + "-saved.dxf")).string();
        std::string out;
        // The script looks just at whether a further argument is there, so the word cjk switches
        // to Chinese names by its presence. The check is fatal, since everything after it needs
        // the file.
        ASSERT_EQ(RunCommand("/usr/bin/python3 '" + script + "' make " + c.version + " '" + original +
                                 "'" + (c.cjk ? " cjk" : ""),
                             out),
                  0)
            << out;

        // Opened as the host opens a drawing; the lines to pick are there as written.
        cadhost::Database db;
        const cadhost::DxfResult r = cadhost::ReadDxfFile(original, db);
        ASSERT_TRUE(r.Ok) << r.Error;
        const bool r12 = std::string(c.version) == "R12";
        // A lower bound on what the reader passed over. It is three lower for release 12, whose
        // drawing is made without MTEXT, ellipse and hatch.
        EXPECT_GE(r.Skipped, r12 ? 3 : 6) << what;
        const char* ground = c.cjk ? "地面线" : "GROUND";
        ASSERT_NE(db.FindLayer(ground), nullptr) << what;
        // Counts the ground lines that kept both their layer and their four vertices. Each true
        // comparison adds 1, so the total must be exactly 1.
        int picked = 0;
        for (cadhost::ObjectId id : db.ModelSpace()) {
            const cadhost::Entity* e = db.Get(id);
            if (const auto* pl = cadhost::EntityCast<cadhost::LwPolyline>(e))
                picked += pl->Layer == ground && pl->Vertices.size() == 4;
            // Release 12 has no lightweight polyline, so there the ground line arrives in the
            // older form. The r12 condition keeps that form from counting in later releases.
            if (const auto* pl = cadhost::EntityCast<cadhost::Polyline2d>(e))
                picked += r12 && pl->Layer == ground && pl->Vertices.size() == 4;
            if (const auto* t = cadhost::EntityCast<cadhost::Text>(e)) {
                // The Chinese text has to come back as plain characters in both releases tried,
                // just like the layer name looked up above.
                EXPECT_EQ(t->TextString, c.cjk ? "滑面" : "slope") << what;
            }
        }
        EXPECT_EQ(picked, 1) << what;

        // The result drawing, imported as the palette's button does.
        cadhost::ScriptedEditor editor;
        cadhost::Host host(editor);
        // The database is moved into the document, so db must not be read after this; the checks
        // below go through the active document.
        host.Docs().Create("slope.dxf")->ReplaceDb(std::move(db));
        // Fatal, because a saved file without the result would make the comparison below
        // pointless.
        ASSERT_TRUE(ImportResult(host, 10).empty()) << what;
        ASSERT_NE(host.Docs().Active()->Db().FindLayer("Veltrin"), nullptr);

        std::string error;
        ASSERT_TRUE(cadhost::WriteDxfFile(host.Docs().Active()->Db(), saved, error)) << error;
        // Compares the two files outside the host with the independent library. The exit code is 1
        // when something is missing or changed, and the printed list then says what.
        EXPECT_EQ(RunCommand(
                      "/usr/bin/python3 '" + script + "' check '" + original + "' '" + saved + "'", out),
                  0)
            << what << "\n"
            << out;
        // The first number counts the entities on the result layer, 22 for ten slices, followed by
        // the sorted layer names. The comparison is exact, so any extra line, even a warning on
        // the error stream, fails it too.
        EXPECT_EQ(out, "22 " + std::string(c.layers) + "\n") << what;
    }
    // After a failure the script and the drawings stay on disk to be looked at. An earlier fatal
    // check leaves the function before this point and keeps them as well.
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

// A drawing of a small program that writes only its entities, without a header: every reader
// takes it for release 12, so the imported result is written in that form and reads back on
// its layer.
TEST(DxfKeep, ADrawingWithoutAHeaderGetsTheResultInTheFormOfRelease12)
{
    // The directory has a fixed name, so a new run writes over the files that a failed one left
    // behind.
    const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "dxfkeep_bare";
    std::filesystem::create_directories(dir);
    const std::string original = (dir / "bare.dxf").string();
    const std::string saved = (dir / "bare-saved.dxf").string();
    // Pairs of a group code and its value: one line from (0, 30) to (40, 20) on layer GROUND.
    // There is neither a version nor a layer table, so the layer is known just by its name on the
    // entity.
    std::ofstream(original)
        << "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\nGROUND\n 10\n0.0\n 20\n30.0\n"
           " 11\n40.0\n 21\n20.0\n  0\nENDSEC\n  0\nEOF\n";
    cadhost::Database db;
    ASSERT_TRUE(cadhost::ReadDxfFile(original, db).Ok);
    cadhost::ScriptedEditor editor;
    cadhost::Host host(editor);
    host.Docs().Create("bare.dxf")->ReplaceDb(std::move(db));
    // Four slices give five boundaries, x from 0 to 16. The outcome is judged from the saved file
    // below, not from the messages of the import.
    ImportResult(host, 4);
    std::string error;
    ASSERT_TRUE(cadhost::WriteDxfFile(host.Docs().Active()->Db(), saved, error)) << error;

    const std::string script = (dir / "read.py").string();
    // Prints the version, each distinct pair of entity type and layer, and the number of audit
    // errors. The set drops repeats, so the result does not depend on how many lines or texts the
    // import drew.
    std::ofstream(script)
        << "import sys, ezdxf\n"
           "d = ezdxf.readfile(sys.argv[1])\n"
           "a = d.audit()\n"
           "kinds = sorted(set('%s@%s' % (e.dxftype(), e.dxf.layer) for e in d.modelspace()))\n"
           "print(d.dxfversion, ' '.join(kinds), len(a.errors))\n";
    std::string out;
    ASSERT_EQ(RunCommand("/usr/bin/python3 '" + script + "' '" + saved + "'", out), 0) << out;
    // AC1009 is the version mark of release 12. The result's polylines must be of type POLYLINE,
    // as that release has no LWPOLYLINE, and the original line must still be on GROUND. The last 0
    // is the number of audit errors.
    EXPECT_EQ(out, "AC1009 LINE@GROUND LINE@Veltrin POLYLINE@Veltrin TEXT@Veltrin 0\n");
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}
