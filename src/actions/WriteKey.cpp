// Writing the key: a new product ID, the changed 16-word blocks of the data memory, and every counter.
// Each write asks first, parses every input before the first write call, and reports in the status line.
#include "app/MessageBox.hpp"
#include "app/TForm1.hpp"
#include "app/Widgets.hpp"
#include "engine/Engine.hpp"
#include "text/TextTables.hpp"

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
        if (const int32_t code = engine::writeProductId(m_device, m_productId, static_cast<uint32_t>(newId));
            code != KeyStatus::Ok) {
            KrvSetError(code);
            ClearScreenValues();
        } else {
            // The key answers to its new ID now; a later radix switch must show that one.
            m_productId = static_cast<uint32_t>(newId);
            KrvSetSuccess(texts::ProductIdWritten);
        }
    }
    showStatus();
    widgets::paintChanges(this);
}

bool TForm1::beginImageWrite(bool imageRead, int notReadText, uint32_t& productId, KeyConfig& config)
{
    if (!imageRead) {
        showError(errorText(notReadText));
        return false;
    }
    if (!confirmChange())
        return false;
    const engine::Properties key = engine::readProperties(m_device);
    productId = key.productId;
    config = key.config;
    if (!key.ok()) {
        KrvSetError(key.code);
        showStatus();
        return false;
    }
    if (engine::storage(config.TypeCode) == engine::Storage::NotSupported) {
        KrvSetSuccess(texts::NotSupported);
        showStatus();
        return false;
    }
    // The images describe the key they were read from; another key is written only when the user says so, and
    // only the key the user was asked about: a key swapped while the question waited is asked about anew.
    while (config.SerialNumber != m_serialNumber) {
        const uint32_t agreed = config.SerialNumber;
        if (!confirmOtherKey(agreed))
            return false;
        const engine::Properties now = engine::readProperties(m_device);
        if (!now.ok()) {
            KrvSetError(now.code);
            showStatus();
            return false;
        }
        productId = now.productId;
        config = now.config;
        if (config.SerialNumber == agreed)
            break;
    }
    return true;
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
    widgets::paintChanges(this);

    // Words after the last whole block can be neither read nor written: they are not taken from the grid.
    const uint32_t words = keylogic::wholeBlockWords(config.MemorySize);
    std::vector<uint32_t> buffer;
    if (!parseValueColumn(StringGrid1, words, buffer))
        return;

    // The image tells what a key holds only for the key it was read from, and only in the blocks that were
    // read or written: another key, or a block the image does not hold, gets the block written.
    const bool sameKey = config.SerialNumber == m_serialNumber;
    const engine::Blocks blocks =
        engine::blocksToWrite(buffer, sameKey ? m_memoryImage.data() : nullptr, m_blocksRead, false);
    const engine::Transfer written =
        engine::writeMemory(m_device, productId, buffer, blocks, [&](const engine::Step& step) {
            if (!step.done || step.code != KeyStatus::Ok)
                return;
            const uint32_t first = step.index * keylogic::kBlockWords;
            std::copy_n(&buffer[first], keylogic::kBlockWords, &m_memoryImage[first]);
            m_blocksRead.set(step.index);
            // What was written is what the key holds now; the other rows' marks stay as they are.
            refreshChangedMarks(StringGrid1, static_cast<int>(first) + 1,
                                static_cast<int>(first + keylogic::kBlockWords));
        });
    if (!written.ok()) {
        setStatusLine(QString::fromLatin1(texts::kWriteError));
        return;
    }
    KrvSetSuccess(texts::DataWritten);
    showStatus();
    widgets::paintChanges(this);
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
    widgets::paintChanges(this);
    widgets::ProgressThrottle progress;
    const engine::Transfer written = engine::writeCounters(m_device, productId, values, [&](const engine::Step& step) {
        if (!step.done) {
            showCounterProgress(texts::WritingCounter, step.index, progress.due());
        } else if (step.code == KeyStatus::Ok) {
            // The image holds what the key now holds, so that a radix switch cannot bring old values back.
            m_counterImage[step.index] = values[step.index];
            m_countersHeld = std::max(m_countersHeld, static_cast<int32_t>(step.index) + 1);
            markCell(StringGrid2, static_cast<int>(step.index) + 1);
        }
    });
    if (!written.ok()) {
        setStatusLine(QString::fromLatin1(texts::kWriteError));
        return;
    }
    KrvSetSuccess(texts::CounterWritten);
    showStatus();
    widgets::paintChanges(this);
}

bool TForm1::confirmOtherKey(uint32_t attachedSerial)
{
    const QString text = statusText(texts::OtherKeyHead) + KrvInt64ToStr(attachedSerial) +
                         statusText(texts::OtherKeyMiddle) + KrvInt64ToStr(m_serialNumber) +
                         statusText(texts::OtherKeyTail);
    // Two habitual Enters must not write to the wrong key: this question answers no unless OK is chosen.
    return KrvMessageBox::show(this, text, statusText(texts::QuestionTitle), KrvMessageBox::QuestionNoByDefault) ==
           KrvMessageBox::Ok;
}
