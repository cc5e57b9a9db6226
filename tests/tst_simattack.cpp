// The simulated key under attack: hostile state paths and contents, killed writers, 16 writers at once, a
// stopped lock holder. Each must end in a clear refusal or a correct answer, never a hang or a key copy.
#include "device/KeyDevice.hpp"
#include "support/TempState.hpp"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <climits>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr uint32_t kPid = 4660;

QStringList temporaries(const TempState& state)
{
    return QDir(state.dir()).entryList({"key.json.tmp*"}, QDir::Files | QDir::Hidden | QDir::System);
}
} // namespace

class TestSimAttack : public QObject {
    Q_OBJECT

private slots:
    void hostilePaths_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int32_t>("code");    // what a call answers
        QTest::addColumn<QString>("problem"); // what keravon-sim says, in part
        QTest::newRow("folder writable by others") << 0 << 1 << "is writable by group or others";
        QTest::newRow("folder of another owner") << 1 << 1 << "is not owned by you";
        QTest::newRow("planted lock link") << 2 << 0 << "";
        QTest::newRow("FIFO at the state path") << 3 << 1 << "is not a regular file";
        QTest::newRow("folder at the state path") << 4 << 1 << "is a folder, not a state file";
        QTest::newRow("state file readable by others") << 5 << 0 << "";
    }

    void hostilePaths()
    {
        QFETCH(int, kind);
        QFETCH(int32_t, code);
        QFETCH(QString, problem);
        TempState state(keysim::defaultKey());
        const QByteArray path = QByteArray::fromStdString(state.path());
        const QByteArray dir = QFile::encodeName(state.dir());
        const QString target = state.dir() + "/planted";
        switch (kind) {
        case 0:
            QCOMPARE(::chmod(dir.constData(), 0777), 0);
            break;
        case 1:
            if (::geteuid() != 0)
                QSKIP("giving a folder to another owner needs root");
            QCOMPARE(::chown(dir.constData(), 65534, 65534), 0);
            break;
        case 2:
            QVERIFY(QFile::link(target, QString::fromUtf8(path + ".lock")));
            break;
        case 3:
            QFile::remove(QString::fromUtf8(path));
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
            break;
        case 4:
            QFile::remove(QString::fromUtf8(path));
            QVERIFY(QDir().mkdir(QString::fromUtf8(path)));
            break;
        default:
            QCOMPARE(::chmod(path.constData(), 0644), 0);
            break;
        }
        QElapsedTimer timer;
        timer.start();
        uint32_t pid = 0;
        QCOMPARE(KrvReadProductId(&pid), code);
        QVERIFY(timer.elapsed() < 2000); // no hang on a FIFO
        QVERIFY(!QFile::exists(target));
        QProcess sim;
        sim.start(QStringLiteral(KERAVON_SIM_PATH), {"show"});
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), code == KeyStatus::Ok ? 0 : 2);
        QVERIFY2(QString::fromUtf8(sim.readAllStandardError()).contains(problem), qPrintable(problem));
        if (kind == 5) {
            struct stat st {};
            QCOMPARE(::stat(path.constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0600u); // tightened on open
        }
        ::chmod(dir.constData(), 0700);
    }

    void hostileContents_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QByteArray>("replace");
        QTest::addColumn<QByteArray>("with");
        QTest::addColumn<QString>("problem");
        QTest::newRow("duplicate member") << QByteArray("\"attached\": true") << QByteArray("\"attached\": true, \"attached\": false")
                                          << "the member 'attached' appears twice";
        QTest::newRow("unknown member") << QByteArray("\"attached\": true") << QByteArray("\"attached\": true, \"colour\": 1")
                                        << "'colour' is not a member of the state file";
        QTest::newRow("huge fault code") << QByteArray("\"faults\": []")
                                         << QByteArray("\"faults\": [{\"call\": \"ReadData\", \"code\": 18446744073709551615}]")
                                         << "faults[0].code is not a 32-bit whole number";
        QTest::newRow("huge fault address") << QByteArray("\"faults\": []")
                                            << QByteArray("\"faults\": [{\"call\": \"ReadData\", \"code\": 8, \"at\": 18446744073709551615}]")
                                            << "faults[0].at is not a 32-bit whole number";
        QTest::newRow("a key word cut short") << QByteArray("\"faults\": []") << QByteArray("\"faults\": [4277009102 x")
                                              << "not valid JSON at line";
        // clang-format on
    }

    void hostileContents()
    {
        QFETCH(QByteArray, replace);
        QFETCH(QByteArray, with);
        QFETCH(QString, problem);
        TempState state;
        QByteArray text = QByteArray::fromStdString(keysim::toJson(keysim::defaultKey()));
        text.replace(replace, with);
        QVERIFY(text.contains(with));
        QFile f(QString::fromStdString(state.path()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        uint32_t pid = 0;
        QCOMPARE(KrvReadProductId(&pid), 1);
        QProcess sim;
        sim.start(QStringLiteral(KERAVON_SIM_PATH), {"show"});
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), 2);
        const QString err = QString::fromUtf8(sim.readAllStandardError());
        QVERIFY2(err.contains(problem), qPrintable(err));
        QVERIFY(!err.contains("4277009102"));
    }

    // A writer killed at any point leaves no file with the key words behind, once the next call has run.
    void killedWritersLeaveNoKeyCopies()
    {
        keysim::KeyState key = keysim::defaultKey();
        key.keySlots[0] = {0xDEADBEEF, 1, 2, 3};
        TempState state(key);
        for (int round = 0; round < 60; ++round) {
            const pid_t child = ::fork();
            if (child == 0) {
                for (uint32_t i = 0;; ++i)
                    KrvWriteCounter(kPid, 1, i);
            }
            ::usleep(static_cast<useconds_t>(500 + (round * 397) % 5000));
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            uint32_t value = 0;
            QCOMPARE(KrvReadCounter(kPid, 1, &value), 0);
            QCOMPARE(temporaries(state), QStringList{});
        }
    }

    // 16 writers lose no update: the lock is the folder's, so there is no lock file whose removal could let
    // two of them in at once.
    void sixteenWritersLoseNoUpdate()
    {
        TempState state(keysim::defaultKey());
        constexpr int kWriters = 16;
        constexpr int kEach = 40;
        std::vector<pid_t> children;
        for (int w = 0; w < kWriters; ++w) {
            const pid_t child = ::fork();
            if (child == 0) {
                int failures = 0;
                for (int i = 0; i < kEach; ++i) {
                    // One increment is a read and a write under one lock; a busy key is waited for, so
                    // every call succeeds at once.
                    const int32_t code = keysim::transact(state.path(), [](keysim::KeyState& s) {
                        ++s.counters[0];
                        return keysim::Outcome{0, true};
                    });
                    failures += code != KeyStatus::Ok;
                }
                ::_exit(failures == 0 ? 0 : 1);
            }
            children.push_back(child);
        }
        int alive = kWriters;
        int failed = 0;
        std::vector<bool> done(children.size(), false);
        while (alive > 0) {
            ::usleep(2000);
            alive = 0;
            for (size_t k = 0; k < children.size(); ++k) {
                int status = 0;
                if (!done[k] && ::waitpid(children[k], &status, WNOHANG) == children[k]) {
                    done[k] = true;
                    failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
                }
                alive += done[k] ? 0 : 1;
            }
        }
        QCOMPARE(failed, 0);
        QCOMPARE(state.load().counters[0], uint32_t{kWriters * kEach});
    }

    // The lock is waited for in the kernel and handed on in turn: 16 writers that save to the disk, each as
    // fast as it can, on a disk made slow by a process of its own that writes and flushes beside them, get every
    // call answered, none "busy", though the queue as a whole keeps a writer waiting far longer than the lock's
    // bound: the bound is for one holder, and the holder changes at every turn.
    void sixteenDurableWritersWaitTheirTurn()
    {
        TempState state(keysim::defaultKey());
        qputenv("KRV_SIM_SYNC", "1");
        qputenv("KRV_SIM_LOCK_TIMEOUT_MS", "500");
        const auto restore = qScopeGuard([] {
            qunsetenv("KRV_SIM_SYNC");
            qunsetenv("KRV_SIM_LOCK_TIMEOUT_MS");
        });
        constexpr int kWriters = 16;
        constexpr auto kRun = std::chrono::seconds(6);
        struct Report {
            int calls = 0;
            int busy = 0;
            int failed = 0;
            double slowestMs = 0;
        };
        // The slow disk: 1 MiB written and flushed again and again in the state's own folder, until killed.
        const QByteArray loadPath = QFile::encodeName(state.dir() + "/disk-load");
        const pid_t load = ::fork();
        if (load == 0) {
            const int fd = ::open(loadPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const std::vector<char> block(1 << 20, 'x');
            for (;;) {
                if (fd < 0 || ::pwrite(fd, block.data(), block.size(), 0) < 0 || ::fsync(fd) != 0)
                    ::_exit(1);
            }
        }
        const auto stopLoad = qScopeGuard([load, &loadPath] {
            ::kill(load, SIGKILL);
            ::waitpid(load, nullptr, 0);
            ::unlink(loadPath.constData());
        });
        std::vector<pid_t> children;
        std::vector<int> pipes;
        for (int w = 0; w < kWriters; ++w) {
            int fds[2];
            QCOMPARE(::pipe(fds), 0);
            const pid_t child = ::fork();
            if (child == 0) {
                Report r;
                const auto end = std::chrono::steady_clock::now() + kRun;
                uint32_t pid = 0;
                KrvReadProductId(&pid);
                while (std::chrono::steady_clock::now() < end) {
                    const auto start = std::chrono::steady_clock::now();
                    const int32_t code = KrvWriteCounter(pid, w, static_cast<uint32_t>(r.calls));
                    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
                    r.slowestMs = std::max(r.slowestMs, took.count());
                    ++r.calls;
                    r.busy += code == KeyStatus::PortBusy;
                    r.failed += code != KeyStatus::Ok && code != KeyStatus::PortBusy;
                }
                ::_exit(::write(fds[1], &r, sizeof r) == sizeof r ? 0 : 1);
            }
            ::close(fds[1]);
            children.push_back(child);
            pipes.push_back(fds[0]);
        }
        Report all;
        std::vector<int> calls;
        int fewest = INT_MAX;
        int most = 0;
        for (int w = 0; w < kWriters; ++w) {
            Report r;
            QCOMPARE(::read(pipes[static_cast<size_t>(w)], &r, sizeof r), ssize_t{sizeof r});
            ::close(pipes[static_cast<size_t>(w)]);
            ::waitpid(children[static_cast<size_t>(w)], nullptr, 0);
            calls.push_back(r.calls);
            all.calls += r.calls;
            all.busy += r.busy;
            all.failed += r.failed;
            all.slowestMs = std::max(all.slowestMs, r.slowestMs);
            fewest = std::min(fewest, r.calls);
            most = std::max(most, r.calls);
        }
        qInfo("%d calls, slowest %.1f ms, %d to %d calls a writer", all.calls, all.slowestMs, fewest, most);
        QCOMPARE(all.busy, 0);
        QCOMPARE(all.failed, 0);
        QVERIFY(all.calls >= kWriters);
        // How long the slowest waited is said above, not judged: what a writer meets is that it was never told
        // the key is busy, however long its turn took.
        // Every writer's last value reached the key.
        const keysim::KeyState key = state.load();
        for (int w = 0; w < kWriters; ++w)
            QCOMPARE(key.counters[static_cast<size_t>(w)], static_cast<uint32_t>(calls[static_cast<size_t>(w)] - 1));
    }

    // A lock holder that is stopped makes others answer "busy" within the bound, not hang.
    void stoppedLockHolderGivesBusy()
    {
        TempState state(keysim::defaultKey());
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            keysim::StateLock lock(state.path());
            const char c = lock.held() ? 'y' : 'n';
            if (::write(ready[1], &c, 1) != 1)
                ::_exit(1);
            ::raise(SIGSTOP);
            ::_exit(0);
        }
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), ssize_t{1});
        QCOMPARE(c, 'y');
        qputenv("KRV_SIM_LOCK_TIMEOUT_MS", "300");
        QElapsedTimer timer;
        timer.start();
        uint32_t pid = 0;
        const int32_t code = KrvReadProductId(&pid);
        const qint64 waited = timer.elapsed();
        qunsetenv("KRV_SIM_LOCK_TIMEOUT_MS");
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        QCOMPARE(code, 2);
        QVERIFY(waited >= 250);
        QVERIFY(waited < 3000);
        QCOMPARE(KrvReadProductId(&pid), 0);
    }

    // On a read-only filesystem a key is still read; a write fails, says why, and changes nothing.
    void readOnlyFilesystem()
    {
        QTemporaryDir mountPoint;
        QVERIFY(mountPoint.isValid());
        const QString dir = mountPoint.path();
        QProcess mount;
        mount.start(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=1m,mode=0700", "tmpfs", dir});
        if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
            QSKIP("mounting a filesystem needs root and a system that allows it");
        const auto unmount = qScopeGuard([&] {
            qunsetenv("KRV_SIM_STATE");
            QProcess::execute(QStringLiteral("umount"), {dir});
        });
        const QString path = dir + "/key.json";
        qputenv("KRV_SIM_STATE", QFile::encodeName(path));
        uint32_t pid = 0;
        QCOMPARE(KrvReadProductId(&pid), 0); // creates the default key
        QCOMPARE(KrvWriteCounter(kPid, 3, 77), 0);
        QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", dir}), 0);
        uint32_t value = 0;
        QCOMPARE(KrvReadCounter(kPid, 3, &value), 0);
        QCOMPARE(value, 77u);
        QCOMPARE(KrvWriteCounter(kPid, 3, 78), 1);
        QCOMPARE(KrvReadCounter(kPid, 3, &value), 0);
        QCOMPARE(value, 77u);
        QProcess sim;
        sim.start(QStringLiteral(KERAVON_SIM_PATH), {"set-counter", "3", "79"});
        QVERIFY(sim.waitForFinished(10000));
        QCOMPARE(sim.exitCode(), 2);
        QVERIFY(QString::fromUtf8(sim.readAllStandardError()).contains("Read-only file system"));
    }

    void noSharedFallback()
    {
        const QByteArray home = qgetenv("HOME");
        qunsetenv("KRV_SIM_STATE");
        qunsetenv("XDG_STATE_HOME");
        qunsetenv("HOME");
        const keysim::StateLocation where = keysim::stateLocation();
        uint32_t pid = 0;
        const int32_t code = KrvReadProductId(&pid);
        qputenv("HOME", home);
        QCOMPARE(QString::fromStdString(where.path), QString());
        QVERIFY(QString::fromStdString(where.error).contains("KRV_SIM_STATE"));
        QCOMPARE(code, 1);
    }
};

QTEST_APPLESS_MAIN(TestSimAttack)
#include "tst_simattack.moc"
