// Small helpers over the Qt controls that keep the window's conventions in one place: labels that size
// themselves to their text, and grids whose row 0 is the header row.
#pragma once

#include <QElapsedTimer>
#include <QString>

class QComboBox;
class QLabel;
class QTableWidget;
class QWidget;

namespace widgets {

// Sets a label's caption and fits the label to it, keeping its left edge.
void setCaption(QLabel* label, const QString& text);

// Grid rows count the header row as row 0, as the tool's grids do; table row r - 1 is grid row r.
int rowCount(const QTableWidget* grid);
void setRowCount(QTableWidget* grid, int rows);
// A cell outside the grid reads as empty text.
QString cell(const QTableWidget* grid, int column, int row);
void setCell(QTableWidget* grid, int column, int row, const QString& text);
// Lets the user edit the value cells of rows first to last (grid rows), or not; a cell that takes no input
// is drawn on the window colour, as a disabled control, and cannot be selected or focused.
void setValuesEditable(QTableWidget* grid, int first, int last, bool editable);
// Gives every value cell that takes no input the description a screen reader reads for it, and the others
// none.
void describeCellsWithoutInput(QTableWidget* grid, const QString& description);

// The property under which a control keeps a hint that is never shown.
inline constexpr const char* kHiddenHint = "hint";

// The position of the selected entry, or -1 when the text in the edit field is not a selected entry
// (the user typed over it).
int selectedIndex(const QComboBox* combo);

// While it lives, changing many cells of a grid (blanking it, a radix switch) sends no signal for each
// cell; when it ends, the grid's visible part is marked for one repaint.
class BatchedCells {
public:
    explicit BatchedCells(QTableWidget* grid);
    ~BatchedCells();
    BatchedCells(const BatchedCells&) = delete;
    BatchedCells& operator=(const BatchedCells&) = delete;

private:
    QTableWidget* m_grid;
    bool m_wasBlocked;
};

// Paints at once what has changed in the window of `widget` and is on screen, and nothing else: where a
// user must see the window current (during and after a key action), without repainting what did not change,
// what is scrolled away or what is on a hidden page.
void paintChanges(QWidget* widget);

// Lets a loop that reports progress repaint at most every 100 ms: ten updates a second read as steady
// progress, and each synchronous repaint costs a round through the display server, which would otherwise
// grow with the time the loop waits for the key.
class ProgressThrottle {
public:
    bool due()
    {
        if (m_timer.isValid() && m_timer.elapsed() < kIntervalMs)
            return false;
        m_timer.start();
        return true;
    }

private:
    static constexpr qint64 kIntervalMs = 100;
    QElapsedTimer m_timer;
};

} // namespace widgets
