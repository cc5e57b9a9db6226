// The text tables of the window and the command line: captions, status texts, error texts and help texts,
// each 2 languages × 50 entries (language 0 English, 1 German). They are constant data, made when the
// program is compiled; every entry the code looks up has a name below.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace texts {

inline constexpr int kLanguages = 2;
inline constexpr int kEntries = 50;

using Table = std::array<std::array<std::string_view, kEntries>, kLanguages>;

const Table& captionTable();
const Table& statusTable();
const Table& errorTable();
// The names a screen reader gives the controls, and the buttons' tooltips; not shown as captions.
const Table& helpTable();

// The entry, or an empty text for a language or number outside the table or an entry left empty.
std::string entry(const Table& table, int language, int number);
// The entry in the language spoken (text::speak): its English said through the catalogue of its table's
// context ("texts::Errors"); an empty text as entry() gives one.
std::string said(const Table& table, int number);

// Status texts the window composes or shows.
enum Status {
    KeyFound = 0,
    ProductIdWritten = 1,
    DataRead = 2,
    DataWritten = 3,
    CounterRead = 4,
    CounterWritten = 5,
    EncryptionDone = 6,
    DecryptionDone = 7,
    KeyWritten = 8,
    ReadingData = 9,
    WritingData = 10,
    ReadingCounter = 11,
    WritingCounter = 12,
    NotSupported = 13,
    InvalidInputHead = 14,
    InvalidInputAnd = 15,
    InvalidInputTail = 16,
    ErrorTitle = 17,
    InfoTitle = 18,
    QuestionTitle = 19,
    KeyCopied = 20,
    ConfirmChange = 21,
    // The question before writing to a key other than the one read: head, serial, middle, serial, tail.
    OtherKeyHead = 40,
    OtherKeyMiddle = 41,
    OtherKeyTail = 42,
    SimulatedKeyInUse = 43,
    // Export and import of a grid's values.
    ExportFailed = 44,
    ImportFailed = 45,
    FileHolds = 46,        // %1 the values in the file, %2 those the table takes
    ClipboardCleared = 47, // follows KeyCopied in the same box
    Exported = 48,         // followed by the file's name
    NoNumberInRow = 49,
};

// Captions of the window's controls; 0 to 4 are the pages, in their order.
enum Caption {
    PropertiesPage = 0,
    MemoryPage = 1,
    CounterPage = 2,
    CryptographyPage = 3,
    OptionsPage = 4,
    ModuleGroup = 5,
    TypeCaption = 6,
    SerialNumberCaption = 7,
    ProductIdCaption = 8,
    VersionsGroup = 9,
    ModuleSoftwareCaption = 10,
    ModuleHardwareCaption = 11,
    LibraryCaption = 12,
    WriteProductIdButton = 13,
    ReadPropertiesButton = 14,
    ReadMemoryButton = 15,
    WriteMemoryButton = 16,
    ReadCounterButton = 17,
    WriteCounterButton = 18,
    UseKeyCaption = 19,
    KeyGroup = 20,
    WriteKeyButton = 21,
    CipherGroup = 22,
    EncryptButton = 23,
    DecryptButton = 24,
    LanguageCaption = 27,
    RadixGroup = 28,
    DecimalCaption = 29,
    HexadecimalCaption = 30,
    AddressHeader = 31,
    MemoryValueHeader = 32,
    CounterNumberHeader = 33,
    CounterValueHeader = 34,
    InputDataCaption = 35,
    ResultDataCaption = 36,
    GenerateKeyButton = 37,
    // The grids' context menu.
    ExportCaption = 38,
    ImportCaption = 39,
    CopyCaption = 40,
    PasteCaption = 41,
};

// Entries of the help table. Names with %1 take a number.
enum Help {
    ProductIdName = 0,
    KeyWordName = 1,    // %1 of 4
    InputWordName = 2,  // %1
    ResultWordName = 3, // %1
    KeySlotName = 4,
    LanguageName = 5,
    MemoryName = 6,
    CountersName = 7,
    RadixName = 8,
    StatusName = 9,
    FirstButtonTip = 10, // the buttons' tooltips, in the order of TForm1::buttonsWithTips()
    PagesName = 20,
    LogoName = 21,
    // What a screen reader reads after a control's name.
    ProductIdDescription = 22,
    KeyWordDescription = 23,    // %1 of 4
    InputWordDescription = 24,  // %1
    ResultWordDescription = 25, // %1
    NoInputCellDescription = 26,
    // The tab bar's scroll buttons, hidden while every tab fits.
    ScrollTabsLeftName = 27,
    ScrollTabsRightName = 28,
    // A value cell of the grids, and its editor, by the word's or counter's number (%1).
    WordCellName = 29,
    CounterCellName = 30,
    // What a screen reader reads after the name of the combo boxes, the radix buttons and the pages' tabs.
    KeySlotDescription = 31,
    LanguageDescription = 32,
    DecimalDescription = 33,
    HexadecimalDescription = 34,
    FirstPageDescription = 35, // the five pages', in their order
};

// Error texts that are not device codes.
enum ErrorText { MemoryNotRead = 10, CountersNotRead = 11 };

// Texts put straight into the status line, the same in both languages.
inline constexpr const char* kDirectError = "Error!";
inline constexpr const char* kReadError = "Read Error!";
inline constexpr const char* kWriteError = "Write Error!";
inline constexpr const char* kBlank = " ";

} // namespace texts
