// Value cells that differ from what the key holds, as far as the session knows it, are drawn bold: the user
// sees what the next write sends. A read, a write or a radix switch that makes them equal again clears the
// mark.
#include "app/TForm1.hpp"
#include "app/Widgets.hpp"
#include "engine/KeyLogic.hpp"

#include <QTableWidget>

#include <algorithm>

void TForm1::watchChangedCells()
{
    for (QTableWidget* grid : {StringGrid1, StringGrid2}) {
        connect(grid, &QTableWidget::itemChanged, this, [this, grid](QTableWidgetItem* item) {
            if (item->column() == 1)
                markCell(grid, item->row() + 1);
        });
    }
}

std::optional<uint32_t> TForm1::heldValue(const QTableWidget* grid, int row) const
{
    const auto index = static_cast<size_t>(row - 1);
    return grid == StringGrid1 ? m_session.heldWord(index) : m_session.heldCounter(index);
}

void TForm1::markCell(QTableWidget* grid, int row)
{
    QTableWidgetItem* item = grid->item(row - 1, 1);
    if (!item)
        return;
    bool changed = false;
    if (const std::optional<uint32_t> held = heldValue(grid, row))
        changed = m_session.differs(*held, item->text().toStdString());
    if (item->font().bold() != changed) { // the font change signals once more, and then finds it set
        QFont font = item->font();
        font.setBold(changed);
        item->setFont(font);
    }
}

void TForm1::refreshChangedMarks(QTableWidget* grid)
{
    refreshChangedMarks(grid, 1, widgets::rowCount(grid) - 1);
}

void TForm1::refreshChangedMarks(QTableWidget* grid, int first, int last)
{
    for (int r = std::max(first, 1); r <= std::min(last, widgets::rowCount(grid) - 1); ++r)
        markCell(grid, r);
}
