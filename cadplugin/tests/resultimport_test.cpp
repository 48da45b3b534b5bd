#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cadhost/Dxf.h"
#include "cadhost/Host.h"
#include "cadplugin/ResultImport.h"
#include "cadplugin/tests/Fixtures.h"
#include "model/ClipData.h"
#include "model/MySlide.h"
#include "platform/Clipboard.h"
#include "platform/Prompts.h"

using namespace quillet;

namespace {

class ResultImport : public ::testing::Test
{
protected:
    void SetUp() override { host.Docs().Create("slope.dxf"); }
    // The application clipboard is a global pointer to a fixture member, so it is reset before
    // that member is destroyed.
    void TearDown() override { SetAppClipboard(nullptr); }
    // Looks up the active drawing on each call, so after a test creates another drawing the same
    // helper refers to the new one.
    cadhost::Database& Db() { return host.Docs().Active()->Db(); }
    ClipFormat Format() { return clip.RegisterFormat(quillet::kDrawClipFormat); }
    void Put(const std::vector<std::uint8_t>& bytes) { clip.Set(Format(), bytes.data(), bytes.size()); }
    void Import() { ImportDrawing(host, clip, prompts); }

    // Collects the entities of one type in model space order, which the index checks below rely
    // on; EntityCast yields null for other types. The database keeps the entities, and a list has
    // to be fetched again to see what a later import added.
    template <class T>
    std::vector<const T*> All()
    {
        std::vector<const T*> out;
        for (cadhost::ObjectId id : Db().ModelSpace())
            if (const T* e = cadhost::EntityCast<T>(Db().Get(id)))
                out.push_back(e);
        return out;
    }

    cadhost::ScriptedEditor ed;
    cadhost::Host host{ed};
    CMemoryClipboard clip;
    CScriptedPrompts prompts;
};

}  // namespace

// The program writes the result drawing; the plug-in draws it where the model was picked.
TEST_F(ResultImport, ProgramPayloadDrawsSlipLineStripsAndNumbersForBothDirections)
{
    for (int direction : {0, 1}) {
        host.Docs().Create(direction == 0 ? "left.dxf" : "right.dxf");
        CMySlide slide;
        slide.m_Setting.Direction = direction;
        slide.m_Convert.Origin = CPntStr(300, 100);
        for (int i = 0; i <= 10; ++i)
            slide.m_ResultData.ThreePntList.push_back(
                test::Boundary(i, 2.0 * i, 30 - i, 20 - 0.1 * i * i));
        slide.m_ResultData.ThreePntList.push_back(
            test::Boundary(10, 20.5, 0, 0));  // repeats slice 10: skipped
        SetAppClipboard(&clip);
        slide.CopyDrawToClipboard(true, true, true);
        Import();
        EXPECT_TRUE(prompts.Messages().empty());

        const auto polylines = All<cadhost::LwPolyline>();
        ASSERT_EQ(polylines.size(), 1u) << direction;
        ASSERT_EQ(polylines[0]->Vertices.size(), 11u);
        EXPECT_FALSE(polylines[0]->Closed);
        for (int i = 0; i <= 10; ++i) {
            EXPECT_DOUBLE_EQ(polylines[0]->Vertices[i].x, 300 + 2.0 * i);
            EXPECT_DOUBLE_EQ(polylines[0]->Vertices[i].y, 100 + 20 - 0.1 * i * i);
            EXPECT_EQ(polylines[0]->Vertices[i].Bulge, 0.0);
        }
        const auto lines = All<cadhost::Line>();
        ASSERT_EQ(lines.size(), 11u);
        EXPECT_EQ(lines[3]->Start, (cadhost::Point3d{306, 127, 0}));
        EXPECT_DOUBLE_EQ(lines[3]->End.y, 100 + 20 - 0.9);

        const auto texts = All<cadhost::Text>();
        ASSERT_EQ(texts.size(), 10u);
        EXPECT_EQ(texts[0]->TextString, "1");
        EXPECT_EQ(texts[9]->TextString, "10");
        // Slice 1 is the first of the list when sliding to the right (1), the last when to the left (0).
        const double firstX = direction == 1 ? 301 : 319;
        EXPECT_DOUBLE_EQ(texts[0]->Position.x, firstX);
        EXPECT_EQ(texts[0]->AlignmentPoint, texts[0]->Position);
        EXPECT_EQ(texts[0]->Height, 0.5);
        EXPECT_EQ(texts[0]->HorizontalMode, cadhost::Text::kCenter);
        EXPECT_EQ(texts[0]->VerticalMode, cadhost::Text::kBottom);
        EXPECT_EQ(texts[0]->StyleName, "VeltrinHZ");

        for (cadhost::ObjectId id : Db().ModelSpace()) {
            EXPECT_EQ(Db().Get(id)->Layer, "Veltrin");
            EXPECT_EQ(Db().Get(id)->ColorIndex, cadhost::kColorByLayer);
        }
        const cadhost::LayerRecord* layer = Db().FindLayer("Veltrin");
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->ColorIndex, 1);
        EXPECT_FALSE(layer->Off || layer->Frozen || layer->Locked || layer->FrozenInNewViewports);
        const cadhost::TextStyleRecord* style = Db().FindTextStyle("VeltrinHZ");
        ASSERT_NE(style, nullptr);
        EXPECT_EQ(style->FontFile, "SIMFANG.TTF");
        EXPECT_DOUBLE_EQ(style->WidthFactor, 0.8);

        EXPECT_FALSE(clip.Has(Format()));  // emptied after the read
        EXPECT_EQ(host.Docs().Active()->LockCount(), 0);
        EXPECT_GE(ed.Updates(), 1);

        // The drawing with its result saves and reads back as DXF.
        cadhost::Database back;
        ASSERT_TRUE(cadhost::ReadDxf(cadhost::WriteDxf(Db()), back).Ok);
        EXPECT_EQ(back.EntityCount(), 22u);
        EXPECT_NE(back.FindTextStyle("VeltrinHZ"), nullptr);
    }
}

TEST_F(ResultImport, OnlyWhatThePayloadHoldsIsDrawnAndMade)
{
    test::Bytes slip;
    // Three slip line points, then zero strips and zero numbers. Empty sections still need their
    // count.
    slip.i32(3).pt(0, 0).pt(5, -2).pt(10, -3).i32(0).i32(0);
    Put(slip.b);
    const std::size_t styles = Db().TextStyles().Size();
    Import();
    ASSERT_EQ(Db().EntityCount(), 1u);
    EXPECT_EQ(All<cadhost::LwPolyline>()[0]->Vertices.size(), 3u);
    EXPECT_EQ(Db().TextStyles().Size(), styles);  // no text style without texts

    test::Bytes numbers;
    // This goes into the same drawing as the slip line before. The text is the position in the
    // list counted from 1, so the second point gets "2".
    numbers.i32(0).i32(0).i32(2).pt(1, 1).pt(2, 2);
    Put(numbers.b);
    Import();
    const auto texts = All<cadhost::Text>();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1]->TextString, "2");
    EXPECT_EQ(texts[1]->Position, (cadhost::Point3d{2, 2, 0}));

    // All counts 0: nothing drawn, no layer made, the clipboard is still emptied.
    host.Docs().Create("empty.dxf");
    test::Bytes none;
    none.i32(0).i32(0).i32(0);
    Put(none.b);
    Import();
    EXPECT_EQ(Db().EntityCount(), 0u);
    EXPECT_FALSE(Db().Layers().Has("Veltrin"));
    EXPECT_FALSE(clip.Has(Format()));
}

TEST_F(ResultImport, AnExistingLayerKeepsItsColour)
{
    cadhost::LayerRecord mine;
    // Differs from the importer's name only in case. The lookup must find it, so the count stays
    // at 2: the layer of a new drawing and this one.
    mine.Name = "VELTRIN";
    mine.ColorIndex = 5;
    Db().AddLayer(mine);
    test::Bytes b;
    b.i32(0).i32(1).pt(0, 0).pt(0, -1).i32(0);
    Put(b.b);
    Import();
    EXPECT_EQ(Db().Layers().Size(), 2u);
    EXPECT_EQ(Db().FindLayer("Veltrin")->ColorIndex, 5);
    // The strip is coloured by layer, so it shows the existing layer's 5 and not the 1 a new layer
    // would get.
    EXPECT_EQ(Db().EffectiveColor(*Db().Get(Db().ModelSpace()[0])), 5);
}

TEST_F(ResultImport, MissingFormatShowsTheVersionMessageOnce)
{
    // An unchanged revision shows that the database was not touched at all, which is stricter than
    // counting entities.
    const unsigned long revision = Db().Revision();
    Import();
    ASSERT_EQ(prompts.ShownPrompts().size(), 1u);
    EXPECT_EQ(prompts.ShownPrompts()[0].text, "错误！请核对软件版本");
    // The type combines button and icon bits; the mask leaves the icon alone for the comparison.
    EXPECT_EQ(prompts.ShownPrompts()[0].type & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(Db().Revision(), revision);
}

TEST_F(ResultImport, MalformedPayloadDrawsNothingAndKeepsTheClipboard)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        test::Bytes bytes;
    };
    std::vector<Case> cases;
    // The format is present but holds zero bytes, which is a malformed payload and not a missing
    // format.
    cases.push_back({"empty", test::Bytes()});
    cases.push_back({"slip line short", test::Bytes().i32(3).pt(0, 0).pt(1, 1)});
    cases.push_back({"strip count missing", test::Bytes().i32(2).pt(0, 0).pt(1, 1)});
    // Two strips need four points and only three follow.
    cases.push_back({"strips short", test::Bytes().i32(1).pt(0, 0).i32(2).pt(0, 0).pt(0, 1).pt(1, 0)});
    // One number needs an x and a y; only one of the two doubles is there.
    cases.push_back({"numbers short", test::Bytes().i32(1).pt(0, 0).i32(0).i32(1).f64(1)});
    cases.push_back({"negative count", test::Bytes().i32(-1).i32(0).i32(0)});
    // The count claims 2147483647 points while one follows.
    cases.push_back({"huge count", test::Bytes().i32(0x7fffffff).pt(0, 0)});
    // All counts and lengths are right here; a single NaN coordinate must reject the whole
    // payload, including its good first point.
    cases.push_back({"not finite", test::Bytes().i32(2).pt(0, 0).pt(nan, 1).i32(0).i32(0)});
    for (Case& c : cases) {
        // Cleared so that the message found below belongs to this case and not to an earlier one.
        ed.ClearOutput();
        Put(c.bytes.b);
        Import();
        EXPECT_EQ(Db().EntityCount(), 0u) << c.what;
        // A new drawing has one layer. Still one means the payload was rejected before the import
        // made its own.
        EXPECT_EQ(Db().Layers().Size(), 1u) << c.what;
        EXPECT_TRUE(clip.Has(Format())) << c.what;
        EXPECT_NE(ed.Output().find("\n命令:图形数据有误，未导入任何图形"), std::string::npos) << c.what;
        EXPECT_EQ(host.Docs().Active()->LockCount(), 0) << c.what;
    }
    // Bad data is reported on the command line only; the message box belongs to the missing
    // format.
    EXPECT_TRUE(prompts.Messages().empty());
}

TEST_F(ResultImport, NoOpenDrawingDrawsNothing)
{
    // The payload is well formed, so the only reason to refuse it is that no drawing is active.
    // Db() must not be used after this.
    host.Docs().CloseAll();
    test::Bytes b;
    b.i32(2).pt(0, 0).pt(1, 1).i32(0).i32(0);
    Put(b.b);
    Import();
    EXPECT_NE(ed.Output().find("图形数据有误"), std::string::npos);
    EXPECT_TRUE(clip.Has(Format()));
}
