// Times the simulated key's calls as the tool meets them: the library is loaded with dlopen, exactly as the
// window and keravon load it, and each call goes through the exported C face, lock and state file included.
//
//   keravon-bench-sim LIBRARY [RUNS] [CALLS]
//
// Each run makes CALLS calls of one kind on a fresh state file in a private folder under $HOME (the disk a
// user's state lives on) and reports the mean time of a call in that run; the table shows the median, the
// fastest and the slowest run.
#include "device/KeyDevice.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using ReadCounterFn = int32_t (*)(uint32_t, int32_t, uint32_t*);
using WriteCounterFn = int32_t (*)(uint32_t, int32_t, uint32_t);
using ReadDataFn = int32_t (*)(uint32_t, int32_t, int32_t, uint32_t*);
using WriteDataFn = int32_t (*)(uint32_t, int32_t, int32_t, const uint32_t*);

constexpr uint32_t kProductId = 4660;

template <typename T>
T symbol(void* lib, const char* name)
{
    void* address = ::dlsym(lib, name);
    if (!address) {
        std::fprintf(stderr, "keravon-bench-sim: the library has no %s\n", name);
        std::exit(1);
    }
    return reinterpret_cast<T>(address);
}

struct Row {
    const char* what;
    const char* sync;
    std::function<int32_t(int)> call;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: keravon-bench-sim LIBRARY [RUNS] [CALLS]\n");
        return 1;
    }
    const int runs = argc > 2 ? std::atoi(argv[2]) : 15;
    const int calls = argc > 3 ? std::atoi(argv[3]) : 1000;
    const char* home = std::getenv("HOME");
    if (!home || runs < 1 || calls < 1) {
        std::fprintf(stderr, "keravon-bench-sim: needs HOME, and RUNS and CALLS of at least 1\n");
        return 1;
    }
    std::string folder = std::string(home) + "/keravon-bench-sim.XXXXXX";
    if (!::mkdtemp(folder.data())) {
        std::perror("keravon-bench-sim: mkdtemp");
        return 1;
    }
    const std::string state = folder + "/state.json";
    ::setenv("KRV_SIM_STATE", state.c_str(), 1);

    void* lib = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "keravon-bench-sim: %s\n", ::dlerror());
        return 1;
    }
    const auto readCounter = symbol<ReadCounterFn>(lib, "KrvReadCounter");
    const auto writeCounter = symbol<WriteCounterFn>(lib, "KrvWriteCounter");
    const auto readData = symbol<ReadDataFn>(lib, "KrvReadData");
    const auto writeData = symbol<WriteDataFn>(lib, "KrvWriteData");

    std::vector<uint32_t> block(16);
    std::vector<Row> rows = {
        {"read one counter", "durable",
         [&](int i) {
             uint32_t v = 0;
             return readCounter(kProductId, i % 64, &v);
         }},
        {"read 16 words", "durable", [&](int i) { return readData(kProductId, (i % 16) * 16, 16, block.data()); }},
        {"write one counter", "durable",
         [&](int i) { return writeCounter(kProductId, i % 64, static_cast<uint32_t>(i)); }},
        {"write 16 words", "durable",
         [&](int i) {
             block[0] = static_cast<uint32_t>(i);
             return writeData(kProductId, (i % 16) * 16, 16, block.data());
         }},
        {"write one counter", "fast (KRV_SIM_SYNC=0)",
         [&](int i) { return writeCounter(kProductId, i % 64, static_cast<uint32_t>(i)); }},
        {"write 16 words", "fast (KRV_SIM_SYNC=0)",
         [&](int i) {
             block[0] = static_cast<uint32_t>(i);
             return writeData(kProductId, (i % 16) * 16, 16, block.data());
         }},
    };

    // What a durable save cannot avoid: a file of the state's size written and flushed, and its folder
    // flushed, in the same folder. A durable write is as fast as its flushes allow when it costs about this.
    const auto flushesAlone = [&](int i) {
        const std::string probe = folder + "/flush-probe";
        const std::string text(2462, static_cast<char>('a' + i % 26));
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool ok =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool dirOk = dfd >= 0 && ::fsync(dfd) == 0;
        if (dfd >= 0)
            ::close(dfd);
        return ok && dirOk ? 0 : -1;
    };
    rows.insert(rows.begin() + 4, Row{"the two flushes alone (no key)", "durable", flushesAlone});

    // One timed run: the mean time of a call over n calls, or a negative number when a call failed.
    const auto timeRun = [](const Row& row, int n) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < n; ++i) {
            if (const int32_t code = row.call(i); code != KeyStatus::Ok) {
                std::fprintf(stderr, "keravon-bench-sim: %s answered %d\n", row.what, code);
                return -1.0;
            }
        }
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        return spent.count() / n;
    };
    const Row flushRow = rows[4];

    std::printf("| call | mode | calls a run | runs | median of a call | fastest run | slowest run | "
                "per-run ratio to the flushes alone: median (min–max) |\n");
    std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
    for (const Row& row : rows) {
        if (std::string(row.sync).rfind("fast", 0) == 0)
            ::setenv("KRV_SIM_SYNC", "0", 1);
        else
            ::unsetenv("KRV_SIM_SYNC");
        ::unlink(state.c_str());
        uint32_t warm = 0;
        readCounter(kProductId, 0, &warm); // the first call creates the state file; it is not timed
        // Durable writes are slow: fewer calls a run keep the whole table within minutes. Each of their runs
        // is paired with a run of the flushes alone, made right after it, so that a disk's busy spell
        // touches both sides of a ratio.
        const bool durable = std::string(row.what).rfind("read", 0) != 0 && std::string(row.sync) == "durable";
        const bool paired = durable && row.what != flushRow.what;
        const int n = durable ? std::max(1, calls / 10) : calls;
        std::vector<double> perCall;
        std::vector<double> ratios;
        for (int r = 0; r < runs; ++r) {
            const double mean = timeRun(row, n);
            if (mean < 0)
                return 1;
            perCall.push_back(mean);
            if (paired) {
                const double floor = timeRun(flushRow, n);
                if (floor <= 0)
                    return 1;
                ratios.push_back(mean / floor);
            }
        }
        const auto [lo, hi] = std::minmax_element(perCall.begin(), perCall.end());
        char ratio[64] = "—";
        if (paired) {
            const auto [rlo, rhi] = std::minmax_element(ratios.begin(), ratios.end());
            std::snprintf(ratio, sizeof ratio, "%.2f (%.2f–%.2f)", median(ratios), *rlo, *rhi);
        }
        std::printf("| %s | %s | %d | %d | %.1f µs | %.1f µs | %.1f µs | %s |\n", row.what, row.sync, n, runs,
                    median(perCall), *lo, *hi, ratio);
        std::fflush(stdout);
    }
    ::unlink(state.c_str());
    ::unlink((folder + "/flush-probe").c_str());
    ::rmdir(folder.c_str());
    return 0;
}
