// keravon-bench-actions: times each key action of the real window on the simulated key and splits the time
// into what the device calls take and what the tool itself spends (formatting, grids, repaints).
//   keravon-bench-actions [--repeat N] [--latency MS ...]
// Run it under a display (Xvfb) to include real painting; without one it uses the offscreen platform.
#include "DeviceLibrary.hpp"
#include "MessageBox.hpp"
#include "StateFile.hpp"
#include "TForm1.hpp"
#include "Widgets.hpp"

#include <QApplication>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Passes every call on to the linked library and adds up the time spent inside it.
class TimedDevice final : public KeyDevice {
public:
    double deviceMs = 0;
    int calls = 0;
    std::string fileVersion() const override { return m_lib.fileVersion(); }

    template <class F>
    int32_t timed(F&& f)
    {
        const auto start = Clock::now();
        const int32_t code = f();
        deviceMs += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        ++calls;
        return code;
    }
    int32_t readProductId(uint32_t* p) override { return timed([&] { return m_lib.readProductId(p); }); }
    int32_t readConfig(uint32_t p, int32_t s, KeyConfig* c) override
    {
        return timed([&] { return m_lib.readConfig(p, s, c); });
    }
    int32_t readData(uint32_t p, int32_t a, int32_t n, uint32_t* w) override
    {
        return timed([&] { return m_lib.readData(p, a, n, w); });
    }
    int32_t writeData(uint32_t p, int32_t a, int32_t n, const uint32_t* w) override
    {
        return timed([&] { return m_lib.writeData(p, a, n, w); });
    }
    int32_t readCounter(uint32_t p, int32_t i, uint32_t* v) override
    {
        return timed([&] { return m_lib.readCounter(p, i, v); });
    }
    int32_t writeCounter(uint32_t p, int32_t i, uint32_t v) override
    {
        return timed([&] { return m_lib.writeCounter(p, i, v); });
    }
    int32_t writeProductId(uint32_t p, uint32_t n) override { return timed([&] { return m_lib.writeProductId(p, n); }); }
    int32_t writeKey(uint32_t p, int32_t s, const uint32_t* k) override
    {
        return timed([&] { return m_lib.writeKey(p, s, k); });
    }
    int32_t cryptLock(uint32_t p, int32_t s, int32_t d, int32_t n, uint32_t* b) override
    {
        return timed([&] { return m_lib.cryptLock(p, s, d, n, b); });
    }

private:
    KeyDevice& m_lib = [&]() -> KeyDevice& {
        static std::unique_ptr<DeviceLibrary> bound;
        std::string error;
        bound = DeviceLibrary::bind(simulatedLibraryPath(), error);
        if (!bound)
            throw std::runtime_error(error);
        return *bound;
    }();
};

struct Result {
    double totalMs, deviceMs;
    int calls;
};

struct Action {
    std::string name;
    uint32_t words, counters;
    std::function<void(TForm1&)> prepare; // untimed, before each run
    std::function<void(TForm1&)> run;
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Result measure(const Action& a, uint32_t latencyMs, int repeat, const std::string& statePath)
{
    keysim::KeyState key = keysim::defaultKey();
    key.config.MemorySize = a.words;
    key.config.CounterCount = a.counters;
    key.memory.assign(a.words, 0x5A5A5A5A);
    key.counters.assign(a.counters, 12345);
    key.latencyMs = latencyMs;
    keysim::saveState(statePath, key);

    TimedDevice device;
    KrvMessageBox::Script boxes; // every confirmation answers OK
    TForm1 form(device);
    form.show();
    QApplication::processEvents();
    std::vector<double> totals, devices;
    int calls = 0;
    for (int i = 0; i < repeat; ++i) {
        a.prepare(form);
        QApplication::processEvents();
        device.deviceMs = 0;
        device.calls = 0;
        const auto start = Clock::now();
        a.run(form);
        totals.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        devices.push_back(device.deviceMs);
        calls = device.calls;
    }
    return {median(totals), median(devices), calls};
}

// Gives the first word of every block a value it has never had before.
void changeCells(TForm1& f, int every)
{
    static int generation = 0;
    ++generation;
    for (int r = 1; r < widgets::rowCount(f.StringGrid1); r += every)
        widgets::setCell(f.StringGrid1, 1, r, QString::number(generation * 1000 + r));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int repeat = 15;
    std::vector<uint32_t> latencies;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--latency" && i + 1 < argc)
            latencies.push_back(static_cast<uint32_t>(std::atoi(argv[++i])));
    }
    if (latencies.empty())
        latencies = {0, 1};

    QTemporaryDir dir;
    const std::string statePath = dir.filePath(QStringLiteral("key.json")).toStdString();
    qputenv("KRV_SIM_STATE", QByteArray::fromStdString(statePath));

    const auto nothing = [](TForm1&) {};
    const auto readMemory = [](TForm1& f) { f.ButtonMemReadClick(); };
    const auto readCounters = [](TForm1& f) { f.ButtonCntReadClick(); };
    std::vector<Action> actions = {
        {"read properties", 256, 64, nothing, [](TForm1& f) { f.ButtonGeneralReadClick(); }},
    };
    for (uint32_t words : {16u, 64u, 256u})
        actions.push_back({"read memory", words, 64, nothing, readMemory});
    for (uint32_t counters : {1u, 16u, 64u})
        actions.push_back({"read counters", 256, counters, nothing, readCounters});
    actions.push_back({"write memory, nothing changed", 256, 64, readMemory, [](TForm1& f) { f.ButtonMemWriteClick(); }});
    actions.push_back({"write memory, one block changed", 256, 64,
                       [](TForm1& f) {
                           f.ButtonMemReadClick();
                           changeCells(f, 1000);
                       },
                       [](TForm1& f) { f.ButtonMemWriteClick(); }});
    for (uint32_t words : {16u, 64u, 256u})
        actions.push_back({"write memory, every block changed", words, 64,
                           [](TForm1& f) {
                               f.ButtonMemReadClick();
                               changeCells(f, 16);
                           },
                           [](TForm1& f) { f.ButtonMemWriteClick(); }});
    for (uint32_t counters : {1u, 16u, 64u})
        actions.push_back({"write counters", 256, counters, readCounters, [](TForm1& f) { f.ButtonCntWriteClick(); }});
    actions.push_back({"radix switch after memory and counter reads", 256, 64,
                       [](TForm1& f) {
                           f.ButtonMemReadClick();
                       },
                       [](TForm1& f) {
                           f.RadioButtonRadixHex->setChecked(true);
                           f.RadioButtonRadixDez->setChecked(true);
                       }});

    std::printf("| action | words | counters | latency | device calls | inside device calls | tool's own time |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (uint32_t latency : latencies) {
        for (const Action& a : actions) {
            const int n = latency > 0 ? std::max(3, repeat / 3) : repeat;
            const Result r = measure(a, latency, n, statePath);
            std::printf("| %s | %u | %u | %u ms | %d | %.2f ms | %.2f ms |\n", a.name.c_str(), a.words, a.counters,
                        latency, r.calls, r.deviceMs, r.totalMs - r.deviceMs);
            std::fflush(stdout);
        }
    }
    return 0;
}
