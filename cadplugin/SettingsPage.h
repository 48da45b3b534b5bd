#pragma once
// The palette's settings page: the four item-count limits of the active drawing.

#include <QWidget>

#include <array>
#include <string>

#include "cadplugin/PageCommon.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quillet {

// Up-down control attached to an edit: its buttons and the arrow keys in the edit step the
// number in the edit within the range and write it back.
class CUpDown : public QWidget
{
    Q_OBJECT
public:
    CUpDown(QLineEdit* buddy, QWidget* parent);
    void SetRange(int lower, int upper);
    int Lower() const { return m_Lower; }
    int Upper() const { return m_Upper; }
    // Steps by `delta`; an edit that holds no number starts from the lower end.
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QLineEdit* m_Buddy;
    QToolButton* m_Up;
    QToolButton* m_Down;
    int m_Lower = 0;
    int m_Upper = 100;
};

struct LimitField {
    const char* label;  // label before the edit
    int cap;            // upper end of the range; the lower end is 1
};
inline constexpr std::array<LimitField, 4> kLimitFields{{
    {"岩土层数量上限(1-100)", 100},
    {"点荷载数量上限(1-500)", 500},
    {"线荷载数量上限(1-500)", 500},
    {"锚杆(索)数量上限(1-500)", 500},
}};

// Text of the range message for an entry outside 1..cap or not a number.
std::string LimitRangeMessage(int cap);
// Reads the four entries in order; at the first one that is not an integer within 1..cap
// the range message is shown and its index returned. -1 when every entry passes.
int ValidateLimits(const std::array<std::string, 4>& texts, std::array<int, 4>& values,
                   CPrompts& prompts);

class CSetDlg : public QWidget
{
    Q_OBJECT
public:
    CSetDlg(const CPageServices& services, QWidget* parent = nullptr);
    ~CSetDlg() override;

    // Shows the active drawing's limits, each at most its cap.
    void InitPage();
    // Button 111: stores the entries in the active drawing and the registry when every one
    // passes; false (nothing stored) otherwise.
    bool OnApply();

    QLineEdit* Edit(int i) const { return m_Edits[i]; }
    CUpDown* Spin(int i) const { return m_Spins[i]; }
    QPushButton* ApplyButton() const { return m_Apply; }

protected:
    bool event(QEvent* e) override;

private:
    const CPageServices& m_Services;
    std::array<QLabel*, 4> m_Labels{};
    std::array<QLineEdit*, 4> m_Edits{};  // 114, 116, 118, 120
    std::array<CUpDown*, 4> m_Spins{};    // 115, 117, 119, 121
    QLabel* m_Note = nullptr;
    QPushButton* m_Apply = nullptr;  // 111
};

}  // namespace quillet
