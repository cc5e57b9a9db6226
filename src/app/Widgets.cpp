// Label, grid and combo-box helpers.
#include "app/Widgets.hpp"

#include <QCoreApplication>

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>

namespace widgets {

void setCaption(QLabel* label, const QString& text)
{
    label->setText(text);
    label->adjustSize();
}

int rowCount(const QTableWidget* grid)
{
    return grid->rowCount() + 1;
}

void setRowCount(QTableWidget* grid, int rows)
{
    grid->setRowCount(rows > 1 ? rows - 1 : 0);
}

QString cell(const QTableWidget* grid, int column, int row)
{
    if (row == 0) {
        const QTableWidgetItem* header = grid->horizontalHeaderItem(column);
        return header ? header->text() : QString();
    }
    const QTableWidgetItem* item = row > 0 ? grid->item(row - 1, column) : nullptr;
    return item ? item->text() : QString();
}

void setCell(QTableWidget* grid, int column, int row, const QString& text)
{
    if (row == 0) {
        grid->setHorizontalHeaderItem(column, new QTableWidgetItem(text));
        return;
    }
    if (row < 0 || row > grid->rowCount() || column < 0 || column >= grid->columnCount())
        return;
    if (QTableWidgetItem* item = grid->item(row - 1, column)) {
        if (item->text() == text) // an unchanged cell costs no signal and no paint
            return;
        item->setText(text);
    } else {
        // A grid's own kind of cell where it has one (the value grids name theirs to a screen reader).
        QTableWidgetItem* made = grid->itemPrototype() ? grid->itemPrototype()->clone() : new QTableWidgetItem;
        made->setText(text);
        grid->setItem(row - 1, column, made);
    }
    // Column 0 holds the row's address: the (hidden) row header carries it too, so that a screen reader
    // names the row by its address, not by its position.
    if (column == 0) {
        if (QTableWidgetItem* header = grid->verticalHeaderItem(row - 1))
            header->setText(text);
        else
            grid->setVerticalHeaderItem(row - 1, new QTableWidgetItem(text));
    }
}

void setValuesEditable(QTableWidget* grid, int first, int last, bool editable)
{
    for (int row = std::max(first, 1); row <= std::min(last, grid->rowCount()); ++row) {
        QTableWidgetItem* item = grid->item(row - 1, 1);
        if (!item) {
            item = new QTableWidgetItem();
            grid->setItem(row - 1, 1, item);
        }
        const Qt::ItemFlags flags = item->flags();
        constexpr Qt::ItemFlags kInput = Qt::ItemIsEditable | Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const Qt::ItemFlags wanted = editable ? flags | kInput : flags & ~kInput;
        const QBrush background = editable ? QBrush() : grid->palette().brush(QPalette::Disabled, QPalette::Window);
        if (wanted != flags)
            item->setFlags(wanted);
        if (item->background() != background)
            item->setBackground(background);
    }
}

void describeCellsWithoutInput(QTableWidget* grid, const QString& description)
{
    for (int row = 0; row < grid->rowCount(); ++row) {
        QTableWidgetItem* item = grid->item(row, 1);
        if (!item)
            continue;
        const QVariant wanted = (item->flags() & Qt::ItemIsEditable) ? QVariant() : QVariant(description);
        if (item->data(Qt::AccessibleDescriptionRole) != wanted)
            item->setData(Qt::AccessibleDescriptionRole, wanted);
    }
}

int selectedIndex(const QComboBox* combo)
{
    const int index = combo->currentIndex();
    if (index < 0 || combo->itemText(index) != combo->currentText())
        return -1;
    return index;
}

BatchedCells::BatchedCells(QTableWidget* grid) : m_grid(grid), m_wasBlocked(grid->model()->blockSignals(true)) {}

BatchedCells::~BatchedCells()
{
    m_grid->model()->blockSignals(m_wasBlocked);
    m_grid->viewport()->update();
}

void paintChanges(QWidget* widget)
{
    // Every change a control makes (a text, a cell) marks its region dirty and asks its window for an update;
    // delivering that request now paints exactly the dirty regions.
    QCoreApplication::sendPostedEvents(widget->window(), QEvent::UpdateRequest);
}

} // namespace widgets
