// Writing the key: a new product ID, the changed 16-word blocks of the data memory, and every counter.
// Each write asks first, parses every input before the first write call, and reports in the status line;
// the session writes and holds what the key now holds.
#include "app/MessageBox.hpp"
#include "app/TForm1.hpp"
#include "app/Widgets.hpp"
#include "text/TextTables.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include <vector>

void TForm1::ButtonWriteProdIdClick()
{
    if (!confirmChange())
        return;
    if (!lookUpKey(nullptr))
        return;
    int64_t newId = 0;
    if (KrvStrToInt64(EditProdId->text(), newId, 0, keylogic::kMaxProductId) &&
        !m_session.writeProductId(static_cast<uint32_t>(newId)))
        ClearScreenValues();
    showStatus();
    widgets::paintChanges(this);
}

bool TForm1::beginImageWrite(bool imageRead, int notReadText, session::WriteTarget& target)
{
    if (!imageRead) {
        showError(errorText(notReadText));
        return false;
    }
    if (!confirmChange())
        return false;
    switch (m_session.startWrite(target, [this](uint32_t attached) { return confirmOtherKey(attached); })) {
    case session::WriteStart::Ready:
        return true;
    case session::WriteStart::Recorded:
        showStatus();
        return false;
    case session::WriteStart::Declined:
        break;
    }
    return false;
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
    session::WriteTarget target;
    if (!beginImageWrite(m_session.memoryRead(), texts::MemoryNotRead, target))
        return;
    m_session.recordSuccess(texts::WritingData);
    showStatus();
    widgets::paintChanges(this);

    // Words after the last whole block can be neither read nor written: they are not taken from the grid.
    std::vector<uint32_t> words;
    if (!parseValueColumn(StringGrid1, keylogic::wholeBlockWords(target.config.MemorySize), words))
        return;
    // What was written is what the key holds now; the other rows' marks stay as they are.
    const bool written = m_session.writeMemory(target, words, [this](uint32_t first, uint32_t last) {
        refreshChangedMarks(StringGrid1, static_cast<int>(first) + 1, static_cast<int>(last) + 1);
    });
    if (!written) {
        setStatusLine(QString::fromLatin1(texts::kWriteError));
        return;
    }
    showStatus();
    widgets::paintChanges(this);
}

void TForm1::ButtonCntWriteClick()
{
    session::WriteTarget target;
    if (!beginImageWrite(m_session.countersRead(), texts::CountersNotRead, target))
        return;
    std::vector<uint32_t> values;
    if (!parseValueColumn(StringGrid2, keylogic::boundedCounters(target.config.CounterCount), values))
        return;
    setStatusLine(QString::fromLatin1(texts::kBlank));
    widgets::paintChanges(this);
    widgets::ProgressThrottle progress;
    const bool written = m_session.writeCounters(target, values, [&](const engine::Step& step) {
        if (!step.done)
            showCounterProgress(texts::WritingCounter, step.index, progress.due());
        else if (step.code == KeyStatus::Ok)
            markCell(StringGrid2, static_cast<int>(step.index) + 1);
    });
    if (!written) {
        setStatusLine(QString::fromLatin1(texts::kWriteError));
        return;
    }
    showStatus();
    widgets::paintChanges(this);
}

bool TForm1::confirmOtherKey(uint32_t attachedSerial)
{
    const QString text = statusText(texts::OtherKeyHead) + KrvInt64ToStr(attachedSerial) +
                         statusText(texts::OtherKeyMiddle) + KrvInt64ToStr(m_session.serial()) +
                         statusText(texts::OtherKeyTail);
    // Two habitual Enters must not write to the wrong key: this question answers no unless OK is chosen.
    return KrvMessageBox::show(this, text, statusText(texts::QuestionTitle), KrvMessageBox::QuestionNoByDefault) ==
           KrvMessageBox::Ok;
}
