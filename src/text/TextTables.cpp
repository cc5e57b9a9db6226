// The English and German texts of the window, constant data built by the compiler. The sources are UTF-8;
// the blanks inside the quotes belong to the texts (pieces that are joined with numbers begin or end with one).
#include "text/TextTables.hpp"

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

// Places 25, 26 and those from 42 on have no caption and stay empty. Words that are the same in
// both languages are still written twice, because entry() does not fall back to English: an empty
// German text would come out empty.
constexpr Text kCaptionTexts[] = {
    {PropertiesPage, "Properties", "Eigenschaften"},
    {MemoryPage, "Memory", "Speicher"},
    {CounterPage, "Counter", "Zähler"},
    {CryptographyPage, "Cryptography", "Kryptographie"},
    {OptionsPage, "Options", "Optionen"},
    {ModuleGroup, "Modul", "Modul"},
    {TypeCaption, "Type", "Typ"},
    {SerialNumberCaption, "Serial Number", "Seriennummer"},
    {ProductIdCaption, "Product ID", "Product ID"},
    {VersionsGroup, "Versions", "Versionen"},
    {ModuleSoftwareCaption, "Modul Software", "Modul Software"},
    {ModuleHardwareCaption, "Modul Hardware", "Modul Hardware"},
    {LibraryCaption, "API/Library", "API/Bibliothek"},
    {WriteProductIdButton, "Write Product ID", "Schreibe Product ID"},
    {ReadPropertiesButton, "Read Properties", "Lese Eigenschaften"},
    {ReadMemoryButton, "Read Memory", "Lese Speicher"},
    {WriteMemoryButton, "Write Memory", "Schreibe Speicher"},
    {ReadCounterButton, "Read Counter", "Lese Zähler"},
    {WriteCounterButton, "Write Counter", "Schreibe Zähler"},
    {UseKeyCaption, "Use Key No.:", "Benutze Schlüssel Nr.:"},
    {KeyGroup, "128-Bit Key", "128-Bit Schlüssel"},
    {WriteKeyButton, "Write Key", "Schreibe Schlüssel "},
    {CipherGroup, "Data En-/Decryption", "Daten Ver-/Entschlüsseln"},
    {EncryptButton, "Encrypt Data", "Verschlüssel Daten"},
    {DecryptButton, "Decrypt Data", "Entschlüssel Daten"},
    {LanguageCaption, "Select Language", "Sprachauswahl"},
    {RadixGroup, "Number Radix", "Zahlendarstellung"},
    {DecimalCaption, "Decimal", "Dezimal"},
    {HexadecimalCaption, "Hexadecimal", "Hexadezimal"},
    {AddressHeader, "Addr.", "Adr."},
    {MemoryValueHeader, "Value", "Wert"},
    {CounterNumberHeader, "No.", "Nu."},
    {CounterValueHeader, "Value", "Wert"},
    {InputDataCaption, "64-Bit Input Data", "64-Bit Eingabe-Daten"},
    {ResultDataCaption, "64-Bit Result Data", "64-Bit Ergebnis-Daten"},
    {GenerateKeyButton, "Generate Random Key", "Erzeuge Zufalls-Schlüssel"},
    {ExportCaption, "Export…", "Exportieren…"},
    {ImportCaption, "Import…", "Importieren…"},
    {CopyCaption, "Copy", "Kopieren"},
    {PasteCaption, "Paste", "Einfügen"},
};

// Several texts are pieces around values, and the pieces must make a sentence in both languages.
// With 0 and 255, the InvalidInput pieces end in "between 0 and 255 !" and "zwischen 0 und 255
// ein!", so the German tail carries the end of the verb. ClipboardCleared follows KeyCopied: in
// English the first ends with "!" and the second begins with a blank, in German the first has no
// end mark and the second begins with the full stop. Change such pieces together. Places 22 to 39
// are empty.
constexpr Text kStatusTexts[] = {
    {KeyFound, "Keravon found!", "Keravon gefunden!"},
    {ProductIdWritten, "Product ID successfully written!", "Product ID erfolgreich geschrieben!"},
    {DataRead, "Data successful read!", "Daten erfolgreich gelesen!"},
    {DataWritten, "Data successful written!", "Daten erfolgreich geschrieben!"},
    {CounterRead, "Counter successfully read!", "Zähler erfolgreich gelesen!"},
    {CounterWritten, "Counter successfully written!", "Zähler erfolgreich geschrieben!"},
    {EncryptionDone, "Encryption successful!", "Verschlüsselung erfolgreich!"},
    {DecryptionDone, "Decryption successful!", "Entschlüsselung erfolgreich!"},
    {KeyWritten, "Key successfully written!", "Schlüssel erfolgreich geschrieben!"},
    {ReadingData, "Reading Data ...", "Lese Daten ..."},
    {WritingData, "Writing Data ...", "Schreibe Daten ..."},
    {ReadingCounter, "Reading Counter ", "Lese Zähler "},
    {WritingCounter, "Writing Counter ", "Schreibe Zähler "},
    {NotSupported, "Function not supported by attached Modul!", "Funktion wird von Modul nicht unterstützt!"},
    {InvalidInputHead, "Input invalid! Please enter Numbers between ",
     "Eingabe fehlerhaft! Bitte geben Sie Zahlen zwischen "},
    {InvalidInputAnd, " and ", " und "},
    {InvalidInputTail, " !", " ein!"},
    {ErrorTitle, "Keravon Manager: Error!", "Keravon Manager: Fehler!"},
    {InfoTitle, "Keravon Manager: Info", "Keravon Manager: Information"},
    {QuestionTitle, "Keravon Manager: Question", "Keravon Manager: Frage"},
    {KeyCopied, "Key was also copied to Clipboard!", "Der Schlüssel wurde ebenfalls in das Clipboard kopiert"},
    {ConfirmChange, "You are about to make changes to the Keravon Modul! You want to continue?",
     "Sie sind dabei Änderungen am Keravon Modul vorzunehmen! Möchten Sie fortfahren?"},
    {OtherKeyHead, "The attached key (serial ", "Der angeschlossene Schlüssel (Seriennummer "},
    {OtherKeyMiddle, ") is not the key that was read (serial ", ") ist nicht der gelesene Schlüssel (Seriennummer "},
    {OtherKeyTail, "). Write everything shown to it?", "). Alles Angezeigte auf ihn schreiben?"},
    {SimulatedKeyInUse, "The simulated key is in use.", "Der simulierte Schlüssel wird verwendet."},
    {ExportFailed, "Export failed: ", "Export fehlgeschlagen: "},
    {ImportFailed, "Import failed: ", "Import fehlgeschlagen: "},
    {FileHolds, "The file holds %1 values; this table takes %2.",
     "Die Datei enthält %1 Werte; diese Tabelle nimmt %2 auf."},
    {ClipboardCleared, " It is removed from the clipboard in 30 seconds.",
     ". Er wird in 30 Sekunden aus dem Clipboard entfernt."},
    {Exported, "Exported to ", "Exportiert nach "},
    {NoNumberInRow, "no number in row ", "keine Zahl in Zeile "},
};

// By the device's answer (1 to 8), then the window's own.
constexpr Text kErrorTexts[] = {
    {1, "Keravon not found!", "Keravon nicht gefunden!"},
    {2, "LPT-Port busy!", "LPT-Port belegt!"},
    {3, "LPT-Port open Error!", "LPT-Port Fehler beim Öffnen!"},
    {4, "LPT-Port not found!", "LPT-Port nicht gefunden!"},
    {7, "Function not supported by Modul!", "Funktion von Modul nicht unterstützt!"},
    {8, "Function Parameter invalid!", "Funktions-Parameter ungültig!"},
    {MemoryNotRead, "Before writing memory has to be read!", "Vor dem Schreiben muss Speicher gelesen werden!"},
    {CountersNotRead, "Before writing counters have to be read!", "Vor dem Schreiben müssen Zähler gelesen werden!"},
};

// A text with %1 needs it in both languages, or the number is lost in one. The tooltips fill ten
// places from FirstButtonTip, 10 to 19, and PagesName is 20: an eleventh tooltip would claim that
// place and not build. The page descriptions run from 35 to 39. Both groups follow the order of
// the buttons and pages, so a change of that order needs the texts here moved as well.
constexpr Text kHelpTexts[] = {
    {ProductIdName, "Product ID", "Product ID"},
    {KeyWordName, "Key word %1 of 4", "Schlüsselwort %1 von 4"},
    {InputWordName, "Input word %1", "Eingabewort %1"},
    {ResultWordName, "Result word %1", "Ergebniswort %1"},
    {KeySlotName, "Key slot", "Schlüsselplatz"},
    {LanguageName, "Language", "Sprache"},
    {MemoryName, "Data memory", "Datenspeicher"},
    {CountersName, "Counters", "Zähler"},
    {RadixName, "Number radix", "Zahlendarstellung"},
    {StatusName, "Status", "Status"},
    {FirstButtonTip, "Writes the product ID in the field to the attached key",
     "Schreibt die Product ID aus dem Feld auf den angeschlossenen Schlüssel"},
    {FirstButtonTip + 1, "Reads the attached key's properties",
     "Liest die Eigenschaften des angeschlossenen Schlüssels"},
    {FirstButtonTip + 2, "Reads the key's data memory into the table",
     "Liest den Datenspeicher des Schlüssels in die Tabelle"},
    {FirstButtonTip + 3, "Writes the changed blocks of the table to the key",
     "Schreibt die geänderten Blöcke der Tabelle auf den Schlüssel"},
    {FirstButtonTip + 4, "Reads the key's counters into the table", "Liest die Zähler des Schlüssels in die Tabelle"},
    {FirstButtonTip + 5, "Writes every counter of the table to the key",
     "Schreibt alle Zähler der Tabelle auf den Schlüssel"},
    {FirstButtonTip + 6, "Writes the 128-bit key into the chosen key slot",
     "Schreibt den 128-Bit-Schlüssel in den gewählten Schlüsselplatz"},
    {FirstButtonTip + 7, "Makes a random key and puts it on the clipboard for 30 seconds",
     "Erzeugt einen Zufallsschlüssel und legt ihn für 30 Sekunden in das Clipboard"},
    {FirstButtonTip + 8, "Lets the key encrypt the input block with the key in the chosen slot",
     "Lässt den Schlüssel den Eingabeblock mit dem Schlüssel des gewählten Platzes verschlüsseln"},
    {FirstButtonTip + 9, "Lets the key decrypt the input block with the key in the chosen slot",
     "Lässt den Schlüssel den Eingabeblock mit dem Schlüssel des gewählten Platzes entschlüsseln"},
    {PagesName, "Pages", "Seiten"},
    {LogoName, "Keravon Manager logo", "Logo von Keravon Manager"},
    {ProductIdDescription, "The product ID that Write Product ID puts on the key",
     "Die Product ID, die Schreibe Product ID auf den Schlüssel schreibt"},
    {KeyWordDescription, "Part %1 of the 128-bit key for the chosen key slot",
     "Teil %1 des 128-Bit-Schlüssels für den gewählten Schlüsselplatz"},
    {InputWordDescription, "Word %1 of the 64-bit block to encrypt or decrypt",
     "Wort %1 des 64-Bit-Blocks zum Ver- oder Entschlüsseln"},
    {ResultWordDescription, "Word %1 of the key's answer, read only", "Wort %1 der Antwort des Schlüssels, nur lesbar"},
    {NoInputCellDescription, "After the last whole block: takes no input",
     "Nach dem letzten ganzen Block: keine Eingabe"},
    {ScrollTabsLeftName, "Scroll the tabs left", "Reiter nach links blättern"},
    {ScrollTabsRightName, "Scroll the tabs right", "Reiter nach rechts blättern"},
    {WordCellName, "Word %1", "Wort %1"},
    {CounterCellName, "Counter %1", "Zähler %1"},
    {KeySlotDescription, "The key slot that Write Key, Encrypt Data and Decrypt Data use",
     "Der Schlüsselplatz, den Schreibe Schlüssel, Verschlüssel Daten und Entschlüssel Daten nutzen"},
    {LanguageDescription, "The language of the window's texts", "Die Sprache der Texte des Fensters"},
    {DecimalDescription, "Shows and reads the values as decimal numbers",
     "Zeigt und liest die Werte als Dezimalzahlen"},
    {HexadecimalDescription, "Shows and reads the values as hexadecimal numbers",
     "Zeigt und liest die Werte als Hexadezimalzahlen"},
    {FirstPageDescription, "The key's type, serial number, versions and product ID",
     "Typ, Seriennummer, Versionen und Product ID des Schlüssels"},
    {FirstPageDescription + 1, "The key's data memory, read and written by block",
     "Der Datenspeicher des Schlüssels, blockweise gelesen und geschrieben"},
    {FirstPageDescription + 2, "The key's counters, read and written",
     "Die Zähler des Schlüssels, gelesen und geschrieben"},
    {FirstPageDescription + 3, "The keys in the key slots and the key's own cipher",
     "Die Schlüssel der Schlüsselplätze und die Verschlüsselung des Schlüssels"},
    {FirstPageDescription + 4, "The language and how numbers are shown", "Die Sprache und wie Zahlen gezeigt werden"},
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

} // namespace texts
