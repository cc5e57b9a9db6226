// The window's number radix: parsing with a range check and its invalid-input message, formatting in the
// display format, the two radix buttons that renumber the address columns and redisplay the stored values,
// and the ten-digit decimal form of key and cipher words.
#include "app/MessageBox.hpp"
#include "app/TForm1.hpp"
#include "app/Widgets.hpp"
#include "engine/KeyLogic.hpp"
#include "text/TextTables.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

using numbers::NumberFormat;

bool TForm1::KrvStrToInt64(const QString& text, int64_t& result, int64_t minimum, int64_t maximum)
{
    const numbers::ScanResult scan = numbers::scanWhole(text.toStdString(), m_parseFormat.radix);
    if (scan.status == numbers::ScanStatus::Converted && !scan.overflow && scan.value >= minimum &&
        scan.value <= maximum) {
        result = scan.value;
        return true;
    }
    showError(statusText(texts::InvalidInputHead) + KrvInt64ToStr(minimum) + statusText(texts::InvalidInputAnd) +
              KrvInt64ToStr(maximum) + statusText(texts::InvalidInputTail));
    return false;
}

QString TForm1::KrvInt64ToStr(int64_t value) const
{
    return QString::fromStdString(numbers::formatNumber(value, m_displayFormat));
}

void TForm1::RadioButtonRadixDezClick()
{
    switchRadix(numbers::kDecimalAddress, numbers::kDecimal, numbers::kDecimal);
}

void TForm1::RadioButtonRadixHexClick()
{
    switchRadix(numbers::kHexAddress, numbers::kHexWord, numbers::kHexadecimal);
}

void TForm1::switchRadix(NumberFormat addressFormat, NumberFormat displayFormat, NumberFormat parseFormat)
{
    const numbers::Radix oldRadix = m_parseFormat.radix;
    {
        // Every cell of both grids changes: one repaint of each grid's visible rows, not one for each cell.
        const widgets::BatchedCells memoryCells(StringGrid1);
        const widgets::BatchedCells counterCells(StringGrid2);
        m_displayFormat = addressFormat;
        for (QTableWidget* grid : {StringGrid1, StringGrid2}) {
            const int rows = widgets::rowCount(grid);
            for (int r = 1; r < rows; ++r)
                widgets::setCell(grid, 0, r, KrvInt64ToStr(r - 1));
        }
        m_displayFormat = displayFormat;
        m_parseFormat = parseFormat;
        if (oldRadix != parseFormat.radix)
            convertWordEdits(oldRadix, parseFormat.radix);

        // The stored values are shown again, not the texts the controls hold now; only what the images hold of
        // the key: a block or counter that a read did not reach stays blank.
        if (m_serialShown)
            widgets::setCaption(Serial, KrvInt64ToStr(m_serialNumber));
        if (m_productIdShown)
            EditProdId->setText(KrvInt64ToStr(m_productId));
        if (m_memoryRead) {
            for (int i = 0; i < m_wordCount; ++i) {
                if (m_blocksRead.test(static_cast<size_t>(i) / keylogic::kBlockWords))
                    widgets::setCell(StringGrid1, 1, i + 1, KrvInt64ToStr(m_memoryImage[static_cast<size_t>(i)]));
            }
        }
        if (m_countersRead) {
            for (int i = 0; i < m_countersHeld; ++i)
                widgets::setCell(StringGrid2, 1, i + 1, KrvInt64ToStr(m_counterImage[static_cast<size_t>(i)]));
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
    const NumberFormat address =
        m_parseFormat.radix == numbers::Radix::Hexadecimal ? numbers::kHexAddress : numbers::kDecimalAddress;
    for (int r = before; r < rows; ++r) {
        widgets::setCell(grid, 0, r, QString::fromStdString(numbers::formatNumber(r - 1, address)));
        widgets::setCell(grid, 1, r, QString::fromLatin1(texts::kBlank));
    }
}

QString TForm1::wordText(uint32_t word) const
{
    return QString::fromStdString(numbers::formatNumber(
        word, m_parseFormat.radix == numbers::Radix::Hexadecimal ? numbers::kHexWord : numbers::kTenDigits));
}

void TForm1::convertWordEdits(numbers::Radix from, numbers::Radix to)
{
    for (QLineEdit* edit :
         {Edit1, Edit2, Edit3, Edit4, EditInDataCrypt0, EditInDataCrypt1, EditOutDataCrypt0, EditOutDataCrypt1}) {
        const numbers::ScanResult scan = numbers::scanWhole(edit->text().toStdString(), from);
        if (scan.status != numbers::ScanStatus::Converted || scan.overflow)
            continue; // not a number of the old radix: it stays as typed
        if (scan.value >= 0 && scan.value <= keylogic::kMaxWord) {
            edit->setText(wordText(static_cast<uint32_t>(scan.value)));
        } else {
            // Outside a word (and so refused on a write either way): the same number, sign and all.
            std::string text = numbers::formatNumber(scan.value, numbers::kDecimal);
            if (to == numbers::Radix::Hexadecimal) {
                const uint64_t magnitude =
                    scan.value < 0 ? 0 - static_cast<uint64_t>(scan.value) : static_cast<uint64_t>(scan.value);
                text = (scan.value < 0 ? "-" : "") +
                       numbers::formatNumber(static_cast<int64_t>(magnitude), numbers::kHexadecimal);
            }
            edit->setText(QString::fromStdString(text));
        }
    }
}

void TForm1::setWordsTenDigits(const std::initializer_list<std::pair<QLineEdit*, uint32_t>>& words)
{
    for (const auto& [edit, word] : words)
        edit->setText(wordText(word));
}
