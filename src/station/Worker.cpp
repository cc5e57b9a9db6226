#include "station/Worker.hpp"

#include "common/IsoTime.hpp"

#include "engine/KeyLogic.hpp"
#include "platform/Platform.hpp"
#include "provision/Plan.hpp"
#include "provision/ResultJson.hpp"
#include "records/Records.hpp"
#include "records/Reprint.hpp"
#include "text/Speech.hpp"
#include "text/TextTables.hpp"

#include <QDateTime>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

namespace station {

namespace {

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

// The key manager's error table's words for a key's answer, with its code ("Function Parameter invalid! (8)");
// nothing for a code the table does not know.
std::optional<text::Line> tableAnswer(int32_t code)
{
    const std::string english = texts::entry(texts::errorTable(), 0, code);
    if (english.empty())
        return std::nullopt;
    return text::Line(KRV_TEXT("keravon", "%1 (%2)"),
                      {text::Line::word("texts::Errors", english.c_str()), text::Line(std::to_string(code))});
}

} // namespace

QString deviceAnswer(int32_t code)
{
    const std::optional<text::Line> answer = tableAnswer(code);
    return answer ? text(answer->said()) : QString();
}

Worker::Worker(KeyDevice& device, QObject* parent) : QObject(parent), m_device(device)
{
    qRegisterMetaType<station::Setup>();
    qRegisterMetaType<station::Preview>();
    qRegisterMetaType<station::KeyRow>();
    qRegisterMetaType<station::StopReason>();
}

Worker::~Worker() = default;

namespace {
constexpr std::chrono::seconds kNextNumbersEvery{2};
} // namespace

void Worker::requestStop()
{
    m_stop = true;
}

// run leaves the flag as it finds it, so this has to come before a run that follows a stop. A stop
// that arrives after arming but before run begins still counts.
void Worker::armForRun()
{
    m_stop = false;
}

void Worker::changeOperator(const QString& name)
{
    const std::lock_guard lock(m_operatorLock);
    m_nextOperator = name.toStdString();
}

void Worker::pause(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // Sleeps in slices of at most 10 ms, so a stop during a 500 ms pause is noticed after about
    // one slice; 0 or less returns at once.
    while (!m_stop && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 10)));
}

void Worker::prepare(const station::Setup& setup)
{
    m_stop = false; // a Stop of the run before asks nothing of this one (a wait for the record's server)
    m_setup = setup;
    m_watched.watch(nullptr);
    m_record.reset();
    processguard::wipe(m_job.keys);
    processguard::wipe(m_job.licenceKey);
    m_job = provision::Job{};
    m_job.lot = setup.lot.toStdString();
    m_job.jobSha256 = setup.jobSha256.toStdString();
    if (const std::string failed = provision::loadJob(setup.profile.toStdString(), m_job); !failed.empty())
        return Q_EMIT notPrepared(text(failed));
    text::Line error;
    m_job.stationName = records::stationName(setup.stationName.toStdString());
    provision::Join joined = provision::Join::Failed;
    m_record = records::openForStation(setup.records.toStdString(),
                                       setup.newRecord ? records::Open::CreateIfMissing : records::Open::Existing,
                                       m_job.stationName, error, joined, [this] { return m_stop.load(); });
    if (!m_record)
        return Q_EMIT notPrepared(text(error.said()));
    m_watched.watch(m_record.get());
    // Whatever fails from here, the run cannot start on what was opened.
    const auto failed = [&] {
        m_watched.watch(nullptr);
        m_record.reset();
        Q_EMIT notPrepared(text(error.said()));
    };
    if (!m_log.open(setup.log.toStdString(), error))
        return failed();
    Preview preview;
    if (!readNextNumbers(preview.next, error))
        return failed();
    const profile::Profile& p = m_job.profile;
    preview.profileName = text(p.name);
    preview.profilePath = setup.profile;
    preview.digest = text(m_job.profileSha256);
    preview.memoryWords = p.hasImage ? static_cast<int>(p.memory.size()) : 0;
    preview.fields = static_cast<int>(p.fields.size());
    preview.counters = static_cast<int>(p.counters.size());
    for (const profile::Slot& slot : p.keySlots)
        preview.keySlots.append({static_cast<int>(slot.slot),
                                 slot.checkValue ? text(keylogic::checkValueText(*slot.checkValue)) : QString()});
    preview.productId = p.productId;
    preview.record = text(m_record->where());
    for (const provision::Row& r : m_watched.unfinished(m_job.stationName, error))
        preview.unfinished.append({r.id, r.serial, text(r.started)});
    if (!error.empty())
        return failed();
    Q_EMIT prepared(preview);
}

void Worker::reprint(quint32 serial, const QString& reason, const QString& operatorName)
{
    if (!m_record)
        return Q_EMIT reprinted(serial, 0, 0, tr("load a profile and a record first"));
    m_job.operatorName = operatorName.toStdString();
    const records::Reprinted done = records::reprintLabel(
        m_watched, m_job,
        {serial, reason.trimmed().toStdString(), m_setup.onResult.toStdString(), m_setup.resultSeconds * 1000});
    Q_EMIT reprinted(serial, done.keyRow, done.row, text(done.failed));
}

bool Worker::readNextNumbers(QStringList& next, text::Line& error)
{
    const std::vector<provision::Draw> draws = provision::drawsOf(m_job.profile);
    const auto numbers = m_watched.nextNumbers(m_job.profile.name, draws, error);
    if (!numbers)
        return false;
    next.clear();
    for (const std::string& sequence : provision::nextNumbersText(draws, *numbers))
        next << text(sequence);
    return true;
}

void Worker::run(const QString& operatorName)
{
    if (!m_record)
        return Q_EMIT stopped(StopReason::NotPrepared);
    m_job.operatorName = operatorName.toStdString();
    {
        const std::lock_guard lock(m_operatorLock);
        m_nextOperator.reset();
    }
    uint32_t current = 0;
    provision::Hooks hooks;
    hooks.step = [&](const std::string& what, uint32_t index) {
        Q_EMIT programming(current, text(what), static_cast<int>(index));
    };
    hooks.stopAsked = [this] { return m_stop.load(); };
    hooks.confirm = [](const std::string&) { return 0; }; // Start was the question, for the whole run
    hooks.number = [](uint64_t v) { return std::to_string(v); };
    hooks.deviceText = [](int32_t code) {
        return tableAnswer(code).value_or(
            text::Line(KRV_TEXT("keravon", "the key answered (%1)"), {text::Line(std::to_string(code))}));
    };
    provision::Line line(
        m_device, m_setup.timing, [this] { return m_stop.load(); }, [this](int ms) { pause(ms); });
    provision::LineFace face;
    StopReason faceStop = StopReason::LogFailed; // why the face stopped the line, when it did
    // While it waits, the next numbers are read again now and then: another station may draw from the same
    // sequences.
    auto refreshed = std::chrono::steady_clock::now();
    const auto tellNextNumbers = [this] {
        QStringList next;
        text::Line error;
        if (readNextNumbers(next, error))
            Q_EMIT nextNumbers(next);
    };
    face.waiting = [&](bool removeFirst) {
        Q_EMIT waiting(removeFirst);
        if (std::chrono::steady_clock::now() - refreshed < kNextNumbersEvery)
            return;
        refreshed = std::chrono::steady_clock::now();
        tellNextNumbers();
    };
    face.starting = [&](const engine::Properties& key) {
        {
            const std::lock_guard lock(m_operatorLock);
            if (m_nextOperator)
                m_job.operatorName = *std::exchange(m_nextOperator, std::nullopt);
        }
        current = key.config.SerialNumber;
        Q_EMIT programming(current, QStringLiteral("starting"), 0);
    };
    face.done = [&](const provision::Result& r) {
        KeyRow row{QString::fromStdString(isotime::now()),
                   r.serial,
                   r.outcome,
                   r.exitCode,
                   text(provision::drawnText(r)),
                   r.step,
                   r.line,
                   r.deviceCode,
                   r.advice,
                   r.row,
                   r.removed};
        if (row.record.ended.empty())
            row.record.ended = row.time.toStdString(); // as the record completed it, to the millisecond
        const nlohmann::json result = records::toldJson(provision::resultJson(r), m_job);
        const bool logged = m_log.write(result);
        Q_EMIT keyDone(row);
        if (!logged)
            return false;
        if (m_setup.onResult.isEmpty())
            return true;
        const std::string failed =
            platform::runCommand(m_setup.onResult.toStdString(), result.dump() + "\n", m_setup.resultSeconds * 1000);
        if (failed.empty())
            return true;
        Q_EMIT resultCommandFailed(r.serial, text(failed));
        if (m_setup.resultRequired)
            faceStop = StopReason::ResultCommandFailed;
        return !m_setup.resultRequired;
    };
    face.between = [&] {
        refreshed = std::chrono::steady_clock::now();
        tellNextNumbers(); // after each key, for the preview
    };
    StopReason why = StopReason::Asked;
    switch (provision::runLine(m_device, m_watched, m_job, hooks, line, face, {m_setup.count, m_setup.alarms})) {
    case provision::LineStop::FaceFailed:
        why = faceStop;
        break;
    case provision::LineStop::UsedUp:
        why = StopReason::UsedUp;
        break;
    case provision::LineStop::RecordFailed:
        why = StopReason::RecordFailed;
        break;
    case provision::LineStop::Counted:
        why = StopReason::Counted;
        break;
    case provision::LineStop::Failures:
        why = StopReason::Failures;
        break;
    case provision::LineStop::LowYield:
        why = StopReason::LowYield;
        break;
    case provision::LineStop::Asked:
    case provision::LineStop::Interrupted:
        break;
    }
    Q_EMIT stopped(why);
}

} // namespace station
