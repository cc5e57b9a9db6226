// keravon-bench-actions: times each key action of the real window as a user meets it and splits the time
// into what the device calls take and what the tool itself spends (formatting, grids, status line, painting).
//   keravon-bench-actions [--runs N] [--latency MS ...] [--simulated-key] [--only ACTION]
//
// Before each run the action's page is shown, the untimed preparation is done (a read, changed cells) and
// the window is left idle for 50 ms with its events processed, as between two clicks. A run is the button's
// click (the clicked signal calls the handler, as a mouse click does) and the events that are pending when
// the handler returns (the last paints), so it ends with the window idle and current. Confirmations answer OK
// without a box being shown.
//
// The device is a stand-in in the same process that answers from memory, by the simulated key's own rules,
// and waits exactly the given latency in each call; the time inside its calls is the device's, the rest of
// the run the tool's own. With --simulated-key the linked simulated key (its state file on disk) is used
// instead, at its own speed, as a second, labelled set of rows.
#include "StandIn.hpp"
#include "app/MessageBox.hpp"
#include "app/TForm1.hpp"
#include "app/Widgets.hpp"
#include "device/DeviceLibrary.hpp"
#include "keysim/SimKey.hpp"
#include "keysim/StateFile.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Action {
    std::string name;
    uint32_t words, counters;
    QWidget* TForm1::*page;
    std::function<void(TForm1&)> prepare; // untimed, before each run
    std::function<QAbstractButton*(TForm1&)> button;
    bool growthOnly = false; // a smaller size, measured at 0 ms only
};

struct Row {
    int calls = 0;
    std::vector<double> device, own, share;
};

void idle(int ms)
{
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

keysim::KeyState keyFor(const Action& a)
{
    keysim::KeyState key = keysim::defaultKey();
    key.config.MemorySize = a.words;
    key.config.CounterCount = a.counters;
    key.memory.assign(a.words, 0x5A5A5A5A);
    key.counters.assign(a.counters, 12345);
    return key;
}

Row measure(const Action& a, KeyDevice& device, int runs)
{
    TimedDevice timed(device);
    KrvMessageBox::Script boxes; // every confirmation answers OK
    TForm1 form(timed);
    form.show();
    idle(200);
    Row row;
    for (int i = 0; i < runs; ++i) {
        form.PageControl1->setCurrentWidget(form.*a.page);
        a.prepare(form);
        idle(50);
        timed.deviceMs = 0;
        timed.calls = 0;
        const auto start = Clock::now();
        a.button(form)->click();
        QApplication::processEvents();
        const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        row.device.push_back(timed.deviceMs);
        row.own.push_back(total - timed.deviceMs);
        if (timed.deviceMs > 0)
            row.share.push_back(100.0 * (total - timed.deviceMs) / timed.deviceMs);
        row.calls = timed.calls;
    }
    return row;
}

// Gives every `every`th word a value it has never had before.
void changeCells(TForm1& f, int every)
{
    static int generation = 0;
    ++generation;
    for (int r = 1; r < widgets::rowCount(f.StringGrid1); r += every)
        widgets::setCell(f.StringGrid1, 1, r, QString::number(generation * 1000 + r));
}

void print(const Action& a, const char* device, uint32_t latency, const Row& r)
{
    const auto [lo, hi] = std::minmax_element(r.own.begin(), r.own.end());
    char share[64] = "—";
    if (!r.share.empty() && latency > 0) {
        const auto [slo, shi] = std::minmax_element(r.share.begin(), r.share.end());
        std::snprintf(share, sizeof share, "%.1f %% (%.1f–%.1f)", median(r.share), *slo, *shi);
    }
    std::printf("| %s | %u | %u | %s | %u ms | %d | %zu | %.2f ms | %.2f ms (%.2f–%.2f) | %s |\n", a.name.c_str(),
                a.words, a.counters, device, latency, r.calls, r.own.size(), median(r.device), median(r.own), *lo, *hi,
                share);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 15;
    bool simulatedKey = false;
    std::string only; // runs only the actions whose name starts with this, for profiling
    std::vector<uint32_t> latencies;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--latency" && i + 1 < argc)
            latencies.push_back(static_cast<uint32_t>(std::atoi(argv[++i])));
        else if (arg == "--simulated-key")
            simulatedKey = true;
        else if (arg == "--only" && i + 1 < argc)
            only = argv[++i];
    }
    if (latencies.empty())
        latencies = {0, 1, 5, 20};

    const auto none = [](TForm1&) {};
    const auto readMemory = [](TForm1& f) { f.ButtonMemRead->click(); };
    const auto readCounters = [](TForm1& f) { f.ButtonCntRead->click(); };
    const auto memRead = [](TForm1& f) -> QAbstractButton* { return f.ButtonMemRead; };
    const auto memWrite = [](TForm1& f) -> QAbstractButton* { return f.ButtonMemWrite; };
    const auto cntRead = [](TForm1& f) -> QAbstractButton* { return f.ButtonCntRead; };
    const auto cntWrite = [](TForm1& f) -> QAbstractButton* { return f.ButtonCntWrite; };
    std::vector<Action> actions = {
        {"read properties", 256, 64, &TForm1::TabSheet1, none,
         [](TForm1& f) -> QAbstractButton* { return f.ButtonGeneralRead; }},
        {"write product ID", 256, 64, &TForm1::TabSheet1, [](TForm1& f) { f.EditProdId->setText("4660"); },
         [](TForm1& f) -> QAbstractButton* { return f.ButtonWriteProdId; }},
    };
    for (uint32_t words : {16u, 64u, 256u})
        actions.push_back({"read memory", words, 64, &TForm1::TabSheet2, none, memRead, words != 256});
    for (uint32_t counters : {1u, 16u, 64u})
        actions.push_back({"read counters", 256, counters, &TForm1::TabSheet3, none, cntRead, counters != 64});
    actions.push_back({"write memory, nothing changed", 256, 64, &TForm1::TabSheet2, readMemory, memWrite});
    actions.push_back({"write memory, one block changed", 256, 64, &TForm1::TabSheet2,
                       [&](TForm1& f) {
                           readMemory(f);
                           changeCells(f, 1000);
                       },
                       memWrite});
    for (uint32_t words : {16u, 64u, 256u})
        actions.push_back({"write memory, every block changed", words, 64, &TForm1::TabSheet2,
                           [&](TForm1& f) {
                               readMemory(f);
                               changeCells(f, 16);
                           },
                           memWrite, words != 256});
    for (uint32_t counters : {1u, 16u, 64u})
        actions.push_back(
            {"write counters", 256, counters, &TForm1::TabSheet3, readCounters, cntWrite, counters != 64});
    const auto readProperties = [](TForm1& f) { // fills the slot list and the key's words
        f.ButtonGeneralRead->click();
        for (QLineEdit* edit : {f.Edit1, f.Edit2, f.Edit3, f.Edit4})
            edit->setText(QStringLiteral("12345"));
    };
    actions.push_back({"write key", 256, 64, &TForm1::TabSheet4, readProperties,
                       [](TForm1& f) -> QAbstractButton* { return f.ButtonWriteKey; }});
    actions.push_back({"encrypt", 256, 64, &TForm1::TabSheet4, readProperties,
                       [](TForm1& f) -> QAbstractButton* { return f.ButtonEncrypt; }});
    actions.push_back({"radix switch after a memory and a counter read", 256, 64, &TForm1::TabSheet5,
                       [&](TForm1& f) {
                           readMemory(f);
                           readCounters(f);
                           f.RadioButtonRadixDez->click();
                       },
                       [](TForm1& f) -> QAbstractButton* { return f.RadioButtonRadixHex; }});

    std::printf("| action | words | counters | device | latency | device calls | runs | inside device calls | "
                "tool's own time: median (min–max) | own time / device time: median (min–max) |\n");
    std::printf("|---|---:|---:|---|---:|---:|---:|---:|---:|---:|\n");
    MemoryDevice memory;
    for (uint32_t latency : latencies) {
        memory.latency = std::chrono::milliseconds(latency);
        for (const Action& a : actions) {
            if ((a.growthOnly && latency > 0) || a.name.rfind(only, 0) != 0)
                continue;
            memory.key = keyFor(a);
            print(a, "in memory", latency, measure(a, memory, runs));
        }
    }
    if (simulatedKey) {
        QTemporaryDir dir;
        const std::string statePath = dir.filePath(QStringLiteral("key.json")).toStdString();
        qputenv("KRV_SIM_STATE", QByteArray::fromStdString(statePath));
        std::string error;
        const std::unique_ptr<DeviceLibrary> library = DeviceLibrary::bind(simulatedLibraryPath(), error);
        if (!library) {
            std::fprintf(stderr, "keravon-bench-actions: %s\n", error.c_str());
            return 1;
        }
        for (const Action& a : actions) {
            if (a.growthOnly)
                continue;
            keysim::saveState(statePath, keyFor(a));
            print(a, "simulated key", 0, measure(a, *library, runs));
        }
    }
    return 0;
}
