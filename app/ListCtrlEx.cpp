/*
 * Gives a Qt table the calls of a list control and adds in-place editing, a colour column, tips
 * for clipped text and taller headers. A click in CListCtrlEx opens a CListCellEdit over the cell.
 * Unless the edit is abandoned, FinishEdit detaches the editor from the grid and passes the text
 * to OnEndCellEdit, which checks and stores it and emits endLabelEdit. Moving by key ends one edit
 * this way and then opens the next, so the grid tracks one editor at a time. Columns must be
 * inserted before rows, since a row's data lives on column 0 and cells take their alignment from
 * the header.
 */
#include "app/ListCtrlEx.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/Pixel.h"
#include "platform/Prompts.h"
#include "platform/Text.h"
#include "platform/qt/QtColor.h"

namespace {

// On a header item the same role holds the column's format instead; GetColumnFormat reads it
// there.
constexpr int kDataRole = Qt::UserRole + 1;  // the row's item data, on the item of column 0
constexpr COLORREF kStripeColor = RGB(210, 234, 244);
constexpr int kCaptionTop = 6;      // pixels above a header caption
constexpr int kCaptionBottom = 3;   // below it: the button frame and a pixel of air
constexpr int kCaptionSideAir = 3;  // beside it, inside the button frame

QString ToQ(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string FromQ(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Only the two low bits choose the alignment; other format bits are ignored, and a value without
// its own case means left.
Qt::Alignment AlignmentOf(int format)
{
    switch (format & 0x3) {
    case LVCFMT_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
    case LVCFMT_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Stripes and the colour column.
class CListDrawDelegate : public QStyledItemDelegate
{
public:
    // The list is passed on as the parent too, so it owns the delegate and m_pList stays valid for
    // the delegate's life.
    explicit CListDrawDelegate(CListCtrl* list) : QStyledItemDelegate(list), m_pList(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The swatch column skips the base painting altogether, so it shows neither text nor
        // stripe nor selection.
        if (index.column() == m_pList->SwatchColumn()) {
            const QRect r = option.rect;
            painter->save();
            // Frame with the default pen and brush over (left + 1, top) to (right, bottom - 1),
            // then the inside, one pixel in, in the row's colour.
            painter->setPen(QPen(Qt::black, 1));
            painter->setBrush(Qt::white);
            // drawRect with a one-pixel pen covers one pixel more than the given size. In a cell
            // at (0, 0), 20 wide and 16 high, the frame covers x 1 to 19 and y 0 to 14, and the
            // inside x 2 to 18 and y 1 to 13.
            painter->drawRect(QRect(r.left() + 1, r.top(), r.width() - 2, r.height() - 2));
            const QRect inner(r.left() + 2, r.top() + 1, r.width() - 3, r.height() - 3);
            // A column of three pixels or fewer has no inside left to fill.
            if (inner.isValid()) {
                const auto data = static_cast<COLORREF>(m_pList->GetItemData(index.row()));
                painter->fillRect(inner, ColorRefToQColor(data));
            }
            painter->restore();
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!m_pList->IsStriped())
            return;
        // Counting from 0, even rows get the stripe, so the first row is coloured.
        if (index.row() % 2 == 0)
            option->backgroundBrush = QBrush(ColorRefToQColor(kStripeColor));
        else
            option->backgroundBrush = option->palette.brush(QPalette::Base);
    }

private:
    CListCtrl* m_pList;
};

// The text shows no digit other than 0.
bool ShowsZero(const std::string& text)
{
    // True for "0.000" and "-0.00", but also for text without digits such as "inf";
    // FormatCellValue therefore sorts out non-finite values first.
    return std::none_of(text.begin(), text.end(), [](char ch) { return ch >= '1' && ch <= '9'; });
}

}  // namespace

// Formats with the given decimals, but adds more when a nonzero value would read as zero. With 3
// decimals 0.0006 gives "0.001" and stays so, while 0.0004 would give "0.000" and becomes
// "0.0004". Negative decimals count as 0.
std::string FormatCellValue(double value, int decimals)
{
    decimals = std::max(decimals, 0);
    std::string text = StrFormat("%.*f", decimals, value);
    if (value == 0.0 || !std::isfinite(value) || !ShowsZero(text))
        return text;
    // The first significant digit lies near the decimal -log10|v|; the least double needs 324.
    int d = std::max(decimals, static_cast<int>(std::floor(-std::log10(std::fabs(value)))));
    // The start is an estimate that can lie one place short: for 0.0004 it is 3, and the next pass
    // finds the digit at 4. The limit of 400 lies beyond the least double, so the loop ends by
    // finding a digit.
    for (; d <= 400; ++d) {
        text = StrFormat("%.*f", d, value);
        if (!ShowsZero(text))
            break;
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// CHeaderCtrlEx

CHeaderCtrlEx::CHeaderCtrlEx(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void CHeaderCtrlEx::SetScaled(bool on)
{
    m_bScaled = on;
    updateGeometry();
}

void CHeaderCtrlEx::SetOwnerDraw(bool on)
{
    m_bOwnerDraw = on;
    updateGeometry();
    viewport()->update();
}

// Measures a fixed one-line sample, so the result does not grow with the captions. sizeHint
// multiplies it by the ratio.
int CHeaderCtrlEx::StandardHeight() const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.text = QStringLiteral("Ag");
    const QSize size = style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
    return std::max(size.height(), fontMetrics().height());
}

// Measuring and painting must both use this font, or owner-drawn captions would be cut.
QFont CHeaderCtrlEx::CaptionFont() const
{
    return m_bOwnerDraw ? QFontDatabase::systemFont(QFontDatabase::GeneralFont) : font();
}

// The caption with the most line breaks decides. Two lines with a line spacing of 15 and a font
// height of 14 need 6 + 15 + 14 + 3 = 38 pixels.
int CHeaderCtrlEx::CaptionHeight() const
{
    int lines = 1;
    for (int i = 0; model() && i < count(); ++i) {
        const QString text = model()->headerData(i, orientation(), Qt::DisplayRole).toString();
        lines = std::max(lines, static_cast<int>(text.count(QLatin1Char('\n'))) + 1);
    }
    const QFontMetrics fm(CaptionFont());
    return kCaptionTop + (lines - 1) * fm.lineSpacing() + fm.height() + kCaptionBottom;
}

// The widest line of the caption counts, cut to 256 characters as in paintSection. A widest line
// of 50 pixels gives 50 + 2 * (2 + 3) = 60. Without a model or for a wrong index the width is 0.
int CHeaderCtrlEx::CaptionWidth(int logicalIndex) const
{
    if (!model() || logicalIndex < 0 || logicalIndex >= count())
        return 0;
    if (!m_bOwnerDraw)
        return sectionSizeFromContents(logicalIndex).width();
    const QString text =
        model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString().left(256);
    const QFontMetrics fm(CaptionFont());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    // The button frame's two pixels on either side and a little air.
    return widest + 2 * (2 + kCaptionSideAir);
}

// Unscaled headers keep Qt's height. Scaled ones take the larger of two needs: a standard height
// of 20 with ratio 1.5 asks for 30, but a caption that needs 38 gets 38.
QSize CHeaderCtrlEx::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The ratio makes the header taller than usual; the font in use may need more still.
    if (m_bScaled)
        size.setHeight(std::max(PixelTrunc(StandardHeight() * m_dHeightRatio), CaptionHeight()));
    return size;
}

void CHeaderCtrlEx::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!m_bOwnerDraw) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const QString text =
        model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString().left(256)
                : QString();
    painter->save();
    painter->setFont(CaptionFont());
    qDrawWinButton(painter, rect, palette(), false);
    QRect textRect = rect;
    // The same top margin that CaptionHeight counts; the two must change together.
    textRect.setTop(textRect.top() + kCaptionTop);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, text);
    painter->restore();
}

// ---------------------------------------------------------------------------------------------
// CListCtrl

CListCtrl::CListCtrl(QWidget* parent) : QTableWidget(parent), m_pHeader(new CHeaderCtrlEx(this))
{
    setHorizontalHeader(m_pHeader);
    m_pHeader->setSectionsClickable(false);
    m_pHeader->setHighlightSections(false);
    m_pHeader->setSectionResizeMode(QHeaderView::Interactive);
    m_pHeader->setStretchLastSection(false);
    // Without this, Qt would hold columns at the style's minimum, and SetColumnWidth could not
    // shrink one to 0.
    m_pHeader->setMinimumSectionSize(0);
    m_pHeader->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->hide();
    setCornerButtonEnabled(false);
    setShowGrid(false);
    setWordWrap(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    setItemDelegate(new CListDrawDelegate(this));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                // Removing rows changes the selection too; DeleteItem and DeleteAllItems set this
                // flag so that no signal goes out for rows that are disappearing.
                if (m_bDeleting)
                    return;
                // The selection lists cells, not rows. The set joins them, so a row of five cells
                // is reported once, and rows are reported in ascending order.
                std::set<int> rows;
                for (const QModelIndex& i : selected.indexes())
                    rows.insert(i.row());
                for (const QModelIndex& i : deselected.indexes())
                    rows.insert(i.row());
                for (int row : rows)
                    if (row >= 0 && row < rowCount())
                        emit itemStateChanged(row);
            });
}

// A table cell has no item until one is set, so this makes it on first use. Null means the cell
// lies outside the table, and the setters turn that into false.
QTableWidgetItem* CListCtrl::EnsureItem(int row, int col)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return nullptr;
    QTableWidgetItem* it = item(row, col);
    if (!it) {
        it = new QTableWidgetItem;
        // The editable flag is left out, so Qt's own cell editor stays closed and editing goes
        // through CListCellEdit.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        it->setTextAlignment(AlignmentOf(GetColumnFormat(col)));
        setItem(row, col, it);
    }
    return it;
}

// A position past the end appends, a negative one is refused, and the result is the position
// really used. The format applies to cells made afterwards; existing items are not realigned. A
// negative width keeps Qt's default.
int CListCtrl::InsertColumn(int col, const std::string& heading, int format, int width)
{
    if (col < 0)
        return -1;
    col = std::min(col, columnCount());
    insertColumn(col);
    auto* head = new QTableWidgetItem(ToQ(heading));
    head->setData(kDataRole, format & 0x3);
    head->setTextAlignment(AlignmentOf(format));
    setHorizontalHeaderItem(col, head);
    if (width >= 0)
        setColumnWidth(col, width);
    return col;
}

bool CListCtrl::DeleteColumn(int col)
{
    if (col < 0 || col >= columnCount())
        return false;
    removeColumn(col);
    return true;
}

int CListCtrl::GetColumnWidth(int col) const
{
    return col >= 0 && col < columnCount() ? columnWidth(col) : 0;
}

// A negative width is taken as 0; false means there is no such column.
bool CListCtrl::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= columnCount())
        return false;
    setColumnWidth(col, std::max(0, width));
    return true;
}

int CListCtrl::GetColumnFormat(int col) const
{
    if (col < 0 || col >= columnCount())
        return LVCFMT_LEFT;
    const QTableWidgetItem* head = horizontalHeaderItem(col);
    return head ? head->data(kDataRole).toInt() : LVCFMT_LEFT;
}

// Needs at least one column, because the text and the row's data sit on column 0. Row 10 in a list
// of 3 rows is added as row 3, and that number is returned, so callers should use the result and
// not their own argument.
int CListCtrl::InsertItem(int row, const std::string& text)
{
    if (row < 0 || columnCount() == 0)
        return -1;
    row = std::min(row, rowCount());
    insertRow(row);
    // Every cell gets its item now, with the alignment its column has at this moment.
    for (int c = 0; c < columnCount(); ++c)
        EnsureItem(row, c);
    item(row, 0)->setText(ToQ(text));
    item(row, 0)->setData(kDataRole, QVariant::fromValue<qulonglong>(0));
    return row;
}

bool CListCtrl::DeleteItem(int row)
{
    if (row < 0 || row >= rowCount())
        return false;
    // Keeps the selection handler quiet during the removal, so callers that depend on
    // itemStateChanged must refresh by themselves after a delete.
    m_bDeleting = true;
    removeRow(row);
    m_bDeleting = false;
    return true;
}

bool CListCtrl::DeleteAllItems()
{
    m_bDeleting = true;
    // Takes away the rows only; columns and headings stay.
    setRowCount(0);
    m_bDeleting = false;
    return true;
}

bool CListCtrl::SetItemText(int row, int col, const std::string& text)
{
    QTableWidgetItem* it = EnsureItem(row, col);
    if (!it)
        return false;
    it->setText(ToQ(text));
    return true;
}

std::string CListCtrl::GetItemText(int row, int col) const
{
    const QTableWidgetItem* it = (row >= 0 && col >= 0) ? item(row, col) : nullptr;
    return it ? FromQ(it->text()) : std::string();
}

bool CListCtrl::SetItemData(int row, std::uintptr_t data)
{
    QTableWidgetItem* it = EnsureItem(row, 0);
    if (!it)
        return false;
    it->setData(kDataRole, QVariant::fromValue<qulonglong>(data));
    // The swatch in another column is drawn from this data, so the whole viewport is repainted and
    // not just cell 0.
    viewport()->update();
    return true;
}

// A missing row gives 0, the same value a new row starts with, so 0 does not prove that the row
// exists.
std::uintptr_t CListCtrl::GetItemData(int row) const
{
    const QTableWidgetItem* it = row >= 0 ? item(row, 0) : nullptr;
    return it ? static_cast<std::uintptr_t>(it->data(kDataRole).toULongLong()) : 0;
}

// The selected cells come in no promised order, so the smallest row is searched for; -1 when
// nothing is selected.
int CListCtrl::GetFirstSelectedItem() const
{
    int first = -1;
    for (const QModelIndex& i : selectionModel()->selectedIndexes())
        if (first < 0 || i.row() < first)
            first = i.row();
    return first;
}

void CListCtrl::SetExtendedStyle(unsigned style)
{
    m_nExStyle = style;
    setShowGrid((style & LVS_EX_GRIDLINES) != 0);
}

void CListCtrl::SetRowHeight(int height)
{
    height = std::max(1, height);
    // Lowered first, since Qt would otherwise raise a small height to the style's minimum. The
    // fixed mode below then keeps users from dragging rows to other heights.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(height);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

bool CListCtrl::EnsureVisible(int row)
{
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return false;
    scrollTo(model()->index(row, 0), QAbstractItemView::EnsureVisible);
    return true;
}

// Also turns on owner drawing, which changes the font and frame of the captions. updateGeometries
// makes the table ask for the header's new height at once.
void CListCtrl::SetHeaderHeight(double ratio)
{
    m_pHeader->m_dHeightRatio = ratio;
    m_pHeader->SetScaled(true);
    m_pHeader->SetOwnerDraw(true);
    updateGeometries();
    viewport()->update();
}

// Keeps the larger of present and content width, within 10 to 140, then widens for the caption.
// Present 60, contents 200 and caption 160 give 140 and then 160; a present width of 180 over
// short texts shrinks to 140.
void CListCtrl::AutoSizeColumns()
{
    setUpdatesEnabled(false);
    for (int c = 0; c < columnCount(); ++c) {
        const int w0 = columnWidth(c);
        const int w1 = sizeHintForColumn(c);  // the cells' contents, as the list sizes a column
        // The caption is shown whole even where it is wider than the limit of the contents.
        const int caption = m_pHeader->CaptionWidth(c);
        setColumnWidth(c, std::max(std::clamp(std::max(w0, w1), 10, 140), caption));
    }
    setUpdatesEnabled(true);
    viewport()->update();
}

// The scroll bar is counted even while it is hidden: a frame of 1, a 16-pixel bar and columns of
// 50 and 80 give 2 + 16 + 130 = 148.
int CListCtrl::WidthForAllColumns() const
{
    int width = 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    for (int c = 0; c < columnCount(); ++c)
        width += columnWidth(c);
    return width;
}

// ---------------------------------------------------------------------------------------------
// CListCellEdit

CListCellEdit::CListCellEdit(CListCtrlEx* list, int row, int column, const std::string& initText)
    : QLineEdit(list->viewport()), m_pListCtrl(list), m_nRow(row), m_nColumn(column),
      m_strInitText(initText)
{
    setFont(list->font());
    setText(ToQ(initText));
}

// Ends the edit exactly once. Moving the focus or hiding the editor can lead back here through
// focusOutEvent, and m_bEnded stops that second pass. A cancelled edit hands over no text, but
// OnEndCellEdit still runs.
void CListCellEdit::FinishEdit()
{
    if (m_bEnded)
        return;
    m_bEnded = true;
    // OnEndCellEdit emits a signal and may open a message box; the editor can be deleted
    // meanwhile, so it is touched again only if this pointer still holds.
    QPointer<CListCellEdit> self(this);
    CListCtrlEx* list = m_pListCtrl;
    std::optional<std::string> text;
    if (!m_bCancelled)
        text = FromQ(this->text());
    // Detached before the result is handed over, so a receiver of endLabelEdit that opens another
    // editor does not find this one still registered.
    list->EditorGone(this);
    list->OnEndCellEdit(m_nRow, m_nColumn, text);
    if (self) {
        hide();
        deleteLater();
    }
}

// Ends the edit without writing the text or emitting a signal. The caller has to clear the grid's
// m_pEditor itself.
void CListCellEdit::Abandon()
{
    m_bEnded = true;
    hide();
    deleteLater();
}

// The list pointer is copied first, because the editor may be gone after FinishEdit. EditSubItem
// checks the target again, as the receivers may have removed rows.
void CListCellEdit::MoveTo(int row, int column)
{
    CListCtrlEx* list = m_pListCtrl;
    FinishEdit();
    list->EditSubItem(row, column);
}

void CListCellEdit::MoveByTab(bool back)
{
    CListCtrlEx* list = m_pListCtrl;
    int row = m_nRow, column = m_nColumn;
    if (list->NextTabCell(back, row, column)) {
        MoveTo(row, column);
    } else {
        // Moving the focus normally ends the edit already through focusOutEvent; the call below
        // then returns at once and matters only when the focus did not move.
        list->setFocus(Qt::TabFocusReason);
        FinishEdit();
    }
}

bool CListCellEdit::event(QEvent* e)
{
    // Tab ends the edit and goes on to the next cell, instead of leaving the grid.
    if (e->type() == QEvent::KeyPress) {
        // Tab is caught here and not in keyPressEvent, because QWidget::event would first use it
        // to move the focus. With Ctrl or Alt it is left to Qt.
        auto* k = static_cast<QKeyEvent*>(e);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            e->accept();
            // An editor that has ended but is not yet deleted still swallows the key, so the focus
            // does not jump.
            if (!m_bEnded)
                MoveByTab(k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier));
            return true;
        }
    }
    // Enter, Delete, Escape, Up, Down and every Ctrl key are the editor's, not the dialog's.
    if (e->type() == QEvent::ShortcutOverride) {
        // Accepting a ShortcutOverride tells Qt to deliver the key as an ordinary key press
        // instead of firing a shortcut or a dialog's default button.
        auto* k = static_cast<QKeyEvent*>(e);
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Delete:
        case Qt::Key_Escape:
        case Qt::Key_Up:
        case Qt::Key_Down: e->accept(); return true;
        default:
            if (k->modifiers() & Qt::ControlModifier) {
                e->accept();
                return true;
            }
        }
    }
    return QLineEdit::event(e);
}

void CListCellEdit::keyPressEvent(QKeyEvent* e)
{
    if (m_bEnded) {
        e->accept();
        return;
    }
    CListCtrlEx* list = m_pListCtrl;
    const int rows = list->GetItemCount();
    const int cols = list->GetColumnCount();
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        e->accept();
        // Enter and Down go to the same column of the next row. On the last row the edit is
        // written and the grid takes the focus.
        if (m_nRow + 1 < rows) {
            MoveTo(m_nRow + 1, m_nColumn);
        } else {
            list->setFocus(Qt::OtherFocusReason);
            FinishEdit();
        }
        return;
    case Qt::Key_Up:
        e->accept();
        if (m_nRow > 0) {
            MoveTo(m_nRow - 1, m_nColumn);
        } else {
            list->setFocus(Qt::OtherFocusReason);
            FinishEdit();
        }
        return;
    // Left and Right change cells and do not move the text cursor. Unlike Tab they look at the
    // direct neighbour only: if that is the colour column or not editable, the editor stays where
    // it is.
    case Qt::Key_Left: {
        e->accept();
        const int c = m_nColumn - 1;
        if (m_nColumn == 0 || c == list->m_nColorColumn || !list->IsColumnEditable(c))
            return;
        MoveTo(m_nRow, c);
        return;
    }
    case Qt::Key_Right: {
        e->accept();
        const int c = m_nColumn + 1;
        if (c >= cols || c == list->m_nColorColumn || !list->IsColumnEditable(c))
            return;
        MoveTo(m_nRow, c);
        return;
    }
    case Qt::Key_Escape:
        // Back to the text the edit began with, and the edit ends without writing it.
        e->accept();
        setText(ToQ(m_strInitText));
        // Must be set before the focus moves: setFocus runs focusOutEvent and with it FinishEdit,
        // which would otherwise store the text.
        m_bCancelled = true;
        list->setFocus(Qt::OtherFocusReason);
        FinishEdit();
        return;
    default: break;
    }
    const QString typed = e->text();
    if (!typed.isEmpty() && typed.at(0).isPrint()) {
        // Widen the editor while the text grows, up to the list's client area.
        const int needed = QFontMetrics(list->font()).horizontalAdvance(text()) + 5;
        if (needed > width()) {
            // An editor at x = 100 in a viewport 300 wide can grow to 200 pixels. The text is
            // measured before the new character is in, which the 5 spare pixels partly make up
            // for; the editor does not shrink again.
            const int room = list->viewport()->width() - x();
            resize(std::max(width(), std::min(needed, room)), height());
        }
    }
    QLineEdit::keyPressEvent(e);
    // QLineEdit may leave some of these keys unaccepted, and they would then travel up to the
    // dialog.
    if (e->modifiers() & Qt::ControlModifier)
        e->accept();
    if (e->key() == Qt::Key_Delete)
        e->accept();
}

void CListCellEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (m_bEnded)
        return;
    // A popup (the context menu) gives the focus back; a grid that is going away drops the edit.
    if (e->reason() == Qt::PopupFocusReason)
        return;
    // Detached first, then dropped without writing. Any other loss of focus, such as a click
    // elsewhere, falls through to FinishEdit and stores the text.
    if (!m_pListCtrl->isVisible()) {
        m_pListCtrl->EditorGone(this);
        Abandon();
        return;
    }
    FinishEdit();
}

// ---------------------------------------------------------------------------------------------
// CTitleTip

CTitleTip::CTitleTip()
{
    m_clrBackground = QGuiApplication::palette().color(QPalette::Highlight);
    m_clrText = QGuiApplication::palette().color(QPalette::HighlightedText);
}

bool CTitleTip::Create(QWidget* parent)
{
    m_pParentWnd = parent;
    // The tip lies over the very cell it explains, so it must take neither mouse nor focus;
    // otherwise the grid would miss clicks and mouse moves there.
    setParent(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    resize(0, 0);
    return true;
}

void CTitleTip::ShowTitleTip(const QString& text, int xOffset, const QRect& cell)
{
    if (!m_pParentWnd || !QGuiApplication::focusWindow())
        return;
    // The cell in the tip's own coordinates, which mouseMoveEvent uses to tell whether the pointer
    // is still over it. A cell 100 by 20 with offset 5 spans x -5 to 94 and y 0 to 19.
    m_rectTitle = QRect(QPoint(-xOffset, 0), QPoint(cell.width() - xOffset - 1, cell.height() - 1));
    const QFontMetrics fm(m_pParentWnd->font());
    const int textWidth = fm.horizontalAdvance(text);
    // A text that fits needs no tip: in a cell 100 wide with offset 5 the tip shows only for texts
    // wider than 100 - 10 - 2 = 88 pixels.
    if (textWidth <= cell.width() - 2 * xOffset - 2)
        return;
    m_strText = text;
    // Cell rectangles are relative to the viewport, which starts below the header. Mapping them
    // from the list itself would place the tip too high.
    const QWidget* viewport = m_pParentWnd;
    if (auto* view = qobject_cast<QAbstractScrollArea*>(m_pParentWnd))
        viewport = view->viewport();
    const QPoint origin = viewport->mapToGlobal(cell.topLeft()) + QPoint(xOffset - 2, 0);
    setFont(m_pFont ? *m_pFont : m_pParentWnd->font());
    setGeometry(origin.x(), origin.y(), textWidth + 6, cell.height());
    show();
    raise();
    update();
}

void CTitleTip::HideTip()
{
    if (isVisible())
        hide();
}

void CTitleTip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = QGuiApplication::palette();
    // The tip's own colours are used only together with a font of its own; without one it looks
    // like an ordinary tooltip.
    p.fillRect(rect(), m_pFont ? m_clrBackground : pal.color(QPalette::ToolTipBase));
    p.setPen(m_pFont ? m_clrText : pal.color(QPalette::ToolTipText));
    p.drawText(QRect(m_nMargin, 0, width() - m_nMargin, height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strText);
    p.setPen(pal.color(QPalette::Shadow));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---------------------------------------------------------------------------------------------
// CListCtrlEx

CListCtrlEx::CListCtrlEx(QWidget* parent) : CListCtrl(parent)
{
    // Columns are editable until told otherwise; column 0 is still not opened by a click.
    m_abEditable.fill(1);
    m_TitleTip.Create(this);
    // Without tracking, moves arrive only while a button is down, and mouseMoveEvent shows no tip
    // then.
    viewport()->setMouseTracking(true);
}

// The editor is marked as ended and detached before it is deleted, so losing the focus on the way
// out cannot call back into a grid that is being destroyed.
CListCtrlEx::~CListCtrlEx()
{
    if (m_pEditor) {
        CListCellEdit* editor = m_pEditor;
        m_pEditor = nullptr;
        editor->Abandon();
        delete editor;
    }
}

// The comparison keeps a late call from an old editor from detaching a newer one.
void CListCtrlEx::EditorGone(CListCellEdit* editor)
{
    if (m_pEditor == editor)
        m_pEditor = nullptr;
}

// Columns from kMaxColumns on have no entry in the array and count as not editable.
bool CListCtrlEx::IsColumnEditable(int column) const
{
    return column >= 0 && column < kMaxColumns && m_abEditable[static_cast<std::size_t>(column)] != 0;
}

// Searches row by row and skips column 0, the colour column and locked columns. With four editable
// columns, forward from row 0, column 3 gives row 1, column 1, and back from there gives row 0,
// column 3. Without a hit, row and column are left unchanged.
bool CListCtrlEx::NextTabCell(bool back, int& row, int& column) const
{
    const int step = back ? -1 : 1;
    int c = column + step;
    for (int r = row; r >= 0 && r < rowCount(); r += step, c = back ? columnCount() - 1 : 1) {
        for (; c >= 1 && c < columnCount(); c += step) {
            if (c != m_nColorColumn && IsColumnEditable(c)) {
                row = r;
                column = c;
                return true;
            }
        }
    }
    return false;
}

CListCellEdit* CListCtrlEx::EditSubItem(int row, int column)
{
    if (m_pEditor)
        m_pEditor->FinishEdit();  // one editor at a time
    if (!EnsureVisible(row))
        return nullptr;
    // Checked after the old edit has ended, since its receivers may have changed the table. A
    // column under 5 pixels leaves no room for an editor.
    if (column < 0 || column >= columnCount() || columnWidth(column) < 5)
        return nullptr;
    SelectEditedRow(row, column);
    // Bring the column into view as well.
    scrollTo(model()->index(row, column), QAbstractItemView::EnsureVisible);

    // Read only now, because both scrolling steps above change these positions.
    const int top = rowViewportPosition(row);
    const int bottom = top + rowHeight(row) - 1;
    int offset = 0;
    for (int c = 0; c < column; ++c)
        offset += columnWidth(c);
    const int rowLeft = -horizontalOffset();
    // An unscrolled column at offset 100 and 80 wide gets an editor from x = 104 to 180, less
    // where the viewport ends earlier.
    const int left = rowLeft + offset + 4;
    const int right = std::min(left + columnWidth(column) - 3, viewport()->width());
    Qt::Alignment align = Qt::AlignLeft;
    if (GetColumnFormat(column) == LVCFMT_RIGHT)
        align = Qt::AlignRight;
    if (GetColumnFormat(column) == LVCFMT_CENTER)
        align = Qt::AlignHCenter;

    auto* editor = new CListCellEdit(this, row, column, GetItemText(row, column));
    editor->setAlignment(align | Qt::AlignVCenter);
    editor->setGeometry(QRect(QPoint(left, top), QPoint(std::max(left, right) - 1, bottom)));
    // Registered before it is shown and focused, so that whatever those calls set off already sees
    // the grid in edit.
    m_pEditor = editor;
    m_TitleTip.HideTip();
    editor->show();
    editor->setFocus(Qt::OtherFocusReason);
    editor->selectAll();
    editor->end(true);
    editor->selectAll();
    return editor;
}

// If the row is already the only one selected, just the current cell moves and no itemStateChanged
// goes out. Otherwise the row replaces the selection.
void CListCtrlEx::SelectEditedRow(int row, int column)
{
    const bool selectedAlone =
        GetFirstSelectedItem() == row && selectionModel()->selectedRows().size() == 1;
    selectionModel()->setCurrentIndex(model()->index(row, column),
                                      selectedAlone ? QItemSelectionModel::NoUpdate
                                                    : QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
}

// Both outputs are -1 whenever the result is false. Points below the last row or right of the last
// column belong to no cell.
bool CListCtrlEx::CellFromPoint(const QPoint& pt, int& row, int& column) const
{
    row = column = -1;
    if (columnCount() == 0)
        return false;
    if (pt.y() < 0 || pt.y() >= viewport()->height())
        return false;
    const int r = rowAt(pt.y());
    if (r < 0)
        return false;
    const int top = rowViewportPosition(r);
    if (pt.y() < top || pt.y() >= top + rowHeight(r))
        return false;
    int x = -horizontalOffset();
    for (int c = 0; c < columnCount(); ++c) {
        // The right edge is included and the first match wins, so with two columns of 50 the point
        // x = 50 belongs to column 0.
        const int w = columnWidth(c);
        if (pt.x() >= x && pt.x() <= x + w) {
            row = r;
            column = c;
            return true;
        }
        x += w;
    }
    return false;
}

// Stores the outcome of an edit; no text means it was cancelled. A column without a filter takes
// the text as typed, a column with one holds numbers only.
void CListCtrlEx::OnEndCellEdit(int row, int column, const std::optional<std::string>& typed)
{
    // Where m_bEmptyKeepsCell is set, an emptied editor counts as a cancelled one.
    std::optional<std::string> text = typed;
    if (text && text->empty() && m_bEmptyKeepsCell)
        text.reset();
    m_bLastEditRefused = false;
    // The cell is checked again because rows or columns may have gone while the editor was open.
    if (text && row >= 0 && row < rowCount() && column >= 0 && column < columnCount()) {
        std::string value = *text;
        const std::string filter =
            column < kMaxColumns ? m_astrValidChars[static_cast<std::size_t>(column)] : std::string();
        if (!filter.empty()) {
            const QString allowed = ToQ(filter);
            auto acceptable = [&allowed](const std::string& s) {
                for (const QChar ch : ToQ(s))
                    if (!allowed.contains(ch))
                        return false;
                return true;
            };
            auto number = [](const std::string& s, double& v) {
                v = TextToDouble(s);
                return std::isfinite(v);
            };
            double v = 0.0;
            if (value.empty()) {
                v = 0.0;
            } else if (!acceptable(value) || !number(value, v)) {
                // Refused: keep what the cell held (a value too large for a number counts as
                // refused, and is said to be).
                m_bLastEditRefused = acceptable(value);
                // The old cell text is read back as a number; if that is not finite either, the
                // cell becomes 0. Only text made of allowed characters leads to the message, while
                // a forbidden character is undone silently.
                if (!number(GetItemText(row, column), v))
                    v = 0.0;
            }
            // Accepted, emptied and refused entries all take the same form: 2.5 is stored as
            // "2.500" and an emptied cell as "0.000".
            value = FormatCellValue(v, 3);
        }
        SetItemText(row, column, value);
    }
    // The message comes after the cell has been put right, so the grid is already consistent while
    // the box is open.
    if (m_bLastEditRefused) {
        const QString caption = model()->headerData(column, Qt::Horizontal).toString().remove('\n');
        Prompts().AppMessageBox(FromQ(caption) + "应为有限数值。", MB_OK | MB_ICONWARNING);
    }
    // Sent after cancelled and refused edits too, so a receiver must read the cell and not assume
    // a change.
    emit endLabelEdit(row, column);
}

void CListCtrlEx::mousePressEvent(QMouseEvent* e)
{
    m_TitleTip.HideTip();
    CListCtrl::mousePressEvent(e);
    if (e->button() != Qt::LeftButton || m_bReadOnly)
        return;
    int row = -1, column = -1;
    if (!CellFromPoint(e->position().toPoint(), row, column) || !IsColumnEditable(column))
        return;
    // The colour column opens the colour dialog instead of an editor. The choice goes into the
    // row's data, and a cancelled dialog changes nothing and sends no signal.
    if (column == m_nColorColumn) {
        const auto initial = static_cast<COLORREF>(GetItemData(row));
        COLORREF chosen = initial;
        if (Prompts().ColorDialog(initial, chosen)) {
            SetItemData(row, chosen);
            emit endLabelEdit(row, column);
        }
    } else if (column != 0) {
        EditSubItem(row, column);
    }
}

void CListCtrlEx::mouseMoveEvent(QMouseEvent* e)
{
    CListCtrl::mouseMoveEvent(e);
    const QPoint pt = e->position().toPoint();
    if (m_TitleTip.isVisible()) {
        // While the pointer stays over the explained cell the tip is left alone, which avoids
        // flicker; outside it the tip goes and the new cell is tried.
        if (m_TitleTip.TitleRect().contains(m_TitleTip.mapFromGlobal(viewport()->mapToGlobal(pt))))
            return;
        m_TitleTip.HideTip();
    }
    if (e->buttons() != Qt::NoButton || e->modifiers() != Qt::NoModifier)
        return;
    int row = -1, column = -1;
    if (!CellFromPoint(pt, row, column))
        return;
    QRect cell = visualRect(model()->index(row, column));
    // Distance from the cell's edge to its text. In column 0 it follows the style: a focus margin
    // of 2 gives 2 + 1 + 2 = 5 as well.
    int offset = 5;
    if (column == 0)
        offset = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1 + 2;
    cell.setTop(cell.top() - 1);
    m_TitleTip.ShowTitleTip(ToQ(GetItemText(row, column)), offset, cell);
}

void CListCtrlEx::keyPressEvent(QKeyEvent* e)
{
    m_TitleTip.HideTip();
    CListCtrl::keyPressEvent(e);
}

void CListCtrlEx::wheelEvent(QWheelEvent* e)
{
    m_TitleTip.HideTip();
    // Accepting the event also keeps it from going on to a scrolling parent.
    if (!viewport()->rect().contains(e->position().toPoint())) {
        e->accept();  // not over the rows: no scrolling
        return;
    }
    // If an editor is open, this takes the focus from it and so ends the edit before the rows
    // scroll away beneath it.
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    CListCtrl::wheelEvent(e);
}

bool CListCtrlEx::viewportEvent(QEvent* e)
{
    if (e->type() == QEvent::Leave)
        m_TitleTip.HideTip();
    return CListCtrl::viewportEvent(e);
}

// ---------------------------------------------------------------------------------------------
// CListCtrlMLine

CListCtrlMLine::CListCtrlMLine(QWidget* parent) : CListCtrl(parent) { HeaderCtrl().SetScaled(true); }

// The base class goes first, so the selection is settled when the signal reports it. A click that
// leaves nothing selected reports row -1.
void CListCtrlMLine::mouseReleaseEvent(QMouseEvent* e)
{
    CListCtrl::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        emit resultRowClick(GetDlgCtrlID(), GetFirstSelectedItem());
    e->accept();
}
