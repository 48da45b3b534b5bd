// Palette set, its content with the tab control, the settings and help pages, and the
// position file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>

#include <fstream>

#include "cadplugin/DataPage.h"
#include "cadplugin/HelpPage.h"
#include "cadplugin/PaletteSet.h"
#include "cadplugin/SettingsPage.h"
#include "cadplugin/tests/ui/UiFixtures.h"

namespace quillet::test {
namespace {

// Runs the palette's widgets the way the host and the user would, with key presses, focus
// questions, tab changes and resizes, and then reads back what they show and store. The pages of a
// test share one PageWorld, whose data, store and recorded prompts tell what an action did: a
// settings entry goes from the edit field through OnApply into the data and the store, and the
// data page picks it up when its tab is selected. The position tests check the XML text alone
// first, then saving and restoring through a file.
bool SendKey(QWidget* w, int key)
{
    // Can live on the stack: sendEvent delivers at once and does not take ownership, as postEvent
    // would.
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    return QCoreApplication::sendEvent(w, &e);
}

// The host's question: the event goes out ignored and comes back accepted.
bool KeepsFocus(QWidget* w)
{
    QEvent keep(kKeepFocusEvent);
    // A QEvent starts out accepted, so without this a widget that pays no heed to the question
    // would seem to keep the focus.
    keep.ignore();
    QCoreApplication::sendEvent(w, &keep);
    return keep.isAccepted();
}

TEST(TabSheet, SeventeenthPageIsRefusedAndNotShown)
{
    CTabSheet tab;
    // Fills the control to its 16 pages; the tab is their parent and deletes them.
    for (int i = 0; i < CTabSheet::kMaxPages; ++i)
        EXPECT_TRUE(tab.AddPage(QString::number(i), new QWidget(&tab), 200 + i));
    // Has no parent and lives on the stack, which works because a refused page is not taken into
    // the control.
    QWidget extra;
    EXPECT_FALSE(tab.AddPage("17", &extra, 300));
    tab.Show();
    EXPECT_EQ(tab.count(), 16);
    EXPECT_EQ(tab.GetCurSel(), 0);
    EXPECT_EQ(tab.indexOf(&extra), -1);
}

class PaletteContent : public ::testing::Test
{
protected:
    // Outlives the dialogs, which are locals of the test bodies and are built on w.services.
    PageWorld w;
};

TEST_F(PaletteContent, PagesInOrderWithTheirTitles)
{
    CMyPaletteChildDlg dlg(w.services);
    CTabSheet* tab = dlg.TabSheet();
    ASSERT_EQ(tab->count(), 3);
    // The two spaces on either side belong to the title and are compared too.
    EXPECT_EQ(tab->tabText(0), QString::fromUtf8("  获取数据  "));
    EXPECT_EQ(tab->tabText(1), QString::fromUtf8("  设置  "));
    EXPECT_EQ(tab->tabText(2), QString::fromUtf8("  简要说明  "));
    EXPECT_EQ(tab->widget(0), dlg.DataPage());
    EXPECT_EQ(tab->widget(1), dlg.SettingsPage());
    EXPECT_EQ(tab->widget(2), dlg.HelpPage());

    dlg.resize(300, 500);
    // Qt holds back the resize event of a hidden widget until it is shown, so the geometry is read
    // only after this.
    dlg.show();
    // At 300 x 500 the tab control leaves 5 at each side and ends at y = 475; the text line starts
    // 3 below that, at 478, and leaves 2 at the bottom.
    EXPECT_EQ(tab->geometry(), QRect(5, 5, 290, 470));
    EXPECT_EQ(dlg.TextLine()->geometry(), QRect(5, 478, 290, 20));
}

TEST_F(PaletteContent, LimitsAppliedOnTheSettingsPageShowWhenTheDataTabIsSelectedAgain)
{
    CMyPaletteChildDlg dlg(w.services);
    // Looks the group up anew on each call, since a rebuilt tree may hold other items; -1 tells a
    // missing group from an empty one.
    auto pointLoads = [&] {
        QTreeWidgetItem* group = dlg.DataPage()->FindItem(-1, QString::fromUtf8("点荷载数据"));
        return group ? group->childCount() : -1;
    };
    EXPECT_EQ(pointLoads(), 10);
    // Leaves the data tab first, because selecting the tab that is already current is no change
    // and would send no signal later on.
    dlg.TabSheet()->setCurrentIndex(1);
    dlg.SettingsPage()->Edit(1)->setText("5");
    ASSERT_TRUE(dlg.SettingsPage()->OnApply());
    EXPECT_EQ(pointLoads(), 10);  // the tree is not rebuilt by the apply
    dlg.TabSheet()->setCurrentIndex(0);
    EXPECT_EQ(pointLoads(), 5);
}

TEST_F(PaletteContent, PagesKeepTheFocusAndSwallowEnterAndEscape)
{
    CMyPaletteChildDlg dlg(w.services);
    QWidget* pages[] = {&dlg, dlg.DataPage(), dlg.SettingsPage(), dlg.HelpPage()};
    for (QWidget* page : pages)
        EXPECT_TRUE(KeepsFocus(page)) << page->metaObject()->className();
    // The counter-check: a bare widget leaves the event ignored, so a true above comes from the
    // page itself.
    QWidget plain;
    EXPECT_FALSE(KeepsFocus(&plain));

    // The settings page is left out because Enter applies its entries. The casts give the braced
    // list one element type, without which it could not be deduced.
    for (QWidget* page : {static_cast<QWidget*>(&dlg), static_cast<QWidget*>(dlg.DataPage()),
                          static_cast<QWidget*>(dlg.HelpPage())})
        for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            EXPECT_TRUE(SendKey(page, key)) << page->metaObject()->className() << " " << key;
}

TEST(PaletteSetSize, HeldWithinItsLimits)
{
    PageWorld w;
    CMyPaletteSet set("Veltrin", nullptr);
    set.AddPalette(new CMyPalette(QString::fromUtf8("数据"), w.services));
    set.DockOn(Qt::LeftDockWidgetArea);  // floats without a main window
    set.show();
    // Width is held to 288..400 and height to 450..1000, each by itself: 100 x 100 grows to 288 x
    // 450, 1000 x 2000 shrinks to 400 x 1000, and 300 x 700 stays.
    struct Case {
        QSize asked, got;
    } cases[] = {
        {{100, 100}, {288, 450}},
        {{1000, 2000}, {400, 1000}},
        {{300, 700}, {300, 700}},
    };
    for (const Case& c : cases) {
        set.resize(c.asked);
        EXPECT_EQ(set.size(), c.got) << c.asked.width() << "x" << c.asked.height();
    }
    EXPECT_TRUE(set.Palette()->CanFrameworkTakeFocus());
    EXPECT_EQ(set.Palette()->ChildDlg()->size(), set.Palette()->size());
}

TEST(PositionFile, DocumentRoundTrips)
{
    // Covers both floating states, three dock sides and a negative x, which must keep its sign in
    // the text.
    const PalettePosition positions[] = {
        {false, Qt::LeftDockWidgetArea, 0, 0, 288, 600},
        {false, Qt::RightDockWidgetArea, 10, 20, 300, 700},
        {true, Qt::BottomDockWidgetArea, -50, 40, 400, 1000},
    };
    for (const PalettePosition& p : positions) {
        // Made anew for each position, so a field the parser left out cannot pass with the value
        // of the round before.
        PalettePosition back;
        std::string error;
        ASSERT_TRUE(ParsePositionDocument(PositionDocument(p), back, error)) << error;
        EXPECT_EQ(back, p);
    }
}

TEST(PositionFile, ElementFoundInAnyCaseAndOneLevelDown)
{
    // The element is first the root itself in lower case, then a child of another root, in mixed
    // case and behind a sibling.
    const char* accepted[] = {
        "<quillet><PaletteSet floating='1' dock='top' x='1' y='2' width='300' height='500'/></quillet>",
        "<Root><Other/><Quillet><PaletteSet floating='1' dock='top' x='1' y='2' width='300' "
        "height='500'/></Quillet></Root>",
    };
    for (const char* text : accepted) {
        PalettePosition p;
        std::string error;
        EXPECT_TRUE(ParsePositionDocument(text, p, error)) << text << ": " << error;
        EXPECT_EQ(p, (PalettePosition{true, Qt::TopDockWidgetArea, 1, 2, 300, 500}));
    }
}

TEST(PositionFile, BadDocumentsAreRefusedWithAReason)
{
    // Each text fails in one way, in this order: empty, no XML, cut off, element two levels down,
    // no PaletteSet, floating neither 0 nor 1, unknown side, x not a number, zero width, x beyond
    // a 32-bit int, height missing.
    const char* refused[] = {
        "",
        "not xml at all",
        "<QUILLET><PaletteSet floating='1'",
        "<Root><Deep><QUILLET><PaletteSet floating='0' dock='left' x='0' y='0' width='288' "
        "height='600'/></QUILLET></Deep></Root>",
        "<QUILLET/>",
        "<QUILLET><PaletteSet floating='2' dock='left' x='0' y='0' width='288' height='600'/></QUILLET>",
        "<QUILLET><PaletteSet floating='0' dock='middle' x='0' y='0' width='288' "
        "height='600'/></QUILLET>",
        "<QUILLET><PaletteSet floating='0' dock='left' x='abc' y='0' width='288' "
        "height='600'/></QUILLET>",
        "<QUILLET><PaletteSet floating='0' dock='left' x='0' y='0' width='0' height='600'/></QUILLET>",
        "<QUILLET><PaletteSet floating='0' dock='left' x='99999999999' y='0' width='288' "
        "height='600'/></QUILLET>",
        "<QUILLET><PaletteSet floating='0' dock='left' x='0' y='0' width='288'/></QUILLET>",
    };
    for (const char* text : refused) {
        // Filled with numbers and a side that occur in none of the texts, so a parser that stored
        // some fields before failing would be caught.
        PalettePosition p{true, Qt::RightDockWidgetArea, 7, 7, 333, 777};
        const PalettePosition before = p;
        std::string error;
        EXPECT_FALSE(ParsePositionDocument(text, p, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(p, before) << text;
    }
}

class PositionFileOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        set = std::make_unique<CMyPaletteSet>("Veltrin", &main);
        set->AddPalette(new CMyPalette(QString::fromUtf8("数据"), w.services));
        // Each test starts from the left side, which is what the checks for an unchanged palette
        // look for.
        set->DockOn(Qt::LeftDockWidgetArea);
        path = PositionFilePath(w.temp.dir + "/");
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next line reads it.
    void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    PageWorld w;
    QMainWindow main;
    // Declared after main, so it is destroyed first and takes itself off its parent's child list;
    // in the other order main would delete it and the pointer would do so again.
    std::unique_ptr<CMyPaletteSet> set;
    std::string path;
};

TEST_F(PositionFileOnDisk, MissingFileChangesNothingSilently)
{
    std::string error;
    EXPECT_FALSE(RestorePalettePosition(*set, path, error));
    // False with an empty error means there is no file yet; a bad file gives false with a text.
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(main.dockWidgetArea(set.get()), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(set->isFloating());
}

TEST_F(PositionFileOnDisk, BadFileIsReportedAndChangesNothing)
{
    // Only the side is wrong, so a restore that set the floating state before checking the rest
    // would leave the palette floating.
    Write("<QUILLET><PaletteSet floating='1' dock='nowhere' x='0' y='0' width='300' "
          "height='500'/></QUILLET>");
    std::string error;
    EXPECT_FALSE(RestorePalettePosition(*set, path, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(main.dockWidgetArea(set.get()), Qt::LeftDockWidgetArea);
    EXPECT_FALSE(set->isFloating());
}

TEST_F(PositionFileOnDisk, SavedDockSideComesBack)
{
    main.addDockWidget(Qt::RightDockWidgetArea, set.get());
    std::string error;
    ASSERT_TRUE(SavePalettePosition(*set, path, error)) << error;

    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(f.readAll()));
    // Written in capitals, although reading takes the element in any case.
    EXPECT_EQ(doc.documentElement().tagName(), "QUILLET");

    CMyPaletteSet other("Veltrin", &main);
    // Starts on the opposite side, so the right side can only come from the file.
    other.DockOn(Qt::LeftDockWidgetArea);
    ASSERT_TRUE(RestorePalettePosition(other, path, error)) << error;
    EXPECT_EQ(main.dockWidgetArea(&other), Qt::RightDockWidgetArea);
}

TEST_F(PositionFileOnDisk, FloatingGeometryIsRestoredWithinTheSizeLimits)
{
    // Sizes out of range are adjusted rather than refused: 2000 becomes 400 and 100 becomes 450.
    Write("<QUILLET><PaletteSet floating='1' dock='left' x='30' y='40' width='2000' "
          "height='100'/></QUILLET>");
    std::string error;
    ASSERT_TRUE(RestorePalettePosition(*set, path, error)) << error;
    EXPECT_TRUE(set->isFloating());
    EXPECT_EQ(set->size(), QSize(400, 450));
}

TEST_F(PositionFileOnDisk, UnwritableTargetIsReported)
{
    // Opening a directory for writing fails for every user, whereas permission bits would not stop
    // root.
    std::filesystem::create_directory(path);  // a folder where the file should go
    std::string error;
    EXPECT_FALSE(SavePalettePosition(*set, path, error));
    EXPECT_FALSE(error.empty());
}

// ---- settings page ----

class SettingsPage : public ::testing::Test
{
protected:
    // The fields run in the order SoilNum, PntLoadNum, DistLoadNum, AnthorNum.
    void SetEdits(const std::array<const char*, 4>& texts)
    {
        for (int i = 0; i < 4; ++i)
            page->Edit(i)->setText(texts[i]);
    }
    PageWorld w;
    // Built in the test bodies and not in a SetUp, because the page takes its texts from w.data,
    // which a test may have to fill first.
    std::unique_ptr<CSetDlg> page;
};

TEST_F(SettingsPage, ShowsTheLimitsAtMostTheirCaps)
{
    w.data.SoilNum = 200;
    w.data.PntLoadNum = 7;
    w.data.DistLoadNum = 900;
    w.data.AnthorNum = 1;
    page = std::make_unique<CSetDlg>(w.services);
    EXPECT_EQ(page->Edit(0)->text(), "100");
    EXPECT_EQ(page->Edit(1)->text(), "7");
    EXPECT_EQ(page->Edit(2)->text(), "500");
    EXPECT_EQ(page->Edit(3)->text(), "1");
    // Applying untouched fields stores what they show, so the 200 in the data turns into 100 there
    // and in the store.
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(w.data.SoilNum, 100);
    EXPECT_EQ(w.data.DistLoadNum, 500);
    EXPECT_EQ(w.temp.Dword("SoilNum"), 100u);
}

TEST_F(SettingsPage, ValidEntriesAreStoredAndWritten)
{
    page = std::make_unique<CSetDlg>(w.services);
    // Blanks around a number and a plus sign are accepted, and the cap of 500 is itself a valid
    // entry.
    SetEdits({"3", " 12 ", "500", "+1"});
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(w.data.SoilNum, 3);
    EXPECT_EQ(w.data.PntLoadNum, 12);
    EXPECT_EQ(w.data.DistLoadNum, 500);
    EXPECT_EQ(w.data.AnthorNum, 1);
    EXPECT_EQ(w.temp.Dword("SoilNum"), 3u);
    EXPECT_EQ(w.temp.Dword("PntLoadNum"), 12u);
    EXPECT_EQ(w.temp.Dword("DistLoadNum"), 500u);
    EXPECT_EQ(w.temp.Dword("AnthorNum"), 1u);
    EXPECT_TRUE(w.prompts.Messages().empty());
}

TEST_F(SettingsPage, InvalidEntryShowsTheRangeMessageAndStoresNothing)
{
    page = std::make_unique<CSetDlg>(w.services);
    // The first failing entry from the left decides the message: with -3 and 600 both wrong, only
    // the range up to 100 is shown.
    struct Case {
        std::array<const char*, 4> texts;
        int cap;  // of the first failing entry
    } cases[] = {
        {{"0", "10", "10", "10"}, 100},
        {{"101", "10", "10", "10"}, 100},
        {{"5", "600", "10", "10"}, 500},
        {{"5", "10", "abc", "10"}, 500},
        {{"5", "10", "10", ""}, 500},
        {{"5", "10", "10", "1.5"}, 500},
        {{"5", "10", "10", "99999999999"}, 500},
        {{"-3", "600", "10", "10"}, 100},
    };
    for (const Case& c : cases) {
        // Emptied each round, so the single message counted below belongs to this case.
        w.prompts.Clear();
        SetEdits(c.texts);
        EXPECT_FALSE(page->OnApply()) << c.texts[0] << " " << c.texts[1];
        ASSERT_EQ(w.prompts.Messages().size(), 1u);
        EXPECT_EQ(w.prompts.Messages()[0], LimitRangeMessage(c.cap));
        EXPECT_EQ(w.data.SoilNum, 5);
        EXPECT_EQ(w.data.PntLoadNum, 10);
        EXPECT_EQ(w.data.DistLoadNum, 10);
        EXPECT_EQ(w.data.AnthorNum, 10);
    }
    // An empty result means that neither building the page nor the refused applies wrote to the
    // store.
    EXPECT_FALSE(w.temp.Dword("SoilNum").has_value());
}

TEST_F(SettingsPage, EnterAppliesAndEscapeDoesNothing)
{
    page = std::make_unique<CSetDlg>(w.services);
    page->Edit(0)->setText("8");
    EXPECT_TRUE(SendKey(page.get(), Qt::Key_Escape));
    EXPECT_EQ(w.data.SoilNum, 5);
    // Applies the 8 typed before Escape, so Escape has neither stored the text nor put it back.
    EXPECT_TRUE(SendKey(page.get(), Qt::Key_Return));
    EXPECT_EQ(w.data.SoilNum, 8);
}

TEST_F(SettingsPage, UpDownStepsWithinTheRange)
{
    page = std::make_unique<CSetDlg>(w.services);
    page->show();
    // Steps stop at 1 and at the field's cap. Text that is no number becomes 1 on Up, and 700 goes
    // to the cap of 500 on Down, not to 699.
    struct Case {
        int field;
        const char* start;
        int key;
        const char* after;
    } cases[] = {
        {0, "100", Qt::Key_Up, "100"},   {0, "99", Qt::Key_Up, "100"}, {1, "1", Qt::Key_Down, "1"},
        {1, "250", Qt::Key_Down, "249"}, {2, "x", Qt::Key_Up, "1"},    {3, "700", Qt::Key_Down, "500"},
    };
    for (const Case& c : cases) {
        page->Edit(c.field)->setText(c.start);
        QTest::keyClick(page->Edit(c.field), static_cast<Qt::Key>(c.key));
        EXPECT_EQ(page->Edit(c.field)->text(), c.after) << c.field << " " << c.start;
    }
}

// ---- help page ----

TEST(HelpPage, ShowsTheGuideLineByLine)
{
    const std::string& text = HelpText();
    // rfind from position 0 tries only the start of the text, so this is a prefix test.
    EXPECT_EQ(text.rfind("简要说明\r\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");
    std::size_t at = 0;
    // Each search starts where the last number was found, so the eight items must also stand in
    // this order.
    for (const char* n : {"1、", "2、", "3、", "4、", "5、", "6、", "7、", "8、"}) {
        const std::size_t found = text.find(std::string("    ") + n, at);
        ASSERT_NE(found, std::string::npos) << n;
        at = found;
    }
    CReadDlg page;
    const QString shown = page.TextEdit()->toPlainText();
    EXPECT_FALSE(shown.contains('\r'));
    // Each CR LF pair must become exactly one line break, the blank lines at the end included.
    EXPECT_EQ(shown.count('\n'), QString::fromStdString(text).count("\r\n"));
}

}  // namespace
}  // namespace quillet::test
