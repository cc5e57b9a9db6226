#include "provision/Line.hpp"

#include "engine/ExitCodes.hpp"

#include <algorithm>

namespace provision {

Line::Line(KeyDevice& device, LineTiming timing, std::function<bool()> stopAsked, std::function<void(int)> pause)
    : m_device(device), m_timing(timing), m_stopAsked(std::move(stopAsked)), m_pause(std::move(pause))
{
}

std::optional<engine::Properties> Line::nextKey(const std::function<void(bool removeFirst)>& waiting)
{
    while (!m_stopAsked()) {
        if (waiting)
            waiting(m_awaitingRemoval);
        engine::Properties key = engine::readProperties(m_device);
        if (!key.ok()) {
            // Only this status shows an empty place; another read error leaves the flag set, so a
            // passing fault on a handled key does not get it programmed again.
            if (key.code == KeyStatus::KeyNotFound)
                m_awaitingRemoval = false; // removed
            m_pause(m_timing.pollMs);
            continue;
        }
        if (m_awaitingRemoval && m_lastSerial == key.config.SerialNumber) {
            m_pause(m_timing.pollMs); // the same key, never removed: it is not programmed twice
            continue;
        }
        // A new key: it must still be there, the same one, after the settle time.
        const uint32_t serial = key.config.SerialNumber;
        // The pause may return early on a stop, so the stop is asked for again before the second
        // read. If that read fails or gives another serial, the loop starts over and the settle
        // time begins anew.
        m_pause(m_timing.settleMs);
        if (m_stopAsked())
            break;
        key = engine::readProperties(m_device);
        if (key.ok() && key.config.SerialNumber == serial)
            return key;
    }
    return std::nullopt;
}

void Line::handled(uint32_t serial)
{
    m_lastSerial = serial;
    m_awaitingRemoval = true;
}

LineEnd lineEndOf(const Result& r)
{
    if (r.exitCode == exitcode::kInterrupted)
        return LineEnd::Interrupted;
    if (r.stopsTheLine)
        return LineEnd::UsedUp;
    if (r.exitCode == exitcode::kRecordsFailed)
        return LineEnd::RecordFailed;
    return LineEnd::Continues;
}

LineStop runLine(KeyDevice& device, provision::Records& record, const Job& job, const Hooks& hooks, Line& line,
                 const LineFace& face, const LineLimits& limits)
{
    const LineAlarms& alarms = limits.alarms;
    int failedInARow = 0;
    YieldWatch yield(alarms.yieldOver);
    for (int handled = 0; limits.count == 0 || handled < limits.count; ++handled) {
        const std::optional<engine::Properties> key = line.nextKey(face.waiting);
        if (!key)
            return LineStop::Asked;
        if (face.starting)
            face.starting(*key);
        const Result r = programKey(device, record, job, hooks, *key);
        line.handled(key->config.SerialNumber);
        if (face.done && !face.done(r))
            return LineStop::FaceFailed;
        switch (lineEndOf(r)) {
        case LineEnd::Continues:
            break;
        case LineEnd::Interrupted:
            return LineStop::Interrupted;
        case LineEnd::UsedUp:
            return LineStop::UsedUp;
        case LineEnd::RecordFailed:
            return LineStop::RecordFailed;
        }
        // Refused keys (issued already, held elsewhere) and stopped ones say nothing of the line's health.
        if (r.outcome == Outcome::Failed)
            ++failedInARow;
        else if (r.outcome == Outcome::Issued)
            failedInARow = 0;
        yield.add(r.outcome);
        if (alarms.failuresInARow > 0 && failedInARow >= alarms.failuresInARow)
            return LineStop::Failures;
        if (yield.below(alarms.minYield))
            return LineStop::LowYield;
        if (face.between)
            face.between();
    }
    return LineStop::Counted;
}

void YieldWatch::add(Outcome outcome)
{
    if (outcome != Outcome::Issued && outcome != Outcome::Failed)
        return;
    m_last.push_back(outcome == Outcome::Issued);
    if (static_cast<int>(m_last.size()) > m_over)
        m_last.erase(m_last.begin());
}

bool YieldWatch::below(int percent) const
{
    if (percent <= 0 || m_over <= 0 || static_cast<int>(m_last.size()) < m_over)
        return false;
    const auto issued = static_cast<long long>(std::count(m_last.begin(), m_last.end(), true));
    return issued * 100 < static_cast<long long>(percent) * m_over;
}

TrayCount trayCount(int putIn, const std::vector<TrayKey>& keys)
{
    // Each serial's last result, in the order the serials were last seen.
    std::vector<TrayKey> last;
    for (const TrayKey& k : keys) {
        std::erase_if(last, [&](const TrayKey& seen) { return seen.serial == k.serial; });
        last.push_back(k);
    }
    TrayCount t;
    t.putIn = putIn;
    t.seen = static_cast<int>(last.size());
    for (const TrayKey& k : last) {
        if (k.outcome == Outcome::Issued)
            ++t.issued;
        else if (k.outcome == Outcome::Failed)
            ++t.failed;
        if (k.outcome == Outcome::Issued)
            continue; // an issued key goes on, whatever an earlier try said
        if (k.advice == Advice::SetAside || k.advice == Advice::CheckProfile)
            t.setAside.push_back(k.serial);
        else if (k.advice == Advice::PutBack)
            t.putBack.push_back(k.serial);
    }
    return t;
}

// A dry run with exit code 0 raises none of the counts.
void Tally::add(Outcome outcome, int exitCode)
{
    if (outcome == Outcome::Issued)
        ++issued;
    else if (outcome == Outcome::Refused)
        ++refused;
    else if (outcome == Outcome::Interrupted)
        ++interrupted;
    else if (exitCode != 0)
        ++failed;
}

std::string Tally::text() const
{
    return std::to_string(issued) + " issued, " + std::to_string(failed) + " failed" +
           (refused ? ", " + std::to_string(refused) + " refused" : "") +
           (interrupted ? ", " + std::to_string(interrupted) + " interrupted" : "");
}

} // namespace provision
