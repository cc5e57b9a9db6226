#include "station/StationWindow.hpp"

#include "common/Csv.hpp"
#include "platform/Platform.hpp"

#include <nlohmann/json.hpp>

#include <QAccessible>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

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
    {"Export…", "Exportieren…"},
    {"Exported to", "Exportiert nach"},
    {"Load a profile and a record, then press Start.", "Profil und Aufzeichnung laden, dann Start drücken."},
    {"WAITING FOR A KEY", "WARTE AUF SCHLÜSSEL"},
    {"PROGRAMMING", "PROGRAMMIERE"},
    {"OK", "OK"},
    {"FAILED", "FEHLER"},
    {"REFUSED: ALREADY ISSUED", "ABGELEHNT: BEREITS AUSGEGEBEN"},
    {"INTERRUPTED", "UNTERBROCHEN"},
    {"issued", "ausgegeben"},
    {"failed", "fehlerhaft"},
    {"refused", "abgelehnt"},
    {"interrupted", "unterbrochen"},
    {"keys per hour", "Schlüssel pro Stunde"},
    {"Time", "Zeit"},
    {"Serial", "Seriennummer"},
    {"Result", "Ergebnis"},
    {"Numbers", "Nummern"},
    {"Result of the current key", "Ergebnis des aktuellen Schlüssels"},
    {"Keys of this run", "Schlüssel dieses Laufs"},
    {"Put the key back to program it again", "Schlüssel zurückstecken und erneut programmieren"},
    {"Set the key aside", "Schlüssel beiseitelegen"},
    {"Set the key aside and check the profile's key files",
     "Schlüssel beiseitelegen und die Schlüsseldateien des Profils prüfen"},
    {"Step", "Schritt"},
    {"A key is being programmed. Stop after it and close?",
     "Ein Schlüssel wird programmiert. Danach anhalten und schließen?"},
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

QString StationWindow::adviceText(provision::Advice advice) const
{
    switch (advice) {
    case provision::Advice::None:
        return {};
    case provision::Advice::PutBack:
        return tr2("Put the key back to program it again");
    case provision::Advice::SetAside:
        return tr2("Set the key aside");
    case provision::Advice::CheckProfile:
        return tr2("Set the key aside and check the profile's key files");
    }
    return {};
}

StationWindow::StationWindow(KeyDevice& device, QWidget* parent) : QWidget(parent), m_worker(device)
{
    setWindowTitle(QStringLiteral("Keravon Station"));
    auto* layout = new QVBoxLayout(this);
    auto* setup = new QGridLayout;
    m_profileCaption = new QLabel(this);
    profileEdit = new QLineEdit(this);
    m_recordCaption = new QLabel(this);
    recordEdit = new QLineEdit(this);
    m_profileCaption->setBuddy(profileEdit);
    m_recordCaption->setBuddy(recordEdit);
    loadButton = new QPushButton(this);
    setup->addWidget(m_profileCaption, 0, 0);
    setup->addWidget(profileEdit, 0, 1);
    setup->addWidget(m_recordCaption, 1, 0);
    setup->addWidget(recordEdit, 1, 1);
    setup->addWidget(loadButton, 0, 2, 2, 1);
    layout->addLayout(setup);
    previewLabel = new QLabel(this);
    previewLabel->setWordWrap(true);
    previewLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(previewLabel);

    resultPanel = new QLabel(this);
    resultPanel->setAlignment(Qt::AlignCenter);
    resultPanel->setWordWrap(true);
    resultPanel->setMinimumHeight(140);
    QFont big = resultPanel->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    resultPanel->setFont(big);
    resultPanel->setAutoFillBackground(true);
    layout->addWidget(resultPanel);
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
    layout->addWidget(table, 1);

    auto* buttons = new QHBoxLayout;
    startButton = new QPushButton(this);
    stopButton = new QPushButton(this);
    languageBox = new QComboBox(this);
    languageBox->addItems({QStringLiteral("English"), QStringLiteral("Deutsch")});
    buttons->addWidget(startButton);
    buttons->addWidget(stopButton);
    exportButton = new QPushButton(this);
    buttons->addWidget(exportButton);
    buttons->addStretch();
    buttons->addWidget(languageBox);
    layout->addLayout(buttons);
    startButton->setEnabled(false);
    stopButton->setEnabled(false);

    m_worker.moveToThread(&m_thread);
    connect(this, &StationWindow::prepareRequested, &m_worker, &Worker::prepare, Qt::QueuedConnection);
    connect(this, &StationWindow::runRequested, &m_worker, &Worker::run, Qt::QueuedConnection);
    connect(&m_worker, &Worker::prepared, this, [this](const Preview& p) {
        QStringList lines{p.profileName + "  (" + p.profilePath + ")", "SHA-256 " + p.digest, p.writes.join(", "),
                          tr2("Record") + ": " + p.record};
        if (!p.next.isEmpty())
            lines << p.next.join(", ");
        previewLabel->setText(lines.join('\n'));
        startButton->setEnabled(true);
    });
    connect(&m_worker, &Worker::notPrepared, this, [this](const QString& error) {
        previewLabel->setText(error);
        startButton->setEnabled(false);
    });
    connect(&m_worker, &Worker::waiting, this, [this](bool removeFirst) {
        m_keyInProgress = false;
        // The last key's result stays in view until that key is pulled out.
        if (!removeFirst && m_panel != Panel::Waiting) {
            progress->setValue(0);
            showPanel(Panel::Waiting, {});
        }
    });
    connect(&m_worker, &Worker::programming, this, [this](quint32 serial, const QString& step, int index) {
        m_keyInProgress = true;
        progress->setValue(index);
        showPanel(Panel::Programming, tr2("Serial") + " " + QString::number(serial) + "\n" + step);
    });
    connect(&m_worker, &Worker::keyDone, this, [this](const KeyRow& row) {
        m_keyInProgress = false;
        progress->setValue(row.result == "issued" ? 4 : progress->value());
        m_tally.add(row.result.toStdString(), row.exitCode);
        const QString serial = tr2("Serial") + " " + QString::number(row.serial);
        const QString step = tr2("Step") + ": " + row.step;
        m_advice = row.advice;
        reasonLabel->setText(row.result == "issued" ? QString() : row.reason);
        if (row.result == "issued")
            showPanel(Panel::Ok, serial + "\n" + row.numbers);
        else if (row.result == "refused")
            showPanel(Panel::Refused, serial);
        else if (row.result == "interrupted")
            showPanel(Panel::Interrupted, serial + "\n" + step);
        else
            showPanel(Panel::Failed, serial + "\n" + step);
        addRow(row);
        showCounts();
    });
    connect(&m_worker, &Worker::stopped, this, [this](const QString&) {
        m_running = false;
        startButton->setEnabled(true);
        stopButton->setEnabled(false);
        loadButton->setEnabled(true);
    });
    connect(loadButton, &QPushButton::clicked, this, [this] {
        Setup s;
        s.profile = profileEdit->text();
        s.records = recordEdit->text();
        startButton->setEnabled(false);
        Q_EMIT prepareRequested(s);
    });
    connect(startButton, &QPushButton::clicked, this, [this] {
        m_running = true;
        m_clock.start();
        startButton->setEnabled(false);
        loadButton->setEnabled(false);
        stopButton->setEnabled(true);
        Q_EMIT runRequested();
    });
    connect(stopButton, &QPushButton::clicked, this, [this] { m_worker.requestStop(); });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        const QString path =
            chooseExportFile(QStringLiteral("station-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate)));
        if (path.isEmpty())
            return;
        const QString error = exportRun(path);
        reasonLabel->setText(error.isEmpty() ? tr2("Exported to") + " " + path : error);
    });
    connect(languageBox, &QComboBox::activated, this, [this](int index) { setLanguage(index); });
    chooseExportFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, tr2("Export…"), suggested,
                                            QStringLiteral("CSV (*.csv);;JSON (*.json)"));
    };
    m_thread.start();
    retranslate();
    showPanel(Panel::Idle, {});
    showCounts();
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
    showPanel(m_panel, m_detail);
    showCounts();
}

void StationWindow::retranslate()
{
    m_profileCaption->setText(tr2("Profile"));
    m_recordCaption->setText(tr2("Record"));
    loadButton->setText(tr2("Load"));
    startButton->setText(tr2("Start"));
    stopButton->setText(tr2("Stop"));
    exportButton->setText(tr2("Export…"));
    languageBox->setAccessibleName(tr2("Language"));
    profileEdit->setAccessibleName(tr2("Profile"));
    recordEdit->setAccessibleName(tr2("Record"));
    table->setAccessibleName(tr2("Keys of this run"));
    progress->setAccessibleName(tr2("PROGRAMMING"));
    countsLabel->setAccessibleName(tr2("issued"));
    previewLabel->setAccessibleName(tr2("Profile"));
    table->setHorizontalHeaderLabels({tr2("Time"), tr2("Serial"), tr2("Result"), tr2("Numbers"), tr2("Step")});
    for (int r = 0; r < m_rows.size(); ++r)
        fillRow(r);
    if (previewLabel->text().isEmpty() || !startButton->isEnabled())
        previewLabel->setText(tr2("Load a profile and a record, then press Start."));
}

void StationWindow::showPanel(Panel panel, const QString& detail)
{
    m_panel = panel;
    m_detail = detail;
    // Told in words and a symbol, never by colour alone.
    QString head;
    QColor colour = palette().color(QPalette::Window);
    switch (panel) {
    case Panel::Idle:
        head = tr2("Load a profile and a record, then press Start.");
        break;
    case Panel::Waiting:
        head = QStringLiteral("◌ ") + tr2("WAITING FOR A KEY");
        break;
    case Panel::Programming:
        head = QStringLiteral("⟳ ") + tr2("PROGRAMMING");
        break;
    case Panel::Ok:
        head = QStringLiteral("✔ ") + tr2("OK");
        colour = QColor(0x1b, 0x7f, 0x3a);
        break;
    case Panel::Failed:
        head = QStringLiteral("✖ ") + tr2("FAILED");
        colour = QColor(0xb0, 0x1c, 0x1c);
        break;
    case Panel::Refused:
        head = QStringLiteral("⊘ ") + tr2("REFUSED: ALREADY ISSUED");
        colour = QColor(0x8a, 0x5a, 0x00);
        break;
    case Panel::Interrupted:
        head = QStringLiteral("■ ") + tr2("INTERRUPTED");
        colour = QColor(0x8a, 0x5a, 0x00);
        break;
    }
    QString text = panel == Panel::Waiting || detail.isEmpty() ? head : head + "\n" + detail;
    if ((panel == Panel::Failed || panel == Panel::Interrupted) && m_advice != provision::Advice::None)
        text += "\n" + adviceText(m_advice);
    QPalette p = resultPanel->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::WindowText,
               colour == palette().color(QPalette::Window) ? palette().color(QPalette::WindowText) : QColor(Qt::white));
    resultPanel->setPalette(p);
    resultPanel->setText(text);
    resultPanel->setAccessibleName(tr2("Result of the current key"));
    resultPanel->setAccessibleDescription(text);
    QAccessibleEvent changed(resultPanel, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
}

void StationWindow::showCounts()
{
    const qint64 ms = m_running && m_clock.isValid() ? m_clock.elapsed() : 0;
    const int done = m_tally.issued + m_tally.failed + m_tally.refused + m_tally.interrupted;
    const QString perHour =
        ms > 0 ? QString::number(static_cast<int>(done * 3600000.0 / static_cast<double>(ms))) : QStringLiteral("–");
    countsLabel->setText(QStringLiteral("%1 %2 · %3 %4 · %5 %6 · %7 %8 · %9 %10")
                             .arg(m_tally.issued)
                             .arg(tr2("issued"))
                             .arg(m_tally.failed)
                             .arg(tr2("failed"))
                             .arg(m_tally.refused)
                             .arg(tr2("refused"))
                             .arg(m_tally.interrupted)
                             .arg(tr2("interrupted"))
                             .arg(perHour, tr2("keys per hour")));
}

void StationWindow::addRow(const KeyRow& row)
{
    m_rows << row;
    table->insertRow(table->rowCount());
    fillRow(table->rowCount() - 1);
    table->scrollToBottom();
}

void StationWindow::fillRow(int r)
{
    const KeyRow& row = m_rows[r];
    const QString time =
        QDateTime::fromString(row.time, Qt::ISODate).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    const QStringList cells{time, QString::number(row.serial), tr2(row.result.toUtf8().constData()), row.numbers,
                            row.step};
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(r, c, new QTableWidgetItem(cells[c]));
}

QString StationWindow::exportRun(const QString& path) const
{
    std::string text;
    if (path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) {
        nlohmann::json rows = nlohmann::json::array();
        for (const KeyRow& row : m_rows)
            rows.push_back({{"time", row.time.toStdString()},
                            {"serial", row.serial},
                            {"result", row.result.toStdString()},
                            {"numbers", row.numbers.toStdString()},
                            {"step", row.step.toStdString()},
                            {"reason", row.reason.toStdString()}});
        text = nlohmann::json{{"keys", rows}}.dump(2) + "\n";
    } else {
        text = "time,serial,result,numbers,step,reason\n";
        for (const KeyRow& row : m_rows) {
            const QStringList cells{row.time,  QString::number(row.serial), row.result, row.numbers, row.step,
                                    row.reason};
            for (int c = 0; c < cells.size(); ++c)
                text += (c ? "," : "") + csv::field(csv::spreadsheetSafe(cells[c].toStdString()));
            text += "\n";
        }
    }
    return QString::fromStdString(platform::replaceFile(path.toStdString(), text));
}

void StationWindow::closeEvent(QCloseEvent* event)
{
    if (m_keyInProgress &&
        QMessageBox::question(this, windowTitle(), tr2("A key is being programmed. Stop after it and close?")) !=
            QMessageBox::Yes) {
        event->ignore();
        return;
    }
    m_worker.requestStop();
    event->accept();
}

} // namespace station
