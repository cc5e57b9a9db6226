// Reading the key: its properties, then its data memory in 16-word blocks or its counters one by one. The
// session reads and holds; these show what it holds as it comes. Every read starts by blanking what is shown.
#include "app/TForm1.hpp"
#include "app/Widgets.hpp"
#include "text/TextTables.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace {
constexpr int32_t kReadMemory = 1;
constexpr int32_t kReadCounters = 2;
} // namespace

void TForm1::ButtonGeneralReadClick()
{
    ReadDglValues(0);
}

void TForm1::ButtonMemReadClick()
{
    ReadDglValues(kReadMemory);
}

void TForm1::ButtonCntReadClick()
{
    ReadDglValues(kReadCounters);
}

void TForm1::ClearScreenValues()
{
    m_session.forget();
    const QString blank = QString::fromLatin1(texts::kBlank);
    for (QLabel* label : {ModulTyp, Serial, SVersion, HVersion, LabelStatus})
        widgets::setCaption(label, blank);
    EditProdId->setText(blank);
    for (QTableWidget* grid : {StringGrid1, StringGrid2}) {
        const widgets::BatchedCells batch(grid);
        const int rows = widgets::rowCount(grid);
        for (int r = 1; r < rows; ++r)
            widgets::setCell(grid, 1, r, blank);
    }
    refreshChangedMarks(StringGrid1);
    refreshChangedMarks(StringGrid2);
    widgets::paintChanges(this); // the blanked values are seen blank before the key is asked
}

bool TForm1::lookUpKey(uint32_t* productId)
{
    if (productId ? m_session.lookUp(*productId) : m_session.lookUpHeld())
        return true;
    ClearScreenValues();
    showStatus();
    return false;
}

void TForm1::ReadDglValues(int32_t mode)
{
    ClearScreenValues();
    const session::Properties key = m_session.readProperties(mode == 0);
    if (key.found == session::Found::Nothing) {
        ClearScreenValues();
        showStatus();
        return;
    }
    EditProdId->setText(KrvInt64ToStr(m_session.productId()));
    if (key.found == session::Found::NoProperties) {
        setStatusLine(QString::fromLatin1(texts::kDirectError));
        return;
    }
    const KeyConfig& config = key.config;
    showGridSizes(config);
    widgets::setCaption(ModulTyp, QString::fromStdString(keylogic::familyMark(config.HardwareVersion) +
                                                         keylogic::modelMark(config.TypeCode)));
    widgets::setCaption(Serial, KrvInt64ToStr(config.SerialNumber));
    widgets::setCaption(SVersion, QString::fromStdString(keylogic::versionText(config.SoftwareVersion)));
    widgets::setCaption(HVersion, QString::fromStdString(keylogic::versionText(config.HardwareVersion)));
    fillKeySlots(config.KeySlotCount);

    if (mode == 0) {
        showStatus();
        widgets::paintChanges(this);
    }
    const auto readPart = [&](int32_t bit, void (TForm1::*read)(const KeyConfig&)) {
        if (!(mode & bit))
            return;
        switch (m_session.storage(config)) {
        case session::Storage::NotSupported:
            showStatus();
            break;
        case session::Storage::Present:
            (this->*read)(config);
            break;
        case session::Storage::Absent:
            break;
        }
    };
    readPart(kReadMemory, &TForm1::readMemory);
    readPart(kReadCounters, &TForm1::readCounters);
}

void TForm1::showGridSizes(const KeyConfig& config)
{
    // The grids never grow past the images, whatever the key reports.
    setGridRows(StringGrid1, static_cast<int>(keylogic::boundedWords(config.MemorySize)) + 1);
    setGridRows(StringGrid2, static_cast<int>(keylogic::boundedCounters(config.CounterCount)) + 1);
    if (config.TypeCode == 1) {
        setGridRows(StringGrid1, keylogic::kMemoryRows);
        setGridRows(StringGrid2, keylogic::kCounterRows);
    }
    // Words after the last whole block cannot be moved by 16-word calls: their rows take no input.
    const int rows = widgets::rowCount(StringGrid1) - 1;
    const int wholeWords = static_cast<int>(keylogic::wholeBlockWords(static_cast<uint32_t>(rows)));
    widgets::setValuesEditable(StringGrid1, 1, wholeWords, true);
    widgets::setValuesEditable(StringGrid1, wholeWords + 1, rows, false);
    widgets::describeCellsWithoutInput(StringGrid1, helpText(texts::NoInputCellDescription));
}

void TForm1::fillKeySlots(uint32_t slotCount)
{
    const uint32_t items = keylogic::boundedSlots(slotCount);
    // The entries are the same after every read of the same kind of key: they are made again only when the
    // number of slots differs. Either way the box shows slot 0 again, whatever was typed over it.
    if (ComboBox1->count() != static_cast<int>(items)) {
        ComboBox1->clear();
        ComboBox1->setMaxVisibleItems(static_cast<int>(items > 0 ? items : 1));
        for (uint32_t i = 0; i < items; ++i)
            ComboBox1->addItem(QString::number(i));
    }
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setEditText(items == 0 ? QString() : ComboBox1->itemText(0));
}

void TForm1::readMemory(const KeyConfig& config)
{
    m_session.beginMemoryRead(config);
    showStatus();
    widgets::paintChanges(this);
    // The blocks read so far are shown at most every 100 ms, and a failed block at once.
    widgets::ProgressThrottle progress;
    const bool allRead = m_session.readMemory([&](const engine::Step& step) {
        if (!step.done)
            return;
        if (step.code == KeyStatus::Ok) {
            const uint32_t first = step.index * keylogic::kBlockWords;
            for (uint32_t w = first; w < first + keylogic::kBlockWords; ++w)
                widgets::setCell(StringGrid1, 1, static_cast<int>(w) + 1, KrvInt64ToStr(m_session.memoryWord(w)));
            if (!progress.due())
                return;
        } else {
            setStatusLine(QString::fromLatin1(texts::kReadError));
        }
        widgets::paintChanges(this);
    });
    if (allRead)
        showStatus();
    widgets::paintChanges(this);
}

void TForm1::readCounters(const KeyConfig& config)
{
    m_session.beginCounterRead(config);
    setStatusLine(QString::fromLatin1(texts::kBlank));
    widgets::paintChanges(this);
    // At most every 100 ms, before the key is asked for the next counter, the window shows that counter's
    // progress text and every value read so far, in one paint.
    widgets::ProgressThrottle progress;
    const bool allRead = m_session.readCounters([&](const engine::Step& step) {
        if (!step.done)
            showCounterProgress(texts::ReadingCounter, step.index, progress.due());
        else if (step.code != KeyStatus::Ok)
            setStatusLine(QString::fromLatin1(texts::kReadError));
        else
            widgets::setCell(StringGrid2, 1, static_cast<int>(step.index) + 1,
                             KrvInt64ToStr(m_session.counterWord(step.index)));
    });
    if (!allRead)
        return; // the read ends here: no status recorded, no repaint
    showStatus();
    widgets::paintChanges(this);
}
