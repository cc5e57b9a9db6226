// The English and German texts of the window. The sources are UTF-8; the blanks inside the quotes belong to
// the texts (pieces that are joined with numbers begin or end with one).
#include "text/TextTables.hpp"

namespace texts {

namespace {

Table g_captions;
Table g_status;
Table g_errors;

void put(Table& t, int number, const char* english, const char* german)
{
    t[0][static_cast<size_t>(number)] = english;
    t[1][static_cast<size_t>(number)] = german;
}

} // namespace

Table& captionTable()
{
    return g_captions;
}

Table& statusTable()
{
    return g_status;
}

Table& errorTable()
{
    return g_errors;
}

Table& helpTable()
{
    static Table help;
    return help;
}

const std::string& entry(const Table& table, int language, int number)
{
    static const std::string kEmpty;
    if (language < 0 || language >= kLanguages || number < 0 || number >= kEntries)
        return kEmpty;
    return table[static_cast<size_t>(language)][static_cast<size_t>(number)];
}

void fillCaptionTable(Table& t)
{
    put(t, 0, "Properties", "Eigenschaften");
    put(t, 1, "Memory", "Speicher");
    put(t, 2, "Counter", "Zähler");
    put(t, 3, "Cryptography", "Kryptographie");
    put(t, 4, "Options", "Optionen");
    put(t, 5, "Modul", "Modul");
    put(t, 6, "Type", "Typ");
    put(t, 7, "Serial Number", "Seriennummer");
    put(t, 8, "Product ID", "Product ID");
    put(t, 9, "Versions", "Versionen");
    put(t, 10, "Modul Software", "Modul Software");
    put(t, 11, "Modul Hardware", "Modul Hardware");
    put(t, 12, "API/Library", "API/Bibliothek");
    put(t, 13, "Write Product ID", "Schreibe Product ID");
    put(t, 14, "Read Properties", "Lese Eigenschaften");
    put(t, 15, "Read Memory", "Lese Speicher");
    put(t, 16, "Write Memory", "Schreibe Speicher");
    put(t, 17, "Read Counter", "Lese Zähler");
    put(t, 18, "Write Counter", "Schreibe Zähler");
    put(t, 19, "Use Key No.:", "Benutze Schlüssel Nr.:");
    put(t, 20, "128-Bit Key", "128-Bit Schlüssel");
    put(t, 21, "Write Key", "Schreibe Schlüssel ");
    put(t, 22, "Data En-/Decryption", "Daten Ver-/Entschlüsseln");
    put(t, 23, "Encrypt Data", "Verschlüssel Daten");
    put(t, 24, "Decrypt Data", "Entschlüssel Daten");
    put(t, 27, "Select Language", "Sprachauswahl");
    put(t, 28, "Number Radix", "Zahlendarstellung");
    put(t, 29, "Decimal", "Dezimal");
    put(t, 30, "Hexadecimal", "Hexadezimal");
    put(t, 31, "Addr.", "Adr.");
    put(t, 32, "Value", "Wert");
    put(t, 33, "No.", "Nu.");
    put(t, 34, "Value", "Wert");
    put(t, 35, "64-Bit Input Data", "64-Bit Eingabe-Daten");
    put(t, 36, "64-Bit Result Data", "64-Bit Ergebnis-Daten");
    put(t, 37, "Generate Random Key", "Erzeuge Zufalls-Schlüssel");
    put(t, 38, "Export…", "Exportieren…");
    put(t, 39, "Import…", "Importieren…");
    put(t, 40, "Copy", "Kopieren");
    put(t, 41, "Paste", "Einfügen");
}

void fillStatusTable(Table& t)
{
    put(t, 0, "Keravon found!", "Keravon gefunden!");
    put(t, 1, "Product ID successfully written!", "Product ID erfolgreich geschrieben!");
    put(t, 2, "Data successful read!", "Daten erfolgreich gelesen!");
    put(t, 3, "Data successful written!", "Daten erfolgreich geschrieben!");
    put(t, 4, "Counter successfully read!", "Zähler erfolgreich gelesen!");
    put(t, 5, "Counter successfully written!", "Zähler erfolgreich geschrieben!");
    put(t, 6, "Encryption successful!", "Verschlüsselung erfolgreich!");
    put(t, 7, "Decryption successful!", "Entschlüsselung erfolgreich!");
    put(t, 8, "Key successfully written!", "Schlüssel erfolgreich geschrieben!");
    put(t, 9, "Reading Data ...", "Lese Daten ...");
    put(t, 10, "Writing Data ...", "Schreibe Daten ...");
    put(t, 11, "Reading Counter ", "Lese Zähler ");
    put(t, 12, "Writing Counter ", "Schreibe Zähler ");
    put(t, 13, "Function not supported by attached Modul!", "Funktion wird von Modul nicht unterstützt!");
    put(t, 14, "Input invalid! Please enter Numbers between ", "Eingabe fehlerhaft! Bitte geben Sie Zahlen zwischen ");
    put(t, 15, " and ", " und ");
    put(t, 16, " !", " ein!");
    put(t, 17, "Keravon Manager: Error!", "Keravon Manager: Fehler!");
    put(t, 18, "Keravon Manager: Info", "Keravon Manager: Information");
    put(t, 19, "Keravon Manager: Question", "Keravon Manager: Frage");
    put(t, 20, "Key was also copied to Clipboard!", "Der Schlüssel wurde ebenfalls in das Clipboard kopiert");
    put(t, 21, "You are about to make changes to the Keravon Modul! You want to continue?",
        "Sie sind dabei Änderungen am Keravon Modul vorzunehmen! Möchten Sie fortfahren?");
    put(t, 40, "The attached key (serial ", "Der angeschlossene Schlüssel (Seriennummer ");
    put(t, 41, ") is not the key that was read (serial ", ") ist nicht der gelesene Schlüssel (Seriennummer ");
    put(t, 42, "). Write everything shown to it?", "). Alles Angezeigte auf ihn schreiben?");
    put(t, 43, "The simulated key is in use.", "Der simulierte Schlüssel wird verwendet.");
    put(t, 44, "Export failed: ", "Export fehlgeschlagen: ");
    put(t, 45, "Import failed: ", "Import fehlgeschlagen: ");
    put(t, 46, "The file holds %1 values; this table takes %2.", "Die Datei enthält %1 Werte; diese Tabelle nimmt %2 auf.");
    put(t, 47, " It is removed from the clipboard in 30 seconds.", ". Er wird in 30 Sekunden aus dem Clipboard entfernt.");
    put(t, 48, "Exported to ", "Exportiert nach ");
    put(t, 49, "no number in row ", "keine Zahl in Zeile ");
}

void fillErrorTable(Table& t)
{
    put(t, 1, "Keravon not found!", "Keravon nicht gefunden!");
    put(t, 2, "LPT-Port busy!", "LPT-Port belegt!");
    put(t, 3, "LPT-Port open Error!", "LPT-Port Fehler beim Öffnen!");
    put(t, 4, "LPT-Port not found!", "LPT-Port nicht gefunden!");
    put(t, 7, "Function not supported by Modul!", "Funktion von Modul nicht unterstützt!");
    put(t, 8, "Function Parameter invalid!", "Funktions-Parameter ungültig!");
    put(t, 10, "Before writing memory has to be read!", "Vor dem Schreiben muss Speicher gelesen werden!");
    put(t, 11, "Before writing counters have to be read!", "Vor dem Schreiben müssen Zähler gelesen werden!");
}

void fillHelpTable(Table& t)
{
    put(t, 0, "Product ID", "Product ID");
    put(t, 1, "Key word %1 of 4", "Schlüsselwort %1 von 4");
    put(t, 2, "Input word %1", "Eingabewort %1");
    put(t, 3, "Result word %1", "Ergebniswort %1");
    put(t, 4, "Key slot", "Schlüsselplatz");
    put(t, 5, "Language", "Sprache");
    put(t, 6, "Data memory", "Datenspeicher");
    put(t, 7, "Counters", "Zähler");
    put(t, 8, "Number radix", "Zahlendarstellung");
    put(t, 9, "Status", "Status");
    put(t, 10, "Writes the product ID in the field to the attached key",
        "Schreibt die Product ID aus dem Feld auf den angeschlossenen Schlüssel");
    put(t, 11, "Reads the attached key's properties", "Liest die Eigenschaften des angeschlossenen Schlüssels");
    put(t, 12, "Reads the key's data memory into the table", "Liest den Datenspeicher des Schlüssels in die Tabelle");
    put(t, 13, "Writes the changed blocks of the table to the key",
        "Schreibt die geänderten Blöcke der Tabelle auf den Schlüssel");
    put(t, 14, "Reads the key's counters into the table", "Liest die Zähler des Schlüssels in die Tabelle");
    put(t, 15, "Writes every counter of the table to the key", "Schreibt alle Zähler der Tabelle auf den Schlüssel");
    put(t, 16, "Writes the 128-bit key into the chosen key slot",
        "Schreibt den 128-Bit-Schlüssel in den gewählten Schlüsselplatz");
    put(t, 17, "Makes a random key and puts it on the clipboard for 30 seconds",
        "Erzeugt einen Zufallsschlüssel und legt ihn für 30 Sekunden in das Clipboard");
    put(t, 18, "Lets the key encrypt the input block with the key in the chosen slot",
        "Lässt den Schlüssel den Eingabeblock mit dem Schlüssel des gewählten Platzes verschlüsseln");
    put(t, 19, "Lets the key decrypt the input block with the key in the chosen slot",
        "Lässt den Schlüssel den Eingabeblock mit dem Schlüssel des gewählten Platzes entschlüsseln");
    put(t, 20, "Pages", "Seiten");
    put(t, 21, "Keravon Manager logo", "Logo von Keravon Manager");
    put(t, 22, "The product ID that Write Product ID puts on the key",
        "Die Product ID, die Schreibe Product ID auf den Schlüssel schreibt");
    put(t, 23, "Part %1 of the 128-bit key for the chosen key slot",
        "Teil %1 des 128-Bit-Schlüssels für den gewählten Schlüsselplatz");
    put(t, 24, "Word %1 of the 64-bit block to encrypt or decrypt",
        "Wort %1 des 64-Bit-Blocks zum Ver- oder Entschlüsseln");
    put(t, 25, "Word %1 of the key's answer, read only", "Wort %1 der Antwort des Schlüssels, nur lesbar");
    put(t, 26, "After the last whole block: takes no input", "Nach dem letzten ganzen Block: keine Eingabe");
    put(t, 27, "Scroll the tabs left", "Reiter nach links blättern");
    put(t, 28, "Scroll the tabs right", "Reiter nach rechts blättern");
}

} // namespace texts
