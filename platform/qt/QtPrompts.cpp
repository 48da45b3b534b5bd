/*
 * Shows message, file and colour prompts as modal Qt dialogs, translating Win32-style flags,
 * button ids, filters and colours to Qt's forms and the answers back. Text comes in as UTF-8 and
 * chosen paths go out as UTF-8. The file and colour prompts return false on cancel and leave the
 * caller's output untouched.
 */
#include "platform/qt/QtPrompts.h"

#include <QColorDialog>
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "platform/qt/QtColor.h"

namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Start path of a file dialog: the folder and the initial name unless it is a pattern.
QString StartPath(const FileDialogOptions& o)
{
    // A name such as "*.txt" is a pattern and not a file, so only the folder is used then. Folder
    // "/data" with name "a.txt" gives "/data/a.txt".
    const bool pattern = o.initialName.find_first_of("*?") != std::string::npos;
    QString dir = Q(o.initialDir);
    if (pattern || o.initialName.empty())
        return dir;
    if (dir.isEmpty())
        return Q(o.initialName);
    return dir + QLatin1Char('/') + Q(o.initialName);
}

}  // namespace

int CQtPrompts::MessageBox(std::string_view text, std::string_view caption, unsigned type)
{
    QMessageBox box(m_Parent);
    box.setWindowTitle(Q(caption));
    box.setText(Q(text));
    switch (type & MB_ICONMASK) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    QMessageBox::StandardButtons buttons;
    // With a single OK button, Escape counts as OK; the cases below that offer a way to refuse
    // replace this.
    QMessageBox::StandardButton escape = QMessageBox::Ok;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        buttons = QMessageBox::Ok | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case MB_YESNOCANCEL:
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    case MB_YESNO:
        buttons = QMessageBox::Yes | QMessageBox::No;
        escape = QMessageBox::No;
        break;
    case MB_RETRYCANCEL:
        buttons = QMessageBox::Retry | QMessageBox::Cancel;
        escape = QMessageBox::Cancel;
        break;
    default: buttons = QMessageBox::Ok; break;
    }
    box.setStandardButtons(buttons);
    // Escape or closing the window reports this button, so a yes/no box dismissed that way returns
    // IDNO.
    box.setEscapeButton(escape);
    // Qt sizes the box by its text: a short text would cut the caption off. The box is at
    // least as wide as the title in a bold title-bar font, with room for the title bar's
    // icon and buttons.
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const QFontMetrics fm(titleFont);
    // The widening relies on the box using a grid layout; with any other layout the cast gives
    // null and the box keeps Qt's size.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        const QMargins m = grid->contentsMargins();
        // The margins are taken off below because the spacer lies inside them: a 200 pixel title
        // with a font height of 15 asks for 320, and margins of 10 on each side leave a spacer of
        // 300.
        const int width = fm.horizontalAdvance(box.windowTitle()) + 8 * fm.height();
        // The spacer has no height and sits in a new last row across all columns, so it sets a
        // minimum width without moving the other items. The layout takes ownership of it.
        grid->addItem(new QSpacerItem(width - m.left() - m.right(), 0, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    switch (box.standardButton(box.clickedButton())) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Cancel: return IDCANCEL;
    // Reached when the clicked button is none of the five above, including when there is none.
    default: return DefaultButton(type);
    }
}

// Reads the text as pairs of description and patterns. "Text(*.a;*.b)|*.a;*.b||" splits into four
// parts; the first pair becomes "Text (*.a *.b)" and the empty second pair ends the loop.
QString CQtPrompts::ToQtFilter(const std::string& filter)
{
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList lines;
    // Requiring i + 1 to be in range drops a last description that has no patterns.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        const QString patterns = parts[i + 1].trimmed();
        if (desc.isEmpty() && patterns.isEmpty())
            break;
        // The patterns go in parentheses at the end, where the dialog looks for them.
        const qsizetype paren = desc.lastIndexOf(QLatin1Char('('));
        // Only a parenthesis group that closes the description is cut, and only the last one:
        // "Data (new) (*.a)" keeps "Data (new)".
        if (paren >= 0 && desc.endsWith(QLatin1Char(')')))
            desc = desc.left(paren).trimmed();
        QString list = patterns;
        // Qt separates the patterns of one filter with spaces, and the filters themselves with
        // ";;".
        list.replace(QLatin1Char(';'), QLatin1Char(' '));
        lines << desc + QStringLiteral(" (") + list + QLatin1Char(')');
    }
    return lines.join(QStringLiteral(";;"));
}

bool CQtPrompts::ChooseOpenFile(const FileDialogOptions& options, std::string& path)
{
    const QString chosen = QFileDialog::getOpenFileName(m_Parent, Q(options.title), StartPath(options),
                                                        ToQtFilter(options.filter));
    // An empty name is how Qt reports a cancelled dialog.
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

bool CQtPrompts::ChooseSaveFile(const FileDialogOptions& options, std::string& path)
{
    // The question before replacing a file is asked by the caller, about the name with its
    // extension.
    const QString chosen = QFileDialog::getSaveFileName(m_Parent, Q(options.title), StartPath(options),
                                                        ToQtFilter(options.filter), nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

bool CQtPrompts::ColorDialog(COLORREF initial, COLORREF& chosen)
{
    const QColor c = QColorDialog::getColor(ColorRefToQColor(initial), m_Parent);
    // getColor returns an invalid colour on cancel, which differs from choosing black.
    if (!c.isValid())
        return false;
    chosen = QColorToColorRef(c);
    return true;
}
