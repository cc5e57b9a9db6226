// Reading the key: its properties, then its data memory in 16-word blocks or its counters one by one, into
// the window's images. Every read starts by blanking what is shown.
#include "app/TForm1.hpp"
#include "app/Widgets.hpp"
#include "engine/Engine.hpp"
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
    m_memoryRead = 0;
    m_countersRead = 0;
    m_blocksRead.reset();
    m_countersHeld = 0;
    m_serialShown = 0;
    m_productIdShown = 0;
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

bool TForm1::lookUpKey(uint32_t& productId)
{
    if (const int32_t code = engine::lookUp(m_device, productId); code != KeyStatus::Ok) {
        KrvSetError(code);
        ClearScreenValues();
        showStatus();
        return false;
    }
    return true;
}

void TForm1::ReadDglValues(int32_t mode)
{
    ClearScreenValues();
    const engine::Properties key = engine::readProperties(m_device);
    if (!key.lookedUp) {
        KrvSetError(key.code);
        ClearScreenValues();
        showStatus();
        return;
    }
    m_productId = key.productId;
    EditProdId->setText(KrvInt64ToStr(m_productId));
    m_productIdShown = 1;
    if (!key.ok()) {
        setStatusLine(QString::fromLatin1(texts::kDirectError));
        return;
    }
    const KeyConfig& config = key.config;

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
    widgets::setCaption(ModulTyp, QString::fromStdString(keylogic::familyMark(config.HardwareVersion) +
                                                         keylogic::modelMark(config.TypeCode)));

    m_serialNumber = config.SerialNumber;
    widgets::setCaption(Serial, KrvInt64ToStr(m_serialNumber));
    m_serialShown = 1;
    widgets::setCaption(SVersion, QString::fromStdString(keylogic::versionText(config.SoftwareVersion)));
    widgets::setCaption(HVersion, QString::fromStdString(keylogic::versionText(config.HardwareVersion)));
    fillKeySlots(config.KeySlotCount);

    if (mode == 0) {
        KrvSetSuccess(texts::KeyFound);
        showStatus();
        widgets::paintChanges(this);
    }
    // Memory and counters exist on models 2 to 4; model 1 says so, any other model reads nothing.
    const auto readPart = [&](int32_t bit, void (TForm1::*read)(const KeyConfig&)) {
        if (!(mode & bit))
            return;
        if (engine::storage(config.TypeCode) == engine::Storage::NotSupported) {
            KrvSetSuccess(texts::NotSupported);
            showStatus();
        } else if (engine::storage(config.TypeCode) == engine::Storage::Present) {
            (this->*read)(config);
        }
    };
    readPart(kReadMemory, &TForm1::readMemory);
    readPart(kReadCounters, &TForm1::readCounters);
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
    m_wordCount = static_cast<int32_t>(keylogic::boundedWords(config.MemorySize));
    KrvSetSuccess(texts::ReadingData);
    showStatus();
    widgets::paintChanges(this);
    // The blocks read so far are shown at most every 100 ms, and a failed block at once.
    widgets::ProgressThrottle progress;
    const engine::Transfer read = engine::readMemory(
        m_device, m_productId, static_cast<uint32_t>(m_wordCount), m_memoryImage.data(), [&](const engine::Step& step) {
            if (!step.done)
                return;
            if (step.code == KeyStatus::Ok) {
                m_memoryRead = 1;
                m_blocksRead.set(step.index);
                const uint32_t first = step.index * keylogic::kBlockWords;
                for (uint32_t w = first; w < first + keylogic::kBlockWords; ++w)
                    widgets::setCell(StringGrid1, 1, static_cast<int>(w) + 1, KrvInt64ToStr(m_memoryImage[w]));
                if (!progress.due())
                    return;
            } else {
                setStatusLine(QString::fromLatin1(texts::kReadError));
            }
            widgets::paintChanges(this);
        });
    const bool allRead = read.ok();
    if (allRead) {
        KrvSetSuccess(texts::DataRead);
        showStatus();
    }
    widgets::paintChanges(this);
}

void TForm1::readCounters(const KeyConfig& config)
{
    m_counterCount = static_cast<int32_t>(keylogic::boundedCounters(config.CounterCount));
    m_countersRead = 1;
    setStatusLine(QString::fromLatin1(texts::kBlank));
    widgets::paintChanges(this);
    // At most every 100 ms, before the key is asked for the next counter, the window shows that counter's
    // progress text and every value read so far, in one paint.
    widgets::ProgressThrottle progress;
    const engine::Transfer read =
        engine::readCounters(m_device, m_productId, static_cast<uint32_t>(m_counterCount), m_counterImage.data(),
                             [&](const engine::Step& step) {
                                 const int row = static_cast<int>(step.index) + 1;
                                 if (!step.done) {
                                     showCounterProgress(texts::ReadingCounter, step.index, progress.due());
                                 } else if (step.code != KeyStatus::Ok) {
                                     setStatusLine(QString::fromLatin1(texts::kReadError));
                                 } else {
                                     m_countersHeld = row;
                                     widgets::setCell(StringGrid2, 1, row, KrvInt64ToStr(m_counterImage[step.index]));
                                 }
                             });
    if (!read.ok())
        return; // the read ends here: no status recorded, no repaint
    KrvSetSuccess(texts::CounterRead);
    showStatus();
    widgets::paintChanges(this);
}
