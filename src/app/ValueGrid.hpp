// The grids of the memory and counter pages as a keyboard user expects a table to work: Tab leaves the
// grid, arrows move between cells, typing replaces the current cell's text, F2, Enter or a double click
// edit it; Ctrl+C copies the selected cells as tab-separated lines and Ctrl+V pastes values into the value
// column from the current row down. Editors take a text of any length, so nothing pasted is cut.
#pragma once

#include <QTableWidget>

class ValueGrid final : public QTableWidget {
    Q_OBJECT

public:
    explicit ValueGrid(QWidget* parent = nullptr);

    // How a value cell and its editor are named to a screen reader: "Word %1" with the word's (or counter's)
    // number, the cell followed by its text ("Word 2: 00000000").
    void setCellName(const QString& name);
    QString cellName(int row) const;

    // The selected cells as lines of tab-separated texts.
    QString selectedText() const;
    // Puts tab- or newline-separated values into the value column from `row` (a table row) down, never past
    // the last row nor into a cell that takes no input; returns how many cells were filled.
    int pasteValues(int row, const QString& text);

public slots:
    // Ctrl+C and Ctrl+V, also from the context menu: the selected cells to the clipboard, and the clipboard's
    // values into the value column from the current row down.
    void copySelection();
    void pasteAtCurrentRow();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class ValueGridDelegate;
    QString m_cellName;
    void leaveEditorAndMoveFocus(QWidget* editor, bool next);
};
