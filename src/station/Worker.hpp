// The station window's worker: it runs on a thread of its own, so that the window never waits for the key.
// It prepares a run (the profile, its key files and the record, opened on this thread as Qt SQL needs) and
// runs the production line by the provisioning library's rules, telling the window through queued signals.
// No key word leaves it: rows carry serials, numbers, steps and check values only.
#pragma once

#include "device/KeyDevice.hpp"
#include "engine/ProcessGuard.hpp"
#include "provision/Line.hpp"
#include "provision/Record.hpp"
#include "provision/Station.hpp"
#include "provision/WatchedRecord.hpp"
#include "records/KeyLog.hpp"
#include "text/Speech.hpp"

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace station {

struct Setup {
    QString profile;
    QString records; // a file, a postgresql:// address, or "" for the default file
    QString stationName;
    bool newRecord = false;
    QString log; // a file that gets one JSON line for every key, as keravon provision --log writes; "" for none
    provision::LineTiming timing;
    int count = 0;                // a run stops after this many keys; 0: no limit
    provision::LineAlarms alarms; // the keys' failures and yield that stop it
    // A command run after each key with its result as JSON on its standard input (as keravon provision's
    // --on-result), ended after `resultSeconds`; its failure is told, and stops the line when `resultRequired`.
    QString onResult;
    int resultSeconds = 10;
    bool resultRequired = false;
    // The job the station runs, when it was given one (keravon-station --job): its file, digest and lot, which
    // every row records.
    QString job;
    QString jobSha256;
    QString lot;
};

// What the window shows before Start, in the window's words: what the profile writes is told by numbers.
struct Preview {
    QString profileName;
    QString profilePath;
    QString digest;
    int memoryWords = 0; // 0: no memory image
    int fields = 0;
    int counters = 0;
    QList<QPair<int, QString>> keySlots; // slot and its check value ("" until the first key records it)
    quint32 productId = 0;
    QString record;
    QStringList next; // "licence 1000", each sequence's next number
    // The rows this station started and never completed (it stopped mid-key): the row, the key's serial, when.
    struct Unfinished {
        qint64 row = 0;
        quint32 serial = 0;
        QString started;
    };
    QList<Unfinished> unfinished;
};

// Why a run ended.
enum class StopReason {
    Asked,
    NotPrepared,
    UsedUp,
    RecordFailed,
    LogFailed,
    Counted,
    ResultCommandFailed,
    Failures,
    LowYield
};

// One key of the run, as the window's table and its export show it.
struct KeyRow {
    QString time; // UTC, ISO 8601
    quint32 serial = 0;
    provision::Outcome outcome = provision::Outcome::Failed;
    int exitCode = 0; // as keravon provision would exit for this key
    QString numbers;
    provision::Step step;
    text::Line line;    // the library's message: in English as the log and the export keep it, else said
    int deviceCode = 0; // the key's answer when the key failed the step, else 0
    provision::Advice advice = provision::Advice::None;
    provision::Row record; // the key's row as the record has it, for Export… (the columns of records export)
    bool removed = false;  // the key was pulled out before it was done
};

// The key's answer as the key manager's error table words it, with its code ("Function Parameter invalid! (8)"),
// in the language spoken; "" for a code the table does not know.
QString deviceAnswer(int32_t code);

class Worker : public QObject {
    Q_OBJECT

public:
    explicit Worker(KeyDevice& device, QObject* parent = nullptr);
    ~Worker() override;

    // Asks the line to stop: the step in progress is finished, and no other begins. Safe from any thread.
    void requestStop();
    // Clears an earlier stop where Start is pressed, before the run is queued: a Stop pressed from then on is
    // kept, also one pressed before the run begins. Safe from any thread.
    void armForRun();
    // The person at the station from the next key on, while the line runs (each row names who was there).
    // Safe from any thread.
    void changeOperator(const QString& name);
    // How long the record's call in progress has kept the line waiting (zero when none runs). Safe from any
    // thread.
    std::chrono::milliseconds recordWaiting() const { return m_watched.waiting(); }

public Q_SLOTS:
    void prepare(const station::Setup& setup);
    // Runs the line until a stop is asked, the record fails or no key can be issued any more; each row names
    // the operator (checked by provision::operatorProblem).
    void run(const QString& operatorName);
    // Prints the label of the key of `serial` again: the result command runs once more with the key's row and
    // the reason, and the record keeps that it did (records::reprintLabel). Between runs, by `operatorName`.
    void reprint(quint32 serial, const QString& reason, const QString& operatorName);

Q_SIGNALS:
    void prepared(const station::Preview& preview);
    void notPrepared(const QString& error);
    void waiting(bool removeFirst);
    void programming(quint32 serial, const QString& step, int index); // index 0 to 3 of 4
    void keyDone(const station::KeyRow& row);
    void nextNumbers(const QStringList& next); // after each key, as the record now has them
    // The result command failed for a key: what went wrong ("exit code 3"), in the library's words.
    void resultCommandFailed(quint32 serial, const QString& why);
    void stopped(station::StopReason why);
    // A reprint is done: the key's row and the record's row that says so, and what went wrong ("" when
    // nothing did), in the library's words.
    void reprinted(quint32 serial, qint64 keyRow, qint64 row, const QString& failed);

private:
    void pause(int ms);
    // The next number of each sequence, from the record; false with the record's error.
    bool readNextNumbers(QStringList& next, text::Line& error);

    KeyDevice& m_device;
    Setup m_setup;
    provision::Job m_job;
    processguard::WipedAtExit<engine::KeyList> m_wiped{m_job.keys};
    processguard::WipedAtExit<std::optional<ed25519::Seed>> m_wipedSigningKey{m_job.licenceKey};
    std::unique_ptr<provision::Records> m_record;
    provision::WatchedRecord m_watched; // m_record, its calls timed
    records::KeyLog m_log;
    std::atomic<bool> m_stop{false};
    std::mutex m_operatorLock;
    std::optional<std::string> m_nextOperator; // given while a key may be in progress: taken at the next key
};

} // namespace station

Q_DECLARE_METATYPE(station::Setup)
Q_DECLARE_METATYPE(station::Preview)
Q_DECLARE_METATYPE(station::KeyRow)
Q_DECLARE_METATYPE(station::StopReason)
