// The English and German texts of the window, constant data built by the compiler. The English are marked for
// the catalogues (translations/*.ts, a context for each table), through which every program says them; the
// German kept here are the tables' own, and a test holds the catalogue's German the same. The sources are UTF-8;
// the blanks inside the quotes belong to the texts (pieces that are joined with numbers begin or end with one).
#include "text/TextTables.hpp"
#include "text/Marked.hpp"
#include "text/Speech.hpp"

#include <utility>

namespace texts {

namespace {

// One entry as it is written below: its place in the table, then both languages side by side. The
// views point at string literals, which live as long as the program; a view of a temporary string
// would dangle.
struct Text {
    int number;
    std::string_view english;
    std::string_view german;
};

// A table from its entries, made by the compiler: an entry outside the table or given twice does not build.
template <size_t N>
consteval Table tableOf(const Text (&entries)[N])
{
    // Value-initialised, so each place starts as an empty view. That emptiness does two jobs: it
    // marks a place as still free for the check below, and it is what entry() gives for a number
    // without a text.
    Table table{};
    // N is deduced from the array, so entries can be added or removed without keeping a count.
    // Their order in the source does not matter, since the number alone decides the place.
    for (const Text& t : entries) {
        // The range is tested first, so the index is valid when the place is read. In a consteval
        // function a throw that is reached keeps the call from being a constant expression, so the
        // build stops and nothing is thrown at run time. With kEntries at 50, number 49 is the
        // last one accepted. A place counts as taken by its English text, so an entry needs one
        // that is not empty.
        if (t.number < 0 || t.number >= kEntries || !table[0][static_cast<size_t>(t.number)].empty())
            throw "a text's number is outside the table or given twice";
        table[0][static_cast<size_t>(t.number)] = t.english;
        table[1][static_cast<size_t>(t.number)] = t.german;
    }
    return table;
}

constexpr Text kCaptionTexts[] = {
    {PropertiesPage, KRV_TEXT("texts::Captions", "Properties"), "Eigenschaften"},
    {MemoryPage, KRV_TEXT("texts::Captions", "Memory"), "Speicher"},
    {CounterPage, KRV_TEXT("texts::Captions", "Counter"), "Zähler"},
    {CryptographyPage, KRV_TEXT("texts::Captions", "Cryptography"), "Kryptographie"},
    {OptionsPage, KRV_TEXT("texts::Captions", "Options"), "Optionen"},
    {ModuleGroup, KRV_TEXT("texts::Captions", "Modul"), "Modul"},
    {TypeCaption, KRV_TEXT("texts::Captions", "Type"), "Typ"},
    {SerialNumberCaption, KRV_TEXT("texts::Captions", "Serial Number"), "Seriennummer"},
    {ProductIdCaption, KRV_TEXT("texts::Captions", "Product ID"), "Product ID"},
    {VersionsGroup, KRV_TEXT("texts::Captions", "Versions"), "Versionen"},
    {ModuleSoftwareCaption, KRV_TEXT("texts::Captions", "Modul Software"), "Modul Software"},
    {ModuleHardwareCaption, KRV_TEXT("texts::Captions", "Modul Hardware"), "Modul Hardware"},
    {LibraryCaption, KRV_TEXT("texts::Captions", "API/Library"), "API/Bibliothek"},
    {WriteProductIdButton, KRV_TEXT("texts::Captions", "Write Product ID"), "Schreibe Product ID"},
    {ReadPropertiesButton, KRV_TEXT("texts::Captions", "Read Properties"), "Lese Eigenschaften"},
    {ReadMemoryButton, KRV_TEXT("texts::Captions", "Read Memory"), "Lese Speicher"},
    {WriteMemoryButton, KRV_TEXT("texts::Captions", "Write Memory"), "Schreibe Speicher"},
    {ReadCounterButton, KRV_TEXT("texts::Captions", "Read Counter"), "Lese Zähler"},
    {WriteCounterButton, KRV_TEXT("texts::Captions", "Write Counter"), "Schreibe Zähler"},
    {UseKeyCaption, KRV_TEXT("texts::Captions", "Use Key No.:"), "Benutze Schlüssel Nr.:"},
    {KeyGroup, KRV_TEXT("texts::Captions", "128-Bit Key"), "128-Bit Schlüssel"},
    {WriteKeyButton, KRV_TEXT("texts::Captions", "Write Key"), "Schreibe Schlüssel "},
    {CipherGroup, KRV_TEXT("texts::Captions", "Data En-/Decryption"), "Daten Ver-/Entschlüsseln"},
    {EncryptButton, KRV_TEXT("texts::Captions", "Encrypt Data"), "Verschlüssel Daten"},
    {DecryptButton, KRV_TEXT("texts::Captions", "Decrypt Data"), "Entschlüssel Daten"},
    {LanguageCaption, KRV_TEXT("texts::Captions", "Select Language"), "Sprachauswahl"},
    {RadixGroup, KRV_TEXT("texts::Captions", "Number Radix"), "Zahlendarstellung"},
    {DecimalCaption, KRV_TEXT("texts::Captions", "Decimal"), "Dezimal"},
    {HexadecimalCaption, KRV_TEXT("texts::Captions", "Hexadecimal"), "Hexadezimal"},
    {AddressHeader, KRV_TEXT("texts::Captions", "Addr."), "Adr."},
    {MemoryValueHeader, KRV_TEXT("texts::Captions", "Value"), "Wert"},
    {CounterNumberHeader, KRV_TEXT("texts::Captions", "No."), "Nu."},
    {CounterValueHeader, KRV_TEXT("texts::Captions", "Value"), "Wert"},
    {InputDataCaption, KRV_TEXT("texts::Captions", "64-Bit Input Data"), "64-Bit Eingabe-Daten"},
    {ResultDataCaption, KRV_TEXT("texts::Captions", "64-Bit Result Data"), "64-Bit Ergebnis-Daten"},
    {GenerateKeyButton, KRV_TEXT("texts::Captions", "Generate Random Key"), "Erzeuge Zufalls-Schlüssel"},
    {ExportCaption, KRV_TEXT("texts::Captions", "Export…"), "Exportieren…"},
    {ImportCaption, KRV_TEXT("texts::Captions", "Import…"), "Importieren…"},
    {CopyCaption, KRV_TEXT("texts::Captions", "Copy"), "Kopieren"},
    {PasteCaption, KRV_TEXT("texts::Captions", "Paste"), "Einfügen"},
};

constexpr Text kStatusTexts[] = {
    {KeyFound, KRV_TEXT("texts::Status", "Keravon found!"), "Keravon gefunden!"},
    {ProductIdWritten, KRV_TEXT("texts::Status", "Product ID successfully written!"),
     "Product ID erfolgreich geschrieben!"},
    {DataRead, KRV_TEXT("texts::Status", "Data successful read!"), "Daten erfolgreich gelesen!"},
    {DataWritten, KRV_TEXT("texts::Status", "Data successful written!"), "Daten erfolgreich geschrieben!"},
    {CounterRead, KRV_TEXT("texts::Status", "Counter successfully read!"), "Zähler erfolgreich gelesen!"},
    {CounterWritten, KRV_TEXT("texts::Status", "Counter successfully written!"), "Zähler erfolgreich geschrieben!"},
    {EncryptionDone, KRV_TEXT("texts::Status", "Encryption successful!"), "Verschlüsselung erfolgreich!"},
    {DecryptionDone, KRV_TEXT("texts::Status", "Decryption successful!"), "Entschlüsselung erfolgreich!"},
    {KeyWritten, KRV_TEXT("texts::Status", "Key successfully written!"), "Schlüssel erfolgreich geschrieben!"},
    {ReadingData, KRV_TEXT("texts::Status", "Reading Data ..."), "Lese Daten ..."},
    {WritingData, KRV_TEXT("texts::Status", "Writing Data ..."), "Schreibe Daten ..."},
    {ReadingCounter, KRV_TEXT("texts::Status", "Reading Counter "), "Lese Zähler "},
    {WritingCounter, KRV_TEXT("texts::Status", "Writing Counter "), "Schreibe Zähler "},
    {NotSupported, KRV_TEXT("texts::Status", "Function not supported by attached Modul!"),
     "Funktion wird von Modul nicht unterstützt!"},
    {InvalidInputHead, KRV_TEXT("texts::Status", "Input invalid! Please enter Numbers between "),
     "Eingabe fehlerhaft! Bitte geben Sie Zahlen zwischen "},
    {InvalidInputAnd, KRV_TEXT("texts::Status", " and "), " und "},
    {InvalidInputTail, KRV_TEXT("texts::Status", " !"), " ein!"},
    {ErrorTitle, KRV_TEXT("texts::Status", "Keravon Manager: Error!"), "Keravon Manager: Fehler!"},
    {InfoTitle, KRV_TEXT("texts::Status", "Keravon Manager: Info"), "Keravon Manager: Information"},
    {QuestionTitle, KRV_TEXT("texts::Status", "Keravon Manager: Question"), "Keravon Manager: Frage"},
    {KeyCopied, KRV_TEXT("texts::Status", "Key was also copied to Clipboard!"),
     "Der Schlüssel wurde ebenfalls in das Clipboard kopiert"},
    {ConfirmChange,
     KRV_TEXT("texts::Status", "You are about to make changes to the Keravon Modul! You want to continue?"),
     "Sie sind dabei Änderungen am Keravon Modul vorzunehmen! Möchten Sie fortfahren?"},
    {OtherKeyHead, KRV_TEXT("texts::Status", "The attached key (serial "),
     "Der angeschlossene Schlüssel (Seriennummer "},
    {OtherKeyMiddle, KRV_TEXT("texts::Status", ") is not the key that was read (serial "),
     ") ist nicht der gelesene Schlüssel (Seriennummer "},
    {OtherKeyTail, KRV_TEXT("texts::Status", "). Write everything shown to it?"),
     "). Alles Angezeigte auf ihn schreiben?"},
    {SimulatedKeyInUse, KRV_TEXT("texts::Status", "The simulated key is in use."),
     "Der simulierte Schlüssel wird verwendet."},
    {ExportFailed, KRV_TEXT("texts::Status", "Export failed: "), "Export fehlgeschlagen: "},
    {ImportFailed, KRV_TEXT("texts::Status", "Import failed: "), "Import fehlgeschlagen: "},
    {FileHolds, KRV_TEXT("texts::Status", "The file holds %1 values; this table takes %2."),
     "Die Datei enthält %1 Werte; diese Tabelle nimmt %2 auf."},
    {ClipboardCleared, KRV_TEXT("texts::Status", " It is removed from the clipboard in 30 seconds."),
     ". Er wird in 30 Sekunden aus dem Clipboard entfernt."},
    {Exported, KRV_TEXT("texts::Status", "Exported to "), "Exportiert nach "},
    {NoNumberInRow, KRV_TEXT("texts::Status", "no number in row "), "keine Zahl in Zeile "},
};

// By the device's answer (1 to 8), then the window's own.
constexpr Text kErrorTexts[] = {
    {1, KRV_TEXT("texts::Errors", "Keravon not found!"), "Keravon nicht gefunden!"},
    {2, KRV_TEXT("texts::Errors", "LPT-Port busy!"), "LPT-Port belegt!"},
    {3, KRV_TEXT("texts::Errors", "LPT-Port open Error!"), "LPT-Port Fehler beim Öffnen!"},
    {4, KRV_TEXT("texts::Errors", "LPT-Port not found!"), "LPT-Port nicht gefunden!"},
    {7, KRV_TEXT("texts::Errors", "Function not supported by Modul!"), "Funktion von Modul nicht unterstützt!"},
    {8, KRV_TEXT("texts::Errors", "Function Parameter invalid!"), "Funktions-Parameter ungültig!"},
    {MemoryNotRead, KRV_TEXT("texts::Errors", "Before writing memory has to be read!"),
     "Vor dem Schreiben muss Speicher gelesen werden!"},
    {CountersNotRead, KRV_TEXT("texts::Errors", "Before writing counters have to be read!"),
     "Vor dem Schreiben müssen Zähler gelesen werden!"},
};

constexpr Text kHelpTexts[] = {
    {ProductIdName, KRV_TEXT("texts::Help", "Product ID"), "Product ID"},
    {KeyWordName, KRV_TEXT("texts::Help", "Key word %1 of 4"), "Schlüsselwort %1 von 4"},
    {InputWordName, KRV_TEXT("texts::Help", "Input word %1"), "Eingabewort %1"},
    {ResultWordName, KRV_TEXT("texts::Help", "Result word %1"), "Ergebniswort %1"},
    {KeySlotName, KRV_TEXT("texts::Help", "Key slot"), "Schlüsselplatz"},
    {LanguageName, KRV_TEXT("texts::Help", "Language"), "Sprache"},
    {MemoryName, KRV_TEXT("texts::Help", "Data memory"), "Datenspeicher"},
    {CountersName, KRV_TEXT("texts::Help", "Counters"), "Zähler"},
    {RadixName, KRV_TEXT("texts::Help", "Number radix"), "Zahlendarstellung"},
    {StatusName, KRV_TEXT("texts::Help", "Status"), "Status"},
    {FirstButtonTip, KRV_TEXT("texts::Help", "Writes the product ID in the field to the attached key"),
     "Schreibt die Product ID aus dem Feld auf den angeschlossenen Schlüssel"},
    {FirstButtonTip + 1, KRV_TEXT("texts::Help", "Reads the attached key's properties"),
     "Liest die Eigenschaften des angeschlossenen Schlüssels"},
    {FirstButtonTip + 2, KRV_TEXT("texts::Help", "Reads the key's data memory into the table"),
     "Liest den Datenspeicher des Schlüssels in die Tabelle"},
    {FirstButtonTip + 3, KRV_TEXT("texts::Help", "Writes the changed blocks of the table to the key"),
     "Schreibt die geänderten Blöcke der Tabelle auf den Schlüssel"},
    {FirstButtonTip + 4, KRV_TEXT("texts::Help", "Reads the key's counters into the table"),
     "Liest die Zähler des Schlüssels in die Tabelle"},
    {FirstButtonTip + 5, KRV_TEXT("texts::Help", "Writes every counter of the table to the key"),
     "Schreibt alle Zähler der Tabelle auf den Schlüssel"},
    {FirstButtonTip + 6, KRV_TEXT("texts::Help", "Writes the 128-bit key into the chosen key slot"),
     "Schreibt den 128-Bit-Schlüssel in den gewählten Schlüsselplatz"},
    {FirstButtonTip + 7, KRV_TEXT("texts::Help", "Makes a random key and puts it on the clipboard for 30 seconds"),
     "Erzeugt einen Zufallsschlüssel und legt ihn für 30 Sekunden in das Clipboard"},
    {FirstButtonTip + 8,
     KRV_TEXT("texts::Help", "Lets the key encrypt the input block with the key in the chosen slot"),
     "Lässt den Schlüssel den Eingabeblock mit dem Schlüssel des gewählten Platzes verschlüsseln"},
    {FirstButtonTip + 9,
     KRV_TEXT("texts::Help", "Lets the key decrypt the input block with the key in the chosen slot"),
     "Lässt den Schlüssel den Eingabeblock mit dem Schlüssel des gewählten Platzes entschlüsseln"},
    {PagesName, KRV_TEXT("texts::Help", "Pages"), "Seiten"},
    {LogoName, KRV_TEXT("texts::Help", "Keravon Manager logo"), "Logo von Keravon Manager"},
    {ProductIdDescription, KRV_TEXT("texts::Help", "The product ID that Write Product ID puts on the key"),
     "Die Product ID, die Schreibe Product ID auf den Schlüssel schreibt"},
    {KeyWordDescription, KRV_TEXT("texts::Help", "Part %1 of the 128-bit key for the chosen key slot"),
     "Teil %1 des 128-Bit-Schlüssels für den gewählten Schlüsselplatz"},
    {InputWordDescription, KRV_TEXT("texts::Help", "Word %1 of the 64-bit block to encrypt or decrypt"),
     "Wort %1 des 64-Bit-Blocks zum Ver- oder Entschlüsseln"},
    {ResultWordDescription, KRV_TEXT("texts::Help", "Word %1 of the key's answer, read only"),
     "Wort %1 der Antwort des Schlüssels, nur lesbar"},
    {NoInputCellDescription, KRV_TEXT("texts::Help", "After the last whole block: takes no input"),
     "Nach dem letzten ganzen Block: keine Eingabe"},
    {ScrollTabsLeftName, KRV_TEXT("texts::Help", "Scroll the tabs left"), "Reiter nach links blättern"},
    {ScrollTabsRightName, KRV_TEXT("texts::Help", "Scroll the tabs right"), "Reiter nach rechts blättern"},
    {WordCellName, KRV_TEXT("texts::Help", "Word %1"), "Wort %1"},
    {CounterCellName, KRV_TEXT("texts::Help", "Counter %1"), "Zähler %1"},
    {KeySlotDescription, KRV_TEXT("texts::Help", "The key slot that Write Key, Encrypt Data and Decrypt Data use"),
     "Der Schlüsselplatz, den Schreibe Schlüssel, Verschlüssel Daten und Entschlüssel Daten nutzen"},
    {LanguageDescription, KRV_TEXT("texts::Help", "The language of the window's texts"),
     "Die Sprache der Texte des Fensters"},
    {DecimalDescription, KRV_TEXT("texts::Help", "Shows and reads the values as decimal numbers"),
     "Zeigt und liest die Werte als Dezimalzahlen"},
    {HexadecimalDescription, KRV_TEXT("texts::Help", "Shows and reads the values as hexadecimal numbers"),
     "Zeigt und liest die Werte als Hexadezimalzahlen"},
    {FirstPageDescription, KRV_TEXT("texts::Help", "The key's type, serial number, versions and product ID"),
     "Typ, Seriennummer, Versionen und Product ID des Schlüssels"},
    {FirstPageDescription + 1, KRV_TEXT("texts::Help", "The key's data memory, read and written by block"),
     "Der Datenspeicher des Schlüssels, blockweise gelesen und geschrieben"},
    {FirstPageDescription + 2, KRV_TEXT("texts::Help", "The key's counters, read and written"),
     "Die Zähler des Schlüssels, gelesen und geschrieben"},
    {FirstPageDescription + 3, KRV_TEXT("texts::Help", "The keys in the key slots and the key's own cipher"),
     "Die Schlüssel der Schlüsselplätze und die Verschlüsselung des Schlüssels"},
    {FirstPageDescription + 4, KRV_TEXT("texts::Help", "The language and how numbers are shown"),
     "Die Sprache und wie Zahlen gezeigt werden"},
};

// Being constexpr, the four tables are finished before the program starts: code running during
// static initialisation can read them, and threads need no lock.
constexpr Table kCaptions = tableOf(kCaptionTexts);
constexpr Table kStatus = tableOf(kStatusTexts);
constexpr Table kErrors = tableOf(kErrorTexts);
constexpr Table kHelp = tableOf(kHelpTexts);

} // namespace

// The reference stays valid for the whole run, so a caller may keep it, and the views in it,
// without copying.
const Table& captionTable()
{
    return kCaptions;
}

// Hands out pieces and placeholders as they are stored; joining them and putting values in is left
// to the caller.
const Table& statusTable()
{
    return kStatus;
}

// Indexed by the device's code itself, without an offset: code 8 is entry 8. Codes 5 and 6 have no
// text here and give an empty one. MemoryNotRead and CountersNotRead sit at 10 and 11, above the
// device's 1 to 8, so the two kinds share one table without meeting.
const Table& errorTable()
{
    return kErrors;
}

// Each table has its own numbering, and the plain enums convert to int, so a number from another
// enum compiles but fetches an unrelated text: 4 is KeySlotName here and OptionsPage in the
// captions.
const Table& helpTable()
{
    return kHelp;
}

// For example, entry(errorTable(), 1, 8) gives "Funktions-Parameter ungültig!", while number 5 in
// that table, number 50 or language 2 give an empty string. The result does not tell an empty
// place from a bad number.
std::string entry(const Table& table, int language, int number)
{
    // Needed because the array's [] does not check its index. Negative values are caught while
    // still int; cast to size_t, -1 would become a huge index.
    if (language < 0 || language >= kLanguages || number < 0 || number >= kEntries)
        return {};
    // Makes a copy, so the caller can append to the text without touching the table.
    return std::string(table[static_cast<size_t>(language)][static_cast<size_t>(number)]);
}

std::string said(const Table& table, int number)
{
    static const std::array<std::pair<const Table*, const char*>, 4> kContexts = {{{&kCaptions, "texts::Captions"},
                                                                                   {&kStatus, "texts::Status"},
                                                                                   {&kErrors, "texts::Errors"},
                                                                                   {&kHelp, "texts::Help"}}};
    const std::string english = entry(table, 0, number);
    for (const auto& [known, context] : kContexts) {
        if (known == &table && !english.empty())
            return text::said(context, english.c_str());
    }
    return english;
}

} // namespace texts
