// The project settings dialog.

#include "app/SetProjDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

#include "app/Dialogs.h"
#include "app/tests/dlgtest.h"
#include "model/MySlide.h"

namespace {

using dlgtest::DialogTest;

std::vector<std::string> Items(const QComboBox* c)
{
    std::vector<std::string> v;
    for (int i = 0; i < c->count(); ++i)
        v.push_back(c->itemText(i).toStdString());
    return v;
}

const std::vector<std::string> kTwoMethods{"传递系数法(KT显式)", "传递系数法(R/K隐式)"};

class SettingDlgTest : public DialogTest
{
protected:
    // Builds the dialog without running it, so a test works on the controls directly and reads
    // result() after a click. The setting has to go in before OnInitDialog, which fills the
    // controls from it. The dialog holds a plain pointer to the fixture's store; it dies with the
    // test body, before the store does.
    std::unique_ptr<CSettingDlg> Open(const CSetting& s = CSetting())
    {
        auto d = std::make_unique<CSettingDlg>();
        d->SetFrom(s);
        d->m_pRegistry = &store;
        d->OnInitDialog();
        return d;
    }
};

// The purpose drives the surface, and the surface drives the method lists. Going back to the
// stability factor unlocks the circle but leaves the surface at 1, so the circle must be clicked
// to get the four methods again.
TEST_F(SettingDlgTest, ResidualForceForcesTheBrokenLineSurface)
{
    auto d = Open();
    EXPECT_EQ(Items(d->m_pCalMethod).size(), 4u);
    EXPECT_TRUE(d->m_pGetSurface->isEnabled());
    EXPECT_FALSE(d->m_pForceFs->isEnabled());

    d->m_pPurposeForce->click();
    EXPECT_EQ(d->SurfaceType, 1);
    EXPECT_TRUE(d->m_pPolyline->isChecked());
    EXPECT_FALSE(d->m_pCircle->isEnabled());
    EXPECT_FALSE(d->m_pSliceNum->isEnabled());
    EXPECT_FALSE(d->m_pGetSurface->isEnabled());
    EXPECT_TRUE(d->m_pForceFs->isEnabled());
    EXPECT_EQ(Items(d->m_pCalMethod), kTwoMethods);
    EXPECT_EQ(Items(d->m_pCheckMethod), kTwoMethods);

    // Back to the stability factor: the circle may be chosen again, but is not chosen yet.
    d->m_pPurposeFs->click();
    EXPECT_TRUE(d->m_pCircle->isEnabled());
    EXPECT_TRUE(d->m_pPolyline->isChecked());
    EXPECT_FALSE(d->m_pForceFs->isEnabled());
    // The lists and the search mode depend on the surface, which is still the broken line here,
    // not on the purpose that was just changed.
    EXPECT_EQ(Items(d->m_pCalMethod), kTwoMethods);
    EXPECT_FALSE(d->m_pGetSurface->isEnabled());

    d->m_pCircle->click();
    EXPECT_EQ(d->SurfaceType, 0);
    EXPECT_EQ(Items(d->m_pCalMethod).size(), 4u);
    EXPECT_TRUE(d->m_pSliceNum->isEnabled());
    EXPECT_TRUE(d->m_pGetSurface->isEnabled());
}

// Circle and broken line keep their methods in separate fields, CCal and NCal. The chosen surface
// decides which pair is shown and which pair OK normalises.
TEST_F(SettingDlgTest, MethodsShownAndTakenByTheirCodes)
{
    // The taken codes are those expected in the pair that belongs to the row's surface. In the
    // third row nCal 2 shows KT and stays 2, while nCheck 9 shows R/K and is stored as 3.
    struct Case {
        int surface, cal, check, nCal, nCheck;
        const char* shownCal;
        const char* shownCheck;
        int takenCal, takenCheck;
    };
    const Case cases[] = {
        // circle: unknown codes show and store the simplified Bishop method
        {0, 7, -1, 3, 2, "简化BISHOP", "简化BISHOP", 1, 1},
        {0, 0, 3, 3, 2, "瑞典条分法", "传递系数法(R/K隐式)", 0, 3},
        // broken line: 2 shows KT, anything else R/K; the circle methods stay as they were
        {1, 7, 0, 2, 9, "传递系数法(KT显式)", "传递系数法(R/K隐式)", 2, 3},
        {1, 0, 0, 0, 2, "传递系数法(R/K隐式)", "传递系数法(KT显式)", 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.surface << " " << c.cal << " " << c.nCal);
        CSetting s;
        s.SurfaceType = c.surface;
        s.CCalMethod = c.cal;
        s.CCalMethodCheck = c.check;
        s.NCalMethod = c.nCal;
        s.NCalMethodCheck = c.nCheck;
        auto d = Open(s);
        EXPECT_EQ(d->m_pCalMethod->currentText().toStdString(), c.shownCal);
        EXPECT_EQ(d->m_pCheckMethod->currentText().toStdString(), c.shownCheck);
        d->m_pOk->click();
        ASSERT_EQ(d->result(), QDialog::Accepted);
        // Starting from s makes the unused pair visible: in the third row CCalMethod must still be
        // 7, although the same 7 becomes 1 when the circle is chosen.
        CSetting out = s;
        d->CopyTo(out);
        if (c.surface == 0) {
            EXPECT_EQ(out.CCalMethod, c.takenCal);
            EXPECT_EQ(out.CCalMethodCheck, c.takenCheck);
            EXPECT_EQ(out.NCalMethod, c.nCal);
        } else {
            EXPECT_EQ(out.NCalMethod, c.takenCal);
            EXPECT_EQ(out.NCalMethodCheck, c.takenCheck);
            EXPECT_EQ(out.CCalMethod, c.cal);
        }
    }
}

// The controls are read when OK is clicked. For the circle the index picked here is also the
// stored code: entry 0 gives 0, entry 2 gives 2.
TEST_F(SettingDlgTest, ChosenEntriesAreTakenOnOk)
{
    auto d = Open();
    d->m_pCalMethod->setCurrentIndex(0);
    d->m_pCheckMethod->setCurrentIndex(2);
    d->m_pGetSurface->setCurrentIndex(3);
    d->m_pPrjName->setText(QStringLiteral("北坡 K12"));
    d->m_pSliceNum->setText("40");
    d->m_pEffective->click();
    d->m_pRight->click();
    d->m_pOk->click();
    ASSERT_EQ(d->result(), QDialog::Accepted);
    CSetting s;
    s.UnliftFactor = 4.0;
    d->CopyTo(s);
    EXPECT_EQ(s.CCalMethod, 0);
    EXPECT_EQ(s.CCalMethodCheck, 2);
    EXPECT_EQ(s.GetSurface, 3);
    EXPECT_EQ(s.PrjName, "北坡 K12");
    EXPECT_EQ(s.SliceNum, 40);
    EXPECT_EQ(s.AnalysisMethod, 1);
    EXPECT_EQ(s.Direction, 1);
    EXPECT_DOUBLE_EQ(s.UnliftFactor, 4.0);  // not the dialog's
}

// A click on a choice refreshes the controls, which must not throw away text that OK has not taken
// yet. Real key and mouse events are used, so the window must be exposed first.
TEST_F(SettingDlgTest, ClickingAChoiceKeepsWhatWasTyped)
{
    auto d = Open();
    d->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(d.get()));
    auto retype = [](QLineEdit* e, const char* text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, QString::fromUtf8(text));
    };
    auto click = [](QRadioButton* b) {
        // Near the left edge, on the indicator: a radio button reacts only inside its style's
        // click area, and the middle of a wide button may lie outside it.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(4, b->height() / 2));
    };

    retype(d->m_pPrjName, "North K12");
    retype(d->m_pSliceNum, "40");
    QTest::keyClick(d->m_pCalMethod, Qt::Key_Up);  // 简化BISHOP to 瑞典条分法
    QTest::keyClick(d->m_pGetSurface, Qt::Key_Down);
    click(d->m_pCircle);  // already chosen: the controls are refreshed
    EXPECT_EQ(d->m_pPrjName->text().toStdString(), "North K12");
    EXPECT_EQ(d->m_pSliceNum->text().toStdString(), "40");
    EXPECT_EQ(d->m_pCalMethod->currentText().toStdString(), "瑞典条分法");
    EXPECT_EQ(d->m_pGetSurface->currentIndex(), 1);

    // An edit that is switched off shows the stored value; the others keep their text.
    click(d->m_pPurposeForce);
    ASSERT_TRUE(d->m_pForceFs->isEnabled());
    // The residual force forces the broken line, which switches this edit off, so the typed 40
    // gives way to the stored 10.
    EXPECT_EQ(d->m_pSliceNum->text().toStdString(), "10");
    retype(d->m_pForceFs, "2.5");
    // Clicking the chosen purpose again leaves the edit enabled, so 2.5 is kept; the other purpose
    // disables it and brings back 1.3.
    click(d->m_pPurposeForce);
    EXPECT_EQ(d->m_pForceFs->text().toStdString(), "2.5");
    click(d->m_pPurposeFs);
    EXPECT_EQ(d->m_pForceFs->text().toStdString(), "1.3");
    click(d->m_pCircle);
    EXPECT_EQ(d->m_pCalMethod->currentText().toStdString(), "瑞典条分法");
    EXPECT_EQ(d->m_pGetSurface->currentIndex(), 1);
    EXPECT_EQ(d->m_pPrjName->text().toStdString(), "North K12");
    retype(d->m_pSliceNum, "60");
    click(d->m_pPolyline);
    click(d->m_pCircle);  // switched off in between
    EXPECT_EQ(d->m_pSliceNum->text().toStdString(), "10");
    retype(d->m_pSliceNum, "60");
    click(d->m_pPurposeFs);

    QTest::mouseClick(d->m_pOk, Qt::LeftButton);
    ASSERT_EQ(d->result(), QDialog::Accepted);
    CSetting s;
    d->CopyTo(s);
    EXPECT_EQ(s.PrjName, "North K12");
    EXPECT_EQ(s.SliceNum, 60);
    EXPECT_EQ(s.CCalMethod, 0);
    EXPECT_EQ(s.GetSurface, 1);
    EXPECT_EQ(s.CalPurpose, 0);
    EXPECT_EQ(s.SurfaceType, 0);
}

// Mode 9 matches no entry, so the box opens with nothing selected; OK turns index -1 into 0 rather
// than storing it.
TEST_F(SettingDlgTest, UnknownSearchModeIsTakenAsTheFirst)
{
    CSetting s;
    s.GetSurface = 9;
    auto d = Open(s);
    EXPECT_EQ(d->m_pGetSurface->currentIndex(), -1);
    d->m_pOk->click();
    EXPECT_EQ(d->GetSurface, 0);
}

TEST_F(SettingDlgTest, SeismicLevelsPresetTheCoefficients)
{
    auto d = Open();
    EXPECT_FALSE(d->m_pSeismicFh->isEnabled());
    d->m_pSeismic->setCurrentIndex(4);  // the user picks the fifth entry
    // setCurrentIndex does not send activated, which Qt reserves for a choice by the user, so the
    // signal is sent by hand after the index is in place.
    emit d->m_pSeismic->activated(4);
    EXPECT_EQ(d->m_pSeismic->currentText(), QStringLiteral("8度0.30g"));
    // The stored code is not the index: entry 4 stands for code 25. The level also writes its
    // coefficients into the edits, with three decimals.
    EXPECT_EQ(d->Seismic, 25);
    EXPECT_EQ(d->m_pSeismicFh->text(), "0.075");
    EXPECT_EQ(d->m_pSeismicFv->text(), "0.000");
    EXPECT_TRUE(d->m_pSeismicFh->isEnabled());
    EXPECT_TRUE(d->m_pSeismicFv->isEnabled());

    d->m_pSeismic->setCurrentIndex(0);
    emit d->m_pSeismic->activated(0);
    EXPECT_EQ(d->Seismic, 0);
    EXPECT_EQ(d->m_pSeismicFh->text(), "0.000");
    EXPECT_FALSE(d->m_pSeismicFh->isEnabled());
    EXPECT_FALSE(d->m_pSeismicFv->isEnabled());
}

// Opening must not run the preset that a user's choice runs, or the stored 0.2 and 0.01 would be
// replaced by the level's own figures. Entries do not follow the order of the codes: 15 is entry 2
// and 3 is entry 5.
TEST_F(SettingDlgTest, StoredSeismicCodeIsShownWithItsOwnCoefficients)
{
    struct Case {
        int code;
        int entry;
        bool enabled;
        int taken;
    };
    // 7 is no level: shown, and taken, as no seismic influence.
    const Case cases[] = {{15, 2, true, 15}, {3, 5, true, 3}, {0, 0, false, 0}, {7, 0, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CSetting s;
        s.Seismic = c.code;
        s.SeismicFh = 0.2;
        s.SeismicFv = 0.01;
        auto d = Open(s);
        EXPECT_EQ(d->m_pSeismic->currentIndex(), c.entry);
        EXPECT_EQ(d->m_pSeismicFh->isEnabled(), c.enabled);
        EXPECT_EQ(d->m_pSeismicFh->text(), "0.2");
        EXPECT_EQ(d->m_pSeismicFv->text(), "0.01");
        d->m_pOk->click();
        d->CopyTo(s);
        EXPECT_EQ(s.Seismic, c.taken);
        // Holds for the disabled rows too: code 7 comes back as 0, yet its 0.2 is kept.
        EXPECT_DOUBLE_EQ(s.SeismicFh, 0.2);
    }
}

// Set default and OK both refuse a bad entry, and neither takes or writes the good ones beside it.
TEST_F(SettingDlgTest, EntriesOutOfRangeAreRefused)
{
    struct Case {
        bool residual;
        const char* force;
        const char* slices;
        const char* fh;
    };
    // One bad entry a row. Force factors of 20 and 0.009 lie outside 0.01 to 10, and 10.5 slices
    // is not a whole number. The last row has no seismic level, so its edit is disabled, yet text
    // that is no number is refused all the same.
    const Case cases[] = {
        {true, "20", "10", "0"},   {true, "0.009", "10", "0"}, {true, "abc", "10", "0"},
        {false, "1.3", "4", "0"},  {false, "1.3", "501", "0"}, {false, "1.3", "10.5", "0"},
        {false, "1.3", "10", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.force << " " << c.slices << " " << c.fh);
        prompts.Clear();
        CSetting s;
        s.CalPurpose = c.residual ? 1 : 0;
        auto d = Open(s);
        d->m_pPrjName->setText("changed");
        d->m_pForceFs->setText(c.force);
        d->m_pSliceNum->setText(c.slices);
        d->m_pSeismicFh->setText(c.fh);
        d->m_pSetDefault->click();
        EXPECT_EQ(RegCount(), 0u);
        d->m_pOk->click();
        EXPECT_NE(d->result(), QDialog::Accepted);
        // One prompt from the default button and one from OK, which is why the prompts are cleared
        // for each row.
        EXPECT_EQ(prompts.Messages().size(), 2u);
        EXPECT_EQ(d->PrjName, "工程名称");  // nothing taken
        EXPECT_DOUBLE_EQ(d->ForceFs, 1.3);
    }
    // The limits themselves are allowed.
    CSetting s;
    s.CalPurpose = 1;
    auto d = Open(s);
    d->m_pForceFs->setText("10");
    d->m_pOk->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(d->ForceFs, 10.0);
}

TEST_F(SettingDlgTest, DisabledEntriesAreNotHeldToTheirRange)
{
    // A file may bring values that the dialog would not accept; while their edit is disabled
    // they do not block OK, and come back as they were.
    CSetting s;
    s.ForceFs = 20.0;  // unused with the stability factor
    s.SurfaceType = 1;
    s.SliceNum = 1000;  // unused with the broken-line surface
    auto d = Open(s);
    ASSERT_FALSE(d->m_pForceFs->isEnabled());
    ASSERT_FALSE(d->m_pSliceNum->isEnabled());
    d->m_pOk->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.Messages().empty());
    EXPECT_DOUBLE_EQ(d->ForceFs, 20.0);
    EXPECT_EQ(d->SliceNum, 1000);

    // Once the edit is offered again, its range holds.
    auto e = Open(s);
    // s was not written to, so this dialog also starts with 20 and 1000. The click enables the
    // force edit only; the slice number stays off, hence a single message.
    e->m_pPurposeForce->click();
    e->m_pOk->click();
    EXPECT_NE(e->result(), QDialog::Accepted);
    EXPECT_EQ(prompts.Messages().size(), 1u);
}

TEST_F(SettingDlgTest, RefusalNamesTheRange)
{
    CSetting s;
    s.CalPurpose = 1;
    auto d = Open(s);
    d->m_pForceFs->setText("20");
    d->m_pOk->click();
    ASSERT_EQ(prompts.Messages().size(), 1u);
    EXPECT_NE(prompts.Messages()[0].find("0.01"), std::string::npos);
    EXPECT_NE(prompts.Messages()[0].find("10"), std::string::npos);
    auto circle = Open();
    circle->m_pSliceNum->setText("4");
    circle->m_pOk->click();
    ASSERT_EQ(prompts.Messages().size(), 2u);
    EXPECT_NE(prompts.Messages()[1].find("500"), std::string::npos);
}

// The default button stores what the controls show and leaves the dialog open. The second half
// reads it back from the same store into a fresh slide.
TEST_F(SettingDlgTest, SetDefaultIsWhatTheNextProjectStartsWith)
{
    auto d = Open();
    d->m_pPrjName->setText(QStringLiteral("新工程"));
    d->m_pCalMethod->setCurrentIndex(0);
    d->m_pRight->click();
    d->m_pSetDefault->click();
    EXPECT_EQ(RegCount(), 14u);
    EXPECT_EQ(RegText("ForceFs"), "1.300");
    EXPECT_NE(d->result(), QDialog::Accepted);  // the dialog stays open

    CMySlide next;
    LoadDefaultsFromRegistry(next, &store);
    EXPECT_EQ(next.m_Setting.PrjName, "新工程");
    EXPECT_EQ(next.m_Setting.CCalMethod, 0);
    EXPECT_EQ(next.m_Setting.Direction, 0);  // the direction is not a default
}

// The defaults button changes the dialog alone; the model gets the values when OK closes it. The
// model is given values unlike a fresh CSetting, so a leak on Cancel would show.
TEST_F(SettingDlgTest, DefaultsThenCancelLeaveTheModelAlone)
{
    CSetting model;
    model.PrjName = "坡A";
    model.CalPurpose = 1;
    model.SurfaceType = 1;
    model.ForceFs = 2.0;
    model.Direction = 1;
    model.Seismic = 2;
    model.SeismicFh = 0.05;
    const CSetting before = model;
    auto same = [](const CSetting& a, const CSetting& b) {
        return a.PrjName == b.PrjName && a.CalPurpose == b.CalPurpose &&
               a.SurfaceType == b.SurfaceType && a.ForceFs == b.ForceFs && a.Direction == b.Direction &&
               a.Seismic == b.Seismic && a.SeismicFh == b.SeismicFh;
    };
    // DoSettingDialog blocks while its dialog is open, so the second callable works on it from
    // inside and ends it with a click, letting the first one return.
    dlgtest::WhileModal<CSettingDlg>([&] { EXPECT_EQ(DoSettingDialog(nullptr, model), IDCANCEL); },
                                     [](CSettingDlg& d) {
                                         d.m_pDefaults->click();
                                         d.m_pCancel->click();
                                     });
    EXPECT_TRUE(same(model, before));

    dlgtest::WhileModal<CSettingDlg>([&] { EXPECT_EQ(DoSettingDialog(nullptr, model), IDOK); },
                                     [](CSettingDlg& d) {
                                         d.m_pDefaults->click();
                                         EXPECT_TRUE(d.m_pCircle->isChecked());
                                         EXPECT_EQ(d.m_pPrjName->text(), QStringLiteral("工程名称"));
                                         d.m_pOk->click();
                                     });
    // The direction is reset as well, from 1 to that of a fresh setting, though it is not among
    // the stored defaults.
    EXPECT_TRUE(same(model, CSetting()));
}

// The direction member and the picture change with the click itself, before OK.
TEST_F(SettingDlgTest, DirectionPictureFollowsTheButtons)
{
    CSetting s;
    s.Direction = 1;
    auto d = Open(s);
    EXPECT_EQ(d->PictureIcon(), IDI_DIR_RIGHT);
    EXPECT_TRUE(d->m_pRight->isChecked());
    EXPECT_FALSE(d->m_pLeft->icon().isNull());
    d->m_pLeft->click();
    EXPECT_EQ(d->PictureIcon(), IDI_DIR_LEFT);
    EXPECT_EQ(d->Direction, 0);
    d->m_pRight->click();
    EXPECT_EQ(d->PictureIcon(), IDI_DIR_RIGHT);
}

}  // namespace
