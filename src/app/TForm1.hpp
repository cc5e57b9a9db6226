// The main window and the holder of all of the tool's state. Its method definitions live in the folder of
// the concern they serve: reading and writing the key in actions/, texts in text/, numbers in numbers/.
#pragma once

#include "app/SecretClipboard.hpp"
#include "device/KeyDevice.hpp"
#include "engine/ImageFile.hpp"
#include "engine/KeyLogic.hpp"
#include "numbers/NumberFormat.hpp"
#include "text/TextTables.hpp"

#include <QWidget>

#include <array>
#include <bitset>
#include <cstdint>
#include <optional>
#include <vector>

class QAbstractButton;
class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(KeyDevice& device, QWidget* parent = nullptr);
    // Stops watching the grids first: their editors may still commit while the children are destroyed.
    ~TForm1() override;

    // The controls, under their layout names.
    QLabel* Image1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* LabelStatus = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QWidget* TabSheet5 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* ModulTyp = nullptr;
    QLabel* Serial = nullptr;
    QLineEdit* EditProdId = nullptr;
    QPushButton* ButtonWriteProdId = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* SVersion = nullptr;
    QLabel* HVersion = nullptr;
    QLabel* Api = nullptr;
    QPushButton* ButtonGeneralRead = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPushButton* ButtonMemRead = nullptr;
    QPushButton* ButtonMemWrite = nullptr;
    QTableWidget* StringGrid2 = nullptr;
    QPushButton* ButtonCntRead = nullptr;
    QPushButton* ButtonCntWrite = nullptr;
    QLabel* Label7 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QGroupBox* GroupBoxKeys = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QPushButton* ButtonWriteKey = nullptr;
    QPushButton* ButtonGenRandKey = nullptr;
    QGroupBox* GroupBoxCrypt = nullptr;
    QLabel* LabelInputData = nullptr;
    QLineEdit* EditInDataCrypt0 = nullptr;
    QLineEdit* EditInDataCrypt1 = nullptr;
    QLabel* LabelOutputData = nullptr;
    QLineEdit* EditOutDataCrypt0 = nullptr;
    QLineEdit* EditOutDataCrypt1 = nullptr;
    QPushButton* ButtonEncrypt = nullptr;
    QPushButton* ButtonDecrypt = nullptr;
    QLabel* LabelLangSel = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QGroupBox* RadioGroupNumberRadix = nullptr;
    QRadioButton* RadioButtonRadixDez = nullptr;
    QRadioButton* RadioButtonRadixHex = nullptr;

    // Reading the key.
    void ButtonGeneralReadClick();
    void ButtonMemReadClick();
    void ButtonCntReadClick();
    void ReadDglValues(int32_t mode);
    void ClearScreenValues();

    // Writing the key.
    void ButtonWriteProdIdClick();
    void ButtonMemWriteClick();
    void ButtonCntWriteClick();

    // Keys and the cipher.
    void ButtonWriteKeyClick();
    void ButtonGenRandKeyClick();
    void ButtonEncryptClick();
    void ButtonDecryptClick();
    void KrvCrypt(int32_t direction);

    // The recorded status and the status line.
    void KrvSetError(int32_t code);
    void KrvSetSuccess(int32_t code);
    QString KrvGetStatusStr() const;
    void InitStatusText();
    void InitErrorText();

    // Captions and the language.
    void InitLabelText();
    void SetLabelText(int32_t language);
    void ComboBox2Change();

    // The radix.
    void RadioButtonRadixDezClick();
    void RadioButtonRadixHexClick();
    bool KrvStrToInt64(const QString& text, int64_t& result, int64_t minimum, int64_t maximum);
    QString KrvInt64ToStr(int64_t value) const;

    // A grid's value column to and from an image file (the grids' context menu asks for the file). Export
    // takes the values as shown; import fills the cells as if typed and writes nothing to the key. Both
    // tell the user what went wrong and return false.
    bool exportGrid(QTableWidget* grid, const QString& path, imagefile::Format format);
    bool importGrid(QTableWidget* grid, const QString& path);

    // The generated key on the clipboard, taken off again after 30 s and when the window goes.
    SecretClipboard& clipboardKey() { return m_clipboardKey; }

    // Read-only views of the state, for tests and benchmarks.
    int32_t languageIndex() const { return m_languageIndex; }
    numbers::NumberFormat displayFormat() const { return m_displayFormat; }
    numbers::NumberFormat parseFormat() const { return m_parseFormat; }
    int32_t errorFlag() const { return m_errorFlag; }
    int32_t statusCode() const { return m_statusCode; }
    int32_t errorCode() const { return m_errorCode; }
    uint32_t productIdField() const { return m_productId; }
    uint32_t memoryWord(int index) const { return m_memoryImage.at(static_cast<size_t>(index)); }
    int32_t wordCount() const { return m_wordCount; }
    bool memoryRead() const { return m_memoryRead != 0; }
    bool countersRead() const { return m_countersRead != 0; }
    uint32_t counterWord(int index) const { return m_counterImage.at(static_cast<size_t>(index)); }

private:
    void buildLayout();
    void buildGridMenus();
    // Marks value cells that differ from what the images hold of the key (bold), as they change.
    void watchChangedCells();
    std::optional<uint32_t> heldValue(const QTableWidget* grid, int row) const;
    void markCell(QTableWidget* grid, int row);
    void refreshChangedMarks(QTableWidget* grid);
    void refreshChangedMarks(QTableWidget* grid, int first, int last); // grid rows first to last
    // Accessible names and the buttons' tooltips in the language chosen.
    void setHelpTexts(int32_t language);
    std::vector<QAbstractButton*> buttonsWithTips() const;
    // The rows of a grid that take values: the whole blocks of the memory grid, every counter row.
    int valueRows(const QTableWidget* grid) const;
    QString suggestedFileName(const QTableWidget* grid) const;
    // Entries of the status and error tables in the current language ("" outside the tables).
    QString statusText(int number) const;
    QString errorText(int number) const;
    QString helpText(int number) const;
    void showStatus();
    void setStatusLine(const QString& text);
    void announceStatus(const QString& text);
    // A counter's progress text in the status line; fitted to its text and painted only when `paint` is true
    // (a frame is due), since between two paints no one can see the label.
    void showCounterProgress(int statusEntry, uint32_t counter, bool paint);
    bool confirmChange();
    void showError(const QString& text);
    void switchRadix(numbers::NumberFormat addressFormat, numbers::NumberFormat displayFormat,
                     numbers::NumberFormat parseFormat);
    // The guards a memory or counter write shares: read first, confirmation, lookup, configuration, model.
    bool beginImageWrite(bool imageRead, int notReadText, uint32_t& productId, KeyConfig& config);
    void setGridRows(QTableWidget* grid, int rows);
    // Looks the key up; on failure records the code, blanks the displayed values and shows the status.
    bool lookUpKey(uint32_t& productId);
    bool parseValueColumn(const QTableWidget* grid, uint32_t count, std::vector<uint32_t>& values);
    void readMemory(const KeyConfig& config);
    void readCounters(const KeyConfig& config);
    void fillKeySlots(uint32_t slotCount);
    QString counterProgress(int statusEntry, uint32_t counter) const;
    void setWordsTenDigits(const std::initializer_list<std::pair<QLineEdit*, uint32_t>>& words);
    // Shows a 32-bit word in an edit as a generated key word shows: ten decimal digits or eight hexadecimal.
    QString wordText(uint32_t word) const;
    // The key and cipher edits follow a radix switch where they hold a valid number of the old radix.
    void convertWordEdits(numbers::Radix from, numbers::Radix to);
    // Asks before writing to a key other than the one read; true when the user answers OK.
    bool confirmOtherKey(uint32_t attachedSerial);

    KeyDevice& m_device;
    SecretClipboard m_clipboardKey;
    std::array<QAction*, 2> m_copyActions{};
    std::array<QAction*, 2> m_pasteActions{};
    std::array<QAction*, 2> m_exportActions{};
    std::array<QAction*, 2> m_importActions{};
    QString m_fileFolder; // the folder of the last file exported or imported

    // The state fields, in the order the window keeps them.
    numbers::NumberFormat m_parseFormat{};
    numbers::NumberFormat m_displayFormat{};
    int32_t m_errorFlag = 0;
    int32_t m_statusCode = 0;
    int32_t m_errorCode = 0;
    int32_t m_languageIndex = 0;
    // The text tables, bound in the constructor by InitLabelText, InitStatusText and InitErrorText.
    const texts::Table* m_captionTable = nullptr;
    const texts::Table* m_helpTable = nullptr;
    const texts::Table* m_statusTable = nullptr;
    const texts::Table* m_errorTable = nullptr;
    uint32_t m_productId = 0;
    uint8_t m_productIdShown = 0;
    uint32_t m_serialNumber = 0;
    uint8_t m_serialShown = 0;
    std::array<uint32_t, keylogic::kMaxWords> m_memoryImage{};
    int32_t m_wordCount = 0;
    uint8_t m_memoryRead = 0;
    std::array<uint32_t, keylogic::kMaxCounters> m_counterImage{};
    int32_t m_counterCount = 0;
    uint8_t m_countersRead = 0;
    // What the images hold of the key: the blocks of the memory image and the leading counters of the
    // counter image that were read from it or written to it since the last blanking.
    std::bitset<keylogic::kMaxWords / keylogic::kBlockWords> m_blocksRead;
    int32_t m_countersHeld = 0;
};
