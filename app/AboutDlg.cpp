/*
 * Shows the about box and looks up the newest version text on a web page. A click on the query
 * button runs OnQuery, which has a pool thread fetch the page and scan it through
 * QueryLatestVersion and FindVersionInChunk. The answer comes back to OnQueryDone on the
 * user-interface thread, which writes it to the version line. Between the two, m_bQuerying is set
 * and the button disabled, so a dialog runs one query at a time.
 */
#include "app/AboutDlg.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "app/Background.h"
#include "app/Resource.h"
#include "app/StartView.h"
#include "platform/HttpGet.h"

namespace {

constexpr std::size_t kChunk = 1024;
constexpr std::size_t kMaxVersionBytes = 64;

// Cuts at most `max` bytes without splitting a UTF-8 sequence.
std::string CutUtf8(std::string s, std::size_t max)
{
    if (s.size() <= max)
        return s;
    // s[n] is the first byte to be dropped. If it is a continuation byte, the cut falls inside a
    // character, so n steps back to that character's lead byte. With max 64 and a three-byte
    // character at bytes 63 to 65, n ends at 63 and the whole character goes.
    std::size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    s.resize(n);
    return s;
}

}  // namespace

std::optional<std::string> FindVersionInChunk(std::string_view chunk)
{
    const std::size_t key = chunk.find("边坡计算");
    if (key == std::string_view::npos || key == 0)
        return std::nullopt;
    const std::size_t v = chunk.find('V');
    if (v == std::string_view::npos)
        return std::nullopt;
    // The text ends before the next "_"; markup or a line end also ends it.
    std::size_t end = chunk.size();
    for (std::size_t i = v; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c == '_' || c == '<' || c == '\r' || c == '\n' || c == '"') {
            end = i;
            break;
        }
    }
    // For the chunk "<a>边坡计算V2.4_setup" the result is "V2.4".
    return CutUtf8(std::string(chunk.substr(v, end - v)), kMaxVersionBytes);
}

std::optional<std::string> QueryLatestVersion(CHttpGet& http, const std::string& host)
{
    const CHttpResponse response = GetAndWait(http, MakerSiteUrl(host, "/morvast"));
    // A failure is returned as text, so it reaches the version line just like a found version.
    if (!response.ok)
        return std::string("未联网成功");
    const std::string_view body(response.body);
    // The first chunk that yields a text ends the search. substr shortens the last chunk: a
    // 2500-byte page gives 1024, 1024 and 452 bytes.
    for (std::size_t at = 0; at < body.size(); at += kChunk) {
        if (auto text = FindVersionInChunk(body.substr(at, kChunk)))
            return "最新版本：" + *text;
    }
    return std::nullopt;
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于 Veltrin"));
    auto* outer = new QHBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    outer->addWidget(icon);

    auto* grid = new QGridLayout;
    m_pTitle = new QLabel(QStringLiteral("Veltrin V2.3"), this);
    m_pTitle->setObjectName(QString::number(IDC_STATIC_TITLE));
    QFont title = font();
    title.setFamilies(
        {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei")});
    title.setPixelSize(20);
    title.setWeight(QFont::Bold);
    title.setItalic(true);
    m_pTitle->setFont(title);
    m_pBuild = new QLabel(QStringLiteral("Build 20170205"), this);
    m_pVersion = new QLabel(QStringLiteral("点击查询软件最新版本-->"), this);
    m_pVersion->setObjectName(QString::number(IDC_STATIC_VERSION));
    // The text shown here comes from a web page, so QLabel must not interpret markup in it.
    m_pVersion->setTextFormat(Qt::PlainText);
    m_pQuery = new QPushButton(QStringLiteral("查询"), this);
    m_pQuery->setObjectName(QString::number(IDC_BUTTON_QUERY));
    m_pOk = new QPushButton(QStringLiteral("关闭"), this);
    m_pOk->setDefault(true);
    grid->addWidget(m_pTitle, 0, 0, 1, 2);
    grid->addWidget(m_pBuild, 1, 0, 1, 2);
    grid->addWidget(m_pVersion, 2, 0);
    grid->addWidget(m_pQuery, 2, 1);
    grid->addWidget(m_pOk, 3, 1);
    outer->addLayout(grid);
    connect(m_pQuery, &QPushButton::clicked, this, &CAboutDlg::OnQuery);
    connect(m_pOk, &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::OnQuery()
{
    // OnQuery is public and can be called without the button, so disabling the button alone would
    // not stop a second query.
    if (m_bQuerying)
        return;
    m_bQuerying = true;
    m_pQuery->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // Read before the work starts and copied into the lambda, so the worker touches no member of
    // the dialog.
    const std::string host = MakerSiteHost();
    RunInBackground(
        this,
        [host] {
            std::unique_ptr<CHttpGet> http = CreateHttpGet();
            return QueryLatestVersion(*http, host);
        },
        [](CAboutDlg& dlg, const std::optional<std::string>& text) { dlg.OnQueryDone(text); });
}

void CAboutDlg::OnQueryDone(std::optional<std::string> text)
{
    // The state is reset before queryFinished is emitted, so a slot sees IsQuerying() as false and
    // can start the next query. Without a text the version line keeps its old wording.
    m_bQuerying = false;
    m_pQuery->setEnabled(true);
    unsetCursor();
    if (text)
        m_pVersion->setText(QString::fromStdString(*text));
    emit queryFinished();
}
