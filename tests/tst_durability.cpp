// The simulated key under hard kills: a child process writes memory blocks and counters in a loop and is
// killed with SIGKILL at a random moment, again and again; each time the state file must parse and equal the
// state after some prefix of the calls the child made.
#include "device/KrvW32.h"
#include "support/TempState.hpp"

#include <QRandomGenerator>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr uint32_t kPid = 4660;
constexpr int kCalls = 4000; // more than any machine finishes before the kill

// Call i of the child's loop, applied to a key in memory or sent to the library.
void apply(keysim::KeyState& key, int i)
{
    if (i % 3 == 0) {
        const size_t first = static_cast<size_t>(i * 16) % 256;
        std::fill_n(key.memory.begin() + static_cast<std::ptrdiff_t>(first), 16, static_cast<uint32_t>(i));
    } else {
        key.counters[static_cast<size_t>(i % 64)] = static_cast<uint32_t>(i);
    }
}

int32_t send(int i)
{
    if (i % 3 == 0) {
        uint32_t block[16];
        std::fill_n(block, 16, static_cast<uint32_t>(i));
        return KrvWriteData(kPid, (i * 16) % 256, 16, block);
    }
    return KrvWriteCounter(kPid, i % 64, static_cast<uint32_t>(i));
}

} // namespace

class TestDurability : public QObject {
    Q_OBJECT

private slots:
    // In the fast mode too: it gives up the flushes, never the atomic replacement.
    void killedWriterLeavesAPrefixOfItsCalls_data()
    {
        QTest::addColumn<QByteArray>("sync");
        QTest::newRow("durable") << QByteArray();
        QTest::newRow("fast mode") << QByteArray("0");
    }

    void killedWriterLeavesAPrefixOfItsCalls()
    {
        QFETCH(QByteArray, sync);
        if (sync.isEmpty())
            qunsetenv("KRV_SIM_SYNC");
        else
            qputenv("KRV_SIM_SYNC", sync);
        TempState state;
        QRandomGenerator rng(1218);
        int killedMidway = 0;
        for (int round = 0; round < 250; ++round) {
            state.save(keysim::defaultKey());
            const pid_t child = fork();
            if (child == 0) {
                for (int i = 0; i < kCalls; ++i)
                    if (send(i) != 0)
                        _exit(1);
                _exit(0);
            }
            usleep(rng.bounded(20000u));
            kill(child, SIGKILL);
            int status = 0;
            waitpid(child, &status, 0);
            killedMidway += WIFSIGNALED(status);
            QVERIFY(!WIFEXITED(status) || WEXITSTATUS(status) == 0);

            const keysim::LoadResult loaded = keysim::loadState(state.path());
            QVERIFY2(loaded.state.has_value(), loaded.error.c_str());
            keysim::KeyState expected = keysim::defaultKey();
            bool matched = *loaded.state == expected;
            for (int k = 0; k < kCalls && !matched; ++k) {
                apply(expected, k);
                matched = *loaded.state == expected;
            }
            QVERIFY2(matched, qPrintable(QStringLiteral("round %1: the state is no prefix of the calls").arg(round)));
        }
        QVERIFY(killedMidway > 100);
        uint32_t pid = 0;
        QCOMPARE(KrvReadProductId(&pid), 0); // no lock is left behind
        qunsetenv("KRV_SIM_SYNC");
    }

    void twoWritersAtOnceLoseNoUpdate()
    {
        TempState state(keysim::defaultKey());
        pid_t children[2];
        for (int half = 0; half < 2; ++half) {
            children[half] = fork();
            if (children[half] == 0) {
                for (int block = half; block < 16; block += 2) {
                    uint32_t words[16];
                    std::fill_n(words, 16, 100u + static_cast<uint32_t>(block));
                    if (KrvWriteData(kPid, block * 16, 16, words) != 0 ||
                        KrvWriteCounter(kPid, block, 100u + static_cast<uint32_t>(block)) != 0)
                        _exit(1);
                }
                _exit(0);
            }
        }
        for (pid_t child : children) {
            int status = 0;
            waitpid(child, &status, 0);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const keysim::KeyState key = state.load();
        for (uint32_t block = 0; block < 16; ++block) {
            QCOMPARE(key.memory[block * 16 + 15], 100u + block);
            QCOMPARE(key.counters[block], 100u + block);
        }
    }
};

QTEST_APPLESS_MAIN(TestDurability)
#include "tst_durability.moc"
