// keravon-station's window: for the person at a production bench. The run is set up (profile, record), its
// preview shown, then one big result panel readable from two metres, the counts and keys per hour, and a
// table of this run's keys. The key work happens on the worker's thread; the window only shows.
#pragma once

#include "device/KeyDevice.hpp"
#include "station/Worker.hpp"

#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace station {

class StationWindow : public QWidget {
    Q_OBJECT

public:
    explicit StationWindow(KeyDevice& device, QWidget* parent = nullptr);
    ~StationWindow() override;

    // English (0) or German (1).
    void setLanguage(int language);
    bool running() const { return m_running; }
    // Writes the run's table to `path`: JSON for a name ending in .json, else CSV. "" or why it could not.
    QString exportRun(const QString& path) const;
    // Asks where Export… writes, given the suggested name; the file dialog, unless a test answers instead.
    std::function<QString(const QString& suggested)> chooseExportFile;

    QLineEdit* profileEdit = nullptr;
    QLineEdit* recordEdit = nullptr;
    QPushButton* loadButton = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* stopButton = nullptr;
    QPushButton* exportButton = nullptr;
    QComboBox* languageBox = nullptr;
    QLabel* previewLabel = nullptr;
    QLabel* resultPanel = nullptr;
    QLabel* reasonLabel = nullptr; // the failure's reason in full, under the panel
    QProgressBar* progress = nullptr;
    QLabel* countsLabel = nullptr;
    QTableWidget* table = nullptr;

Q_SIGNALS:
    void prepareRequested(const station::Setup& setup);
    void runRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Panel { Idle, Waiting, Programming, Ok, Failed, Refused, Interrupted };
    QString tr2(const char* english) const;
    QString adviceText(provision::Advice advice) const;
    void showPanel(Panel panel, const QString& detail);
    void showCounts();
    void retranslate();
    void addRow(const KeyRow& row);
    void fillRow(int r);

    QThread m_thread;
    Worker m_worker;
    int m_language = 0;
    bool m_running = false;
    bool m_keyInProgress = false;
    Panel m_panel = Panel::Idle;
    QString m_detail;
    provision::Advice m_advice = provision::Advice::None;
    provision::Tally m_tally;
    QList<KeyRow> m_rows; // the run's keys, shown again in another language
    QElapsedTimer m_clock;
    QLabel* m_profileCaption = nullptr;
    QLabel* m_recordCaption = nullptr;
};

} // namespace station
