// The help page.

#include "cadplugin/HelpPage.h"

#include <QPlainTextEdit>
#include <QResizeEvent>

#include "cadplugin/PageCommon.h"

namespace quillet {

// Shows a fixed guide in a read-only text box that fills the page. HelpText builds the string on
// its first call and returns the same object from then on; the CReadDlg constructor converts a
// copy of it for display, so the "\r\n" text stays as it is.
const std::string& HelpText()
{
    static const std::string text =
        "简要说明\r\n"
        "    1、首先选择“边坡特征数据”中所需的项目，如“坡面数据”、“岩土层1数据”等。\r\n"
        "    2、然后点击“拾取线型”或“多点连线”。\r\n"
        "    "
        "“拾取线型”是指CAD中线段，圆弧等的实体；选择样条曲线时，会要求输入曲线分段段数。“指定折线滑面”也"
        "可选取圆弧，再输入圆弧分段段数。\r\n"
        "    "
        "“多点连线”是指用鼠标连续选点，所连成的线。比如坡面线有多条不连续的线段组成，用鼠标把几个线段端"
        "点连接成一条线段，形成坡面线。\r\n"
        "    3、相应项目有数据时，图标会变为绿色，且有示意图显示，去掉前√，将不显示且数据不导出。\r\n"
        "    4、最后点击“导出数据”，在主程序Veltrin中选择“导入”，即可形成边坡模型。\r\n"
        "    5、主程序计算完毕后，选择导出“图形”，再回到本界面“导入图形”，即可导入滑面。\r\n"
        "    6、设置中数量上限大于你常用的所需数量即可。\r\n"
        "    "
        "7、“岩土层1数据”的线段是指该岩土层底边界线，最底部地层没有底边界线，应加条辅助底边界线。\r\n"
        "    "
        "8、可单独导入某个数据。比如在Veltrin已建好模型，想单独修改“岩土层2数据”线段，可单独勾选√该数据"
        "，选择导出。\r\n\r\n";
    return text;
}

CReadDlg::CReadDlg(QWidget* parent) : QWidget(parent)
{
    m_Edit = new QPlainTextEdit(this);
    m_Edit->setObjectName("edit123");
    m_Edit->setFrameShape(QFrame::Box);
    m_Edit->setReadOnly(true);
    // The edit shows lines ended the Qt way.
    QString shown = QString::fromStdString(HelpText());
    shown.replace("\r\n", "\n");
    m_Edit->setPlainText(shown);
    // Without an Enter action the filter just swallows Enter and Escape. The page is its parent
    // and deletes it.
    installEventFilter(new CPageKeyFilter(this));
}

CReadDlg::~CReadDlg() = default;

bool CReadDlg::event(QEvent* e) { return AnswerKeepFocus(e) || QWidget::event(e); }

void CReadDlg::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const QSize s = e->size();
    // Leaves 8 pixels on each side; a page only 10 wide would give -6, which is raised to 0.
    m_Edit->setGeometry(8, 8, std::max(0, s.width() - 16), std::max(0, s.height() - 16));
}

}  // namespace quillet
