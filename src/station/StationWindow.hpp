// keravon-station's window: for the person at a production bench. The run is set up (profile, record), its
// preview shown, then one big result panel readable from two metres, the counts and keys per hour, and a
// table of this run's keys. The key work happens on the worker's thread; the window only shows.
#pragma once

#include "device/KeyDevice.hpp"
#include "provision/JobFile.hpp"
#include "report/Report.hpp"
#include "station/Worker.hpp"

#include <QColor>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace station {

class Sounds;
class SummaryView;
struct SummaryModule;

class StationWindow : public QWidget {
    Q_OBJECT

public:
    explicit StationWindow(KeyDevice& device, QWidget* parent = nullptr);
    ~StationWindow() override;

    // The language at `index` of look::languages() (English first): its texts, and the library's words in it.
    void setLanguage(int index);
    // The line's timing: the values given (the command line's --settle and --poll), remembered for the next
    // window; for one not given, the one given last (500 ms and 50 ms at first).
    static provision::LineTiming lineTiming(std::optional<int> settleMs, std::optional<int> pollMs);
    // The size the window opens at: 720 × 640, within `available` (the screen's room, in the window's own
    // pixels, less what a window manager's frame takes), so that Start and Stop are on the screen at any scale.
    static QSize openingSize(const QSize& available);
    bool running() const { return m_running; }
    // Runs the job given (keravon-station --job): its profile, record, station name, count, lot and alarms,
    // which the window then offers no way to change (the profile and record locked, Browse… off), and loads
    // it.
    void setJob(const provision::JobFile& job);
    // Writes the run's table to `path`: JSON for a name ending in .json, the report of the station's shift (one
    // HTML page with charts) for .html, else CSV. "" or why it could not.
    QString exportRun(const QString& path) const;
    // The record's figures for the keys this window has programmed since it was started.
    report::Figures shiftFigures() const;
    // Asks where Export… writes, given the suggested name; the file dialog, unless a test answers instead.
    std::function<QString(const QString& suggested)> chooseExportFile;
    // Asks for a profile or a record file to open (Browse…), given the caption and the file types.
    std::function<QString(const QString& caption, const QString& filter)> chooseFile;
    // Asks whether to stop after the key in progress and close; a message box, unless a test answers instead.
    std::function<bool()> askToClose;
    // Asks for the person now at the station, given the one so far ("" when none is given); an input dialog,
    // unless a test answers instead.
    std::function<QString(const QString& current)> askOperator;
    // Asks for the serial of a key whose label is to be printed again and why; nothing when cancelled. A
    // dialog, unless a test answers instead.
    std::function<std::optional<QPair<quint32, QString>>()> askReprint;
    // What Load passes on besides the profile and the record, taken from the edits: the log, the station's
    // name, a run's key count, the line's timing and the result command (keravon provision's --log, --station,
    // --count, --settle, --poll and --on-result options). Read by Load.
    Setup settings;

    // The profile and the record, typed or taken from the list of the last ones loaded.
    QComboBox* profileBox = nullptr;
    QComboBox* recordBox = nullptr;
    QLineEdit* profileEdit = nullptr;  // profileBox's own line
    QLineEdit* recordEdit = nullptr;   // recordBox's own line
    QLineEdit* operatorEdit = nullptr; // the person at the station, recorded in each row of the next Start
    // How many keys the operator put in for the next run (0: not counted): at its stop the window says how many
    // it saw, issued and failed, and which serials to set aside and to put back.
    QSpinBox* trayBox = nullptr;
    QPushButton* operatorButton = nullptr; // Operator…: another person at the station, also between two keys
    QPushButton* profileBrowse = nullptr;
    QPushButton* recordBrowse = nullptr;
    QPushButton* loadButton = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* summaryButton = nullptr;
    QPushButton* reprintButton = nullptr; // Reprint label…: the result command again for a key issued before
    SummaryView* summary = nullptr;       // made when Summary… is first pressed, by the Summary's module
    // Loads the Summary's module (loadSummaryModule), unless a test gives its own.
    std::function<const SummaryModule*(std::string& error)> loadSummary;
    QComboBox* languageBox = nullptr;
    QCheckBox* soundBox = nullptr; // a sound for each key's result; remembered for the next window
    QLabel* previewLabel = nullptr;
    QLabel* resultPanel = nullptr;
    QLabel* reasonLabel = nullptr; // the failure's reason in full, under the panel
    // The last key's result in one line ("Last key: FAILED, Serial 9010, Step: write memory, Set the key aside"),
    // kept when the panel moves on to the next key: a notification that a screen reader speaks once a result.
    QLabel* lastResultLabel = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* countsLabel = nullptr;
    QTableWidget* table = nullptr;

Q_SIGNALS:
    void prepareRequested(const station::Setup& setup);
    void runRequested(const QString& operatorName);
    void reprintRequested(quint32 serial, const QString& reason, const QString& operatorName);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
public:
    // The panel's states, each told by a word, a symbol and a colour of its own; Stopped once the line has
    // stopped, whatever the last key's result was.
    enum class Panel { Idle, Waiting, Programming, Ok, Failed, Refused, Interrupted, Stopped };
    // The panel's background in a state (its text is white on every one but Idle's).
    static QColor panelColour(Panel panel, const QPalette& window);
    // What the result panel says, as plain lines (its state first), as a screen reader's description has it.
    QString panelText() const { return m_panelText; }
    // A key's outcome in the window's language, as its table shows it.
    QString outcomeText(provision::Outcome outcome) const;
    // Where a key stopped, in the window's language ("Schlüsselplatz 3 schreiben").
    QString stepText(const provision::Step& step) const;
    // What to do with the key, in the window's language, as a line of its own ("Set the key aside").
    QString adviceText(provision::Advice advice) const;

private:
    // The provisioning library's words (a step, what to do with a key, why a name is refused), as the window
    // says them in its language.
    QString libraryText(const std::string& words) const;
    QString libraryText(const QString& words) const { return libraryText(words.toStdString()); }
    void changeEvent(QEvent* event) override;
    void refreshTexts();
    QString stopText(StopReason why) const;
    QString reasonText(const KeyRow& row) const;
    void showReason();
    // Puts `text` under the panel, and tells it to a screen reader with the panel.
    void setReason(const QString& text);
    void showPreview();
    void remember(const Setup& setup);
    // Shows the panel's state; `announce`: with a name change for a screen reader to speak (not for a count
    // that ticks: the description follows it all the same).
    void showPanel(Panel panel, bool announce = true);
    void connectWorker();
    void connectControls();
    void showKeyDone(const KeyRow& row);
    void start();
    void renderPanel();            // m_panelText into the panel, its first line larger
    int recordWaitSeconds() const; // how long the record keeps the line waiting, once long enough to say
    void showCounts();
    void retranslate();
    void fillRow(int r);

    QThread m_thread;
    Worker m_worker;
    bool m_settingLanguage = false; // setLanguage refreshes the texts itself
    bool m_running = false;
    bool m_closeAfterStop = false; // asked to close while the line ran: close once it has stopped
    Setup m_loading;               // what the last Load asked for, remembered once it has loaded
    Panel m_panel = Panel::Idle;
    std::optional<Panel> m_lastResult; // the last result shown, for its line under the panel
    QString m_panelText;               // what the panel says, one line each: its state first
    // The key in progress: its serial and its step as the library names it (a key done is the last row).
    quint32 m_programmingSerial = 0;
    QString m_programmingStep;
    std::unique_ptr<Sounds> m_sounds;
    QTimer* m_recordWatch = nullptr;  // looks how long the record keeps the line waiting
    int m_recordWaitS = 0;            // that long, in seconds, as the panel says it; 0 when it says nothing
    std::optional<Preview> m_preview; // the loaded run's, kept to be shown again in another language
    QString m_previewError;           // why the last Load failed, as the library says it
    std::optional<StopReason> m_stopped;
    std::optional<QPair<quint32, QString>> m_resultFailed; // the result command's failure for the last key
    provision::Tally m_tally;
    QList<KeyRow> m_rows;  // the run's keys, shown again in another language
    QElapsedTimer m_clock; // since the last Start, while the line runs
    qint64 m_ranMs = 0;    // of the runs before, for keys per hour over every run's time
    // The last result in its line, spoken when `speak`.
    void announceResult(const QString& result, bool speak);
    // A panel's first line and the lines under it.
    struct PanelLines {
        QString head;
        QStringList detail;
    };
    PanelLines panelLines(Panel panel) const;
    // The first line's size in pixels at which its capital letters are 12 mm high on this screen.
    int headPixels() const;
    // The lines as one, without the symbol ("FAILED, Serial 9010, Step: write memory, Set the key aside"), the
    // state alone unless `withDetail`.
    static QString oneLine(const PanelLines& lines, bool withDetail);
    QLabel* m_profileCaption = nullptr;
    QLabel* m_recordCaption = nullptr;
    QLabel* m_operatorCaption = nullptr;
    QLabel* m_trayCaption = nullptr;
    const SummaryModule* m_summaryModule = nullptr; // once Summary… was first pressed
    void showSummary();
    bool m_jobLocked = false; // a job was given: the profile, the record and the run's settings are its own
    void changeOperator();
    std::optional<QPair<quint32, QString>> askForReprint();
    qsizetype m_runStart = 0; // the first of m_rows that the last Start's run handled
    int m_tray = 0;           // the keys put in for that run, as trayBox gave them at its Start
    // The tray's count at the run's stop, in lines: "" when it was not counted.
    QString trayText() const;
};

} // namespace station
