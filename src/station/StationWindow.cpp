#include "station/StationWindow.hpp"
#include "provision/Words.hpp"
#include "records/RowText.hpp"
#include "station/Sounds.hpp"
#include "station/Summary.hpp"
#include "station/SummaryModule.hpp"

#include "engine/ExitCodes.hpp"
#include "look/Accessible.hpp"
#include "look/Language.hpp"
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
#include <QEvent>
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

// How many profiles and records the station offers again.
constexpr int kRemembered = 8;
// A record's call that takes this long is said on the panel while it waits.
constexpr std::chrono::milliseconds kSayRecordWaitAfter{1500};

} // namespace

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
    // The parent owns the box, and the line returned by lineEdit() exists only because the box is
    // made editable here.
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    // Otherwise Enter would add the typed text to the list, whether or not it can be loaded. The
    // list is changed by remember(), after a successful load.
    box->setInsertPolicy(QComboBox::NoInsert);
    // The width follows the minimum length set next, 30 characters, and not the longest remembered
    // path, which could push the window wide.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(30);
    // Filling an empty box selects its first item, so the file used last already stands in the
    // line when the window opens; Load still has to be pressed.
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
    for (const QString& code : look::languages())
        languageBox->addItem(look::languageName(code));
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
        return QFileDialog::getSaveFileName(this, tr("Export…"), suggested,
                                            QStringLiteral("CSV (*.csv);;JSON (*.json)"));
    };
    chooseFile = [this](const QString& caption, const QString& filter) {
        return QFileDialog::getOpenFileName(this, caption, QString(), filter);
    };
    askOperator = [this](const QString& current) {
        return QInputDialog::getText(this, tr("Operator"), tr("The person at the station from the next key:"),
                                     QLineEdit::Normal, current);
    };
    askReprint = [this] { return askForReprint(); };
    loadSummary = loadSummaryModule;
    askToClose = [this] {
        return QMessageBox::question(this, windowTitle(), tr("A key is being programmed. Stop after it and close?")) ==
               QMessageBox::Yes;
    };
    setLanguage(0); // a window starts in English, whatever a window before it spoke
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
                    setReason(tr("The label of serial %1 was printed again (row %2); the record keeps it as row %3.")
                                  .arg(serial)
                                  .arg(keyRow)
                                  .arg(row));
                else
                    setReason(tr("Reprint of serial %1: %2").arg(serial).arg(failed) +
                              (row ? " " + tr("(recorded as row %1)").arg(row) : QString()));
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
            setReason(tr("Operator") + ": " + libraryText(bad));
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
        setReason(error.isEmpty() ? tr("Exported to") + " " + path : error);
    });
    connect(profileBrowse, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile(tr("Choose a profile"), QStringLiteral("JSON (*.json);;* (*)"));
        if (!path.isEmpty())
            profileEdit->setText(path);
    });
    connect(recordBrowse, &QPushButton::clicked, this, [this] {
        const QString path = chooseFile(tr("Choose a record"), QStringLiteral("SQLite (*.sqlite *.db);;* (*)"));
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
    // A key that was not issued leaves the bar where it got to, which shows how far the work went.
    progress->setValue(row.outcome == Outcome::Issued ? 4 : progress->value());
    // A key the record failed for, tried again after a Start, is one key: it is counted once.
    const auto recordFailed = [](const KeyRow& r) {
        return r.outcome == Outcome::Failed && r.step.kind == provision::StepKind::Record;
    };
    // Compared with the last row before the new one is added, or the row would be compared with
    // itself. Serial 7 failing at the record step twice in a row adds 1 to the failed keys, though
    // the table gets two rows.
    if (!(recordFailed(row) && !m_rows.isEmpty() && recordFailed(m_rows.last()) && m_rows.last().serial == row.serial))
        m_tally.add(row.outcome, row.exitCode);
    m_rows << row; // first: the panel and the reason tell of the last row
    // Belongs to the key before. A failed result command for this key therefore has to be reported
    // after the key itself, or it would be wiped out here.
    m_resultFailed.reset();
    // A stopped key was not judged, so it makes no sound. Failed and refused keys share one sound,
    // which tells the person to look at the panel.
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
    // The row's index in the table is also its index in m_rows: both grow by one for each key, and
    // the table is not sorted. retranslate() relies on this when it fills the rows again.
    fillRow(table->rowCount() - 1);
    table->scrollToBottom();
    showCounts();
}

std::optional<QPair<quint32, QString>> StationWindow::askForReprint()
{
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Reprint label…"));
    auto* form = new QFormLayout(&dialog);
    auto* serial = new QLineEdit(&dialog);
    serial->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,10}")), serial));
    auto* reason = new QLineEdit(&dialog);
    serial->setAccessibleName(tr("Serial"));
    reason->setAccessibleName(tr("Why"));
    form->addRow(tr("Serial"), serial);
    form->addRow(tr("Why"), reason);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    bool ok = false;
    const qulonglong given = serial->text().toULongLong(&ok);
    if (!ok || given > 0xFFFFFFFFULL) {
        setReason(tr("Not a serial: %1").arg(serial->text()));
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
    m_summaryModule->show(summary, shiftFigures(), look::language());
    summary->show();
    summary->raise();
}

void StationWindow::changeOperator()
{
    const QString person = askOperator(operatorEdit->text()).trimmed();
    if (person.isEmpty() || person == operatorEdit->text())
        return;
    if (const std::string bad = provision::operatorProblem(person.toStdString()); !bad.empty()) {
        setReason(tr("Operator") + ": " + libraryText(bad));
        return;
    }
    operatorEdit->setText(person);
    if (!m_running)
        return;
    m_worker.changeOperator(person);
    setReason(tr("From the next key on, the operator is %1.").arg(person));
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
        setReason(tr("Operator") + ": " + libraryText(bad));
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

// The order matters: the stop request lets a running line end, quit() ends the event loop once the
// worker returns to it, and wait() blocks until the thread is done. Without the wait, the worker
// and the thread would be destroyed while still in use.
StationWindow::~StationWindow()
{
    m_worker.requestStop();
    m_thread.quit();
    m_thread.wait();
}

void StationWindow::setLanguage(int index)
{
    const QStringList codes = look::languages();
    const int at = index >= 0 && index < codes.size() ? index : 0; // English, for an index of no language
    const QString& code = codes[at];
    languageBox->setCurrentIndex(at);
    m_settingLanguage = true;
    look::speak(code);
    m_settingLanguage = false;
    refreshTexts();
}

// Another catalogue was put in (a language the program was not built with): every text is said again in it.
void StationWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && !m_settingLanguage && languageBox)
        refreshTexts();
    QWidget::changeEvent(event);
}

void StationWindow::refreshTexts()
{
    retranslate();
    showPanel(m_panel);
    showCounts();
}

void StationWindow::retranslate()
{
    m_profileCaption->setText(tr("Profile"));
    m_recordCaption->setText(tr("Record"));
    m_operatorCaption->setText(tr("Operator"));
    m_trayCaption->setText(tr("Keys in the tray"));
    operatorButton->setText(tr("Operator…"));
    operatorButton->setAccessibleDescription(tr("Another person at the station, from the next key on"));
    trayBox->setAccessibleName(tr("Keys in the tray"));
    trayBox->setAccessibleDescription(
        tr("How many keys were put in for the next run; at its stop the window counts them (–: not counted)"));
    profileBrowse->setText(tr("Browse…"));
    recordBrowse->setText(tr("Browse…"));
    profileBrowse->setAccessibleName(tr("Choose a profile"));
    recordBrowse->setAccessibleName(tr("Choose a record"));
    loadButton->setText(tr("Load"));
    startButton->setText(tr("Start"));
    stopButton->setText(tr("Stop"));
    exportButton->setText(tr("Export…"));
    exportButton->setAccessibleDescription(tr("The keys of this run as CSV or JSON, or the shift's report (.html)"));
    summaryButton->setText(tr("Summary…"));
    reprintButton->setText(tr("Reprint label…"));
    reprintButton->setAccessibleDescription(
        tr("Runs the result command again for a key issued before, and records that it did and why"));
    summaryButton->setAccessibleDescription(tr("The figures of this station since it was started"));
    if (summary && summary->isVisible())
        m_summaryModule->show(summary, shiftFigures(), look::language());
    languageBox->setAccessibleName(tr("Language"));
    soundBox->setText(tr("Sounds"));
    soundBox->setAccessibleDescription(tr("A sound for each key: rising tones when issued, a buzz when not"));
    for (QWidget* w : {static_cast<QWidget*>(profileBox), static_cast<QWidget*>(profileEdit)})
        w->setAccessibleName(tr("Profile"));
    for (QWidget* w : {static_cast<QWidget*>(recordBox), static_cast<QWidget*>(recordEdit)})
        w->setAccessibleName(tr("Record"));
    operatorEdit->setAccessibleName(tr("Operator"));
    operatorEdit->setAccessibleDescription(tr("The person at the station, recorded in each row"));
    table->setAccessibleName(tr("Keys of this run"));
    progress->setAccessibleName(tr("Progress of the key"));
    countsLabel->setAccessibleName(tr("Counts of this run"));
    reasonLabel->setAccessibleName(tr("Reason"));
    previewLabel->setAccessibleName(tr("Preview of the run"));
    table->setHorizontalHeaderLabels({tr("Time"), tr("Serial"), tr("Result"), tr("Numbers"), tr("Step")});
    for (int r = 0; r < m_rows.size(); ++r)
        fillRow(r);
    showPreview();
}

void StationWindow::showPreview()
{
    QString text;
    if (!m_preview) {
        text = m_previewError.isEmpty() ? tr("Load a profile and a record, then press Start.") : m_previewError;
    } else {
        const Preview& p = *m_preview;
        QStringList writes;
        if (p.memoryWords > 0)
            writes << tr("memory: %1 words").arg(p.memoryWords);
        if (p.fields > 0)
            writes << tr("fields: %1").arg(p.fields);
        if (p.counters > 0)
            writes << tr("counters: %1").arg(p.counters);
        for (const auto& [slot, checkValue] : p.keySlots) {
            writes << (checkValue.isEmpty() ? tr("key slot %1").arg(slot)
                                            : tr("key slot %1 (check value %2)").arg(slot).arg(checkValue));
        }
        writes << tr("product ID: %1").arg(p.productId);
        QStringList lines{p.profileName + "  (" + p.profilePath + ")", "SHA-256 " + p.digest,
                          tr("Writes") + ": " + writes.join(", "), tr("Record") + ": " + p.record,
                          tr("Timing") + ": " +
                              tr("a new key waits %1 ms before it is touched; the place is looked at every %2 ms")
                                  .arg(settings.timing.settleMs)
                                  .arg(settings.timing.pollMs)};
        if (!m_loading.job.isEmpty())
            lines << tr("Job") + ": " + m_loading.job +
                         (m_loading.lot.isEmpty() ? QString() : ", " + tr("lot") + " " + m_loading.lot) +
                         "  (SHA-256 " + m_loading.jobSha256 + ")";
        if (!p.next.isEmpty())
            lines << tr("Next") + ": " + p.next.join(", ");
        // A key this station was programming when it stopped last (a crash): it is not issued.
        for (const Preview::Unfinished& u : p.unfinished)
            lines << tr("Unfinished: row %1, serial %2, started %3: the key may hold part of the profile and is "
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

// The value 0 means that there is nothing to say: 1499 ms gives 0, 1500 ms gives 1 and 3900 ms
// gives 3. Since the limit is above one second, a wait that is to be told never comes out as 0.
int StationWindow::recordWaitSeconds() const
{
    const auto waited = m_worker.recordWaiting();
    return waited >= kSayRecordWaitAfter ? static_cast<int>(waited.count() / 1000) : 0;
}

report::Figures StationWindow::shiftFigures() const
{
    std::vector<provision::Row> rows;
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
            platform::replaceFile(path.toStdString(), report::toHtml(shiftFigures(), library)));
    }
    // The columns and members of keravon records export, for this run's keys, and the library's message.
    std::vector<provision::Row> rows;
    std::vector<std::string> reasons;
    for (const KeyRow& row : m_rows) {
        rows.push_back(row.record);
        reasons.push_back(row.line.english());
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

// During a run the event is refused and the wish to close is kept; the handler of the worker's
// stopped signal closes the window later. The thread of the window is not blocked, so the last
// key's result is still shown.
void StationWindow::closeEvent(QCloseEvent* event)
{
    if (!m_running)
        return event->accept();
    // The line is stopped first (a key in progress finished and recorded); the window closes once it has.
    event->ignore();
    // A second attempt while the stop is awaited neither asks nor requests again. The question is
    // put when a key is being programmed; between keys the line is stopped without asking, and a
    // No leaves it running.
    if (m_closeAfterStop || (m_panel == Panel::Programming && !askToClose()))
        return;
    m_closeAfterStop = true;
    m_worker.requestStop();
}

} // namespace station
