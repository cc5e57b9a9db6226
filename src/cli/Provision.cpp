// The station on a terminal: one key, or a production line, over the provisioning library; the record's own
// commands.
#include "cli/Provision.hpp"
#include "cli/KeyCommands.hpp"

#include "engine/Engine.hpp"
#include "engine/ExitCodes.hpp"
#include "engine/KeyFile.hpp"
#include "engine/ProcessGuard.hpp"
#include "engine/Profile.hpp"
#include "engine/Sha256.hpp"
#include "numbers/NumberFormat.hpp"
#include "platform/Platform.hpp"
#include "provision/Check.hpp"
#include "provision/JobFile.hpp"
#include "provision/Line.hpp"
#include "provision/Plan.hpp"
#include "provision/ResultJson.hpp"
#include "records/KeyLog.hpp"
#include "records/Records.hpp"
#include "records/RowText.hpp"
#include "report/Report.hpp"
#include "text/Speech.hpp"

#include <QString>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <signal.h>
#include <string_view>
#include <unistd.h>

namespace cli {

using text::say;

namespace {

using nlohmann::json;

// Ctrl+C (or SIGTERM) asks the station to stop at the next step boundary, or ends a wait for the record's
// server; a second one ends the process at once. Lock-free, so both the handler and the record's watchdog
// thread may touch it.
std::atomic<int> g_stopAsked{0};
static_assert(std::atomic<int>::is_always_lock_free);

// One flag serves both signals, so SIGTERM after Ctrl+C also counts as the second. The raised
// signal is blocked while this handler runs and takes its default effect, ending the process, as
// soon as the handler returns.
void askToStop(int signal)
{
    if (g_stopAsked) {
        std::signal(signal, SIG_DFL);
        std::raise(signal);
        return;
    }
    g_stopAsked = 1;
}

void catchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = askToStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a wait between polls ends at once
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool terminal(int fd)
{
    return ::isatty(fd) == 1;
}

// The station's own lines on a terminal: marked, coloured unless NO_COLOR is set.
struct Marks {
    bool colour = false;
    std::string mark(provision::Outcome outcome) const
    {
        using provision::Outcome;
        // Issued is green and Failed red; the remaining outcomes share yellow. An outcome not
        // named in the chain below reads as "DRY RUN", so a new one needs its own word here.
        const bool ok = outcome == Outcome::Issued;
        const bool failed = outcome == Outcome::Failed;
        const std::string word = ok                                ? "OK"
                                 : failed                          ? "FAILED"
                                 : outcome == Outcome::Refused     ? "REFUSED"
                                 : outcome == Outcome::Interrupted ? "STOPPED"
                                                                   : "DRY RUN";
        if (!colour)
            return word;
        const char* code = ok ? "\033[1;32m" : failed ? "\033[1;31m" : "\033[1;33m";
        return code + word + "\033[0m";
    }
};

// The memory a dry run would write, for a person: the blocks, and each field's word.
std::string memoryPlanText(const Output& out, const provision::Result& r)
{
    const provision::Plan& plan = *r.plan;
    std::string blocks;
    for (uint32_t b = 0; b < engine::kBlocks; ++b) {
        if (plan.blocks.test(b))
            blocks += (blocks.empty() ? "" : ", ") + std::to_string(b);
    }
    const char* pattern =
        plan.blocks.count() == 1
            ? (plan.keepsKeyWords ? KRV_TEXT("keravon", "  memory: block %1; their other words keep what the key holds")
                                  : KRV_TEXT("keravon", "  memory: block %1, from the profile's image"))
            : (plan.keepsKeyWords
                   ? KRV_TEXT("keravon", "  memory: blocks %1; their other words keep what the key holds")
                   : KRV_TEXT("keravon", "  memory: blocks %1, from the profile's image"));
    std::string text = say(pattern, {blocks}) + "\n";
    for (const profile::Field& f : plan.fields) {
        const std::string what = f.kind == profile::Field::Kind::Serial ? say(KRV_TEXT("keravon", "the serial"))
                                 : f.kind == profile::Field::Kind::Sequence
                                     ? say(KRV_TEXT("keravon", "the next %1"), {f.sequence})
                                     : say(KRV_TEXT("keravon", "constant"));
        text += say(KRV_TEXT("keravon", "    word %1 = %2 (%3)"),
                    {std::to_string(f.address), out.number(r.memory[f.address]), what}) +
                "\n";
    }
    return text;
}

// What a dry run would write, for a person.
std::string planText(const Output& out, const provision::Result& r)
{
    const provision::Plan& plan = *r.plan;
    std::string text = plan.writesMemory() ? memoryPlanText(out, r) : std::string();
    if (!plan.counters.empty()) {
        std::string counters;
        for (const auto& [index, value] : plan.counters)
            counters += (counters.empty() ? "" : ", ") + std::to_string(index) + "=" + out.number(value);
        text += say(KRV_TEXT("keravon", "  counters: %1"), {counters}) + "\n";
    }
    for (const provision::SlotWrite& s : plan.slots) {
        text += (s.checkValue ? say(KRV_TEXT("keravon", "  key slot %1: its key file's key, check value %2"),
                                    {std::to_string(s.slot), provision::checkValueText(*s.checkValue)})
                              : say(KRV_TEXT("keravon", "  key slot %1: its key file's key, its check value recorded "
                                                        "from this first key"),
                                    {std::to_string(s.slot)})) +
                "\n";
    }
    if (plan.writesProductId)
        text += say(KRV_TEXT("keravon", "  product ID: %1"), {out.number(plan.productId)}) + "\n";
    if (!r.drawn.empty())
        text += say(KRV_TEXT("keravon", "  numbers it would draw: %1 (none is drawn now)"), {provision::drawnText(r)}) +
                "\n";
    return text;
}

} // namespace

int prepare(Station& st, const Output& out)
{
    const ProvisionOptions& o = st.options;
    provision::Job& job = st.job;
    if (const std::string failed = provision::loadJob(o.profile, job); !failed.empty())
        return out.error(exitcode::kInvalidInput, say(KRV_TEXT("keravon", "%1; nothing was written"), {failed}));
    if (const std::string bad = provision::operatorProblem(o.operatorName); !bad.empty())
        return out.error(exitcode::kUsage, say(KRV_TEXT("keravon", "--operator: %1; nothing was written"), {bad}));
    job.operatorName = o.operatorName;
    if (const std::string bad = provision::lotProblem(o.lot); !bad.empty())
        return out.error(exitcode::kUsage, say(KRV_TEXT("keravon", "--lot: %1; nothing was written"), {bad}));
    job.lot = o.lot;
    text::Line error;
    job.stationName = records::stationName(o.station);
    provision::Join joined = provision::Join::Failed;
    st.record =
        records::openForStation(o.records, o.newRecord ? records::Open::CreateIfMissing : records::Open::Existing,
                                job.stationName, error, joined, [] { return g_stopAsked != 0; });
    if (!st.record)
        return out.error(joined == provision::Join::NameInUse ? exitcode::kRefused : exitcode::kRecordsFailed,
                         say(KRV_TEXT("keravon", "%1; nothing was written"), {error.said()}));
    job.reissue = o.reissue;
    job.dryRun = out.global().dryRun;
    st.hooks.number = [&out](uint64_t v) { return out.number(v); };
    st.hooks.deviceText = &Output::deviceLine;
    st.hooks.stopAsked = [] { return g_stopAsked != 0; };
    return 0;
}

namespace {

// What a run is about to do, said before its question (or instead of it, with --yes): the profile and its
// digest, the record, the next numbers, how many keys.
std::string opening(Station& st, text::Line& error)
{
    const provision::Job& job = st.job;
    const std::vector<provision::Draw> draws = provision::drawsOf(job.profile);
    const auto next = st.record->nextNumbers(job.profile.name, draws, error);
    if (!next)
        return {};
    std::string numbers;
    for (const std::string& sequence : provision::nextNumbersText(draws, *next))
        numbers += (numbers.empty() ? "" : ", ") + sequence;
    // The labels' spaces are the patterns' own, so that a language aligns its values as it labels them.
    std::string text = say(KRV_TEXT("keravon", "profile: %1 (%2, SHA-256 %3)"),
                           {job.profile.name, job.profilePath, job.profileSha256}) +
                       "\n" + say(KRV_TEXT("keravon", "record:  %1"), {st.record->where()}) + "\n";
    if (!numbers.empty())
        text += say(KRV_TEXT("keravon", "next:    %1"), {numbers}) + "\n";
    const std::vector<provision::Row> unfinished = st.record->unfinished(job.stationName, error);
    if (!error.empty())
        return {};
    for (const std::string& line : provision::unfinishedText(unfinished, st.hooks.number))
        text += say(KRV_TEXT("keravon", "unfinished: %1"), {line}) + "\n";
    if (st.options.loop)
        text += say(KRV_TEXT("keravon", "keys:    %1"),
                    {st.options.count ? std::to_string(st.options.count) : say(KRV_TEXT("keravon", "until Ctrl+C"))}) +
                "\n";
    return text;
}

// One key's outcome as a command's result: the result on stdout, an error on stderr.
int report(const Output& out, const provision::Result& r)
{
    if (r.exitCode == 0) {
        const std::string text =
            r.line.said() + "\n" + (r.outcome == provision::Outcome::DryRun ? planText(out, r) : std::string());
        return out.finish(provision::resultJson(r), text);
    }
    if (r.line.empty())
        return r.exitCode; // the question said so already
    json detail = provision::resultJson(r);
    detail.erase("error");
    detail.erase("exitCode");
    const std::string advice =
        r.advice == provision::Advice::None ? "" : "; " + say(provision::adviceText(r.advice).c_str());
    return out.error(r.exitCode, r.line.said() + advice, detail);
}

void pause(int ms)
{
    // A stop asked for before the wait begins must not cost a whole interval.
    if (g_stopAsked || ms <= 0)
        return;
    // The nanoseconds must stay below one second, hence the split: 1500 ms becomes 1 s and
    // 500000000 ns.
    timespec wait{ms / 1000, (ms % 1000) * 1000000L};
    ::nanosleep(&wait, nullptr); // a signal ends it early
}

// Runs the --on-result command, if any, with the key's result; its failure is said. False when the line must
// stop for it.
bool tellTheCommand(const Output& out, const ProvisionOptions& o, const json& result, uint32_t serial)
{
    if (o.onResult.empty())
        return true;
    const std::string failed = platform::runCommand(o.onResult, result.dump() + "\n", o.resultSeconds * 1000);
    if (failed.empty())
        return true;
    out.error(
        exitcode::kOutputFailed,
        o.resultRequired
            ? say(KRV_TEXT("keravon", "the --on-result command failed for the key with serial %1: %2; the station "
                                      "stops"),
                  {out.serial(serial), failed})
            : say(KRV_TEXT("keravon", "the --on-result command failed for the key with serial %1: %2"),
                  {out.serial(serial), failed}));
    return !o.resultRequired;
}

// What a line's end says, and its exit code (0: the run's own): a line that a key's result stopped ends with
// that key's exit code, the one its line gave (or, for a key issued, the line's first failure's).
int lineEnded(const Output& out, const ProvisionOptions& o, provision::LineStop why, int lastKeysCode, int firstFailure,
              bool watched)
{
    // A yield that fell under its bound may end the line on an issued key: the line then ends with its first
    // failure's code.
    const int lastCode = lastKeysCode != 0 ? lastKeysCode : firstFailure;
    switch (why) {
    case provision::LineStop::Interrupted:
        return exitcode::kInterrupted;
    case provision::LineStop::UsedUp:
        return out.error(
            lastCode, say(KRV_TEXT("keravon", "no key can be issued from this profile any more; the station stops")));
    case provision::LineStop::RecordFailed:
        out.error(exitcode::kRecordsFailed,
                  say(KRV_TEXT("keravon", "the record cannot be written; the station stops")));
        return lastCode;
    case provision::LineStop::Failures:
    case provision::LineStop::LowYield:
        out.error(lastCode,
                  why == provision::LineStop::Failures
                      ? say(KRV_TEXT("keravon", "%1 keys failed one after the other; the station stops (look at the "
                                                "profile, its key files and the reader before the next key)"),
                            {std::to_string(o.alarms.failuresInARow)})
                      : say(KRV_TEXT("keravon", "fewer than %1% of the last %2 keys issued or failed were issued; the "
                                                "station stops (look at the profile, its key files and the reader "
                                                "before the next key)"),
                            {std::to_string(o.alarms.minYield), std::to_string(o.alarms.yieldOver)}));
        if (watched && o.bell)
            std::cerr << '\a' << std::flush;
        return lastCode;
    case provision::LineStop::Asked:
    case provision::LineStop::Counted:
    case provision::LineStop::FaceFailed:
        break;
    }
    return 0;
}

int loop(KeyDevice& device, const Output& out, Station& st, records::KeyLog& log)
{
    const ProvisionOptions& o = st.options;
    // The running line and the bell only where a person watches both streams; with stdout in a pipe the
    // running line would be torn by the key lines the pipe shows later.
    const bool watched = !out.global().json && terminal(STDOUT_FILENO) && terminal(STDERR_FILENO);
    const Marks marks{watched && std::getenv("NO_COLOR") == nullptr};
    provision::Tally tally;
    int firstFailure = 0;
    const auto status = [&](const std::string& text) {
        if (watched)
            out.status(tally.text() + " | " + text);
    };
    std::string current;
    st.hooks.step = [&](const std::string& what, uint32_t) { status(current + ": " + say(what.c_str())); };
    provision::Line line(
        device, {o.settleMs, o.pollMs}, [] { return g_stopAsked != 0; }, pause);
    int exitCode = 0;
    provision::LineFace face;
    face.waiting = [&](bool removeFirst) {
        status(removeFirst ? say(KRV_TEXT("keravon", "remove the key"))
                           : say(KRV_TEXT("keravon", "waiting for a key")));
    };
    face.starting = [&](const engine::Properties& key) {
        current = say(KRV_TEXT("keravon", "serial %1"), {out.serial(key.config.SerialNumber)});
    };
    int lastCode = 0;
    face.done = [&](const provision::Result& r) {
        tally.add(r);
        lastCode = r.exitCode;
        if (r.exitCode != 0 && firstFailure == 0)
            firstFailure = r.exitCode;
        out.done(); // the running line goes before the key's own
        const json object = provision::resultJson(r);
        const json told = records::toldJson(object, st.job);
        const bool logged = log.write(told);
        const std::string advice =
            r.advice == provision::Advice::None ? "" : " -> " + say(provision::adviceText(r.advice).c_str());
        if (!out.result(object, marks.mark(r.outcome) + "  " + r.line.said() + advice + "\n")) {
            exitCode = exitcode::kOutputFailed;
            return false;
        }
        if (watched && o.bell && r.outcome == provision::Outcome::Failed)
            std::cerr << '\a' << std::flush;
        if (!logged) {
            out.error(exitcode::kOutputFailed,
                      say(KRV_TEXT("keravon", "the log %1 cannot be written; the station stops"), {o.log}));
            exitCode = exitcode::kOutputFailed;
            return false;
        }
        if (!tellTheCommand(out, o, told, r.serial)) {
            exitCode = exitcode::kOutputFailed;
            return false;
        }
        return true;
    };
    const provision::LineStop why =
        provision::runLine(device, *st.record, st.job, st.hooks, line, face, {o.count, o.alarms});
    if (const int ended = lineEnded(out, o, why, lastCode, firstFailure, watched); ended != 0)
        exitCode = ended;
    out.done();
    if (exitCode == 0)
        exitCode = firstFailure;
    if (!out.global().json)
        std::cerr << "keravon: " << (g_stopAsked ? "stopped; " : "done; ") << tally.text() << "\n";
    return exitCode;
}

} // namespace

int provision(KeyDevice& device, const Output& out, const ProvisionOptions& o)
{
    // Everything given is read and checked before the key is touched.
    Station st(o);
    if (const int failed = prepare(st, out); failed != 0)
        return failed;
    records::KeyLog log;
    if (text::Line error; !log.open(o.log, error))
        return out.error(exitcode::kInvalidInput, say(KRV_TEXT("keravon", "%1; nothing was written"), {error.said()}));
    text::Line error;
    const std::string lines = opening(st, error);
    if (!error.empty())
        return out.error(exitcode::kRecordsFailed, say(KRV_TEXT("keravon", "%1; nothing was written"), {error.said()}));
    if (!out.global().json)
        std::cerr << lines << std::flush;
    catchStopSignals();
    if (o.loop) {
        // Asked once for the whole run; the keys themselves are not asked about.
        if (!out.global().dryRun) {
            if (const int refused =
                    out.confirm(say(KRV_TEXT("keravon", "program every key attached as %1, recorded in %2"),
                                    {st.job.profile.name, st.record->where()}));
                refused != 0)
                return refused;
        }
        st.hooks.confirm = [](const std::string&) { return 0; };
        return loop(device, out, st, log);
    }
    st.hooks.step = [&out](const std::string& what, uint32_t step) { out.progress(say(what.c_str()), step, 4); };
    const std::string where = st.record->where();
    st.hooks.confirm = [&out, where](const std::string& what) {
        return out.confirm(say(KRV_TEXT("keravon", "%1, recorded in %2"), {what, where}));
    };
    // The key named is the key programmed: the station holds to the serial read here.
    engine::Properties key;
    if (const int failed = openKey(device, out, key, false); failed != 0)
        return failed;
    const provision::Result r = provision::programKey(device, *st.record, st.job, st.hooks, key);
    if (!log.write(records::toldJson(provision::resultJson(r), st.job)))
        out.error(exitcode::kOutputFailed, say(KRV_TEXT("keravon", "the log %1 cannot be written"), {o.log}));
    return report(out, r);
}

namespace {

// What `records list` prints for one row, and before and after the rows: one JSON object ("records", a
// list), CSV with a header, or a line a row.
struct ListForm {
    enum class Kind { Json, Csv, Lines } kind;
    std::vector<std::string> sequences; // the CSV's columns of drawn numbers

    std::string opening() const
    {
        return kind == Kind::Json ? "{\"records\":[" : kind == Kind::Csv ? records::csvHeader(sequences, false) : "";
    }
    std::string closing() const { return kind == Kind::Json ? "]}\n" : ""; }
    std::string row(const Output& out, const provision::Row& r, bool first) const
    {
        if (kind == Kind::Json)
            return (first ? "" : ",") + records::rowJson(r).dump();
        if (kind == Kind::Csv)
            return records::csvLine(r, sequences);
        return std::to_string(r.id) + "  " + out.serial(r.serial) + "  " + r.profile + "  " + r.result +
               (r.step.empty() ? "" : say(KRV_TEXT("keravon", " (%1, code %2)"), {r.step, std::to_string(r.code)})) +
               "  " + r.started + (r.drawn.empty() ? "" : "  " + r.drawn) + "\n";
    }
};

} // namespace

// The rows are printed as they are read, so that a record of any size is listed in the memory of a few rows.
int recordsList(const Output& out, const RecordsOptions& o)
{
    text::Line error;
    std::unique_ptr<provision::Records> record = records::open(o.records, records::Open::Existing, error);
    if (!record)
        return out.error(exitcode::kRecordsFailed, error);
    std::optional<uint32_t> serial;
    if (!o.serial.empty()) {
        const auto value = out.scanSerial(o.serial);
        if (!value)
            return out.error(exitcode::kInvalidInput,
                             say(KRV_TEXT("keravon", "the serial %1 is not a whole number"), {o.serial}));
        serial = static_cast<uint32_t>(*value);
    }
    ListForm form{out.global().json ? ListForm::Kind::Json : o.csv ? ListForm::Kind::Csv : ListForm::Kind::Lines, {}};
    if (form.kind == ListForm::Kind::Csv) {
        std::optional<std::vector<std::string>> names = record->sequences(serial, error);
        if (!names)
            return out.error(exitcode::kRecordsFailed, error);
        form.sequences = std::move(*names);
        records::sortSequences(form.sequences);
    }
    out.done();
    size_t count = 0;
    std::string text;
    const auto flush = [&text] {
        std::cout << text;
        text.clear();
        return static_cast<bool>(std::cout);
    };
    bool written = true;
    const bool read = record->each(
        serial,
        [&](const provision::Row& r) {
            text += (count == 0 ? form.opening() : std::string()) + form.row(out, r, count == 0);
            ++count;
            return text.size() < 65536 || (written = flush());
        },
        error);
    if (!written)
        return out.error(exitcode::kOutputFailed, say(KRV_TEXT("keravon", "cannot write the output")));
    if (!read)
        return flush(), out.error(exitcode::kRecordsFailed, error);
    if (serial && count == 0)
        return out.error(exitcode::kInvalidInput,
                         say(KRV_TEXT("keravon", "no record of the key with serial %1"), {o.serial}));
    text += (count == 0 ? form.opening() : std::string()) + form.closing();
    if (!flush() || !std::cout.flush())
        return out.error(exitcode::kOutputFailed, say(KRV_TEXT("keravon", "cannot write the output")));
    return exitcode::kSuccess;
}

int recordsReport(const Output& out, const RecordsOptions& o)
{
    for (const std::string* t : {&o.since, &o.until}) {
        if (!t->empty() && !report::isTimePrefix(*t))
            return out.error(
                exitcode::kUsage,
                say(KRV_TEXT("keravon", "--since and --until take a UTC time as YYYY-MM-DD[THH[:MM[:SS]]]")));
    }
    // A page of HTML with a chart library inside is no text for a terminal: it goes to a file or a pipe.
    if (o.format == "html" && (o.output.empty() || o.output == "-") && terminal(STDOUT_FILENO))
        return out.error(exitcode::kUsage,
                         say(KRV_TEXT("keravon", "the report is an HTML page: write it to a file (-o report.html) or "
                                                 "send it on (> report.html); --format json or csv print on the "
                                                 "terminal")));
    text::Line error;
    std::string library;
    if (std::string missing; o.format == "html" && (library = report::chartLibrary(missing)).empty())
        return out.error(exitcode::kInvalidInput, missing);
    std::unique_ptr<provision::Records> record = records::open(o.records, records::Open::Existing, error);
    if (!record)
        return out.error(exitcode::kRecordsFailed, error);
    // The figures are folded in as the rows are read: a record of any size takes the memory of its figures.
    report::Tally tally({o.profile, o.station, o.since, o.until});
    if (!record->each(
            std::nullopt, [&tally](const provision::Row& r) { return tally.add(r), true; }, error,
            provision::Records::Parts::Figures))
        return out.error(exitcode::kRecordsFailed, error);
    report::Figures figures = tally.figures();
    figures.where = record->where();
    const std::string text = o.format == "json"  ? report::toJson(figures).dump(2) + "\n"
                             : o.format == "csv" ? report::toCsv(figures)
                                                 : report::toHtml(figures, library);
    if (o.output.empty() || o.output == "-") {
        std::cout << text << std::flush;
        return std::cout ? exitcode::kSuccess : exitcode::kOutputFailed;
    }
    if (const std::string failed = platform::replaceFile(o.output, text); !failed.empty())
        return out.error(exitcode::kOutputFailed, failed);
    return out.finish(
        json{{"file", o.output}, {"format", o.format}, {"keys", figures.keys}},
        say(KRV_TEXT("keravon", "wrote the report of %1 in %2 to %3"),
            {counted(static_cast<size_t>(figures.keys), KRV_TEXT("keravon", "%1 key"), KRV_TEXT("keravon", "%1 keys")),
             record->where(), o.output}) +
            "\n");
}

int recordsInit(const Output& out, const RecordsOptions& o)
{
    text::Line error;
    if (records::open(o.records, records::Open::Existing, error))
        return out.finish(
            json{{"record", records::shownLocation(o.records)}, {"created", false}},
            say(KRV_TEXT("keravon", "the record %1 is there already"), {records::shownLocation(o.records)}) + "\n");
    std::unique_ptr<provision::Records> record = records::open(o.records, records::Open::CreateIfMissing, error);
    if (!record)
        return out.error(exitcode::kRecordsFailed, error);
    return out.finish(json{{"record", record->where()}, {"created", true}},
                      say(KRV_TEXT("keravon", "created the record %1"), {record->where()}) + "\n");
}

int recordsIntegrity(const Output& out, const RecordsOptions& o)
{
    text::Line error;
    std::unique_ptr<provision::Records> record = records::open(o.records, records::Open::Existing, error);
    if (!record)
        return out.error(exitcode::kRecordsFailed, error);
    const std::optional<std::vector<std::string>> found = record->damage(true, error);
    if (!found)
        return out.error(exitcode::kRecordsFailed, error);
    json problems = json::array();
    for (const std::string& line : *found)
        problems.push_back(line);
    if (!found->empty())
        return out.error(exitcode::kRecordsFailed, records::damageText(*record, *found),
                         json{{"record", record->where()}, {"damage", problems}});
    return out.finish(json{{"record", record->where()}, {"damage", problems}},
                      (records::isServerAddress(o.records)
                           ? say(KRV_TEXT("keravon", "the record %1 is whole: its rules checked (the server keeps its "
                                                     "own pages)"),
                                 {record->where()})
                           : say(KRV_TEXT("keravon", "the record %1 is whole: every page and index, and its rules"),
                                 {record->where()})) +
                          "\n");
}

int recordsCheck(KeyDevice& device, const Output& out, const RecordsOptions& o)
{
    text::Line error;
    std::unique_ptr<provision::Records> record = records::open(o.records, records::Open::Existing, error);
    if (!record)
        return out.error(exitcode::kRecordsFailed, error);
    engine::Properties key;
    if (const int failed = openKey(device, out, key, false); failed != 0)
        return failed;
    const uint32_t serial = key.config.SerialNumber;
    const std::vector<provision::Row> rows = record->list(serial, error);
    if (!error.empty())
        return out.error(exitcode::kRecordsFailed, error);
    const provision::Row* row = provision::lastHeld(rows, serial);
    if (!row) {
        return out.error(exitcode::kRefused,
                         say(KRV_TEXT("keravon", "the key with serial %1 was never issued in %2"),
                             {out.serial(serial), record->where()}),
                         json{{"serial", serial}});
    }
    const provision::KeyCheck check =
        provision::checkAgainstRow(device, *row, [&out](uint64_t v) { return out.number(v); });
    if (check.code != KeyStatus::Ok)
        return out.deviceError(check.code, check.during);
    bool allEqual = true;
    json items = json::array();
    const bool updated = row->result == "updated";
    std::string text = say(updated ? KRV_TEXT("keravon", "the key with serial %1, updated as %2 (record %3, %4):")
                                   : KRV_TEXT("keravon", "the key with serial %1, issued as %2 (record %3, %4):"),
                           {out.serial(serial), row->profile, std::to_string(row->id), row->ended}) +
                       "\n";
    for (const provision::CheckItem& item : check.items) {
        allEqual = allEqual && item.equal();
        items.push_back(
            {{"item", item.item}, {"equal", item.equal()}, {"recorded", item.recorded}, {"held", item.held}});
        text += (item.equal() ? say(KRV_TEXT("keravon", "  equal      %1: %2"), {item.item, item.held})
                              : say(KRV_TEXT("keravon", "  DIFFERENT  %1: recorded %2, the key holds %3"),
                                    {item.item, item.recorded, item.held})) +
                "\n";
    }
    text += say(allEqual ? (updated ? KRV_TEXT("keravon", "the key holds what its last update gave it")
                                    : KRV_TEXT("keravon", "the key holds what it was issued with"))
                         : (updated ? KRV_TEXT("keravon", "the key differs from what its last update gave it")
                                    : KRV_TEXT("keravon", "the key differs from what it was issued with"))) +
            "\n";
    const json object = {
        {"serial", serial}, {"record", row->id}, {"profile", row->profile}, {"equal", allEqual}, {"items", items}};
    return out.finish(object, text, allEqual ? exitcode::kSuccess : exitcode::kVerifyMismatch);
}

} // namespace cli
