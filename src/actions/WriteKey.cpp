// Writing the key: a new product ID, the changed 16-word blocks of the data memory, and every counter.
// Each write asks first, parses every input before the first write call, and reports in the status line.
#include "KeyLogic.hpp"
#include "MessageBox.hpp"
#include "TForm1.hpp"
#include "TextTables.hpp"
#include "Widgets.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <algorithm>
#include <vector>

void TForm1::ButtonWriteProdIdClick()
{
    if (!confirmChange())
        return;
    if (!lookUpKey(m_productId))
        return;
    int64_t newId = 0;
    if (KrvStrToInt64(EditProdId->text(), newId, 0, keylogic::kMaxProductId)) {
        if (const int32_t code = m_device.writeProductId(m_productId, static_cast<uint32_t>(newId)); code != 0) {
            KrvSetError(code);
            ClearScreenValues();
        } else {
            // The key answers to its new ID now; a later radix switch must show that one.
            m_productId = static_cast<uint32_t>(newId);
            KrvSetSuccess(texts::ProductIdWritten);
        }
    }
    showStatus();
    TabSheet1->repaint();
}

bool TForm1::beginImageWrite(bool imageRead, int notReadText, uint32_t& productId, KeyConfig& config)
{
    if (!imageRead) {
        showError(errorText(notReadText));
        return false;
    }
    if (!confirmChange())
        return false;
    if (const int32_t code = m_device.readProductId(&productId); code != 0) {
        KrvSetError(code);
        showStatus();
        return false;
    }
    if (const int32_t code = m_device.readConfig(productId, 0, &config); code != 0) {
        KrvSetError(code);
        showStatus();
        return false;
    }
    if (config.TypeCode == 1) {
        KrvSetSuccess(texts::NotSupported);
        showStatus();
        return false;
    }
    // The images describe the key they were read from; another key is written only when the user says so.
    return config.SerialNumber == m_serialNumber || confirmOtherKey(config.SerialNumber);
}

bool TForm1::parseValueColumn(const QTableWidget* grid, uint32_t count, std::vector<uint32_t>& values)
{
    values.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        int64_t value = 0;
        if (!KrvStrToInt64(widgets::cell(grid, 1, static_cast<int>(i) + 1), value, 0, keylogic::kMaxWord))
            return false;
        values[i] = static_cast<uint32_t>(value);
    }
    return true;
}

void TForm1::ButtonMemWriteClick()
{
    uint32_t productId = 0;
    KeyConfig config{};
    if (!beginImageWrite(m_memoryRead != 0, texts::MemoryNotRead, productId, config))
        return;
    KrvSetSuccess(texts::WritingData);
    showStatus();
    repaint();

    // Words after the last whole block can be neither read nor written: they are not taken from the grid.
    const uint32_t words = keylogic::wholeBlockWords(config.MemorySize);
    std::vector<uint32_t> buffer;
    if (!parseValueColumn(StringGrid1, words, buffer))
        return;

    // The image tells what a key holds only for the key it was read from, and only in the blocks that were
    // read or written: another key, or a block the image does not hold, gets the block written.
    const bool sameKey = config.SerialNumber == m_serialNumber;
    for (uint32_t block = 0; block < words / keylogic::kBlockWords; ++block) {
        if (sameKey && m_blocksRead.test(block) &&
            !keylogic::blockChanged(buffer.data(), m_memoryImage.data(), block))
            continue;
        const uint32_t first = block * keylogic::kBlockWords;
        if (m_device.writeData(productId, static_cast<int32_t>(first), keylogic::kBlockWords, &buffer[first]) != 0) {
            setStatusLine(QString::fromLatin1(texts::kWriteError));
            return;
        }
        std::copy_n(&buffer[first], keylogic::kBlockWords, &m_memoryImage[first]);
        m_blocksRead.set(block);
    }
    KrvSetSuccess(texts::DataWritten);
    showStatus();
    repaint();
}

void TForm1::ButtonCntWriteClick()
{
    uint32_t productId = 0;
    KeyConfig config{};
    if (!beginImageWrite(m_countersRead != 0, texts::CountersNotRead, productId, config))
        return;
    const uint32_t counters = keylogic::boundedCounters(config.CounterCount);
    std::vector<uint32_t> values;
    if (!parseValueColumn(StringGrid2, counters, values))
        return;
    setStatusLine(QString::fromLatin1(texts::kBlank));
    repaint();
    widgets::FrameThrottle frame;
    for (uint32_t i = 0; i < counters; ++i) {
        setStatusLine(counterProgress(texts::WritingCounter, i));
        if (frame.due())
            LabelStatus->repaint();
        if (m_device.writeCounter(productId, static_cast<int32_t>(i), values[i]) != 0) {
            setStatusLine(QString::fromLatin1(texts::kWriteError));
            return;
        }
        // The image holds what the key now holds, so that a radix switch cannot bring old values back.
        m_counterImage[i] = values[i];
        m_countersHeld = std::max(m_countersHeld, static_cast<int32_t>(i) + 1);
    }
    KrvSetSuccess(texts::CounterWritten);
    showStatus();
    repaint();
}

bool TForm1::confirmOtherKey(uint32_t attachedSerial)
{
    const QString text = statusText(texts::OtherKeyHead) + KrvInt64ToStr(attachedSerial) +
                         statusText(texts::OtherKeyMiddle) + KrvInt64ToStr(m_serialNumber) +
                         statusText(texts::OtherKeyTail);
    return KrvMessageBox::show(this, text, statusText(texts::QuestionTitle), KrvMessageBox::Question) ==
           KrvMessageBox::Ok;
}
