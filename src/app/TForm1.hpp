// The main window: the view of a key-manager session (session/KeySession, which holds what was read of the
// key, the recorded status and the radix, and holds the rules). Its handlers read the controls into the
// session, call it, and show what it holds and returns; they live in one file of app/ per concern (ReadKey,
// WriteKey, KeysAndCipher, StatusLine, Radix, Captions, ChangedCells, GridFiles).
#pragma once

#include "app/SecretClipboard.hpp"
#include "app/ValueGrid.hpp"
#include "device/KeyDevice.hpp"
#include "engine/ImageFile.hpp"
#include "engine/KeyLogic.hpp"
#include "numbers/NumberFormat.hpp"
#include "session/KeySession.hpp"
#include "text/TextTables.hpp"

#include <QWidget>

#include <array>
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
    ValueGrid* StringGrid1 = nullptr; // the memory grid
    QPushButton* ButtonMemRead = nullptr;
    QPushButton* ButtonMemWrite = nullptr;
    ValueGrid* StringGrid2 = nullptr; // the counter grid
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

    // Captions and the language: SetLabelText speaks the language (its catalogue) and says every caption in it.
    void InitLabelText();
    void SetLabelText(int32_t language);
    void ComboBox2Change();
    // Another catalogue was put in: every caption and the status are said again in it.
    void changeEvent(QEvent* event) override;
    void showLabelTexts();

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
    const session::KeySession& keySession() const { return m_session; }
    int32_t languageIndex() const { return m_languageIndex; }
    numbers::NumberFormat displayFormat() const { return m_session.displayFormat(); }
    numbers::NumberFormat parseFormat() const { return m_session.parseFormat(); }
    int32_t errorFlag() const { return m_session.errorFlag(); }
    int32_t statusCode() const { return m_session.statusCode(); }
    int32_t errorCode() const { return m_session.errorCode(); }
    uint32_t productIdField() const { return m_session.productId(); }
    uint32_t memoryWord(int index) const { return m_session.memoryWord(static_cast<size_t>(index)); }
    int32_t wordCount() const { return m_session.wordCount(); }
    bool memoryRead() const { return m_session.memoryRead(); }
    bool countersRead() const { return m_session.countersRead(); }
    uint32_t counterWord(int index) const { return m_session.counterWord(static_cast<size_t>(index)); }

private:
    void buildLayout();
    void buildGridMenus();
    // Marks value cells that differ from what the images hold of the key (bold), as they change.
    void watchChangedCells();
    std::optional<uint32_t> heldValue(const QTableWidget* grid, int row) const;
    void markCell(QTableWidget* grid, int row);
    void refreshChangedMarks(QTableWidget* grid);
    void refreshChangedMarks(QTableWidget* grid, int first, int last); // grid rows first to last
    // Accessible names and the buttons' tooltips in the language spoken.
    void setHelpTexts();
    // Entry `number` of `table` (whose catalogue context is `context`) in the language spoken.
    static QString catalogued(const texts::Table& table, const char* context, int number);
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
    // A counter's progress text in the status line; fitted to its text, told to a screen reader and painted
    // only when `paint` is true (a frame is due), since between two paints no one can see the label.
    void showCounterProgress(int statusEntry, uint32_t counter, bool paint);
    bool confirmChange();
    void showError(const QString& text);
    void switchRadix(numbers::Radix radix);
    // The guards a memory or counter write shares: read first, confirmation, then the session's start (lookup,
    // configuration, model, the question before another key).
    bool beginImageWrite(bool imageRead, int notReadText, session::WriteTarget& target);
    void setGridRows(QTableWidget* grid, int rows);
    // The grids' rows for the key read, and which memory rows take input.
    void showGridSizes(const KeyConfig& config);
    // Looks the key up (into `productId`, or the session's own when null); on failure the session records
    // the code, and the displayed values are blanked and the status shown.
    bool lookUpKey(uint32_t* productId);
    bool parseValueColumn(const QTableWidget* grid, uint32_t count, std::vector<uint32_t>& values);
    void readMemory(const KeyConfig& config);
    void readCounters(const KeyConfig& config);
    void fillKeySlots(uint32_t slotCount);
    QString counterProgress(int statusEntry, uint32_t counter) const;
    // Shows 32-bit words in edits as a generated key word shows: ten decimal digits or eight hexadecimal.
    void setWordsTenDigits(const std::initializer_list<std::pair<QLineEdit*, uint32_t>>& words);
    // The key and cipher edits follow a radix switch where they hold a valid number of the old radix.
    void convertWordEdits(numbers::Radix from);
    // Asks before writing to a key other than the one read; true when the user answers OK.
    bool confirmOtherKey(uint32_t attachedSerial);

    KeyDevice& m_device;
    SecretClipboard m_clipboardKey;
    std::array<QAction*, 2> m_copyActions{};
    std::array<QAction*, 2> m_pasteActions{};
    std::array<QAction*, 2> m_exportActions{};
    std::array<QAction*, 2> m_importActions{};
    QString m_fileFolder; // the folder of the last file exported or imported

    session::KeySession m_session;
    int32_t m_languageIndex = 0;
    bool m_settingLanguage = false; // SetLabelText says the captions itself
    // The text tables, bound in the constructor by InitLabelText, InitStatusText and InitErrorText.
    const texts::Table* m_captionTable = nullptr;
    const texts::Table* m_helpTable = nullptr;
    const texts::Table* m_statusTable = nullptr;
    const texts::Table* m_errorTable = nullptr;
};
