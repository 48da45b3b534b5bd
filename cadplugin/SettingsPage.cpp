// The settings page: item-count limits with range checks.

#include "cadplugin/SettingsPage.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <algorithm>
#include <charconv>

#include "cadplugin/DocData.h"

namespace quillet {

namespace {

// Dialog units of the page to pixels.
QRect Dlu(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }

// An integer with optional blanks around it; false for anything else or out of int range.
bool ParseInt(std::string_view text, int& value)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

CUpDown::CUpDown(QLineEdit* buddy, QWidget* parent) : QWidget(parent), m_Buddy(buddy)
{
    m_Up = new QToolButton(this);
    m_Up->setArrowType(Qt::UpArrow);
    m_Down = new QToolButton(this);
    m_Down->setArrowType(Qt::DownArrow);
    connect(m_Up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_Down, &QToolButton::clicked, this, [this] { Step(-1); });
    m_Buddy->installEventFilter(this);
    // Aligned right, inside the edit's right end.
    const QRect r = m_Buddy->geometry();
    setGeometry(r.right() - 15, r.top(), 16, r.height());
}

void CUpDown::SetRange(int lower, int upper)
{
    m_Lower = std::min(lower, upper);
    m_Upper = std::max(lower, upper);
}

void CUpDown::Step(int delta)
{
    int v = 0;
    if (!ParseInt(m_Buddy->text().toStdString(), v))
        v = m_Lower;
    else
        v = static_cast<int>(std::clamp<long long>(static_cast<long long>(v) + delta, m_Lower, m_Upper));
    m_Buddy->setText(QString::number(v));
}

bool CUpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CUpDown::resizeEvent(QResizeEvent*)
{
    const int h = height() / 2;
    m_Up->setGeometry(0, 0, width(), h);
    m_Down->setGeometry(0, h, width(), height() - h);
}

std::string LimitRangeMessage(int cap)
{
    return "请输入一个介于 1 和 " + std::to_string(cap) + " 之间的整数。";
}

int ValidateLimits(const std::array<std::string, 4>& texts, std::array<int, 4>& values,
                   CPrompts& prompts)
{
    for (int i = 0; i < 4; ++i) {
        int v = 0;
        if (!ParseInt(texts[i], v) || v < 1 || v > kLimitFields[i].cap) {
            prompts.AppMessageBox(LimitRangeMessage(kLimitFields[i].cap), MB_OK | MB_ICONWARNING);
            return i;
        }
        values[i] = v;
    }
    return -1;
}

CSetDlg::CSetDlg(const CPageServices& services, QWidget* parent) : QWidget(parent), m_Services(services)
{
    for (int i = 0; i < 4; ++i) {
        const int y = 10 + 26 * i;
        m_Labels[i] = new QLabel(QString::fromUtf8(kLimitFields[i].label), this);
        m_Labels[i]->setGeometry(Dlu(10, y + 2, 100, 10));
        m_Edits[i] = new QLineEdit(this);
        m_Edits[i]->setObjectName(QString("edit%1").arg(114 + 2 * i));
        m_Edits[i]->setGeometry(Dlu(112, y, 50, 14));
        m_Spins[i] = new CUpDown(m_Edits[i], this);
        m_Spins[i]->SetRange(1, kLimitFields[i].cap);
    }
    m_Note = new QLabel(QString::fromUtf8("说明：数量上限大于你所需的数量即可"), this);
    m_Note->setGeometry(Dlu(10, 112, 165, 10));
    m_Apply = new QPushButton(QString::fromUtf8("应用"), this);
    m_Apply->setObjectName("button111");
    m_Apply->setDefault(true);
    m_Apply->setGeometry(Dlu(66, 128, 50, 14));
    connect(m_Apply, &QPushButton::clicked, this, [this] { OnApply(); });
    // Enter runs the default button; Escape never closes the page.
    installEventFilter(new CPageKeyFilter(this, [this] { OnApply(); }));
    InitPage();
}

CSetDlg::~CSetDlg() = default;

void CSetDlg::InitPage()
{
    const CDocData* data = m_Services.Data();
    const CDocData defaults;
    const CDocData& d = data ? *data : defaults;
    const std::array<int, 4> limits{d.SoilNum, d.PntLoadNum, d.DistLoadNum, d.AnthorNum};
    for (int i = 0; i < 4; ++i)
        m_Edits[i]->setText(QString::number(std::min(limits[i], kLimitFields[i].cap)));
}

bool CSetDlg::OnApply()
{
    std::array<std::string, 4> texts;
    for (int i = 0; i < 4; ++i)
        texts[i] = m_Edits[i]->text().toStdString();
    std::array<int, 4> values{};
    const int failed = ValidateLimits(texts, values, m_Services.Prompts());
    if (failed >= 0) {
        m_Edits[failed]->setFocus();
        m_Edits[failed]->selectAll();
        return false;
    }
    CDocData* data = m_Services.Data();
    if (!data)
        return false;
    data->SoilNum = values[0];
    data->PntLoadNum = values[1];
    data->DistLoadNum = values[2];
    data->AnthorNum = values[3];
    WriteLimitsToRegistry(*data, m_Services.Store());
    return true;
}

bool CSetDlg::event(QEvent* e) { return AnswerKeepFocus(e) || QWidget::event(e); }

}  // namespace quillet
