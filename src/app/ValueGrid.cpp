// The value grids' keyboard, clipboard and editors.
#include "app/ValueGrid.hpp"
#include "look/Look.hpp"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <limits>

// Editors with no length limit, which hand Tab and Shift+Tab to the window instead of to the next cell.
class ValueGridDelegate final : public QStyledItemDelegate {
public:
    // The grid is the delegate's QObject parent as well as its target, so the delegate is deleted
    // with the grid and m_grid stays valid for the delegate's whole life.
    explicit ValueGridDelegate(ValueGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // A QLineEdit holds 32767 characters unless told otherwise and cuts a longer paste, so the
        // limit is raised to the largest int. An editor of another kind keeps its own rules.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(std::numeric_limits<int>::max());
        if (editor)
            editor->setAccessibleName(m_grid->cellName(index.row()));
        return editor;
    }

    // The current cell of the focused grid gets a frame two pixels wide that stands out from the cell at
    // least 3:1 (the style's own dotted focus frame is hardly seen on white).
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The option is const, so a copy loses the focus bit. The base class then draws text,
        // background and selection but no dotted frame, and the frame below is drawn over the
        // finished cell.
        QStyleOptionViewItem plain(option);
        const bool focused = (option.state & QStyle::State_HasFocus) != 0;
        plain.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, plain, index);
        if (!focused)
            return;
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // The frame's colour is chosen against what lies behind it, which is the highlight colour
        // in a selected cell and the base colour in the others.
        const QColor behind = option.palette.color(selected ? QPalette::Highlight : QPalette::Base);
        painter->save();
        QPen pen(look::focusMark(option.palette, behind), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        // A pen two pixels wide covers one pixel on each side of its line, so the rectangle is
        // drawn one pixel in. In a cell 100 pixels wide the lines run at 1 and 99 and cover 0 to 2
        // and 98 to 100, which leaves the neighbouring cells untouched.
        painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
        painter->restore();
    }

protected:
    // Sees the open editor's events first. The base class would answer Tab by opening the next
    // cell's editor, so both Tab keys are taken here, and returning true keeps them from the base
    // class and the editor. Shift+Tab arrives as Key_Backtab.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                m_grid->leaveEditorAndMoveFocus(static_cast<QWidget*>(object), key == Qt::Key_Tab);
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    ValueGrid* m_grid;
};

namespace {

// A value cell named to a screen reader by its row's address, then its text.
class ValueCell final : public QTableWidgetItem {
public:
    // The table makes new items by cloning its prototype, as widgets::setCell does too. Without
    // this override the clones would be plain items and lose the spoken name that data() builds.
    QTableWidgetItem* clone() const override { return new ValueCell(*this); }
    QVariant data(int role) const override
    {
        if (role == Qt::AccessibleTextRole && column() == 1) {
            if (const auto* grid = qobject_cast<const ValueGrid*>(tableWidget()))
                return grid->cellName(row()) + QStringLiteral(": ") + text();
        }
        return QTableWidgetItem::data(role);
    }
};

} // namespace

void ValueGrid::setCellName(const QString& name)
{
    m_cellName = name;
}

QString ValueGrid::cellName(int row) const
{
    return m_cellName.arg(row); // table row r is word or counter r
}

ValueGrid::ValueGrid(QWidget* parent) : QTableWidget(parent)
{
    // The table takes ownership of the prototype, whereas the delegate set next belongs to the
    // grid only through its parent.
    setItemPrototype(new ValueCell);
    setItemDelegate(new ValueGridDelegate(this));
    setTabKeyNavigation(false);
    // Focus alone opens no editor; typing, F2 and a double click do (Enter: keyPressEvent).
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
}

// The order matters: the text is committed while the editor still exists, then the editor is
// closed with NoHint so that no other cell opens, and only then does the focus move on.
void ValueGrid::leaveEditorAndMoveFocus(QWidget* editor, bool next)
{
    emit itemDelegate()->commitData(editor);
    emit itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    focusNextPrevChild(next);
}

QString ValueGrid::selectedText() const
{
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return {};
    const QTableWidgetSelectionRange& range = ranges.first();
    QStringList lines;
    for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
        QStringList cells;
        for (int c = range.leftColumn(); c <= range.rightColumn(); ++c) {
            const QTableWidgetItem* cell = item(r, c);
            // A cell that has no item gives an empty text instead of being left out, so the
            // columns after it keep their place in the line.
            cells << (cell ? cell->text() : QString());
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

// Tab and newline separate values alike, so cells that lay side by side are stacked in the one
// value column. Pasting "1", tab, "2", newline, "3", newline at row 4 fills rows 4, 5 and 6 and
// returns 3.
int ValueGrid::pasteValues(int row, const QString& text)
{
    QString values = text;
    values.remove(QLatin1Char('\r'));
    if (values.endsWith(QLatin1Char('\n')))
        values.chop(1); // the line end after a spreadsheet's last row
    int filled = 0;
    for (const QString& value : values.split(QRegularExpression(QStringLiteral("[\t\n]")))) {
        if (row < 0 || row >= rowCount())
            break;
        QTableWidgetItem* cell = item(row, 1);
        // A cell without input ends the paste. Stepping over it would put the remaining values one
        // row lower than they were copied.
        if (cell && !(cell->flags() & Qt::ItemIsEditable))
            break;
        if (cell)
            cell->setText(value);
        else
            setItem(row, 1, new QTableWidgetItem(value));
        ++row;
        ++filled;
    }
    return filled;
}

void ValueGrid::copySelection()
{
    QApplication::clipboard()->setText(selectedText());
}

void ValueGrid::pasteAtCurrentRow()
{
    if (currentIndex().isValid())
        pasteValues(currentIndex().row(), QApplication::clipboard()->text());
}

void ValueGrid::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteAtCurrentRow();
        return;
    }
    // With an editor open, Enter is left to the normal handling, so only an idle grid with a
    // current cell starts editing here. Key_Enter is the one on the number pad.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState &&
        currentIndex().isValid()) {
        edit(currentIndex());
        return;
    }
    QTableWidget::keyPressEvent(event);
}
