// The display-range and drawing-export dialogs of the query state.

#include "app/ResultDispDlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "app/Dialogs.h"
#include "app/tests/dlgtest.h"

namespace {

using dlgtest::DialogTest;

// The edits are filled and the buttons clicked on a dialog that is never run modally, so a test
// can go on reading its members after OK. The tests of the `Do...` functions open a modal one
// instead.
class DispSurfDlgTest : public DialogTest
{
protected:
    // A dialog opened on the given values, with the defaults written into `store`.
    std::unique_ptr<CDispSurfDlg> Open(int choice, double lower, double upper)
    {
        auto d = std::make_unique<CDispSurfDlg>();
        // The members must be set before OnInitDialog, which fills the edits from them. Values
        // given later would not be shown.
        d->m_nChoice = choice;
        d->m_dLower = lower;
        d->m_dUpper = upper;
        d->m_pRegistry = &store;
        d->OnInitDialog();
        return d;
    }
};

TEST(DispBounds, ClampedOnlyWithTheRangeChoice)
{
    struct Case {
        int choice;
        double lo, hi, wantLo, wantHi;
    };
    // The lower bound is held to 0 to 9.9 and the upper to 0.1 to 10, each on its own, before the
    // two are compared. For 2.0 and 1.5 both are in range, so the lower becomes 1.5 - 0.1 = 1.4.
    // For 9.95 twice the lower is first cut to 9.9, which is already below 9.95, so a gap smaller
    // than 0.1 stays.
    const Case cases[] = {
        {1, 12.0, 0.05, 0.0, 0.1},  // both clamped, then the lower one is put below the upper
        {1, 2.0, 1.5, 1.4, 1.5},    {1, 1.0, 1.3, 1.0, 1.3},     {1, -3.0, 25.0, 0.0, 10.0},
        {1, 9.95, 9.95, 9.9, 9.95}, {0, 12.0, 0.05, 12.0, 0.05},  // all surfaces: taken back as they are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.choice << " " << c.lo << " " << c.hi);
        // Copies, because ClampDispBounds changes its arguments in place and the table is const.
        double lo = c.lo, hi = c.hi;
        ClampDispBounds(c.choice, lo, hi);
        // A tolerance is needed because 1.5 - 0.1 need not be the same double as the literal 1.4.
        EXPECT_NEAR(lo, c.wantLo, 1e-12);
        EXPECT_NEAR(hi, c.wantHi, 1e-12);
    }
}

TEST_F(DispSurfDlgTest, OpensWithOneDecimalAndTheChoice)
{
    // 1.25 is exact in binary, so one decimal is a true tie and goes to the even digit, 1.2 and
    // not 1.3.
    auto d = Open(1, 1.25, 2.0);
    EXPECT_EQ(d->m_pLower->text(), "1.2");  // "%.1f" of 1.25
    EXPECT_EQ(d->m_pUpper->text(), "2.0");
    EXPECT_TRUE(d->m_pRange->isChecked());
    EXPECT_FALSE(Open(0, 1, 1.3)->m_pRange->isChecked());
}

TEST_F(DispSurfDlgTest, OkClampsTypedBoundsOfTheRange)
{
    struct Case {
        const char* lo;
        const char* hi;
        double wantLo, wantHi;
    };
    // The last row shows that blanks around a number are accepted, and that a typed second decimal
    // is kept even though the dialog opens with one.
    const Case cases[] = {
        {"12", "0.05", 0.0, 0.1}, {"2.0", "1.5", 1.4, 1.5}, {" 1.05 ", "1.3", 1.05, 1.3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lo);
        auto d = Open(1, 1.0, 1.3);
        d->m_pLower->setText(c.lo);
        d->m_pUpper->setText(c.hi);
        d->m_pOk->click();
        EXPECT_EQ(d->result(), QDialog::Accepted);
        EXPECT_NEAR(d->m_dLower, c.wantLo, 1e-12);
        EXPECT_NEAR(d->m_dUpper, c.wantHi, 1e-12);
    }
    // With all surfaces chosen the bounds are read but not clamped, so 12 comes back although the
    // range choice would have cut it to 9.9.
    auto all = Open(1, 1.0, 1.3);
    all->m_pAll->click();
    all->m_pLower->setText("12");
    all->m_pOk->click();
    EXPECT_EQ(all->m_nChoice, 0);
    EXPECT_DOUBLE_EQ(all->m_dLower, 12.0);
}

TEST_F(DispSurfDlgTest, BadNumberIsRefusedAndChangesNothing)
{
    // These are no number at all, an empty edit, a number with trailing text, and one too large
    // for a double.
    for (const char* text : {"abc", "", "1.2x", "1e400"}) {
        SCOPED_TRACE(text);
        // Earlier passes have left their messages, so the count below holds for a single OK only
        // if the list is emptied first.
        prompts.Clear();
        auto d = Open(1, 1.0, 1.3);
        d->m_pUpper->setText(text);
        d->m_pOk->click();
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_EQ(prompts.Messages().size(), 1u);
        EXPECT_DOUBLE_EQ(d->m_dUpper, 1.3);
        // Set default reads the edits as well. The lower one still holds a good 1.0, yet nothing
        // is stored: both must be readable before either is written.
        d->m_pSetDefault->click();
        EXPECT_EQ(RegCount(), 0u);
    }
}

TEST_F(DispSurfDlgTest, SpinsStepByATenthWithinTheirRanges)
{
    struct Case {
        bool lower;
        double start;
        bool up;
        const char* want;
    };
    // A step that would leave the range stops at its end: 0.0 to 9.9 for the lower bound, 0.1 to
    // 10.0 for the upper. The spins do not hold the lower bound under the upper, since both open
    // on the same value and 1.0 still steps up to 1.1.
    const Case cases[] = {
        {true, 0.0, false, "0.0"},  {true, 0.1, false, "0.0"},  {true, 1.0, true, "1.1"},
        {true, 9.9, true, "9.9"},   {true, 9.8, true, "9.9"},   {false, 10.0, true, "10.0"},
        {false, 0.2, false, "0.1"}, {false, 0.1, false, "0.1"}, {false, 1.3, false, "1.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lower << " " << c.start << " " << c.up);
        auto d = Open(1, c.start, c.start);
        CSpinButton* spin = c.lower ? d->m_pSpinLower : d->m_pSpinUpper;
        (c.up ? spin->m_pUp : spin->m_pDown)->click();
        QLineEdit* edit = c.lower ? d->m_pLower : d->m_pUpper;
        EXPECT_EQ(edit->text().toStdString(), c.want);
        // A click updates the member along with the text, without waiting for OK.
        EXPECT_DOUBLE_EQ(c.lower ? d->m_dLower : d->m_dUpper, std::stod(c.want));
    }
}

TEST_F(DispSurfDlgTest, DefaultsAndSetDefaultWriteThreeDecimals)
{
    auto d = Open(1, 2.0, 3.0);
    d->m_pDefaults->click();
    EXPECT_EQ(d->m_pLower->text(), "1.0");
    EXPECT_EQ(d->m_pUpper->text(), "1.3");
    d->m_pSetDefault->click();
    EXPECT_EQ(RegText("DispMinNum"), "1.000");
    EXPECT_EQ(RegText("DispMaxNum"), "1.300");
    // What the edits show is stored, even before a spin or OK has read it.
    d->m_pUpper->setText("2.25");
    d->m_pSetDefault->click();
    EXPECT_EQ(RegText("DispMaxNum"), "2.250");
    EXPECT_NE(d->result(), QDialog::Accepted);  // the dialog stays open
}

TEST_F(DispSurfDlgTest, ValuesComeBackOnlyOnOk)
{
    int range = 1;
    double lo = 2.0, hi = 1.5;
    // The first function opens the dialog and blocks in it; the second acts on it while it is open
    // and has to close it.
    dlgtest::WhileModal<CDispSurfDlg>([&] { EXPECT_EQ(DoDispSurfDialog(nullptr, range, lo, hi), IDOK); },
                                      [](CDispSurfDlg& d) { d.m_pOk->click(); });
    EXPECT_EQ(range, 1);
    EXPECT_NEAR(lo, 1.4, 1e-12);
    EXPECT_DOUBLE_EQ(hi, 1.5);

    // Cancel must drop both edits made here, so the values are still those of the OK above.
    dlgtest::WhileModal<CDispSurfDlg>(
        [&] { EXPECT_EQ(DoDispSurfDialog(nullptr, range, lo, hi), IDCANCEL); },
        [](CDispSurfDlg& d) {
            d.m_pAll->click();
            d.m_pLower->setText("5");
            d.m_pCancel->click();
        });
    EXPECT_EQ(range, 1);
    EXPECT_NEAR(lo, 1.4, 1e-12);
}

TEST_F(DispSurfDlgTest, DrawOutExportsSlipLineAndStripsUnlessChanged)
{
    // Each flag starts as the opposite of what the dialog opens with. Getting true, true, false
    // back shows that the caller's values do not preset the boxes.
    bool slip = false, strips = false, numbers = true;
    dlgtest::WhileModal<CDrawOutDlg>(
        [&] { EXPECT_EQ(DoDrawOutDialog(nullptr, slip, strips, numbers), IDOK); },
        [](CDrawOutDlg& d) { d.m_pOk->click(); });
    EXPECT_TRUE(slip);
    EXPECT_TRUE(strips);
    EXPECT_FALSE(numbers);

    dlgtest::WhileModal<CDrawOutDlg>(
        [&] { EXPECT_EQ(DoDrawOutDialog(nullptr, slip, strips, numbers), IDOK); },
        [](CDrawOutDlg& d) {
            // Each click toggles a box from its opening state: the slip line goes off and the
            // slice numbers go on, while the untouched strips stay on.
            d.m_pSlipLine->click();
            d.m_pSliceNumbers->click();
            d.m_pOk->click();
        });
    EXPECT_FALSE(slip);
    EXPECT_TRUE(strips);
    EXPECT_TRUE(numbers);

    dlgtest::WhileModal<CDrawOutDlg>(
        [&] { EXPECT_EQ(DoDrawOutDialog(nullptr, slip, strips, numbers), IDCANCEL); },
        [](CDrawOutDlg& d) {
            d.m_pSliceStrips->click();
            d.m_pCancel->click();
        });
    EXPECT_TRUE(strips);
}

}  // namespace
