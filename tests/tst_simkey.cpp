// The simulated key through its C face: the device checks of every operation, persistence, crash safety,
// two processes at once, and damaged state files.
#include "device/KrvW32.h"
#include "keysim/StateFile.hpp"
#include "support/TempState.hpp"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>
#include <nlohmann/json.hpp>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using keysim::KeyState;

namespace {

constexpr uint32_t kPid = 4660;

struct Case {
    const char* name;
    std::function<void(KeyState&)> setup;
    std::function<int32_t()> call;
    int32_t expected;
};

uint32_t g_words[512];

void none(KeyState&) {}
void detached(KeyState& s)
{
    s.attached = false;
}
void model1(KeyState& s)
{
    s.config.TypeCode = 1;
}
std::function<void(KeyState&)> fault(keysim::Call call, int32_t code, std::optional<int64_t> at = std::nullopt)
{
    return [=](KeyState& s) { s.faults.push_back({call, at, code}); };
}

const std::vector<Case>& cases()
{
    using keysim::Call;
    static KeyConfig cfg;
    static uint32_t value;
    static const uint32_t key[4] = {1, 2, 3, 4};
    static const std::vector<Case> all = {
        {"lookup", none, [] { return KrvReadProductId(&value); }, 0},
        {"lookup detached", detached, [] { return KrvReadProductId(&value); }, 1},
        {"lookup fault 2", fault(Call::ReadProductId, 2), [] { return KrvReadProductId(&value); }, 2},
        {"config", none, [] { return KrvReadConfig(kPid, 0, &cfg); }, 0},
        {"config wrong id", none, [] { return KrvReadConfig(kPid + 1, 0, &cfg); }, 1},
        {"config detached", detached, [] { return KrvReadConfig(kPid, 0, &cfg); }, 1},
        {"config selector 1", none, [] { return KrvReadConfig(kPid, 1, &cfg); }, 8},
        {"read data last block", none, [] { return KrvReadData(kPid, 240, 16, g_words); }, 0},
        {"read data past end", none, [] { return KrvReadData(kPid, 241, 16, g_words); }, 8},
        {"read data negative address", none, [] { return KrvReadData(kPid, -1, 16, g_words); }, 8},
        {"read data count 0", none, [] { return KrvReadData(kPid, 0, 0, g_words); }, 8},
        {"read data count 257", none, [] { return KrvReadData(kPid, 0, 257, g_words); }, 8},
        {"read data model 1", model1, [] { return KrvReadData(kPid, 0, 16, g_words); }, 7},
        {"read data wrong id", none, [] { return KrvReadData(7, 0, 16, g_words); }, 1},
        {"read data fault at 32", fault(Call::ReadData, 3, 32), [] { return KrvReadData(kPid, 32, 16, g_words); }, 3},
        {"read data fault elsewhere", fault(Call::ReadData, 3, 32), [] { return KrvReadData(kPid, 48, 16, g_words); },
         0},
        {"write data", none, [] { return KrvWriteData(kPid, 16, 16, g_words); }, 0},
        {"write data past end", none, [] { return KrvWriteData(kPid, 256, 16, g_words); }, 8},
        {"write data model 1", model1, [] { return KrvWriteData(kPid, 0, 16, g_words); }, 7},
        {"read counter 63", none, [] { return KrvReadCounter(kPid, 63, &value); }, 0},
        {"read counter 64", none, [] { return KrvReadCounter(kPid, 64, &value); }, 8},
        {"read counter -1", none, [] { return KrvReadCounter(kPid, -1, &value); }, 8},
        {"read counter model 1", model1, [] { return KrvReadCounter(kPid, 0, &value); }, 7},
        {"write counter", none, [] { return KrvWriteCounter(kPid, 5, 9); }, 0},
        {"write counter 64", none, [] { return KrvWriteCounter(kPid, 64, 9); }, 8},
        {"write counter model 1", model1, [] { return KrvWriteCounter(kPid, 0, 9); }, 7},
        {"write counter fault at 2", fault(Call::WriteCounter, 4, 2), [] { return KrvWriteCounter(kPid, 2, 9); }, 4},
        {"write product id 65535", none, [] { return KrvWriteProductId(kPid, 65535); }, 0},
        {"write product id 65536", none, [] { return KrvWriteProductId(kPid, 65536); }, 8},
        {"write product id wrong id", none, [] { return KrvWriteProductId(1, 5); }, 1},
        {"write key slot 15", none, [] { return KrvWriteKey(kPid, 15, key); }, 0},
        {"write key slot 16", none, [] { return KrvWriteKey(kPid, 16, key); }, 8},
        {"write key slot -1", none, [] { return KrvWriteKey(kPid, -1, key); }, 8},
        {"write key model 1", model1, [] { return KrvWriteKey(kPid, 0, key); }, 0},
        {"crypt", none, [] { return KrvCryptLock(kPid, 0, 0, 1, g_words); }, 0},
        {"crypt slot 16", none, [] { return KrvCryptLock(kPid, 16, 0, 1, g_words); }, 8},
        {"crypt slot -1", none, [] { return KrvCryptLock(kPid, -1, 1, 1, g_words); }, 8},
        {"crypt direction 2", none, [] { return KrvCryptLock(kPid, 0, 2, 1, g_words); }, 8},
        {"crypt block count 0", none, [] { return KrvCryptLock(kPid, 0, 0, 0, g_words); }, 8},
        {"crypt block count 257", none, [] { return KrvCryptLock(kPid, 0, 0, 257, g_words); }, 8},
        {"crypt detached", detached, [] { return KrvCryptLock(kPid, 0, 0, 1, g_words); }, 1},
    };
    return all;
}

QByteArray readAll(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const std::string& path, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(path));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

int waitFor(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

class TestSimKey : public QObject {
    Q_OBJECT

private slots:
    void operations_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << static_cast<int>(i);
    }

    void operations()
    {
        QFETCH(int, index);
        const Case& c = cases()[static_cast<size_t>(index)];
        KeyState s = keysim::defaultKey();
        c.setup(s);
        TempState state(s);
        QCOMPARE(c.call(), c.expected);
    }

    void firstCallCreatesDefaultKeyReadableByOwnerOnly()
    {
        TempState state;
        uint32_t pid = 0;
        QCOMPARE(KrvReadProductId(&pid), 0);
        QCOMPARE(pid, keysim::defaultKey().productId);
        QVERIFY(state.load() == keysim::defaultKey());
        struct stat st {};
        QCOMPARE(::stat(state.path().c_str(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        KeyConfig cfg{};
        QCOMPARE(KrvReadConfig(pid, 0, &cfg), 0);
        QCOMPARE(cfg.TypeCode, 2u);
        QCOMPARE(cfg.MemorySize, 256u);
        QCOMPARE(cfg.CounterCount, 64u);
        QCOMPARE(cfg.KeySlotCount, 16u);
    }

    void changesPersistAcrossReload()
    {
        TempState state(keysim::defaultKey());
        uint32_t block[16];
        for (uint32_t i = 0; i < 16; ++i)
            block[i] = 0xA0000000u + i;
        const uint32_t key[4] = {11, 22, 33, 44};
        QCOMPARE(KrvWriteData(kPid, 32, 16, block), 0);
        QCOMPARE(KrvWriteCounter(kPid, 63, 4294967295u), 0);
        QCOMPARE(KrvWriteKey(kPid, 3, key), 0);
        const KeyState s = state.load();
        QCOMPARE(s.memory[32], 0xA0000000u);
        QCOMPARE(s.memory[47], 0xA000000Fu);
        QCOMPARE(s.memory[48], 0u);
        QCOMPARE(s.counters[63], 4294967295u);
        QVERIFY((s.keySlots[3] == std::array<uint32_t, 4>{11, 22, 33, 44}));
        uint32_t back[16] = {};
        QCOMPARE(KrvReadData(kPid, 32, 16, back), 0);
        QCOMPARE(back[15], 0xA000000Fu);
    }

    // The file is written by hand for speed; it must be the canonical JSON form, read back to the same key.
    void stateFileIsCanonicalJson_data()
    {
        QTest::addColumn<bool>("withKeys");
        QTest::addColumn<int>("model");
        QTest::newRow("with keys") << true << 2;
        QTest::newRow("keys hidden") << false << 2;
        QTest::newRow("model 1, empty arrays") << true << 1;
        QTest::newRow("with a tray") << true << 3;
    }

    void stateFileIsCanonicalJson()
    {
        QFETCH(bool, withKeys);
        QFETCH(int, model);
        KeyState s = keysim::defaultKey();
        if (model == 1) {
            s.config.TypeCode = 1;
            s.config.MemorySize = s.config.CounterCount = s.config.KeySlotCount = 0;
            s.memory.clear();
            s.counters.clear();
            s.keySlots.clear();
        } else {
            s.keySlots[1] = {4294967295u, 0, 1, 2};
            s.counters[5] = 4294967295u;
            s.faults = {{keysim::Call::ReadData, 18, -7}, {keysim::Call::CryptLock, std::nullopt, 2147483647}};
        }
        if (model == 3)
            s.tray = keysim::Tray{4660, true, {{7, {}}, {8, {{keysim::Call::WriteKey, 1, 3}}}}};
        const std::string text = keysim::toJson(s, withKeys);
        QCOMPARE(QString::fromStdString(text), QString::fromStdString(nlohmann::json::parse(text).dump(1) + "\n"));
        if (withKeys) {
            const auto back = keysim::parseState(text);
            QVERIFY2(back.state, back.error.c_str());
            QVERIFY(*back.state == s);
        }
    }

    void productIdWriteMovesTheKey()
    {
        TempState state(keysim::defaultKey());
        QCOMPARE(KrvWriteProductId(kPid, 77), 0);
        KeyConfig cfg{};
        QCOMPARE(KrvReadConfig(kPid, 0, &cfg), 1);
        QCOMPARE(KrvReadConfig(77, 0, &cfg), 0);
        uint32_t pid = 0;
        QCOMPARE(KrvReadProductId(&pid), 0);
        QCOMPARE(pid, 77u);
    }

    void cipherRoundTrips()
    {
        TempState state(keysim::defaultKey());
        const uint32_t key[4] = {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210};
        QCOMPARE(KrvWriteKey(kPid, 2, key), 0);
        uint32_t block[2] = {12345, 67890};
        QCOMPARE(KrvCryptLock(kPid, 2, 0, 1, block), 0);
        QVERIFY(block[0] != 12345u || block[1] != 67890u);
        QCOMPARE(KrvCryptLock(kPid, 2, 1, 1, block), 0);
        QCOMPARE(block[0], 12345u);
        QCOMPARE(block[1], 67890u);
    }

    void latencyDelaysEveryCall()
    {
        KeyState s = keysim::defaultKey();
        s.latencyMs = 30;
        TempState state(s);
        QElapsedTimer timer;
        timer.start();
        uint32_t pid = 0;
        QCOMPARE(KrvReadProductId(&pid), 0);
        QVERIFY(timer.elapsed() >= 30);
    }

    void crashBeforeRenameKeepsTheOldState()
    {
        TempState state(keysim::defaultKey());
        const QByteArray before = readAll(state.path());
        const pid_t child = fork();
        if (child == 0) {
            keysim::setBeforeRenameHook([] { _exit(42); });
            keysim::transact(state.path(), [](KeyState& s) { return keysim::writeCounter(s, kPid, 1, 99); });
            _exit(0);
        }
        QCOMPARE(waitFor(child), 42);
        QCOMPARE(readAll(state.path()), before);
        QVERIFY(keysim::loadState(state.path()).state.has_value());
        uint32_t value = 7;
        QCOMPARE(KrvReadCounter(kPid, 1, &value), 0);
        QCOMPARE(value, 0u);
    }

    void twoProcessesLoseNoUpdate()
    {
        TempState state(keysim::defaultKey());
        std::vector<pid_t> children;
        for (int half = 0; half < 2; ++half) {
            const pid_t child = fork();
            if (child == 0) {
                int failures = 0;
                for (int i = 0; i < 32; ++i)
                    failures += KrvWriteCounter(kPid, half * 32 + i, 1000u + static_cast<uint32_t>(half * 32 + i)) != 0;
                _exit(failures);
            }
            children.push_back(child);
        }
        for (pid_t child : children)
            QCOMPARE(waitFor(child), 0);
        const KeyState s = state.load();
        for (uint32_t i = 0; i < 64; ++i)
            QCOMPARE(s.counters[i], 1000u + i);
    }

    void damagedStateFiles_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("complaint");
        const QByteArray good = QByteArray::fromStdString(keysim::toJson(keysim::defaultKey()));
        const auto edited = [&good](const char* from, const char* to) { return QByteArray(good).replace(from, to); };
        QTest::newRow("truncated") << good.left(good.size() / 2) << "not valid JSON";
        QTest::newRow("empty") << QByteArray() << "not valid JSON";
        QTest::newRow("wrong type") << edited("\"attached\": true", "\"attached\": \"yes\"") << "attached";
        QTest::newRow("negative number") << edited("\"product_id\": 4660", "\"product_id\": -5") << "product_id";
        QTest::newRow("a number out of every range") << edited("\"product_id\": 4660", "\"product_id\": 1e400") << "state file";
        KeyState big = keysim::defaultKey();
        big.memory.assign(300, 1);
        big.config.MemorySize = 300;
        QTest::newRow("oversize memory") << QByteArray::fromStdString(keysim::toJson(big)) << "memory";
        KeyState mismatch = keysim::defaultKey();
        mismatch.counters.pop_back();
        QTest::newRow("counters short of their count")
            << QByteArray::fromStdString(keysim::toJson(mismatch)) << "counters";
        QTest::newRow("unknown format") << edited("\"format\": 1", "\"format\": 3") << "format";
        QTest::newRow("a tray in a format 1 file")
            << edited("\"product_id\": 4660", "\"product_id\": 4660, \"tray\": {}") << "'tray' is not a member";
        QTest::newRow("format 2 without its tray") << edited("\"format\": 1", "\"format\": 2") << "tray is missing";
        // clang-format on
    }

    void damagedStateFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, complaint);
        TempState state;
        writeAll(state.path(), content);
        uint32_t pid = 0;
        QCOMPARE(KrvReadProductId(&pid), 1);
        QCOMPARE(KrvWriteCounter(kPid, 0, 5), 1);
        QCOMPARE(readAll(state.path()), content);
        const auto loaded = keysim::loadState(state.path());
        QVERIFY(!loaded.state);
        QVERIFY2(QString::fromStdString(loaded.error).contains(complaint), loaded.error.c_str());
    }
};

QTEST_APPLESS_MAIN(TestSimKey)
#include "tst_simkey.moc"
