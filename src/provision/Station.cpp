// One key through the station: checked, planned, started, written step by step with the key looked at
// between steps, read back, recorded.
#include "provision/Station.hpp"

#include "engine/KeyFile.hpp"
#include "engine/KeyWriter.hpp"
#include "engine/ProcessGuard.hpp"
#include "engine/UpdateKey.hpp"

#include "engine/ExitCodes.hpp"
#include "engine/KeyLogic.hpp"
#include "engine/Licence.hpp"
#include "engine/Sha256.hpp"
#include "provision/Words.hpp"
#include "text/Speech.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace provision {

using text::say;

using text::Line;

std::string lineOfTextProblem(const std::string& text, const std::string& noun)
{
    if (text.size() > 100)
        return "a " + noun + " of at most 100 bytes";
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "a " + noun + " of one line without control characters";
    }
    return {};
}

std::string operatorProblem(const std::string& name)
{
    return lineOfTextProblem(name, "name");
}

std::string loadJob(const std::string& profilePath, Job& job)
{
    const profile::Loaded loaded = profile::load(profilePath);
    if (!loaded.profile)
        return loaded.error;
    job.profile = *loaded.profile;
    job.profilePath = profilePath;
    for (const profile::Slot& slot : job.profile.keySlots) {
        keyfile::Read read = keyfile::readFile(slot.keyFile);
        if (!read.key)
            return read.error;
        job.keys.push_back(*read.key);
        processguard::wipe(read.key);
    }
    if (const std::optional<profile::LicenceSpec>& l = job.profile.licence) {
        std::string error;
        std::optional<licence::Signer> signer = licence::readSigner(l->signingKey, error);
        if (!signer)
            return error;
        job.licenceKey = signer->seed;
        job.licencePublicKey = signer->publicKey;
        processguard::wipe(signer);
    }
    job.profileSha256 = profileDigest(job.profile, job.keys, job.licencePublicKey);
    return {};
}

std::string profileDigest(const profile::Profile& profile, const engine::KeyList& keys,
                          const std::optional<ed25519::PublicKey>& licenceKey)
{
    std::string text = "keravon-profile-digest 1\nprofile " + sha256::hex(profile.text) + "\n";
    if (profile.hasImage)
        text += "memory " + sha256::hexOfWords(profile.memory) + "\n";
    for (size_t i = 0; i < profile.keySlots.size() && i < keys.size(); ++i)
        text += "slot " + std::to_string(profile.keySlots[i].slot) + " " +
                checkValueText(engine::checkValueOf(keys[i])) + "\n";
    if (licenceKey) // a licence signed by another key is another licence
        text += "licence " + ed25519::hex(*licenceKey) + "\n";
    return sha256::hex(text);
}

std::string drawnText(const Result& r)
{
    std::string text;
    for (const auto& [sequence, value] : r.drawn)
        text += (text.empty() ? "" : ", ") + sequence + " " + std::to_string(value);
    return text;
}

std::vector<std::string> nextNumbersText(const std::vector<provision::Draw>& draws, const std::vector<uint64_t>& next)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < draws.size() && i < next.size(); ++i)
        texts.push_back(next[i] > keylogic::kMaxWord ? text::say(KRV_TEXT("keravon", "%1 %2 (used up)"),
                                                                 {draws[i].sequence, std::to_string(next[i])})
                                                     : draws[i].sequence + " " + std::to_string(next[i]));
    return texts;
}

std::vector<std::string> unfinishedText(const std::vector<provision::Row>& rows,
                                        const std::function<std::string(uint64_t)>& number)
{
    std::vector<std::string> lines;
    for (const provision::Row& r : rows)
        lines.push_back(text::say(KRV_TEXT("keravon", "row %1: the key with serial %2 (%3) was being programmed when "
                                                      "this station stopped (started %4); it may hold part of the "
                                                      "profile and is not issued: put it in to program it again (it "
                                                      "draws new numbers), and its row stays started"),
                                  {std::to_string(r.id), number(r.serial), r.profile, r.started}));
    return lines;
}

namespace {

// Each advice as the record keeps it and as a person is told it.
struct AdviceWords {
    Advice advice;
    const char* word;
    const char* text;
};
constexpr AdviceWords kAdvice[] = {
    {Advice::PutBack, "put back", KRV_TEXT("keravon", "put the key back to program it again")},
    {Advice::SetAside, "set aside", KRV_TEXT("keravon", "set the key aside")},
    {Advice::CheckProfile, "check profile",
     KRV_TEXT("keravon", "set the key aside and check the profile's key files before the next key")},
    {Advice::GoesOn, "goes on", KRV_TEXT("keravon", "the key is programmed already: it can go on")},
};

const AdviceWords* wordsOf(Advice advice)
{
    for (const AdviceWords& a : kAdvice) {
        if (a.advice == advice)
            return &a;
    }
    return nullptr; // Advice::None
}

} // namespace

std::string adviceText(Advice advice)
{
    const AdviceWords* a = wordsOf(advice);
    return a ? a->text : std::string();
}

std::string adviceWord(Advice advice)
{
    const AdviceWords* a = wordsOf(advice);
    return a ? a->word : std::string();
}

std::string checkValuesText(const std::vector<std::pair<int32_t, uint32_t>>& checks)
{
    std::string text;
    for (const auto& [slot, value] : checks)
        text += (text.empty() ? "" : ",") + std::to_string(slot) + "=" + checkValueText(value);
    return text;
}

namespace {

std::string joined(const std::vector<std::pair<uint32_t, uint32_t>>& counters)
{
    std::string text;
    for (const auto& [index, value] : counters)
        text += (index ? "," : "") + std::to_string(value);
    return text;
}

// Names the row for the key of this serial and product ID as the job names its rows: the profile and its
// digest, the station and the person at it, the lot and the job. The rest of the row stays as it is.
void nameRow(provision::Row& row, const Job& job, uint32_t serial, uint32_t productId)
{
    row.serial = serial;
    row.productId = productId;
    row.profile = job.profile.name;
    row.profileSha256 = job.profileSha256;
    row.station = job.stationName;
    row.operatorName = job.operatorName;
    row.lot = job.lot;
    row.jobSha256 = job.jobSha256;
}

// The write steps, in the order they run: the step's name, what the station shows while it runs, where the
// progress stands then (0 to 3 of 4: the keys and the product ID share a quarter; verifying is the last), and
// what a key holds of the profile once it is done.
struct WriteStepName {
    StepKind step;
    const char* progress;
    uint32_t progressIndex;
    const char* holds;
};
constexpr std::array<WriteStepName, 4> kWriteSteps = {
    {{StepKind::WriteMemory, KRV_TEXT("keravon", "writing memory"), 0, KRV_TEXT("keravon", "memory")},
     {StepKind::WriteCounters, KRV_TEXT("keravon", "writing counters"), 1, KRV_TEXT("keravon", "counters")},
     {StepKind::WriteKeySlots, KRV_TEXT("keravon", "writing keys"), 2, KRV_TEXT("keravon", "key slots")},
     {StepKind::WriteProductId, KRV_TEXT("keravon", "writing the product ID"), 2, KRV_TEXT("keravon", "product ID")}}};

// One key's run through the steps; the members are what the steps share.
class KeyRun {
public:
    KeyRun(KeyDevice& device, provision::Records& record, const Job& job, const Hooks& hooks,
           const engine::Properties& key)
        : m_device(device), m_record(record), m_job(job), m_hooks(hooks), m_key(key),
          m_writer(device, key.config.SerialNumber, key.productId, engine::KeyWriter::Pace::EachWrite)
    {
        m_result.serial = key.config.SerialNumber;
        m_what =
            Line(KRV_TEXT("keravon", "program the key with serial %1 as %2"), {serialLine(), Line(job.profile.name)});
    }

    Result run();
    const provision::Row& row() const { return m_row; }

private:
    uint32_t serial() const { return m_key.config.SerialNumber; }
    std::string number(uint64_t value) const { return m_hooks.number ? m_hooks.number(value) : std::to_string(value); }
    Line serialLine() const { return Line(number(serial())); }
    Line deviceText(int32_t code) const
    {
        return m_hooks.deviceText ? m_hooks.deviceText(code)
                                  : Line(KRV_TEXT("keravon", "device error %1"), {Line(std::to_string(code))});
    }
    // A step as the record keeps its word, and as the station's words label it where a person reads it.
    static Line stepLine(const Step& step)
    {
        return Line::made(
            [word = stepWord(step)](bool inEnglish) { return inEnglish ? word : stepLabel(word, spokenLabels()); });
    }
    bool stopAsked() const { return m_hooks.stopAsked && m_hooks.stopAsked(); }
    void step(const std::string& what, uint32_t index) const
    {
        if (m_hooks.step)
            m_hooks.step(what, index);
    }

    Result refusal(int exitCode, Line message, Advice advice = Advice::None)
    {
        m_result.exitCode = exitCode;
        m_result.outcome = Outcome::Refused;
        m_result.line = std::move(message);
        m_result.advice = advice;
        return m_result;
    }
    // Completes the key's row with the result and says so; a record that cannot be completed is said too.
    Result completed(Outcome outcome, const Step& stepName, int32_t code, int exitCode, Line message, Advice advice)
    {
        m_row.result = outcomeWord(outcome);
        m_row.step = stepWord(stepName);
        m_row.code = code;
        m_row.advice = adviceWord(advice);
        m_result.outcome = outcome;
        m_result.step = stepName;
        m_result.deviceCode = code;
        m_result.exitCode = exitCode;
        m_result.advice = advice;
        m_result.line = std::move(message);
        Line error;
        const bool recorded = m_row.id == 0 || finishRow(error);
        if (recorded && outcome == Outcome::Interrupted)
            m_result.line += Line(KRV_TEXT("keravon", "; it is recorded as interrupted"), {});
        else if (!recorded)
            m_result.line += Line(KRV_TEXT("keravon", "; and the record could not be completed: %1"), {error});
        return m_result;
    }
    // Completes the row. A wait that Ctrl+C ended is tried once more, as what it now is, interrupted; when
    // the record still does not answer, the row stays started, and the message says so.
    bool finishRow(Line& error)
    {
        if (m_record.finish(m_row, error))
            return true;
        if (!stopAsked())
            return false;
        m_row.result = outcomeWord(Outcome::Interrupted);
        m_result.outcome = Outcome::Interrupted;
        m_result.exitCode = exitcode::kInterrupted;
        m_result.advice = Advice::PutBack;
        m_row.advice = adviceWord(m_result.advice);
        Line again;
        if (m_record.finish(m_row, again)) {
            m_result.line +=
                Line(KRV_TEXT("keravon", "; stopped while the record was written: it is recorded as interrupted"), {});
            return true;
        }
        error = Line(KRV_TEXT("keravon", "%1; its row stays started"), {std::move(again)});
        return false;
    }
    // A record call that failed: when Ctrl+C ended the wait, the key stops, nothing written to it.
    Result recordFailed(const Line& error, const Step& when)
    {
        if (!stopAsked()) {
            m_result.exitCode = exitcode::kRecordsFailed;
            m_result.outcome = Outcome::Failed;
            m_result.step = Step{StepKind::Record};
            m_result.advice = Advice::PutBack;
            m_result.line =
                Line(KRV_TEXT("keravon", "%1; nothing was written to the key with serial %2"), {error, serialLine()});
            return m_result;
        }
        m_result.exitCode = exitcode::kInterrupted;
        m_result.outcome = Outcome::Interrupted;
        m_result.step = when;
        m_result.advice = Advice::PutBack;
        m_result.line =
            Line(when.kind == StepKind::WritingRecord
                     ? KRV_TEXT("keravon", "stopped %1: nothing was written to the key with serial %2 (%3); a started "
                                           "row may stay for it")
                     : KRV_TEXT("keravon", "stopped %1: nothing was written to the key with serial %2 (%3)"),
                 {stepLine(when), serialLine(), error});
        return m_result;
    }
    Result failed(const Step& stepName, int32_t code, int exitCode, Line message, Advice advice)
    {
        return completed(Outcome::Failed, stepName, code, exitCode,
                         Line(KRV_TEXT("keravon", "%1: %2: %3"), {m_what, stepLine(stepName), std::move(message)}),
                         advice);
    }
    Result deviceFailed(const Step& stepName, int32_t code)
    {
        return failed(stepName, code, exitcode::fromDevice(code), deviceText(code),
                      code == KeyStatus::PortBusy ? Advice::PutBack : Advice::SetAside);
    }

    // Whether the key is still the one this run started with, after `during`; `wrote` tells whether that step
    // sent anything to the key. Returns the key's result when it is not.
    std::optional<Result> stillThere(const Step& during, bool wrote);
    // The result of a key found gone (`now` is what is attached) during `during`.
    Result gone(const engine::Properties& now, const Step& during, bool wrote);
    // A failed call in `stepName`: the key may have been pulled out, which is then said instead.
    Result failedCall(const Step& stepName, const Step& during, bool wrote, int32_t code)
    {
        if (std::optional<Result> gone = stillThere(during, wrote))
            return *gone;
        return deviceFailed(stepName, code);
    }
    Result stopped(const Step& next);
    // The steps of run(), each ending the run with its result, or not (nullopt).
    std::optional<Result> lookUp(const Plan& plan, const provision::Before& before, std::vector<uint32_t>& next);
    std::optional<Result> startRow(const Plan& plan, const std::vector<uint32_t>& held, std::vector<uint32_t>& memory);
    std::optional<Result> writeAll(const Plan& plan, const std::vector<uint32_t>& memory);
    std::optional<Result> verifyAll(const Plan& plan, const std::vector<uint32_t>& memory);
    std::optional<Result> verifySlot(const SlotWrite& s);
    // The key a slot gets: its key file's, or for the authentication slot the key's own derived from it (the
    // caller wipes it).
    engine::Key slotKey(const SlotWrite& s) const
    {
        return s.ownKey ? updatekey::forSerial(m_job.keys[s.key], serial()) : m_job.keys[s.key];
    }
    Result mismatch(const Step& stepName, const engine::Verification& v);
    Result issue();
    // What the key holds of the profile now, from the steps done ("holds the profile's memory and counters").
    Line heldNow(bool wroteCurrent) const;

    KeyDevice& m_device;
    provision::Records& m_record;
    const Job& m_job;
    const Hooks& m_hooks;
    const engine::Properties& m_key;
    Line m_what;
    Result m_result;
    provision::Row m_row;
    size_t m_written = 0;       // of kWriteSteps, those done (or not needed), for a stopped key's message
    engine::KeyWriter m_writer; // follows the key's product ID as it changes
};

std::optional<Result> KeyRun::stillThere(const Step& during, bool wrote)
{
    if (const std::optional<engine::Properties> now = m_writer.look())
        return gone(*now, during, wrote);
    return std::nullopt;
}

Result KeyRun::gone(const engine::Properties& now, const Step& during, bool wrote)
{
    if (!now.ok() && now.code != KeyStatus::KeyNotFound) {
        return failed(during, now.code, exitcode::fromDevice(now.code),
                      Line(KRV_TEXT("keravon", "the key cannot be looked at: %1"), {deviceText(now.code)}),
                      Advice::PutBack);
    }
    m_result.removed = true;
    Line message =
        Line(KRV_TEXT("keravon", "%1: the key was removed during %2; %3"), {m_what, stepLine(during), heldNow(wrote)});
    if (now.ok() && wrote) {
        // Another key is attached: the writes of the step may have reached it. It gets a row of its own.
        const uint32_t other = now.config.SerialNumber;
        m_result.stray = other;
        provision::Row stray;
        nameRow(stray, m_job, other, now.productId);
        std::vector<uint32_t> none;
        Line error;
        provision::Claim claim{provision::Claim::Purpose::Stray, {}};
        const bool startedRow = m_record.start(stray, {}, claim, none, error).has_value();
        stray.result = "stray";
        stray.step = stepWord(during);
        if (startedRow && m_record.finish(stray, error)) {
            m_result.strayRecord = stray.id;
            message += Line(KRV_TEXT("keravon", "; the key with serial %1 put in its place may hold part of it too, "
                                                "and is recorded as stray: program it again"),
                            {Line(number(other))});
        } else {
            message += Line(KRV_TEXT("keravon", "; the key with serial %1 put in its place may hold part of it too, "
                                                "and could not be recorded: %2"),
                            {Line(number(other)), error});
        }
    }
    return completed(Outcome::Failed, during.removed(), now.ok() ? 0 : now.code,
                     exitcode::fromDevice(statusCode(KeyStatus::KeyNotFound)), std::move(message), Advice::PutBack);
}

Line KeyRun::heldNow(bool wroteCurrent) const
{
    // The steps done, and the one in progress when it sent anything; a step the profile does not need is done.
    const size_t written = m_written + (wroteCurrent ? 1 : 0);
    std::vector<Line> done;
    std::vector<Line> missing;
    for (size_t i = 0; i < kWriteSteps.size(); ++i)
        (i < written ? done : missing).emplace_back(kWriteSteps[i].holds, std::vector<Line>{});
    if (done.empty())
        return Line(KRV_TEXT("keravon", "nothing was written to the key with serial %1"), {serialLine()});
    if (missing.empty())
        return Line(KRV_TEXT("keravon", "the key with serial %1 holds the whole profile, not verified"),
                    {serialLine()});
    return Line(wroteCurrent ? KRV_TEXT("keravon", "the key with serial %1 holds the profile's %2 (the last perhaps in "
                                                   "part); not written: %3")
                             : KRV_TEXT("keravon", "the key with serial %1 holds the profile's %2; not written: %3"),
                {serialLine(), text::listed(std::move(done)), text::listed(std::move(missing))});
}

Result KeyRun::stopped(const Step& next)
{
    return completed(Outcome::Interrupted, next, 0, exitcode::kInterrupted,
                     Line(KRV_TEXT("keravon", "stopped before %1: %2"), {stepLine(next), heldNow(false)}),
                     Advice::PutBack);
}

// The numbers the key would draw, once the record said whether it is issued already; a key to refuse ends the
// run here.
std::optional<Result> KeyRun::lookUp(const Plan& plan, const provision::Before& before, std::vector<uint32_t>& next)
{
    const profile::Profile& p = m_job.profile;
    if (before.issued && !m_job.reissue) {
        return refusal(exitcode::kRefused,
                       Line(KRV_TEXT("keravon", "the key with serial %1 is recorded as issued for %2; nothing was "
                                                "written (--reissue programs it again)"),
                            {serialLine(), Line(p.name)}),
                       Advice::GoesOn);
    }
    if (plan.draws.empty())
        return std::nullopt;
    // A sequence that is used up refuses the key before anything is done, and stops the line: no later key
    // could draw from it either.
    const std::vector<uint64_t>& numbers = before.next; // one for each of plan.draws, as drawsOf gave them
    for (size_t i = 0; i < plan.draws.size(); ++i) {
        if (numbers[i] > keylogic::kMaxWord) {
            m_result.stopsTheLine = true;
            return refusal(exitcode::kInvalidInput,
                           Line(KRV_TEXT("keravon", "sequence %1 is used up: the next number %2 does not fit a word; "
                                                    "nothing was written"),
                                {Line(plan.draws[i].sequence), Line(std::to_string(numbers[i]))}),
                           Advice::PutBack);
        }
        next.push_back(static_cast<uint32_t>(numbers[i]));
    }
    return std::nullopt;
}

// The started row, with the numbers drawn for this key, goes in before the first write; `memory` is then the
// key's whole blocks as they are to be.
std::optional<Result> KeyRun::startRow(const Plan& plan, const std::vector<uint32_t>& held,
                                       std::vector<uint32_t>& memory)
{
    nameRow(m_row, m_job, serial(), m_job.profile.productId);
    // The row keeps the counters the profile sets, not the one that counts field updates.
    m_row.counters = joined(
        {plan.counters.begin(), plan.counters.begin() + static_cast<std::ptrdiff_t>(m_job.profile.counters.size())});
    std::vector<uint32_t> drawn;
    Line error;
    provision::Claim claim{m_job.reissue ? provision::Claim::Purpose::Reissue : provision::Claim::Purpose::Issue, {}};
    if (!m_record.start(m_row, plan.draws, claim, drawn, error)) {
        if (!claim.heldBy)
            return recordFailed(error, Step{StepKind::WritingRecord});
        // Another station holds the serial: this key is not touched, and its refused row says why.
        m_result.record = m_row.id;
        m_result.step = Step{StepKind::Claim};
        return refusal(exitcode::kRefused, Line(KRV_TEXT("keravon", "%1; nothing was written"), {error}),
                       Advice::SetAside);
    }
    m_result.record = m_row.id;
    for (size_t i = 0; i < plan.draws.size() && i < drawn.size(); ++i)
        m_result.drawn.emplace_back(plan.draws[i].sequence, drawn[i]);
    memory = memoryFor(plan, held, drawn);
    // The digest is of the key's whole blocks as they are to be: what `records check` reads back.
    m_row.memorySha256 = plan.writesMemory() ? sha256::hexOfWords(memory) : std::string();
    // The record may have kept the station waiting: the key must still be there before the first write.
    return stillThere(Step{StepKind::RecordingStart}, false);
}

// The writes, in the order of kWriteSteps; each is followed by a look at the key, which is the look the key's
// writer needs before the next.
std::optional<Result> KeyRun::writeAll(const Plan& plan, const std::vector<uint32_t>& memory)
{
    struct WriteStep {
        bool needed;
        std::function<std::pair<engine::Written, Step>()> write; // what it did, and the step a failure is of
    };
    std::vector<int32_t> slots;
    for (const SlotWrite& s : plan.slots)
        slots.push_back(s.slot);
    const std::array<WriteStep, kWriteSteps.size()> writes = {{
        {plan.writesMemory(),
         [&] { return std::make_pair(m_writer.memory(memory, plan.blocks), Step{StepKind::WriteMemory}); }},
        {!plan.counters.empty(),
         [&] { return std::make_pair(m_writer.counters(plan.counters), Step{StepKind::WriteCounters}); }},
        {!plan.slots.empty(),
         [&] {
             const engine::Written w = m_writer.keySlots(slots, [&](size_t i) { return slotKey(plan.slots[i]); });
             return std::make_pair(w, Step{StepKind::WriteKeySlot, w.transfer.failedAt});
         }},
        {plan.writesProductId,
         [&] { return std::make_pair(m_writer.productId(plan.productId), Step{StepKind::WriteProductId}); }},
    }};
    for (size_t i = 0; i < writes.size(); ++i, ++m_written) {
        if (!writes[i].needed)
            continue;
        const Step name{kWriteSteps[i].step};
        if (stopAsked())
            return stopped(name);
        step(kWriteSteps[i].progress, kWriteSteps[i].progressIndex);
        const auto [written, at] = writes[i].write();
        if (written.away)
            return gone(*written.away, name, written.transfer.count > 0 || written.transfer.moved.any());
        if (!written.transfer.ok())
            return failedCall(at, name, true, written.transfer.code);
        if (std::optional<Result> away = stillThere(name, true))
            return away;
    }
    return std::nullopt;
}

// A read-back that differs or fails: a key pulled out is said as the removal it is.
Result KeyRun::mismatch(const Step& stepName, const engine::Verification& v)
{
    if (std::optional<Result> gone = stillThere(Step{StepKind::Verify}, false))
        return *gone;
    if (v.code != KeyStatus::Ok)
        return deviceFailed(stepName, v.code);
    return failed(stepName, 0, exitcode::kVerifyMismatch,
                  Line(KRV_TEXT("keravon", "what was read back differs from what was written"), {}), Advice::SetAside);
}

// The slot must give the check value of the key file's key (a library that drops the write answers the
// slot's old key), and the profile's, when it names one. The row keeps the value worked out here, never one
// learnt from the key.
std::optional<Result> KeyRun::verifySlot(const SlotWrite& s)
{
    const engine::CheckValue check = engine::checkValue(m_device, m_writer.productId(), s.slot);
    const Step stepName{StepKind::VerifyKeySlot, s.slot};
    if (check.code != KeyStatus::Ok)
        return mismatch(stepName, engine::Verification{check.code, {}});
    engine::Key key = slotKey(s);
    const uint32_t expected = engine::checkValueOf(key);
    processguard::wipe(key);
    // The profile's check value is of the slot's key file: for a key of the key's own, of the master key.
    const uint32_t fromFile = s.ownKey ? engine::checkValueOf(m_job.keys[s.key]) : check.value;
    const auto differs = [&](Line message, Advice advice) -> std::optional<Result> {
        if (std::optional<Result> gone = stillThere(Step{StepKind::Verify}, false))
            return gone;
        return failed(stepName, 0, exitcode::kVerifyMismatch, std::move(message), advice);
    };
    if (check.value != expected)
        return differs(Line(KRV_TEXT("keravon", "the check value is %1, the key written gives %2: the slot does not "
                                                "hold it"),
                            {Line(checkValueText(check.value)), Line(checkValueText(expected))}),
                       Advice::SetAside);
    m_result.checkValues.emplace_back(s.slot, expected);
    m_row.checkValues = checkValuesText(m_result.checkValues);
    if (s.checkValue && *s.checkValue != fromFile)
        return differs(Line(s.ownKey ? KRV_TEXT("keravon", "the check value is %1 for the update master key, the "
                                                           "profile's key gives %2")
                                     : KRV_TEXT("keravon", "the check value is %1, the profile's key gives %2"),
                            {Line(checkValueText(fromFile)), Line(checkValueText(*s.checkValue))}),
                       Advice::CheckProfile);
    return std::nullopt;
}

// Everything is read back; a key slot by its check value.
std::optional<Result> KeyRun::verifyAll(const Plan& plan, const std::vector<uint32_t>& memory)
{
    if (stopAsked())
        return stopped(Step{StepKind::Verify});
    step(KRV_TEXT("keravon", "verifying"), 3);
    if (const engine::Verification v = engine::verifyProductId(m_device, plan.productId); !v.ok())
        return mismatch(Step{StepKind::VerifyProductId}, v);
    if (plan.writesMemory()) {
        if (const engine::Verification v = engine::verifyMemory(m_device, m_writer.productId(), memory, plan.blocks);
            !v.ok())
            return mismatch(Step{StepKind::VerifyMemory}, v);
    }
    // The licence the key now holds (read back equal) verifies with the issuer's public key, for this key.
    if (!plan.licenceBlock.empty()) {
        const licence::Found found = licence::checkAt(memory, plan.licenceAddress, m_job.licencePublicKey, serial(),
                                                      plan.productId, licence::today());
        if (found.verdict != licence::Verdict::Valid && found.verdict != licence::Verdict::Expired)
            return failed(Step{StepKind::VerifyMemory}, 0, exitcode::kVerifyMismatch,
                          Line(KRV_TEXT("keravon", "the licence read back does not verify: %1"),
                               {Line(licence::verdictWord(found.verdict), {})}),
                          Advice::SetAside);
    }
    if (const engine::Verification v = engine::verifyCounters(m_device, m_writer.productId(), plan.counters); !v.ok())
        return mismatch(Step{StepKind::VerifyCounters}, v);
    for (const SlotWrite& s : plan.slots) {
        if (std::optional<Result> differs = verifySlot(s))
            return differs;
    }
    return stillThere(Step{StepKind::Verify}, false);
}

// The key holds the profile, verified: its row is completed as issued.
Result KeyRun::issue()
{
    Line error;
    m_row.result = outcomeWord(Outcome::Issued);
    if (!finishRow(error) || m_result.outcome == Outcome::Interrupted) {
        if (m_result.outcome == Outcome::Interrupted) {
            m_result.step = Step{StepKind::Record};
            m_result.line =
                error.empty()
                    ? Line(KRV_TEXT("keravon", "stopped while the record was written: the key with serial %1 "
                                               "holds the profile, verified, but it is recorded as interrupted"),
                           {serialLine()})
                    : Line(KRV_TEXT("keravon", "stopped while the record was written: the key with serial %1 "
                                               "holds the profile, verified, but the record did not answer "
                                               "(%2)"),
                           {serialLine(), error});
            return m_result;
        }
        m_result.exitCode = exitcode::kRecordsFailed;
        m_result.outcome = Outcome::Failed;
        m_result.step = Step{StepKind::Record};
        m_result.advice = Advice::PutBack;
        m_result.line = Line(KRV_TEXT("keravon", "the key with serial %1 is programmed and verified, but the record "
                                                 "could not be completed: %2; its row %3 stays started (the station "
                                                 "lists it when it starts)"),
                             {serialLine(), error.empty() ? Line(KRV_TEXT("keravon", "no reason given"), {}) : error,
                              Line(std::to_string(m_row.id))});
        return m_result;
    }
    m_result.outcome = Outcome::Issued;
    m_result.line = m_row.drawn.empty()
                        ? Line(KRV_TEXT("keravon", "issued the key with serial %1 as %2, verified and recorded"),
                               {serialLine(), Line(m_job.profile.name)})
                        : Line(KRV_TEXT("keravon", "issued the key with serial %1 as %2 (drawn: %3), verified and "
                                                   "recorded"),
                               {serialLine(), Line(m_job.profile.name), Line(m_row.drawn)});
    return m_result;
}

Result KeyRun::run()
{
    const profile::Profile& p = m_job.profile;
    Line error;
    const std::optional<provision::Before> before = m_record.before(p.name, serial(), drawsOf(p), error);
    if (!before)
        return recordFailed(error, Step{StepKind::WaitingForRecord});
    const Planned planned = makePlan(p, m_key.config, m_key.productId, before->lastCheckValues);
    if (!planned.plan)
        return refusal(
            exitcode::kInvalidInput,
            Line(KRV_TEXT("keravon", "%1: %2; nothing was written"), {Line(m_job.profilePath), planned.error}),
            Advice::SetAside);
    Plan plan = *planned.plan;
    if (p.licence) {
        const Line notSigned = m_job.licenceKey
                                   ? signLicence(plan, p, *m_job.licenceKey)
                                   : Line(KRV_TEXT("keravon", "the profile's licence has no signing key loaded"), {});
        if (!notSigned.empty())
            return refusal(
                exitcode::kInvalidInput,
                Line(KRV_TEXT("keravon", "%1: %2; nothing was written"), {Line(m_job.profilePath), notSigned}),
                Advice::SetAside);
        // The row keeps the licence's fields (never the signing key): what the key's licence says.
        m_row.detail =
            nlohmann::json{{"licence", licenceDetail(plan.licenceAddress, licenceFor(p, plan.serial, plan.productId))}}
                .dump();
    }
    m_result.plan = plan;
    std::vector<uint32_t> next;
    if (std::optional<Result> refused = lookUp(plan, *before, next))
        return *refused;
    if (m_job.dryRun) {
        for (size_t i = 0; i < plan.draws.size(); ++i)
            m_result.drawn.emplace_back(plan.draws[i].sequence, next[i]);
        m_result.memory = memoryFor(plan, std::vector<uint32_t>(plan.memoryWords, 0), next);
        m_result.outcome = Outcome::DryRun;
        m_result.line = Line(KRV_TEXT("keravon", "would %1; nothing was written"), {m_what});
        return m_result;
    }
    if (!m_hooks.confirm) {
        return refusal(
            exitcode::kRefused,
            Line(KRV_TEXT("keravon", "%1: not confirmed, nobody could be asked; nothing was written"), {m_what}));
    }
    if (const int refused = m_hooks.confirm(m_what.said()); refused != 0)
        return refusal(refused, {}); // the question said so already

    // The key may have been swapped while the question waited: what is read and written is for this one.
    if (std::optional<Result> gone = stillThere(Step{StepKind::TheQuestion}, false))
        return *gone;

    // The words the profile keeps are read first, before anything is drawn or written.
    std::vector<uint32_t> held;
    if (plan.readsMemory()) {
        step(KRV_TEXT("keravon", "reading memory"), 0);
        held.assign(plan.memoryWords, 0);
        const engine::Transfer t = engine::readMemory(m_device, m_writer.productId(), plan.memoryWords, held.data());
        if (!t.ok())
            return failedCall(Step{StepKind::ReadMemory}, Step{StepKind::ReadMemory}, false, t.code);
    }
    std::vector<uint32_t> memory;
    if (std::optional<Result> ended = startRow(plan, held, memory))
        return *ended;
    if (std::optional<Result> ended = writeAll(plan, memory))
        return *ended;
    if (std::optional<Result> ended = verifyAll(plan, memory))
        return *ended;
    return issue();
}

} // namespace

Result programKey(KeyDevice& device, provision::Records& record, const Job& job, const Hooks& hooks,
                  const engine::Properties& key)
{
    KeyRun run(device, record, job, hooks, key);
    Result r = run.run();
    r.row = run.row();
    if (r.row.id == 0)
        nameRow(r.row, job, r.serial, key.productId);
    if (r.row.id != 0 && r.row.drawnNumbers.empty())
        r.row.drawnNumbers.assign(r.drawn.begin(), r.drawn.end()); // as the record lists them
    r.row.result = outcomeWord(r.outcome);
    r.row.step = stepWord(r.step);
    r.row.code = r.deviceCode;
    return r;
}

} // namespace provision
