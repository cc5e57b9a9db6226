// The station window's words in English and German: its own texts, and a key's result, step, advice and reason.
#include "station/StationWindow.hpp"

#include "engine/ExitCodes.hpp"
#include "provision/Words.hpp"

#include <QAccessible>
#include <QLabel>

#include <cstring>

namespace station {

namespace {

// The window's texts: English and German, looked up by the English one.
struct Text {
    const char* english;
    const char* german;
};
constexpr Text kTexts[] = {
    {"Profile", "Profil"},
    {"Record", "Aufzeichnung"},
    {"Load", "Laden"},
    {"Start", "Start"},
    {"Stop", "Stopp"},
    {"Language", "Sprache"},
    {"Operator", "Bediener"},
    {"Sounds", "Töne"},
    {"A sound for each key: rising tones when issued, a buzz when not",
     "Ein Ton für jeden Schlüssel: steigende Töne, wenn ausgegeben, ein Brummen, wenn nicht"},
    {"The person at the station, recorded in each row", "Wer an der Station arbeitet, in jeder Zeile aufgezeichnet"},
    {"a name of at most 100 bytes", "ein Name von höchstens 100 Bytes"},
    {"a name of one line without control characters", "ein Name in einer Zeile ohne Steuerzeichen"},
    {"Export…", "Exportieren…"},
    {"Summary…", "Übersicht…"},
    {"The keys of this run as CSV or JSON, or the shift's report (.html)",
     "Die Schlüssel dieses Laufs als CSV oder JSON, oder der Bericht der Schicht (.html)"},
    {"The figures of this station since it was started", "Die Zahlen dieser Station seit ihrem Start"},
    {"Exported to", "Exportiert nach"},
    {"Load a profile and a record, then press Start.", "Profil und Aufzeichnung laden, dann Start drücken."},
    {"WAITING FOR A KEY", "WARTE AUF SCHLÜSSEL"},
    {"PROGRAMMING", "PROGRAMMIERE"},
    {"OK", "OK"},
    {"FAILED", "FEHLER"},
    {"REFUSED: ALREADY ISSUED", "ABGELEHNT: BEREITS AUSGEGEBEN"},
    {"REFUSED", "ABGELEHNT"},
    {"REFUSED: OTHER STATION", "ABGELEHNT: ANDERE STATION"},
    {"The key is recorded as issued from this profile; it is not programmed again.",
     "Der Schlüssel ist für dieses Profil als ausgegeben aufgezeichnet; er wird nicht erneut programmiert."},
    {"INTERRUPTED", "UNTERBROCHEN"},
    {"STOPPED", "ANGEHALTEN"},
    {"Stop was pressed.", "Stopp wurde gedrückt."},
    {"The station stopped: the result command failed.", "Die Station hat angehalten: Der Ergebnisbefehl schlug fehl."},
    {"The result command failed for the key with serial %1: %2",
     "Der Ergebnisbefehl schlug für den Schlüssel mit der Seriennummer %1 fehl: %2"},
    {"The key was removed during the step %1; it is not issued.",
     "Der Schlüssel wurde beim Schritt %1 entfernt; er ist nicht ausgegeben."},
    {"What was read back from the key differs from what was written (%1).",
     "Was vom Schlüssel zurückgelesen wurde, weicht vom Geschriebenen ab (%1)."},
    {"The key is programmed and verified, but the record could not complete its row %1, which stays started; the "
     "station lists it when it starts.",
     "Der Schlüssel ist programmiert und geprüft, aber die Aufzeichnung konnte seine Zeile %1 nicht abschließen; "
     "sie bleibt begonnen, und die Station nennt sie beim Start."},
    {"The record cannot be written; nothing more is written to the key.",
     "Die Aufzeichnung kann nicht geschrieben werden; auf den Schlüssel wird nichts mehr geschrieben."},
    {"Another station is issuing a key with this serial, or has just issued it; nothing was written to this key.",
     "Eine andere Station gibt gerade einen Schlüssel mit dieser Seriennummer aus oder hat ihn soeben ausgegeben; "
     "auf diesen Schlüssel wurde nichts geschrieben."},
    {"Stopped before the step %1; the key is not issued.",
     "Vor dem Schritt %1 angehalten; der Schlüssel ist nicht ausgegeben."},
    {"Unfinished: row %1, serial %2, started %3: the key may hold part of the profile and is not issued; put it in "
     "to program it again.",
     "Unvollendet: Zeile %1, Seriennummer %2, begonnen %3: Der Schlüssel kann einen Teil des Profils enthalten und "
     "ist nicht ausgegeben; zum erneuten Programmieren einstecken."},
    {"The station stopped after %1 keys, as it was asked to.",
     "Die Station hat wie verlangt nach %1 Schlüsseln angehalten."},
    {"The line stopped before it began.", "Die Linie hielt an, bevor sie begann."},
    {"The station stopped: %1 keys failed one after the other. Look at the profile, its key files and the reader "
     "before the next key.",
     "Die Station hat angehalten: %1 Schlüssel nacheinander fehlgeschlagen. Vor dem nächsten Schlüssel Profil, "
     "Schlüsseldateien und Leser prüfen."},
    {"The station stopped: fewer than %1% of the last %2 keys issued or failed were issued. Look at the profile, its "
     "key files and the reader before the next key.",
     "Die Station hat angehalten: Weniger als %1 % der letzten %2 ausgegebenen oder fehlgeschlagenen Schlüssel wurden "
     "ausgegeben. Vor dem nächsten Schlüssel Profil, Schlüsseldateien und Leser prüfen."},
    {"Last key", "Letzter Schlüssel"},
    {"Keys in the tray", "Schlüssel im Tray"},
    {"Operator…", "Bediener…"},
    {"Reprint label…", "Etikett nachdrucken…"},
    {"Runs the result command again for a key issued before, and records that it did and why",
     "Führt den Ergebnisbefehl für einen früher ausgegebenen Schlüssel erneut aus und zeichnet auf, dass und warum"},
    {"Why", "Warum"},
    {"Not a serial: %1", "Keine Seriennummer: %1"},
    {"The label of serial %1 was printed again (row %2); the record keeps it as row %3.",
     "Das Etikett der Seriennummer %1 wurde nachgedruckt (Zeile %2); die Aufzeichnung hält es als Zeile %3."},
    {"Reprint of serial %1: %2", "Nachdruck der Seriennummer %1: %2"},
    {"(recorded as row %1)", "(aufgezeichnet als Zeile %1)"},
    {"Another person at the station, from the next key on", "Eine andere Person an der Station, ab dem nächsten "
                                                            "Schlüssel"},
    {"The person at the station from the next key:", "Die Person an der Station ab dem nächsten Schlüssel:"},
    {"From the next key on, the operator is %1.", "Ab dem nächsten Schlüssel ist %1 der Bediener."},
    {"Job", "Auftrag"},
    {"lot", "Los"},
    {"How many keys were put in for the next run; at its stop the window counts them (–: not counted)",
     "Wie viele Schlüssel für den nächsten Lauf eingelegt wurden; bei seinem Halt zählt das Fenster sie (–: nicht "
     "gezählt)"},
    {"Tray of %1 keys: %2 seen, %3 issued, %4 failed, %5 to set aside, %6 to put back.",
     "Tray mit %1 Schlüsseln: %2 gesehen, %3 ausgegeben, %4 fehlgeschlagen, %5 beiseitezulegen, %6 erneut "
     "einzustecken."},
    {"%1 keys of the tray were not seen: count the tray again.",
     "%1 Schlüssel des Trays wurden nicht gesehen: Tray erneut zählen."},
    {"%1 keys more were seen than put in: count the tray again.",
     "%1 Schlüssel mehr gesehen als eingelegt: Tray erneut zählen."},
    {"Set aside: %1", "Beiseitelegen: %1"},
    {"Put back: %1", "Erneut einstecken: %1"},
    {"issued per hour", "ausgegeben pro Stunde"},
    {"Time", "Zeit"},
    {"Serial", "Seriennummer"},
    {"Result", "Ergebnis"},
    {"Numbers", "Nummern"},
    {"Result of the current key", "Ergebnis des aktuellen Schlüssels"},
    {"Keys of this run", "Schlüssel dieses Laufs"},
    // What to do with the key, as the provisioning library says it.
    {"put the key back to program it again", "Schlüssel zurückstecken und erneut programmieren"},
    {"set the key aside", "Schlüssel beiseitelegen"},
    {"the key is programmed already: it can go on", "Der Schlüssel ist bereits programmiert: Er kann weiter"},
    {"set the key aside and check the profile's key files before the next key",
     "Schlüssel beiseitelegen und vor dem nächsten Schlüssel die Schlüsseldateien des Profils prüfen"},
    {"Step", "Schritt"},
    {"Reason", "Grund"},
    {"Progress of the key", "Fortschritt des Schlüssels"},
    {"A key is being programmed. Stop after it and close?",
     "Ein Schlüssel wird programmiert. Danach anhalten und schließen?"},
    {"NOT READY", "NICHT BEREIT"},
    {"READY: PRESS START", "BEREIT: START DRÜCKEN"},
    {"Browse…", "Durchsuchen…"},
    {"Choose a profile", "Profil wählen"},
    {"Choose a record", "Aufzeichnung wählen"},
    {"Counts of this run", "Zählung dieses Laufs"},
    {"Preview of the run", "Vorschau des Laufs"},
    {"memory: %1 words", "Speicher: %1 Wörter"},
    {"fields: %1", "Felder: %1"},
    {"counters: %1", "Zähler: %1"},
    {"key slot %1", "Schlüsselplatz %1"},
    {"key slot %1 (check value %2)", "Schlüsselplatz %1 (Prüfwert %2)"},
    {"product ID: %1", "Produkt-ID: %1"},
    {"Next", "Nächste"},
    {"Timing", "Zeiten"},
    {"a new key waits %1 ms before it is touched; the place is looked at every %2 ms",
     "ein neuer Schlüssel wartet %1 ms, bevor er berührt wird; der Platz wird alle %2 ms angesehen"},
    {"Writes", "Schreibt"},
    {"The station stopped: no key can be issued from this profile any more.",
     "Die Station hat angehalten: Aus diesem Profil kann kein Schlüssel mehr ausgegeben werden."},
    {"The station stopped: the record cannot be written.",
     "Die Station hat angehalten: Die Aufzeichnung kann nicht geschrieben werden."},
    {"The station stopped: the log cannot be written.",
     "Die Station hat angehalten: Das Protokoll kann nicht geschrieben werden."},
    // The steps of a key, as the provisioning library names them.
    {"starting", "Beginn"},
    {"reading memory", "lese Speicher"},
    {"writing memory", "schreibe Speicher"},
    {"writing counters", "schreibe Zähler"},
    {"writing keys", "schreibe Schlüssel"},
    {"writing the product ID", "schreibe Produkt-ID"},
    {"verifying", "prüfe"},
    {"waiting for the record (server not answering, %1 s)",
     "warte auf die Aufzeichnung (Server antwortet nicht, %1 s)"},
    {"waiting for the record (in use elsewhere, %1 s)", "warte auf die Aufzeichnung (anderswo in Gebrauch, %1 s)"},
};

} // namespace

QString StationWindow::tr2(const char* english) const
{
    for (const Text& t : kTexts) {
        if (std::strcmp(t.english, english) == 0)
            return QString::fromUtf8(m_language == 1 ? t.german : t.english);
    }
    return QString::fromUtf8(english);
}

QString StationWindow::outcomeText(provision::Outcome outcome) const
{
    return QString::fromStdString(provision::resultLabel(provision::outcomeWord(outcome), m_language));
}

QString StationWindow::adviceText(provision::Advice advice) const
{
    // The library's words, translated, as a line of their own.
    QString text = tr2(provision::adviceText(advice).c_str());
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString StationWindow::stepText(const provision::Step& step) const
{
    return QString::fromStdString(provision::stepLabel(provision::stepWord(step), m_language));
}

QString StationWindow::reasonText(const KeyRow& row) const
{
    if (row.outcome == provision::Outcome::Issued)
        return {};
    // Another station holds the serial: the library's message names the station and its row.
    if (row.step.kind == provision::StepKind::Claim)
        return m_language == 0
                   ? row.reason
                   : tr2("Another station is issuing a key with this serial, or has just issued it; nothing was "
                         "written to this key.");
    if (row.outcome == provision::Outcome::Refused && row.exitCode == exitcode::kRefused)
        return tr2("The key is recorded as issued from this profile; it is not programmed again.");
    // The key's own answer in the window's language, as the key manager says it.
    if (const QString answer = row.deviceCode != 0 ? deviceAnswer(m_language, row.deviceCode) : QString();
        !answer.isEmpty())
        return tr2("Reason") + ": " + answer;
    // In English the library's message says it all; in German its kind is told in German (the message, as the
    // log and the export keep it, is English).
    if (m_language == 0)
        return row.reason;
    if (row.removed && row.step.removedDuring)
        return tr2("The key was removed during the step %1; it is not issued.").arg(stepText(row.step.removed(false)));
    if (row.exitCode == exitcode::kVerifyMismatch)
        return tr2("What was read back from the key differs from what was written (%1).").arg(stepText(row.step));
    if (row.exitCode == exitcode::kRecordsFailed && row.record.id != 0)
        return tr2("The key is programmed and verified, but the record could not complete its row %1, which stays "
                   "started; the station lists it when it starts.")
            .arg(row.record.id);
    if (row.exitCode == exitcode::kRecordsFailed)
        return tr2("The record cannot be written; nothing more is written to the key.");
    if (row.outcome == provision::Outcome::Interrupted)
        return tr2("Stopped before the step %1; the key is not issued.").arg(stepText(row.step));
    return row.reason;
}

void StationWindow::showReason()
{
    // Under the panel: why the key it tells of did not get issued, then why the line stopped, if it did.
    QStringList lines;
    const bool keyShown = m_panel != Panel::Idle && m_panel != Panel::Waiting && m_panel != Panel::Programming;
    if (keyShown && !m_rows.isEmpty())
        lines << reasonText(m_rows.last());
    if (m_stopped && m_panel != Panel::Stopped) // the panel says it then
        lines << stopText(*m_stopped);
    if (m_stopped)
        lines << trayText();
    if (m_resultFailed)
        lines << tr2("The result command failed for the key with serial %1: %2")
                     .arg(m_resultFailed->first)
                     .arg(m_resultFailed->second);
    lines.removeAll(QString());
    setReason(lines.join('\n'));
}

void StationWindow::setReason(const QString& text)
{
    reasonLabel->setText(text);
    // A screen reader hears the reason with the panel: the panel's description holds both, and the reason's
    // own description changes with an event.
    reasonLabel->setAccessibleDescription(text);
    const QString panel = m_panelText;
    resultPanel->setAccessibleDescription(text.isEmpty() ? panel : panel + "\n" + text);
    for (QWidget* w : {static_cast<QWidget*>(reasonLabel), static_cast<QWidget*>(resultPanel)}) {
        QAccessibleEvent changed(w, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QString StationWindow::trayText() const
{
    if (m_tray == 0)
        return {};
    std::vector<provision::TrayKey> keys;
    for (qsizetype i = m_runStart; i < m_rows.size(); ++i)
        keys.push_back({m_rows[i].serial, m_rows[i].outcome, m_rows[i].advice});
    const provision::TrayCount t = provision::trayCount(m_tray, keys);
    const auto serials = [](const std::vector<uint32_t>& list) {
        QStringList s;
        for (const uint32_t serial : list)
            s << QString::number(serial);
        return s.join(QStringLiteral(", "));
    };
    QStringList lines{tr2("Tray of %1 keys: %2 seen, %3 issued, %4 failed, %5 to set aside, %6 to put back.")
                          .arg(t.putIn)
                          .arg(t.seen)
                          .arg(t.issued)
                          .arg(t.failed)
                          .arg(t.setAside.size())
                          .arg(t.putBack.size())};
    if (t.notSeen() > 0)
        lines << tr2("%1 keys of the tray were not seen: count the tray again.").arg(t.notSeen());
    else if (t.notSeen() < 0)
        lines << tr2("%1 keys more were seen than put in: count the tray again.").arg(-t.notSeen());
    if (!t.setAside.empty())
        lines << tr2("Set aside: %1").arg(serials(t.setAside));
    if (!t.putBack.empty())
        lines << tr2("Put back: %1").arg(serials(t.putBack));
    return lines.join('\n');
}

QString StationWindow::stopText(StopReason why) const
{
    switch (why) {
    case StopReason::UsedUp:
        return tr2("The station stopped: no key can be issued from this profile any more.");
    case StopReason::RecordFailed:
        return tr2("The station stopped: the record cannot be written.");
    case StopReason::LogFailed:
        return tr2("The station stopped: the log cannot be written.") + " (" + settings.log + ")";
    case StopReason::ResultCommandFailed:
        return tr2("The station stopped: the result command failed.");
    case StopReason::Counted:
        return tr2("The station stopped after %1 keys, as it was asked to.").arg(m_loading.count);
    case StopReason::Failures:
        return tr2("The station stopped: %1 keys failed one after the other. Look at the profile, its key files and "
                   "the reader before the next key.")
            .arg(m_loading.alarms.failuresInARow);
    case StopReason::LowYield:
        return tr2("The station stopped: fewer than %1% of the last %2 keys issued or failed were issued. Look at the "
                   "profile, its key files and the reader before the next key.")
            .arg(m_loading.alarms.minYield)
            .arg(m_loading.alarms.yieldOver);
    case StopReason::Asked:
        return tr2("Stop was pressed.");
    case StopReason::NotPrepared:
        return tr2("The line stopped before it began.");
    }
    return {};
}

} // namespace station
