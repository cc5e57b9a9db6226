// keravon-bench-provision: how fast a provisioning station issues keys, and how much of each key's time is
// the station's own rather than the device's; and, with --scale, whether a record holding many rows of other
// products slows a key down.
//   keravon-bench-provision [--keys N] [--latency MS ...] [--dir FOLDER]
//   keravon-bench-provision --scale [--keys N] [--rows N] [--dir FOLDER] [--postgres EMPTY_URL FULL_URL]
//   keravon-bench-provision --stations N URL [--keys N] [--runs N] [--latency MS]
//
// With --scale, two stations issue keys in turn, pair by pair: one on an empty record, one on a record that
// already holds N rows (default 100,000) of another profile, each at 1 ms a call; the table gives each one's
// own time per key and, per pair, the full record's own time over the empty one's. SQLite files in FOLDER,
// and with --postgres two databases of a real server.
//
// With --stations, one station and then N at once issue keys of one product into the record at URL, each in a
// thread of its own with its own connection and its own stand-in key (default 1 ms a call), every station
// drawing from the same sequence: each station's keys against its floor, and the whole line's against the
// floors added up, over several runs.
//
// Each run is one key on the production line, by the loop's own path: the removal of the last key seen (one
// lookup that finds no key), the new key found, looked at again after the settle time, then programmed from
// the profile, read back, its check values taken, and the record's started and completed rows written. The
// settle time and the pauses between lookups are waits for the person at the station, not work, and are
// left out. The profile is a full-size product: 256 words with a serial, a licence number drawn from a
// sequence and a constant, 16 counters, 2 key slots. The record is a real SQLite file in FOLDER (default:
// the current folder, so that it sits on a disk, not in memory).
//
// The device is the benchmarks' stand-in, answering from memory after exactly the given latency in each
// call. Per key: total time, time inside device calls, and the floor (device calls x latency); the station's
// own time is total minus device time.
#include "StandIn.hpp"
#include "cli/Output.hpp"
#include "cli/Provision.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string spread(const std::vector<double>& v, const char* format)
{
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    char text[96];
    std::snprintf(text, sizeof text, format, median(v), *lo, *hi);
    return text;
}

bool write(const QString& path, const QByteArray& text, mode_t mode)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return false;
    f.close();
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QByteArray profileText()
{
    QByteArray words;
    for (int i = 0; i < 256; ++i)
        words += (i ? ", " : "") + QByteArray::number(0x1000 + i);
    QByteArray counters;
    for (int i = 0; i < 16; ++i)
        counters += (i ? ", " : "") + QByteArray::number(100 + i);
    return R"({"format": "keravon-profile", "version": 1, "name": "Bench", "productId": 4661,
 "memory": {"words": [)" +
           words + R"(]},
 "fields": [{"address": 0, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 1},
            {"address": 255, "kind": "constant", "value": 7}],
 "counters": [)" +
           counters + R"(],
 "slots": [{"slot": 1, "keyFile": "one.key"}, {"slot": 2, "keyFile": "two.key"}]})";
}

keysim::KeyState blankKey(uint32_t serial)
{
    keysim::KeyState key = keysim::defaultKey();
    key.config.SerialNumber = serial;
    return key;
}

struct Row {
    int calls = 0;
    std::vector<double> total, device, own, share;
};

// The profile and its two key files in the new folder; says so when they cannot be written there.
bool setUpFolder(const QTemporaryDir& folder)
{
    const QString base = folder.path();
    if (folder.isValid() && write(base + "/profile.json", profileText(), 0644) &&
        write(base + "/one.key", "0x01234567 0x89ABCDEF 0xFEDCBA98 0x76543210\n", 0600) &&
        write(base + "/two.key", "1 2 3 4\n", 0600))
        return true;
    std::fprintf(stderr, "cannot set up %s\n", qPrintable(base));
    return false;
}

// `rows` issued rows of another product, with their drawn numbers, put into a record in one statement.
bool fill(const std::string& where, int rows)
{
    const bool postgres = where.rfind("postgres", 0) == 0;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(postgres ? "QPSQL" : "QSQLITE", "fill");
        if (postgres) {
            const QUrl url(QString::fromStdString(where));
            db.setHostName(url.host());
            db.setPort(url.port());
            db.setDatabaseName(url.path().mid(1));
            db.setUserName(url.userName());
        } else {
            db.setDatabaseName(QString::fromStdString(where));
        }
        const QString n = QString::number(rows);
        const QString series = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + n + ") ";
        QSqlQuery q(db);
        ok = db.open() &&
             q.exec(series + "INSERT INTO issued_keys (serial, product_id, profile, profile_sha256, memory_sha256,"
                             " counters, check_values, drawn, station, started, ended, result) SELECT i, 7, 'Other',"
                             " 'x', 'y', '1,2', '1=ABCDEF', 'licence=' || i, 'old', '2026-01-01', '2026-01-01',"
                             " 'issued' FROM n") &&
             q.exec(series + "INSERT INTO drawn_numbers (profile, sequence, number, key_row) SELECT 'Other',"
                             " 'licence', i, i FROM n") &&
             q.exec("INSERT INTO sequences (profile, name, next) VALUES ('Other', 'licence', " + n + " + 1)") &&
             q.exec("ANALYZE");
        if (!ok)
            std::fprintf(stderr, "cannot fill %s: %s\n", where.c_str(), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase("fill");
    return ok;
}

// One station of a pair: its own record, its own keys.
struct ScaleStation {
    cli::ProvisionOptions options;
    std::unique_ptr<cli::Station> station;
    std::vector<double> own;
};

int scale(const cli::Output& out, int keys, int rows, const QString& dir, const std::vector<std::string>& postgres)
{
    std::printf("| record | rows of another profile | keys | station's own time per key: median (min–max) | "
                "full / empty, per pair: median (min–max) |\n|---|---|---|---|---|\n");
    std::vector<std::pair<std::string, std::vector<std::string>>> kinds = {{"SQLite", {}}};
    if (!postgres.empty())
        kinds.push_back({"PostgreSQL", postgres});
    for (auto& [kind, urls] : kinds) {
        QTemporaryDir folder(dir + "/bench-scale-XXXXXX");
        if (!setUpFolder(folder))
            return 1;
        const QString base = folder.path();
        ScaleStation pair[2];
        for (int i = 0; i < 2; ++i) {
            pair[i].options.profile = (base + "/profile.json").toStdString();
            pair[i].options.records =
                urls.empty() ? (base + (i ? "/full.sqlite" : "/empty.sqlite")).toStdString() : urls[i];
            pair[i].options.station = "bench";
            pair[i].options.newRecord = true;
            pair[i].station = std::make_unique<cli::Station>(pair[i].options);
            if (cli::prepare(*pair[i].station, out) != 0)
                return 1;
            pair[i].station->hooks.confirm = [](const std::string&) { return 0; };
        }
        pair[1].station->record.reset(); // filled through a connection of its own, then opened again
        if (!fill(pair[1].options.records, rows) || cli::prepare(*pair[1].station, out) != 0)
            return 1;
        pair[1].station->hooks.confirm = [](const std::string&) { return 0; };
        std::vector<double> ratios;
        const int warmUp = 3;
        for (int k = 0; k < warmUp + keys; ++k) {
            double own[2] = {0, 0};
            for (int i = 0; i < 2; ++i) {
                MemoryDevice memory;
                memory.latency = std::chrono::milliseconds(1);
                memory.key = blankKey(30000000u + static_cast<uint32_t>(k));
                TimedDevice device(memory);
                const auto start = Clock::now();
                const engine::Properties key = engine::readProperties(device);
                cli::Station& st = *pair[i].station;
                const provision::Result result = provision::programKey(device, *st.record, st.job, st.hooks, key);
                const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                if (result.outcome != provision::Outcome::Issued) {
                    std::fprintf(stderr, "key %d was not issued: %s\n", k, result.message().c_str());
                    return 1;
                }
                own[i] = total - device.deviceMs;
                if (k >= warmUp)
                    pair[i].own.push_back(own[i]);
            }
            if (k >= warmUp)
                ratios.push_back(own[1] / own[0]);
        }
        for (int i = 0; i < 2; ++i) {
            std::printf("| %s | %s | %d | %s | %s |\n", kind.c_str(), i ? std::to_string(rows).c_str() : "0", keys,
                        spread(pair[i].own, "%.2f ms (%.2f–%.2f)").c_str(),
                        i ? spread(ratios, "%.2f (%.2f–%.2f)").c_str() : "–");
        }
        std::fflush(stdout);
    }
    return 0;
}

struct KeyTime {
    double total = 0, device = 0; // ms
    int calls = 0;
};

// One key on the production line, by the loop's own path: the removal of the last key seen (one lookup that
// finds no key), the new key found, looked at again after the settle time, then issued. Says why, and
// returns nothing, when the key was not issued.
std::optional<KeyTime> issueOne(cli::Station& station, MemoryDevice& memory, uint32_t serial)
{
    memory.key = blankKey(serial);
    memory.key.attached = false; // the last key was just pulled out
    TimedDevice device(memory);
    const auto start = Clock::now();
    uint32_t productId = 0;
    const bool removalSeen = engine::lookUp(device, productId) == 1;
    memory.key.attached = true;
    const engine::Properties found = engine::readProperties(device);
    const engine::Properties settled = engine::readProperties(device);
    const provision::Result result =
        provision::programKey(device, *station.record, station.job, station.hooks, settled);
    KeyTime t;
    t.total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    t.device = device.deviceMs;
    t.calls = device.calls;
    if (!removalSeen || !found.ok() || result.outcome != provision::Outcome::Issued) {
        std::fprintf(stderr, "the key with serial %u was not issued: %s\n", serial, result.message().c_str());
        return std::nullopt;
    }
    return t;
}

// Several stations on one server, each with its own key on the stand-in, all issuing the same product at
// once: each station's keys against its floor (device calls x latency), and the whole line's keys a minute
// against the stations' floors added up.
int stations(const cli::Output& out, int keys, int runs, int count, uint32_t latency, const std::string& url,
             const QString& dir)
{
    QTemporaryDir folder(dir + "/bench-stations-XXXXXX");
    if (!setUpFolder(folder))
        return 1;
    const QString base = folder.path();
    const std::string profile = (base + "/profile.json").toStdString();
    std::printf("| stations | latency | keys per station and run | runs | each station: of its floor, median "
                "(min–max) | the line: of the floors added up, median (min–max) | own time per key, median (min–max) | "
                "the device calls: of their floor | slowest key's own time |\n"
                "|---|---|---|---|---|---|---|---|---|\n");
    std::atomic<uint32_t> serials{40000000u};
    for (const int n : {1, count}) {
        std::vector<double> each, line, own, inside;
        double slowest = 0;
        for (int run = 0; run < runs; ++run) {
            std::vector<double> wall(n, 0), floor(n, 0), worst(n, 0), device(n, 0);
            std::vector<std::string> failed(n);
            std::atomic<int> ready{0};
            std::atomic<bool> go{false};
            std::vector<std::thread> threads;
            for (int i = 0; i < n; ++i) {
                threads.emplace_back([&, i] {
                    cli::ProvisionOptions options;
                    options.profile = profile;
                    options.records = url;
                    options.station = "bench-" + std::to_string(i + 1);
                    options.newRecord = true;
                    cli::Station station(options);
                    const bool prepared = cli::prepare(station, out) == 0;
                    station.hooks.confirm = [](const std::string&) { return 0; };
                    MemoryDevice memory;
                    memory.latency = std::chrono::milliseconds(latency);
                    // One untimed key each, then every station starts at once.
                    const bool warm = prepared && issueOne(station, memory, serials++).has_value();
                    ++ready;
                    while (!go)
                        std::this_thread::yield();
                    if (!warm) {
                        failed[i] = "the station could not start";
                        return;
                    }
                    const auto start = Clock::now();
                    for (int k = 0; k < keys; ++k) {
                        const std::optional<KeyTime> t = issueOne(station, memory, serials++);
                        if (!t) {
                            failed[i] = "a key was not issued";
                            return;
                        }
                        floor[i] += t->calls * static_cast<double>(latency);
                        device[i] += t->device;
                        worst[i] = std::max(worst[i], t->total - t->device);
                    }
                    wall[i] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                });
            }
            while (ready < n)
                std::this_thread::yield();
            go = true;
            for (std::thread& t : threads)
                t.join();
            for (const std::string& f : failed) {
                if (!f.empty()) {
                    std::fprintf(stderr, "%s\n", f.c_str());
                    return 1;
                }
            }
            double floors = 0, longest = 0;
            for (int i = 0; i < n; ++i) {
                each.push_back(100.0 * floor[i] / wall[i]);
                own.push_back((wall[i] - device[i]) / keys);
                inside.push_back(100.0 * floor[i] / device[i]);
                floors += floor[i];
                longest = std::max(longest, wall[i]);
                slowest = std::max(slowest, worst[i]);
            }
            // The line's keys a minute over what n stations at their floors would issue in the same time.
            line.push_back(100.0 * floors / (n * longest));
        }
        std::printf("| %d | %u ms | %d | %d | %s | %s | %s | %.1f %% | %.1f ms |\n", n, latency, keys, runs,
                    spread(each, "%.1f %% (%.1f–%.1f)").c_str(), spread(line, "%.1f %% (%.1f–%.1f)").c_str(),
                    spread(own, "%.2f ms (%.2f–%.2f)").c_str(), median(inside), slowest);
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // Qt SQL finds its drivers through it
    int keys = 40;
    std::vector<uint32_t> latencies;
    QString dir = QDir::currentPath();
    bool scaled = false;
    int rows = 100000;
    std::vector<std::string> postgres;
    int stationCount = 0, runs = 5;
    std::string server;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--scale")
            scaled = true;
        else if (arg == "--stations" && i + 2 < argc) {
            stationCount = std::max(1, std::atoi(argv[i + 1]));
            server = argv[i + 2];
            i += 2;
        } else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--rows" && i + 1 < argc)
            rows = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--postgres" && i + 2 < argc) {
            postgres = {argv[i + 1], argv[i + 2]};
            i += 2;
        } else if (arg == "--keys" && i + 1 < argc)
            keys = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--latency" && i + 1 < argc)
            latencies.push_back(static_cast<uint32_t>(std::atoi(argv[++i])));
        else if (arg == "--dir" && i + 1 < argc)
            dir = QString::fromLocal8Bit(argv[++i]);
        else {
            std::fprintf(stderr, "usage: keravon-bench-provision [--keys N] [--latency MS ...] [--dir FOLDER]\n"
                                 "       keravon-bench-provision --scale [--keys N] [--rows N] [--dir FOLDER]"
                                 " [--postgres EMPTY_URL FULL_URL]\n"
                                 "       keravon-bench-provision --stations N URL [--keys N] [--runs N]"
                                 " [--latency MS]\n");
            return 2;
        }
    }
    if (stationCount > 0) {
        cli::Global global;
        global.json = true;
        const cli::Output out(global);
        return stations(out, keys, runs, stationCount, latencies.empty() ? 1 : latencies.front(), server, dir);
    }
    if (scaled) {
        cli::Global global;
        global.json = true;
        const cli::Output out(global);
        return scale(out, keys, rows, dir, postgres);
    }
    if (latencies.empty())
        latencies = {0, 1, 5};

    std::printf("| latency | device calls per key | keys | per key: total | inside device calls | floor (calls × "
                "latency) | station's own time: median (min–max) | own / device: median (min–max) | keys per "
                "minute | floor |\n|---|---|---|---|---|---|---|---|---|---|\n");
    for (uint32_t latency : latencies) {
        QTemporaryDir folder(dir + "/bench-provision-XXXXXX");
        if (!setUpFolder(folder))
            return 1;
        const QString base = folder.path();
        cli::Global global;
        global.json = true; // no progress line
        const cli::Output out(global);
        cli::ProvisionOptions options;
        options.profile = (base + "/profile.json").toStdString();
        options.records = (base + "/records.sqlite").toStdString();
        options.station = "bench";
        options.newRecord = true;
        cli::Station station(options);
        if (cli::prepare(station, out) != 0)
            return 1;
        station.hooks.confirm = [](const std::string&) { return 0; };

        MemoryDevice memory;
        memory.latency = std::chrono::milliseconds(latency);
        Row row;
        const int warmUp = 3;
        for (int k = 0; k < warmUp + keys; ++k) {
            const std::optional<KeyTime> t = issueOne(station, memory, 20000000u + static_cast<uint32_t>(k));
            if (!t)
                return 1;
            if (k < warmUp)
                continue;
            row.calls = t->calls;
            row.total.push_back(t->total);
            row.device.push_back(t->device);
            row.own.push_back(t->total - t->device);
            if (t->device > 0)
                row.share.push_back(100.0 * (t->total - t->device) / t->device);
        }
        const double floor = row.calls * static_cast<double>(latency);
        std::printf("| %u ms | %d | %d | %.1f ms | %.1f ms | %.0f ms | %s | %s | %.0f | %s |\n", latency, row.calls,
                    keys, median(row.total), median(row.device), floor, spread(row.own, "%.2f ms (%.2f–%.2f)").c_str(),
                    row.share.empty() || latency == 0 ? "–" : spread(row.share, "%.1f %% (%.1f–%.1f)").c_str(),
                    60000.0 / median(row.total),
                    latency ? std::to_string(static_cast<int>(60000.0 / floor)).c_str() : "–");
        std::fflush(stdout);
    }
    return 0;
}
