// The conformance check: the simulated key passes every check; libraries broken on purpose fail exactly the
// checks that their fault breaks, and the destructive run leaves the key as it found it.
#include "cli/Conformance.hpp"
#include "device/DeviceLibrary.hpp"
#include "support/TempState.hpp"

#include <QtTest>

namespace {
// Names come out in the order in which the checks were reported, and the caller compares whole
// lists, so the expected names must be listed in that same order.
QStringList failedChecks(const std::vector<conformance::Check>& checks)
{
    QStringList out;
    for (const auto& c : checks)
        if (c.verdict == conformance::Verdict::Failed)
            out << QString::fromStdString(c.name);
    return out;
}
} // namespace

// Each test saves a key state to a temporary place, binds a library, runs the checks on it and
// sorts the results by verdict. The first test varies the library and whether the run may write,
// and compares the state before and after; the second keeps the simulated library and varies the
// key.
class TestConformance : public QObject {
    Q_OBJECT

private slots:
    void libraries_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QString>("library");
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<QStringList>("failed");
        const QString sim = QString::fromStdString(simulatedLibraryPath());
        QTest::newRow("simulated, read-only") << sim << false << QStringList{};
        QTest::newRow("simulated, destructive") << sim << true << QStringList{};
        QTest::newRow("ignores the address range, read-only")
            << BROKEN_RANGE << false
            << QStringList{"read-data-range-address-negative", "read-data-range-address-past-end",
                           "read-data-range-count-zero", "read-data-range-block-crosses-end"};
        // A destructive run repeats the four read checks and adds the two for write addresses, so
        // the same fault shows up in six places.
        QTest::newRow("ignores the address range, destructive")
            << BROKEN_RANGE << true
            << QStringList{"read-data-range-address-negative", "read-data-range-address-past-end",
                           "read-data-range-count-zero", "read-data-range-block-crosses-end",
                           "write-data-range-address-negative", "write-data-range-address-past-end"};
        QTest::newRow("drops writes") << BROKEN_WRITES << true << QStringList{"write-data-read-back"};
        // The fault can only be seen by writing a value and reading it back, which a read-only run
        // does not do.
        QTest::newRow("drops writes, read-only run sees nothing") << BROKEN_WRITES << false << QStringList{};
        QTest::newRow("moves no key") << BROKEN_PRODUCT_ID << true << QStringList{"write-product-id-moves-the-key"};
        // clang-format on
    }

    void libraries()
    {
        QFETCH(QString, library);
        QFETCH(bool, destructive);
        QFETCH(QStringList, failed);
        TempState state(keysim::defaultKey());
        std::string error;
        const auto device = DeviceLibrary::bind(library.toStdString(), error);
        QVERIFY2(device, error.c_str());
        // The state is taken before the run as the reference for the comparison at the end.
        const keysim::KeyState before = state.load();
        // Key slot 2 is named only for the destructive run; a read-only run gets no slot to
        // overwrite.
        const auto checks = conformance::run(
            *device, {destructive, destructive ? std::optional<int32_t>(2) : std::nullopt, std::nullopt});
        QCOMPARE(failedChecks(checks), failed);
        keysim::KeyState after = state.load();
        if (destructive) // the slot named may be overwritten; nothing else changes
            after.keySlots[2] = before.keySlots[2];
        // This holds for the broken libraries too: a failed check must not keep the run from
        // restoring what it changed.
        QVERIFY(after == before);
    }

    void keysOfOtherKinds_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<int>("kind"); // 0 no key attached, 1 model 1
        QTest::addColumn<QStringList>("passed");
        QTest::newRow("no key") << 0 << QStringList{"no-key-lookup", "no-key-read-config"};
        QTest::newRow("model 1") << 1 << QStringList{"model-1-read-data", "model-1-read-counter", "model-1-write-data",
                                                     "model-1-write-counter"};
        // clang-format on
    }

    // The run is destructive but names no key slot. With no key or a model 1 key attached, no
    // check may fail, and the checks listed in the row must have passed.
    void keysOfOtherKinds()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, passed);
        keysim::KeyState key = keysim::defaultKey();
        if (kind == 0)
            key.attached = false;
        else
            key.config.TypeCode = 1;
        TempState state(key);
        std::string error;
        const auto device = DeviceLibrary::bind(simulatedLibraryPath(), error);
        QVERIFY2(device, error.c_str());
        const auto checks = conformance::run(*device, {true, std::nullopt, std::nullopt});
        QCOMPARE(failedChecks(checks), QStringList{});
        QStringList seen;
        for (const auto& c : checks)
            if (c.verdict == conformance::Verdict::Passed)
                seen << QString::fromStdString(c.name);
        // Only the listed names are required, so further checks may pass without breaking the row.
        for (const QString& name : passed)
            QVERIFY2(seen.contains(name), qPrintable(name));
    }
};

// No widgets or event loop are used here, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestConformance)
#include "tst_conformance.moc"
