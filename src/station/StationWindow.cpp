#include "station/StationWindow.hpp"
#include "provision/Words.hpp"
#include "records/RowText.hpp"
#include "station/Sounds.hpp"
#include "station/Summary.hpp"
#include "station/SummaryModule.hpp"

#include "engine/ExitCodes.hpp"
#include "look/Accessible.hpp"
#include "platform/Platform.hpp"
#include "records/Records.hpp"

#include <nlohmann/json.hpp>

#include <QAccessible>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <tuple>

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

// How many profiles and records the station offers again.
constexpr int kRemembered = 8;
// A record's call that takes this long is said on the panel while it waits.
constexpr std::chrono::milliseconds kSayRecordWaitAfter{1500};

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

QColor StationWindow::panelColour(Panel panel, const QPalette& window)
{
    // Each against white text at a contrast of 4.5:1 or more, and no two alike.
    switch (panel) {
    case Panel::Idle:
        break;
    case Panel::Waiting:
        return {0x1f, 0x4e, 0x8c}; // blue
    case Panel::Programming:
        return {0x5b, 0x3f, 0x8c}; // violet
    case Panel::Ok:
        return {0x1b, 0x7f, 0x3a}; // green
    case Panel::Failed:
        return {0xb0, 0x1c, 0x1c}; // red
    case Panel::Refused:
        return {0x8a, 0x5a, 0x00}; // brown
    case Panel::Interrupted:
        return {0x8e, 0x24, 0x70}; // purple
    case Panel::Stopped:
        return {0x3d, 0x3d, 0x3d}; // dark grey
    }
    return window.color(QPalette::Window);
}

namespace {

// What the window remembers between runs, in ~/.config/Keravon/keravon-station.conf whatever the application
// is called on the screen.
QSettings kept()
{
    return QSettings(QStringLiteral("Keravon"), QStringLiteral("keravon-station"));
}

QStringList remembered(const QString& key)
{
    return kept().value(key).toStringList();
}

// A combo box to type in, offering the last ones used; its line is the one a person types in.
QComboBox* typedWithHistory(QWidget* parent, const QString& key)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(30);
    box->addItems(remembered(key));
    return box;
}

} // namespace

StationWindow::StationWindow(KeyDevice& device, QWidget* parent) : QWidget(parent), m_worker(device)
{
    accessible::install();
    setWindowTitle(QStringLiteral("Keravon Station"));
    auto* layout = new QVBoxLayout(this);
    auto* setup = new QGridLayout;
    m_profileCaption = new QLabel(this);
    profileBox = typedWithHistory(this, QStringLiteral("profiles"));
    profileEdit = profileBox->lineEdit();
    m_recordCaption = new QLabel(this);
    recordBox = typedWithHistory(this, QStringLiteral("records"));
    recordEdit = recordBox->lineEdit();
    m_operatorCaption = new QLabel(this);
    operatorEdit = new QLineEdit(this);
    m_profileCaption->setBuddy(profileBox);
    m_recordCaption->setBuddy(recordBox);
    m_operatorCaption->setBuddy(operatorEdit);
    m_trayCaption = new QLabel(this);
    trayBox = new QSpinBox(this);
    trayBox->setRange(0, 100000);
    trayBox->setSpecialValueText(QStringLiteral("–"));
    m_trayCaption->setBuddy(trayBox);
    profileBrowse = new QPushButton(this);
    recordBrowse = new QPushButton(this);
    loadButton = new QPushButton(this);
    setup->addWidget(m_profileCaption, 0, 0);
    setup->addWidget(profileBox, 0, 1);
    setup->addWidget(profileBrowse, 0, 2);
    setup->addWidget(m_recordCaption, 1, 0);
    setup->addWidget(recordBox, 1, 1);
    setup->addWidget(recordBrowse, 1, 2);
    operatorButton = new QPushButton(this);
    setup->addWidget(m_operatorCaption, 2, 0);
    setup->addWidget(operatorEdit, 2, 1);
    setup->addWidget(operatorButton, 2, 2);
    auto* trayRow = new QHBoxLayout;
    trayRow->addWidget(trayBox);
    trayRow->addStretch();
    setup->addWidget(m_trayCaption, 3, 0);
    setup->addLayout(trayRow, 3, 1);
    setup->addWidget(loadButton, 0, 3, 2, 1);
    setup->setColumnStretch(1, 1);
    layout->addLayout(setup);
    previewLabel = new QLabel(this);
    previewLabel->setWordWrap(true);
    previewLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(previewLabel);

    resultPanel = new QLabel(this);
    resultPanel->setTextFormat(Qt::RichText); // the first line larger than the rest (renderPanel)
    resultPanel->setAlignment(Qt::AlignCenter);
    resultPanel->setWordWrap(true);
    QFont big = resultPanel->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    resultPanel->setFont(big);
    // Room for the longest state (a head whose capitals are 12 mm high and four lines, a German advice
    // wrapped), and more as the window grows.
    QFont head = big;
    head.setPixelSize(headPixels());
    resultPanel->setMinimumHeight(QFontMetrics(head).lineSpacing() + QFontMetrics(big).lineSpacing() * 4 + 16);
    resultPanel->setAutoFillBackground(true);
    layout->addWidget(resultPanel, 1);
    lastResultLabel = new QLabel(this);
    lastResultLabel->setObjectName(QStringLiteral("lastResult"));
    lastResultLabel->setWordWrap(true);
    // It never has the focus: as a notification, a screen reader speaks it when it is shown again, which it
    // is once a key's result (or the line's stop) is there, and only then; the panel itself moves on to the
    // next key at once.
    accessible::tellAs(lastResultLabel, accessible::Told::Notification);
    layout->addWidget(lastResultLabel);
    reasonLabel = new QLabel(this);
    reasonLabel->setWordWrap(true);
    reasonLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(reasonLabel);
    progress = new QProgressBar(this);
    progress->setRange(0, 4);
    progress->setFormat(QStringLiteral("%v / %m"));
    layout->addWidget(progress);
    countsLabel = new QLabel(this);
    layout->addWidget(countsLabel);
    table = new QTableWidget(0, 5, this);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the table for the next control (the arrows move inside it), as in the key manager's grids: a
    // keyboard can always reach Stop.
    table->setTabKeyNavigation(false);
    layout->addWidget(table, 2);

    auto* buttons = new QHBoxLayout;
    startButton = new QPushButton(this);
    stopButton = new QPushButton(this);
    languageBox = new QComboBox(this);
    languageBox->addItems({QStringLiteral("English"), QStringLiteral("Deutsch")});
    buttons->addWidget(startButton);
    buttons->addWidget(stopButton);
    exportButton = new QPushButton(this);
    buttons->addWidget(exportButton);
    summaryButton = new QPushButton(this);
    buttons->addWidget(summaryButton);
    reprintButton = new QPushButton(this);
    reprintButton->setEnabled(false);
    buttons->addWidget(reprintButton);
    buttons->addStretch();
    m_sounds = std::make_unique<Sounds>();
    soundBox = new QCheckBox(this);
    soundBox->setChecked(kept().value(QStringLiteral("sounds"), true).toBool());
    connect(soundBox, &QCheckBox::toggled, this, [this](bool on) {
        kept().setValue(QStringLiteral("sounds"), on);
        if (on && m_running)
            m_sounds->open();
    });
    buttons->addWidget(soundBox);
    buttons->addWidget(languageBox);
    layout->addLayout(buttons);
    startButton->setEnabled(false);
    stopButton->setEnabled(false);

    connectWorker();
    connectControls();
    chooseExportFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, tr2("Export…"), suggested,
                                            QStringLiteral("CSV (*.csv);;JSON (*.json)"));
    };
    chooseFile = [this](const QString& caption, const QString& filter) {
        return QFileDialog::getOpenFileName(this, caption, QString(), filter);
    };
    askOperator = [this](const QString& current) {
        return QInputDialog::getText(this, tr2("Operator"), tr2("The person at the station from the next key:"),
                                     QLineEdit::Normal, current);
    };
    askReprint = [this] { return askForReprint(); };
    loadSummary = loadSummaryModule;
    askToClose = [this] {
        return QMessageBox::question(this, windowTitle(), tr2("A key is being programmed. Stop after it and close?")) ==
               QMessageBox::Yes;
    };
    retranslate();
    showPanel(Panel::Idle);
    showCounts();
}

// The worker's news into the window: the preview, the key in progress, each key's result, the stop.
void StationWindow::connectWorker()
{
    m_worker.moveToThread(&m_thread);
    connect(this, &StationWindow::prepareRequested, &m_worker, &Worker::prepare, Qt::QueuedConnection);
    connect(this, &StationWindow::runRequested, &m_worker, &Worker::run, Qt::QueuedConnection);
    connect(&m_worker, &Worker::prepared, this, [this](const Preview& p) {
        m_preview = p;
        m_previewError.clear();
        remember(m_loading);
        loadButton->setEnabled(!m_jobLocked); // a job, once loaded, is the run's: nothing else can be loaded
        showPreview();
        startButton->setEnabled(true);
        reprintButton->setEnabled(true);
        m_recordWatch->stop();
        showPanel(Panel::Idle);
    });
    connect(&m_worker, &Worker::notPrepared, this, [this](const QString& error) {
        m_preview.reset();
        m_previewError = error;
        loadButton->setEnabled(true); // with a job: the same job again (a record that did not answer)
        showPreview();
        startButton->setEnabled(false);
        reprintButton->setEnabled(false);
        m_recordWatch->stop();
        showPanel(Panel::Idle);
    });
    connect(&m_worker, &Worker::nextNumbers, this, [this](const QStringList& next) {
        if (m_preview) {
            m_preview->next = next;
            showPreview();
        }
    });
    connect(&m_worker, &Worker::waiting, this, [this](bool removeFirst) {
        // The last key's result stays in view until that key is pulled out.
        if (!removeFirst && m_panel != Panel::Waiting) {
            progress->setValue(0);
            showPanel(Panel::Waiting);
        }
    });
    connect(&m_worker, &Worker::programming, this, [this](quint32 serial, const QString& step, int index) {
        progress->setValue(index);
        m_programmingSerial = serial;
        m_programmingStep = step;
        showPanel(Panel::Programming);
    });
    connect(&m_worker, &Worker::keyDone, this, &StationWindow::showKeyDone);
    connect(this, &StationWindow::reprintRequested, &m_worker, &Worker::reprint, Qt::QueuedConnection);
    connect(&m_worker, &Worker::reprinted, this,
            [this](quint32 serial, qint64 keyRow, qint64 row, const QString& failed) {
                reprintButton->setEnabled(m_preview.has_value() && !m_running);
                if (failed.isEmpty())
                    setReason(tr2("The label of serial %1 was printed again (row %2); the record keeps it as row %3.")
                                  .arg(serial)
                                  .arg(keyRow)
                                  .arg(row));
                else
                    setReason(tr2("Reprint of serial %1: %2").arg(serial).arg(failed) +
                              (row ? " " + tr2("(recorded as row %1)").arg(row) : QString()));
            });
    // A server that keeps the line waiting is said on the panel with the seconds it has waited, rather than a
    // silent step; the record's own time limit ends the wait. Looked at only while the worker may be in a
    // record's call: from Load until it has loaded, from Start until the line stops.
    m_recordWatch = new QTimer(this);
    m_recordWatch->setInterval(500);
    connect(m_recordWatch, &QTimer::timeout, this, [this] {
        const int seconds = recordWaitSeconds();
        if (seconds != m_recordWaitS)
            showPanel(m_panel, (seconds == 0) != (m_recordWaitS == 0));
    });
    connect(&m_worker, &Worker::resultCommandFailed, this, [this](quint32 serial, const QString& why) {
        // Said under the panel, after the key's own reason, until the next key; the line goes on unless it must
        // stop.
        m_resultFailed = {serial, why};
        showReason();
    });
    connect(&m_worker, &Worker::stopped, this, [this](StopReason why) {
        m_running = false;
        m_stopped = why;
        if (m_clock.isValid())
            m_ranMs += m_clock.elapsed();
        m_clock.invalidate();
        m_recordWatch->stop();
        // The last key's result no longer tells of the key in the reader: the panel says the line stopped. A line
        // that stopped by itself for its keys' failures is sounded too.
        showPanel(Panel::Stopped);
        if ((why == StopReason::Failures || why == StopReason::LowYield) && soundBox->isChecked())
            m_sounds->play(Sound::NotIssued);
        showCounts();
        startButton->setEnabled(m_preview.has_value());
        reprintButton->setEnabled(m_preview.has_value());
        stopButton->setEnabled(false);
        loadButton->setEnabled(!m_jobLocked || !m_preview);
        operatorEdit->setEnabled(true);
        trayBox->setEnabled(true);
        if (m_closeAfterStop)
            close();
    });
}

// The window's own controls: Load, Start, Stop, Export…, Browse…, the language.
void StationWindow::connectControls()
{
    connect(loadButton, &QPushButton::clicked, this, [this] {
        Setup s = settings;
        s.profile = profileEdit->text().trimmed();
        s.records = recordEdit->text().trimmed();
        m_loading = s;
        startButton->setEnabled(false);
        reprintButton->setEnabled(false);
        loadButton->setEnabled(false); // until this one has loaded
        m_recordWatch->start();
        // The worker's thread runs from the first Load on (a window that is only looked at never needs it).
        if (!m_thread.isRunning())
            m_thread.start();
        Q_EMIT prepareRequested(s);
    });
    connect(startButton, &QPushButton::clicked, this, &StationWindow::start);
    connect(operatorButton, &QPushButton::clicked, this, &StationWindow::changeOperator);
    connect(reprintButton, &QPushButton::clicked, this, [this] {
        const std::optional<QPair<quint32, QString>> asked = askReprint();
        if (!asked)
            return;
        const QString person = operatorEdit->text().trimmed();
        if (const std::string bad = provision::operatorProblem(person.toStdString()); !bad.empty()) {
            setReason(tr2("Operator") + ": " + tr2(bad.c_str()));
            return;
        }
        reprintButton->setEnabled(false); // until this one is done
        Q_EMIT reprintRequested(asked->first, asked->second, person);
    });
    connect(stopButton, &QPushButton::clicked, this, [this] { m_worker.requestStop(); });
    connect(summaryButton, &QPushButton::clicked, this, &StationWindow::showSummary);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path =
            chooseExportFile(QStringLiteral("station-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate)));
        if (path.isEmpty())
            return;
        const QString error = exportRun(path);
        setReason(error.isEmpty() ? tr2("Exported to") + " " + path : error);
    });
    connect(profileBrowse, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile(tr2("Choose a profile"), QStringLiteral("JSON (*.json);;* (*)"));
        if (!path.isEmpty())
            profileEdit->setText(path);
    });
    connect(recordBrowse, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile(tr2("Choose a record"), QStringLiteral("SQLite (*.sqlite *.db);;* (*)"));
        if (!path.isEmpty())
            recordEdit->setText(path);
    });
    connect(languageBox, &QComboBox::activated, this, [this](int index) { setLanguage(index); });
}

// A key is done: counted (a key the record failed for, tried again after a Start, is one key), heard, shown
// on the panel and in the table.
void StationWindow::showKeyDone(const KeyRow& row)
{
    using provision::Outcome;
    progress->setValue(row.outcome == Outcome::Issued ? 4 : progress->value());
    // A key the record failed for, tried again after a Start, is one key: it is counted once.
    const auto recordFailed = [](const KeyRow& r) {
        return r.outcome == Outcome::Failed && r.step.kind == provision::StepKind::Record;
    };
    if (!(recordFailed(row) && !m_rows.isEmpty() && recordFailed(m_rows.last()) && m_rows.last().serial == row.serial))
        m_tally.add(row.outcome, row.exitCode);
    m_rows << row; // first: the panel and the reason tell of the last row
    m_resultFailed.reset();
    if (soundBox->isChecked() && row.outcome != Outcome::Interrupted)
        m_sounds->play(row.outcome == Outcome::Issued ? Sound::Issued : Sound::NotIssued);
    if (row.outcome == Outcome::Issued)
        showPanel(Panel::Ok);
    else if (row.outcome == Outcome::Refused)
        showPanel(Panel::Refused);
    else if (row.outcome == Outcome::Interrupted)
        showPanel(Panel::Interrupted);
    else
        showPanel(Panel::Failed);
    table->insertRow(table->rowCount());
    fillRow(table->rowCount() - 1);
    table->scrollToBottom();
    showCounts();
}

std::optional<QPair<quint32, QString>> StationWindow::askForReprint()
{
    QDialog dialog(this);
    dialog.setWindowTitle(tr2("Reprint label…"));
    auto* form = new QFormLayout(&dialog);
    auto* serial = new QLineEdit(&dialog);
    serial->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,10}")), serial));
    auto* reason = new QLineEdit(&dialog);
    serial->setAccessibleName(tr2("Serial"));
    reason->setAccessibleName(tr2("Why"));
    form->addRow(tr2("Serial"), serial);
    form->addRow(tr2("Why"), reason);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    bool ok = false;
    const qulonglong given = serial->text().toULongLong(&ok);
    if (!ok || given > 0xFFFFFFFFULL) {
        setReason(tr2("Not a serial: %1").arg(serial->text()));
        return std::nullopt;
    }
    return QPair<quint32, QString>{static_cast<quint32>(given), reason->text()};
}

void StationWindow::showSummary()
{
    if (!m_summaryModule) {
        std::string error;
        m_summaryModule = loadSummary(error);
        if (!m_summaryModule)
            return setReason(QString::fromStdString(error));
        summary = m_summaryModule->make(this);
    }
    m_summaryModule->show(summary, shiftFigures(), m_language);
    summary->show();
    summary->raise();
}

void StationWindow::changeOperator()
{
    const QString person = askOperator(operatorEdit->text()).trimmed();
    if (person.isEmpty() || person == operatorEdit->text())
        return;
    if (const std::string bad = provision::operatorProblem(person.toStdString()); !bad.empty()) {
        setReason(tr2("Operator") + ": " + tr2(bad.c_str()));
        return;
    }
    operatorEdit->setText(person);
    if (!m_running)
        return;
    m_worker.changeOperator(person);
    setReason(tr2("From the next key on, the operator is %1.").arg(person));
}

void StationWindow::setJob(const provision::JobFile& job)
{
    m_jobLocked = true;
    settings.job = QString::fromStdString(job.path);
    settings.jobSha256 = QString::fromStdString(job.sha256);
    settings.lot = QString::fromStdString(job.lot);
    settings.stationName = QString::fromStdString(job.station);
    settings.count = job.count;
    settings.alarms = job.alarms;
    profileEdit->setText(QString::fromStdString(job.profile));
    recordEdit->setText(QString::fromStdString(job.records));
    for (QWidget* w : std::initializer_list<QWidget*>{profileBox, recordBox, profileBrowse, recordBrowse})
        w->setEnabled(false);
    loadButton->click();
}

// Start: the run begins with the operator named (a name no row may hold is said, and nothing starts).
void StationWindow::start()
{
    const QString person = operatorEdit->text().trimmed();
    if (const std::string bad = provision::operatorProblem(person.toStdString()); !bad.empty()) {
        setReason(tr2("Operator") + ": " + tr2(bad.c_str()));
        return;
    }
    m_running = true;
    m_stopped.reset();
    m_runStart = m_rows.size();
    // The sound server is connected to when a line starts, ahead of its first sound (not when the window
    // opens: its client library is loaded then, by the sound thread).
    if (soundBox->isChecked())
        m_sounds->open();
    m_tray = trayBox->value();
    trayBox->setEnabled(false);
    m_clock.start();
    startButton->setEnabled(false);
    loadButton->setEnabled(false);
    reprintButton->setEnabled(false);
    stopButton->setEnabled(true);
    m_worker.armForRun();
    showPanel(Panel::Waiting); // no earlier result, and no STOPPED, tells of the key now in the reader
    operatorEdit->setEnabled(false);
    m_recordWatch->start();
    Q_EMIT runRequested(person);
}

StationWindow::~StationWindow()
{
    m_worker.requestStop();
    m_thread.quit();
    m_thread.wait();
}

void StationWindow::setLanguage(int language)
{
    m_language = language == 1 ? 1 : 0;
    languageBox->setCurrentIndex(m_language);
    retranslate();
    showPanel(m_panel);
    showCounts();
}

void StationWindow::retranslate()
{
    m_profileCaption->setText(tr2("Profile"));
    m_recordCaption->setText(tr2("Record"));
    m_operatorCaption->setText(tr2("Operator"));
    m_trayCaption->setText(tr2("Keys in the tray"));
    operatorButton->setText(tr2("Operator…"));
    operatorButton->setAccessibleDescription(tr2("Another person at the station, from the next key on"));
    trayBox->setAccessibleName(tr2("Keys in the tray"));
    trayBox->setAccessibleDescription(
        tr2("How many keys were put in for the next run; at its stop the window counts them (–: not counted)"));
    profileBrowse->setText(tr2("Browse…"));
    recordBrowse->setText(tr2("Browse…"));
    profileBrowse->setAccessibleName(tr2("Choose a profile"));
    recordBrowse->setAccessibleName(tr2("Choose a record"));
    loadButton->setText(tr2("Load"));
    startButton->setText(tr2("Start"));
    stopButton->setText(tr2("Stop"));
    exportButton->setText(tr2("Export…"));
    exportButton->setAccessibleDescription(tr2("The keys of this run as CSV or JSON, or the shift's report (.html)"));
    summaryButton->setText(tr2("Summary…"));
    reprintButton->setText(tr2("Reprint label…"));
    reprintButton->setAccessibleDescription(
        tr2("Runs the result command again for a key issued before, and records that it did and why"));
    summaryButton->setAccessibleDescription(tr2("The figures of this station since it was started"));
    if (summary && summary->isVisible())
        m_summaryModule->show(summary, shiftFigures(), m_language);
    languageBox->setAccessibleName(tr2("Language"));
    soundBox->setText(tr2("Sounds"));
    soundBox->setAccessibleDescription(tr2("A sound for each key: rising tones when issued, a buzz when not"));
    for (QWidget* w : {static_cast<QWidget*>(profileBox), static_cast<QWidget*>(profileEdit)})
        w->setAccessibleName(tr2("Profile"));
    for (QWidget* w : {static_cast<QWidget*>(recordBox), static_cast<QWidget*>(recordEdit)})
        w->setAccessibleName(tr2("Record"));
    operatorEdit->setAccessibleName(tr2("Operator"));
    operatorEdit->setAccessibleDescription(tr2("The person at the station, recorded in each row"));
    table->setAccessibleName(tr2("Keys of this run"));
    progress->setAccessibleName(tr2("Progress of the key"));
    countsLabel->setAccessibleName(tr2("Counts of this run"));
    reasonLabel->setAccessibleName(tr2("Reason"));
    previewLabel->setAccessibleName(tr2("Preview of the run"));
    table->setHorizontalHeaderLabels({tr2("Time"), tr2("Serial"), tr2("Result"), tr2("Numbers"), tr2("Step")});
    for (int r = 0; r < m_rows.size(); ++r)
        fillRow(r);
    showPreview();
}

void StationWindow::showPreview()
{
    QString text;
    if (!m_preview) {
        text = m_previewError.isEmpty() ? tr2("Load a profile and a record, then press Start.") : m_previewError;
    } else {
        const Preview& p = *m_preview;
        QStringList writes;
        if (p.memoryWords > 0)
            writes << tr2("memory: %1 words").arg(p.memoryWords);
        if (p.fields > 0)
            writes << tr2("fields: %1").arg(p.fields);
        if (p.counters > 0)
            writes << tr2("counters: %1").arg(p.counters);
        for (const auto& [slot, checkValue] : p.keySlots) {
            writes << (checkValue.isEmpty() ? tr2("key slot %1").arg(slot)
                                            : tr2("key slot %1 (check value %2)").arg(slot).arg(checkValue));
        }
        writes << tr2("product ID: %1").arg(p.productId);
        QStringList lines{p.profileName + "  (" + p.profilePath + ")", "SHA-256 " + p.digest,
                          tr2("Writes") + ": " + writes.join(", "), tr2("Record") + ": " + p.record,
                          tr2("Timing") + ": " +
                              tr2("a new key waits %1 ms before it is touched; the place is looked at every %2 ms")
                                  .arg(settings.timing.settleMs)
                                  .arg(settings.timing.pollMs)};
        if (!m_loading.job.isEmpty())
            lines << tr2("Job") + ": " + m_loading.job +
                         (m_loading.lot.isEmpty() ? QString() : ", " + tr2("lot") + " " + m_loading.lot) +
                         "  (SHA-256 " + m_loading.jobSha256 + ")";
        if (!p.next.isEmpty())
            lines << tr2("Next") + ": " + p.next.join(", ");
        // A key this station was programming when it stopped last (a crash): it is not issued.
        for (const Preview::Unfinished& u : p.unfinished)
            lines << tr2("Unfinished: row %1, serial %2, started %3: the key may hold part of the profile and is "
                         "not issued; put it in to program it again.")
                         .arg(u.row)
                         .arg(u.serial)
                         .arg(u.started);
        text = lines.join('\n');
    }
    previewLabel->setText(text);
    previewLabel->setAccessibleDescription(text);
}

QSize StationWindow::openingSize(const QSize& available)
{
    constexpr int kFrame = 48; // a title bar and borders
    return {std::min(720, std::max(1, available.width() - kFrame / 2)),
            std::min(640, std::max(1, available.height() - kFrame))};
}

provision::LineTiming StationWindow::lineTiming(std::optional<int> settleMs, std::optional<int> pollMs)
{
    QSettings kept = station::kept();
    provision::LineTiming timing;
    for (const auto& [key, given, value] : {std::tuple{QStringLiteral("settleMs"), settleMs, &timing.settleMs},
                                            std::tuple{QStringLiteral("pollMs"), pollMs, &timing.pollMs}}) {
        if (given)
            kept.setValue(key, *given);
        *value = kept.value(key, *value).toInt();
    }
    return timing;
}

void StationWindow::remember(const Setup& setup)
{
    QSettings kept = station::kept();
    // A file by its whole path, so that it is found again from another working folder.
    const auto whole = [](const QString& given) {
        const bool address = records::isServerAddress(given.toStdString());
        return given.isEmpty() || address ? given : QFileInfo(given).absoluteFilePath();
    };
    for (const auto& [key, value, box] : {std::tuple{QStringLiteral("profiles"), whole(setup.profile), profileBox},
                                          std::tuple{QStringLiteral("records"), whole(setup.records), recordBox}}) {
        if (value.isEmpty())
            continue;
        QStringList list = kept.value(key).toStringList();
        list.removeAll(value);
        list.prepend(value);
        while (list.size() > kRemembered)
            list.removeLast();
        kept.setValue(key, list);
        const QString typed = box->currentText();
        box->clear();
        box->addItems(list);
        box->setEditText(typed);
    }
}

int StationWindow::recordWaitSeconds() const
{
    const auto waited = m_worker.recordWaiting();
    return waited >= kSayRecordWaitAfter ? static_cast<int>(waited.count() / 1000) : 0;
}

StationWindow::PanelLines StationWindow::panelLines(Panel panel) const
{
    QString head;
    QStringList detail;
    // A key's result tells of the run's last row; a key in progress of what the worker last said.
    const KeyRow last = m_rows.isEmpty() ? KeyRow{} : m_rows.last();
    const QString serial = tr2("Serial") + " " + QString::number(last.serial);
    const QString step = tr2("Step") + ": " + stepText(last.step);
    switch (panel) {
    case Panel::Idle:
        head = m_preview ? tr2("READY: PRESS START") : tr2("NOT READY");
        break;
    case Panel::Waiting:
        head = QStringLiteral("◌ ") + tr2("WAITING FOR A KEY");
        break;
    case Panel::Programming:
        head = QStringLiteral("⟳ ") + tr2("PROGRAMMING");
        detail << tr2("Serial") + " " + QString::number(m_programmingSerial)
               << (m_recordWaitS ? QString() : tr2(m_programmingStep)); // "writing memory"
        break;
    case Panel::Ok:
        head = QStringLiteral("✔ ") + tr2("OK");
        detail << serial << last.numbers;
        break;
    case Panel::Failed:
        head = QStringLiteral("✖ ") + tr2("FAILED");
        detail << serial << step << adviceText(last.advice);
        break;
    case Panel::Refused:
        // Already issued, held by another station, or a key the profile does not fit, or a sequence used up:
        // the reason beneath says.
        head = QStringLiteral("⊘ ") + (last.step.kind == provision::StepKind::Claim ? tr2("REFUSED: OTHER STATION")
                                       : last.exitCode == exitcode::kRefused        ? tr2("REFUSED: ALREADY ISSUED")
                                                                                    : tr2("REFUSED"));
        detail << serial << adviceText(last.advice);
        break;
    case Panel::Interrupted:
        head = QStringLiteral("■ ") + tr2("INTERRUPTED");
        detail << serial << step << adviceText(last.advice);
        break;
    case Panel::Stopped:
        head = QStringLiteral("⊡ ") + tr2("STOPPED");
        if (m_stopped)
            detail << stopText(*m_stopped);
        // What to do with the last key, when the line stopped on it (a record that did not come back).
        if (!m_rows.isEmpty())
            detail << tr2("Last key") + ": " + serial + ", " + outcomeText(last.outcome) << adviceText(last.advice);
        break;
    }
    return {head, detail};
}

// A panel (or only its state) in one line, without its symbol: "FAILED, Serial 9010, Step: write memory, Set the key
// aside".
QString StationWindow::oneLine(const PanelLines& lines, bool withDetail)
{
    QStringList spoken{lines.head.mid(lines.head.indexOf(' ') == 1 ? 2 : 0)}; // without its symbol
    for (QString line : withDetail ? lines.detail : QStringList()) {
        if (line.endsWith('.'))
            line.chop(1); // "Stop was pressed." within the line: the comma ends it
        if (!line.isEmpty())
            spoken << line;
    }
    return spoken.join(QStringLiteral(", "));
}

void StationWindow::showPanel(Panel panel, bool announce)
{
    m_panel = panel;
    m_recordWaitS = recordWaitSeconds();
    // Told in words and a symbol, never by colour alone.
    const PanelLines lines = panelLines(panel);
    const QString& head = lines.head;
    QStringList detail = lines.detail;
    const QColor colour = panelColour(panel, palette());
    if (m_recordWaitS && panel != Panel::Stopped) {
        const bool server = m_preview && m_preview->record.startsWith(QLatin1String("postgresql:"));
        detail << (server ? tr2("waiting for the record (server not answering, %1 s)")
                          : tr2("waiting for the record (in use elsewhere, %1 s)"))
                      .arg(m_recordWaitS);
    }
    detail.removeAll(QString());
    const QString text = (QStringList{head} + detail).join('\n');
    QPalette p = resultPanel->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::WindowText,
               colour == palette().color(QPalette::Window) ? palette().color(QPalette::WindowText) : QColor(Qt::white));
    resultPanel->setPalette(p);
    m_panelText = text;
    renderPanel();
    // A screen reader hears the state by the name, without the symbol ("Result of the current key: PROGRAMMING"),
    // and a result with all it says ("…: FAILED, Serial 9010, Step: write memory, Set the key aside"); the
    // whole text by the description. A result is spoken once, when it happens: the notification is shown
    // again then, and only then.
    const bool result = panel == Panel::Ok || panel == Panel::Failed || panel == Panel::Refused ||
                        panel == Panel::Interrupted || panel == Panel::Stopped;
    const QString spoken = oneLine(lines, result);
    const QString name = tr2("Result of the current key") + ": " + spoken;
    const bool changed = resultPanel->accessibleName() != name;
    resultPanel->setAccessibleName(name);
    if (announce && changed) {
        QAccessibleEvent named(resultPanel, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
    if (result)
        m_lastResult = panel;
    // The last result's line, in the language now; spoken when it is new.
    if (m_lastResult)
        announceResult(result ? spoken : oneLine(panelLines(*m_lastResult), true), result && announce && changed);
    showReason(); // the description: the panel's text and the reason beneath it
}

void StationWindow::announceResult(const QString& result, bool speak)
{
    // The line's stop names its last key itself.
    lastResultLabel->setText(m_lastResult == Panel::Stopped ? result : tr2("Last key") + ": " + result);
    lastResultLabel->setAccessibleName(tr2("Result") + ": " + result);
    if (speak && lastResultLabel->isVisible()) {
        QAccessibleEvent shown(lastResultLabel, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

int StationWindow::headPixels() const
{
    // The panel's font at 100 px tells how high its capitals are for a size; the size is scaled to 12 mm.
    QFont font = resultPanel->font();
    font.setPixelSize(100);
    const double capitalsPer100 = QFontMetricsF(font).capHeight();
    const double wanted = 12.0 / 25.4 * logicalDpiY();
    return static_cast<int>(std::ceil(wanted * 100.0 / std::max(1.0, capitalsPer100)));
}

void StationWindow::renderPanel()
{
    // The first line, the state, can be read from two metres: its capital letters at least 12 mm high, more
    // as the panel grows with the window; the lines under it at the panel's own size.
    const int headPx = std::max(headPixels(), resultPanel->height() / 4);
    const qsizetype end = m_panelText.indexOf('\n');
    const QString head = m_panelText.left(end);
    const QString rest = end < 0 ? QString() : m_panelText.mid(end + 1);
    resultPanel->setText(
        QStringLiteral("<div style=\"font-size:%1px\">%2</div>").arg(headPx).arg(head.toHtmlEscaped()) +
        (rest.isEmpty() ? QString() : "<div>" + rest.toHtmlEscaped().replace('\n', "<br>") + "</div>"));
}

void StationWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    renderPanel();
}

void StationWindow::showCounts()
{
    // Keys issued, over the time the line ran (every run since the window opened, as the counts are; not the
    // time it stood stopped): a line that issues nothing issues 0 an hour, however many keys it saw.
    const qint64 ms = m_ranMs + (m_running && m_clock.isValid() ? m_clock.elapsed() : 0);
    const QString perHour =
        ms > 0 ? QString::number(static_cast<int>(m_tally.issued * 3600000.0 / static_cast<double>(ms)))
               : QStringLiteral("–");
    countsLabel->setText(QStringLiteral("%1 %2 · %3 %4 · %5 %6 · %7 %8 · %9 %10")
                             .arg(m_tally.issued)
                             .arg(outcomeText(provision::Outcome::Issued))
                             .arg(m_tally.failed)
                             .arg(outcomeText(provision::Outcome::Failed))
                             .arg(m_tally.refused)
                             .arg(outcomeText(provision::Outcome::Refused))
                             .arg(m_tally.interrupted)
                             .arg(outcomeText(provision::Outcome::Interrupted))
                             .arg(perHour, tr2("issued per hour")));
    countsLabel->setAccessibleDescription(countsLabel->text());
}

void StationWindow::fillRow(int r)
{
    const KeyRow& row = m_rows[r];
    const QString time =
        QDateTime::fromString(row.time, Qt::ISODate).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    const QStringList cells{time, QString::number(row.serial), outcomeText(row.outcome), row.numbers,
                            stepText(row.step)};
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(r, c, new QTableWidgetItem(cells[c]));
}

report::Figures StationWindow::shiftFigures() const
{
    std::vector<records::Row> rows;
    for (const KeyRow& row : m_rows)
        rows.push_back(row.record);
    report::Figures figures = report::figuresOf(rows, {});
    figures.where = m_preview ? m_preview->record.toStdString() : std::string();
    return figures;
}

QString StationWindow::exportRun(const QString& path) const
{
    if (path.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive)) {
        std::string error;
        const std::string library = report::chartLibrary(error);
        if (library.empty())
            return QString::fromStdString(error);
        return QString::fromStdString(
            platform::replaceFile(path.toStdString(), report::toHtml(shiftFigures(), m_language, library)));
    }
    // The columns and members of keravon records export, for this run's keys, and the library's message.
    std::vector<records::Row> rows;
    std::vector<std::string> reasons;
    for (const KeyRow& row : m_rows) {
        rows.push_back(row.record);
        reasons.push_back(row.reason.toStdString());
    }
    std::string text;
    if (path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) {
        nlohmann::json keys = nlohmann::json::array();
        for (size_t i = 0; i < rows.size(); ++i) {
            nlohmann::json key = records::rowJson(rows[i]);
            key["reason"] = reasons[i];
            keys.push_back(key);
        }
        text = nlohmann::json{{"records", keys}}.dump(2) + "\n";
    } else {
        text = records::rowsCsv(rows, reasons);
    }
    return QString::fromStdString(platform::replaceFile(path.toStdString(), text));
}

void StationWindow::closeEvent(QCloseEvent* event)
{
    if (!m_running)
        return event->accept();
    // The line is stopped first (a key in progress finished and recorded); the window closes once it has.
    event->ignore();
    if (m_closeAfterStop || (m_panel == Panel::Programming && !askToClose()))
        return;
    m_closeAfterStop = true;
    m_worker.requestStop();
}

} // namespace station
