#include "station/Worker.hpp"

#include "engine/ExitCodes.hpp"
#include "engine/KeyLogic.hpp"
#include "provision/Plan.hpp"
#include "records/Records.hpp"
#include "text/TextTables.hpp"

#include <QDateTime>
#include <QSysInfo>

#include <chrono>
#include <thread>

namespace station {

namespace {

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

QStringList writesOf(const profile::Profile& p)
{
    QStringList writes;
    if (p.hasImage)
        writes << QStringLiteral("memory: %1 words").arg(p.memory.size());
    if (!p.fields.empty())
        writes << QStringLiteral("fields: %1").arg(p.fields.size());
    if (!p.counters.empty())
        writes << QStringLiteral("counters: %1").arg(p.counters.size());
    for (const profile::Slot& slot : p.keySlots) {
        writes << QStringLiteral("key slot %1%2")
                      .arg(slot.slot)
                      .arg(slot.checkValue ? " (check value " + text(keylogic::checkValueText(*slot.checkValue)) + ")"
                                           : QString());
    }
    writes << QStringLiteral("product ID: %1").arg(p.productId);
    return writes;
}

} // namespace

Worker::Worker(KeyDevice& device, QObject* parent) : QObject(parent), m_device(device)
{
    qRegisterMetaType<station::Setup>();
    qRegisterMetaType<station::Preview>();
    qRegisterMetaType<station::KeyRow>();
}

Worker::~Worker() = default;

void Worker::requestStop()
{
    m_stop = true;
}

void Worker::pause(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_stop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
}

void Worker::prepare(const station::Setup& setup)
{
    m_setup = setup;
    m_record.reset();
    processguard::wipe(m_job.keys);
    m_job = provision::Job{};
    if (const std::string failed = provision::loadJob(setup.profile.toStdString(), m_job); !failed.empty())
        return Q_EMIT notPrepared(text(failed));
    std::string error;
    m_record = records::open(setup.records.toStdString(),
                             setup.newRecord ? records::Open::CreateIfMissing : records::Open::Existing, error,
                             [this] { return m_stop.load(); });
    if (!m_record)
        return Q_EMIT notPrepared(text(error));
    m_job.stationName = (setup.stationName.isEmpty() ? QSysInfo::machineHostName() : setup.stationName).toStdString();
    const std::vector<records::Draw> draws = provision::drawsOf(m_job.profile);
    const auto next = m_record->nextNumbers(m_job.profile.name, draws, error);
    if (!next)
        return Q_EMIT notPrepared(text(error));
    Preview preview{text(m_job.profile.name), setup.profile,           text(m_job.profileSha256),
                    writesOf(m_job.profile),  text(m_record->where()), {}};
    for (const std::string& sequence : provision::nextNumbersText(draws, *next))
        preview.next << text(sequence);
    Q_EMIT prepared(preview);
}

void Worker::run()
{
    if (!m_record)
        return Q_EMIT stopped(QStringLiteral("not prepared"));
    m_stop = false;
    uint32_t current = 0;
    provision::Hooks hooks;
    hooks.step = [&](const std::string& what, uint32_t index) {
        Q_EMIT programming(current, text(what), static_cast<int>(index));
    };
    hooks.stopAsked = [this] { return m_stop.load(); };
    hooks.confirm = [](const std::string&) { return 0; }; // Start was the question, for the whole run
    hooks.number = [](uint64_t v) { return std::to_string(v); };
    hooks.deviceText = [](int32_t code) {
        const std::string known = texts::entry(texts::errorTable(), 0, code);
        return (known.empty() ? std::string("the key answered") : known) + " (" + std::to_string(code) + ")";
    };
    provision::Line line(
        m_device, m_setup.timing, [this] { return m_stop.load(); }, [this](int ms) { pause(ms); });
    QString why = QStringLiteral("stopped");
    for (;;) {
        const auto key = line.nextKey([this](bool removeFirst) { Q_EMIT waiting(removeFirst); });
        if (!key)
            break;
        current = key->config.SerialNumber;
        Q_EMIT programming(current, QStringLiteral("starting"), 0);
        const provision::Result r = provision::programKey(m_device, *m_record, m_job, hooks, *key);
        line.handled(current);
        KeyRow row{QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                   r.serial,
                   text(r.result),
                   r.exitCode,
                   text(provision::drawnText(r)),
                   text(r.step),
                   text(r.message),
                   r.advice};
        Q_EMIT keyDone(row);
        if (r.result == "interrupted")
            break;
        if (r.stopsTheLine) {
            why = QStringLiteral("no key can be issued from this profile any more");
            break;
        }
        if (r.exitCode == exitcode::kRecordsFailed) {
            why = QStringLiteral("the record cannot be written");
            break;
        }
    }
    Q_EMIT stopped(why);
}

} // namespace station
