// The window's number radix: parsing with a range check and its invalid-input message, formatting in the
// display format, the two radix buttons that renumber the address columns and show what the session holds
// again, and the ten-digit decimal form of key and cipher words.
#include "app/MessageBox.hpp"
#include "app/TForm1.hpp"
#include "app/Widgets.hpp"
#include "text/TextTables.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

bool TForm1::KrvStrToInt64(const QString& text, int64_t& result, int64_t minimum, int64_t maximum)
{
    if (const std::optional<int64_t> value = m_session.parse(text.toStdString(), minimum, maximum)) {
        result = *value;
        return true;
    }
    showError(statusText(texts::InvalidInputHead) + KrvInt64ToStr(minimum) + statusText(texts::InvalidInputAnd) +
              KrvInt64ToStr(maximum) + statusText(texts::InvalidInputTail));
    return false;
}

QString TForm1::KrvInt64ToStr(int64_t value) const
{
    return QString::fromStdString(m_session.format(value));
}

void TForm1::RadioButtonRadixDezClick()
{
    switchRadix(numbers::Radix::Decimal);
}

void TForm1::RadioButtonRadixHexClick()
{
    switchRadix(numbers::Radix::Hexadecimal);
}

void TForm1::switchRadix(numbers::Radix radix)
{
    const numbers::Radix oldRadix = m_session.radix();
    {
        // Every cell of both grids changes: one repaint of each grid's visible rows, not one for each cell.
        const widgets::BatchedCells memoryCells(StringGrid1);
        const widgets::BatchedCells counterCells(StringGrid2);
        m_session.useRadix(radix);
        for (QTableWidget* grid : {StringGrid1, StringGrid2}) {
            const int rows = widgets::rowCount(grid);
            for (int r = 1; r < rows; ++r)
                widgets::setCell(grid, 0, r, QString::fromStdString(m_session.address(r - 1)));
        }
        if (oldRadix != radix)
            convertWordEdits(oldRadix);

        // The held values are shown again, not the texts the controls hold now; only what the session holds of
        // the key: a block or counter that a read did not reach stays blank.
        if (const std::optional<uint32_t> serial = m_session.shownSerial())
            widgets::setCaption(Serial, KrvInt64ToStr(*serial));
        if (const std::optional<uint32_t> productId = m_session.shownProductId())
            EditProdId->setText(KrvInt64ToStr(*productId));
        for (int i = 0; i < m_session.wordCount(); ++i) {
            if (const std::optional<uint32_t> word = m_session.heldWord(static_cast<size_t>(i)))
                widgets::setCell(StringGrid1, 1, i + 1, KrvInt64ToStr(*word));
        }
        for (int i = 0; i < m_session.countersHeld(); ++i) {
            if (const std::optional<uint32_t> counter = m_session.heldCounter(static_cast<size_t>(i)))
                widgets::setCell(StringGrid2, 1, i + 1, KrvInt64ToStr(*counter));
        }
    }
    refreshChangedMarks(StringGrid1);
    refreshChangedMarks(StringGrid2);
    widgets::paintChanges(this);
}

void TForm1::setGridRows(QTableWidget* grid, int rows)
{
    // Rows that a read adds get their address and a blank value, as every row has after start-up.
    const int before = widgets::rowCount(grid);
    widgets::setRowCount(grid, rows);
    for (int r = before; r < rows; ++r) {
        widgets::setCell(grid, 0, r, QString::fromStdString(m_session.address(r - 1)));
        widgets::setCell(grid, 1, r, QString::fromLatin1(texts::kBlank));
    }
}

void TForm1::convertWordEdits(numbers::Radix from)
{
    for (QLineEdit* edit :
         {Edit1, Edit2, Edit3, Edit4, EditInDataCrypt0, EditInDataCrypt1, EditOutDataCrypt0, EditOutDataCrypt1}) {
        if (const std::optional<std::string> converted = m_session.convertedWord(edit->text().toStdString(), from))
            edit->setText(QString::fromStdString(*converted));
    }
}

void TForm1::setWordsTenDigits(const std::initializer_list<std::pair<QLineEdit*, uint32_t>>& words)
{
    for (const auto& [edit, word] : words)
        edit->setText(QString::fromStdString(m_session.wordText(word)));
}
