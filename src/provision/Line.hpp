// A production line's rules, for every face of the station (the command line's --loop, the station window):
// a key is programmed once it has stayed in place for the settle time; a key never seen removed is not
// programmed twice; a key of another serial is a new key. And the line's counts of results.
#pragma once

#include "device/KeyDevice.hpp"
#include "engine/Engine.hpp"
#include "provision/Station.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace provision {

struct LineTiming {
    int settleMs = 500; // a new key is touched only after it has stayed this long
    int pollMs = 50;    // how often an empty place or a key to be removed is looked at
};

class Line {
public:
    // `pause` waits for the milliseconds given and returns early when a stop is asked; `stopAsked` says
    // whether it was.
    Line(KeyDevice& device, LineTiming timing, std::function<bool()> stopAsked, std::function<void(int)> pause);

    // Waits for the next key to program and returns its properties, read again after the settle time; nothing
    // once a stop is asked. `waiting` is told, at each look, whether the last key must still be removed.
    std::optional<engine::Properties> nextKey(const std::function<void(bool removeFirst)>& waiting);
    // The key of `serial` was handled: it is not programmed again until it has been seen removed.
    void handled(uint32_t serial);

private:
    KeyDevice& m_device;
    LineTiming m_timing;
    std::function<bool()> m_stopAsked;
    std::function<void(int)> m_pause;
    uint32_t m_lastSerial = 0;
    bool m_awaitingRemoval = false;
};

// Whether a key's result ends the line, and why: the key was stopped (a stop was asked), no key can be issued
// from the profile any more (a sequence used up), or the record cannot be written.
enum class LineEnd { Continues, Interrupted, UsedUp, RecordFailed };
LineEnd lineEndOf(const Result& r);

// What a face of the station (the command line, the window's worker) does while its line runs.
struct LineFace {
    // At each look while no key is to be programmed: whether the last key must be removed first.
    std::function<void(bool removeFirst)> waiting;
    // A key is about to be programmed.
    std::function<void(const engine::Properties& key)> starting;
    // A key is done: its result told and logged. False stops the line (the face could not keep it).
    std::function<bool(const Result& r)> done;
    // After a key whose result does not end the line, before the next is waited for.
    std::function<void()> between;
};

// Why a line ended: a stop was asked (or no key came before it), `count` keys were handled, a key was
// interrupted, a sequence is used up, the record cannot be written, the face could not keep a result, keys
// failed one after the other (a changed key file, a broken reader: every key would go on the bad pile), or
// the yield of the last keys fell under its bound.
enum class LineStop { Asked, Counted, Interrupted, UsedUp, RecordFailed, FaceFailed, Failures, LowYield };

// The alarms that stop a line for its keys' health: after `failuresInARow` keys failed one after the other
// (0: never), and once the last `yieldOver` keys issued or failed hold fewer than `minYield` percent issued
// (0: never). Refused and stopped keys say nothing of the line's health and count for neither.
constexpr int kFailuresInARow = 3;
constexpr int kYieldOver = 20;
struct LineAlarms {
    int failuresInARow = kFailuresInARow;
    int minYield = 0;
    int yieldOver = kYieldOver;
};

// What stops a line besides its own rules: after `count` keys (0: no limit), and its alarms.
struct LineLimits {
    int count = 0;
    LineAlarms alarms;
};

// The yield of the last keys issued or failed: how many of the last `over` were issued.
class YieldWatch {
public:
    explicit YieldWatch(int over) : m_over(over) {}
    void add(Outcome outcome);
    // Whether `over` keys have been counted and fewer than `percent` percent of them were issued.
    bool below(int percent) const;

private:
    int m_over;
    std::vector<bool> m_last; // issued or not, oldest first; at most `over`
};

// Runs the line: next key, program it, tell the face, and end by the line's rules (lineEndOf) or its limits.
// Every face of the station runs its line through here.
LineStop runLine(KeyDevice& device, provision::Records& record, const Job& job, const Hooks& hooks, Line& line,
                 const LineFace& face, const LineLimits& limits);

// How many keys of a line ended how.
struct Tally {
    int issued = 0;
    int failed = 0;
    int refused = 0;
    int interrupted = 0;
    void add(const Result& r) { add(r.outcome, r.exitCode); }
    void add(Outcome outcome, int exitCode);
    // "3 issued, 1 failed" (refused and interrupted only when there are any).
    std::string text() const;
};

// A tray of keys put in at a station, counted at its end: each serial once, by its last result (a key tried
// again after a failure and issued then is issued). The keys to set aside and those to put back for another
// try are listed by serial, in the order they were last seen.
struct TrayKey {
    uint32_t serial = 0;
    Outcome outcome = Outcome::Failed;
    Advice advice = Advice::None;
};
struct TrayCount {
    int putIn = 0;
    int seen = 0;
    int issued = 0;
    int failed = 0;
    std::vector<uint32_t> setAside;
    std::vector<uint32_t> putBack;
    // Keys put in that the station never saw (negative: it saw more than were put in).
    int notSeen() const { return putIn - seen; }
};
TrayCount trayCount(int putIn, const std::vector<TrayKey>& keys);

} // namespace provision
