// The fake device that window tests drive: it records each call with its arguments and answers scripted codes.
#include "support/FakeDevice.hpp"

#include <QtTest>

// Drives the FakeDevice directly: one fault bound to an address, then the log of calls, then a
// script function that picks the answer by call name.
class TestFakeDevice : public QObject {
    Q_OBJECT

private slots:
    void recordsCallsAndAnswersScriptedCodes()
    {
        FakeDevice dev;
        // Code 3 applies at address 32 only, so the read at 16 still returns 0. Both reads are
        // logged, failed or not, hence the count of 2.
        dev.fail("KrvReadData", 3, 32);
        uint32_t words[16];
        QCOMPARE(dev.readData(4660, 16, 16, words), 0);
        QCOMPARE(dev.readData(4660, 32, 16, words), 3);
        const uint32_t block[16] = {9};
        QCOMPARE(dev.writeData(4660, 0, 16, block), 0);
        QCOMPARE(dev.count("KrvReadData"), 2);
        const auto writes = dev.callsOf("KrvWriteData");
        QCOMPARE(writes.size(), size_t{1});
        QCOMPARE(writes[0].args, (std::vector<int64_t>{4660, 0, 16}));
        QCOMPARE(writes[0].words.front(), 9u);
        QVERIFY(dev.anyWrite());
        dev.script = [](const DeviceCall& c) -> std::optional<int32_t> {
            return c.name == "KrvReadProductId" ? std::optional<int32_t>(-5) : std::nullopt;
        };
        uint32_t pid = 0;
        QCOMPARE(dev.readProductId(&pid), -5);
    }
};

QTEST_APPLESS_MAIN(TestFakeDevice)
#include "tst_fakedevice.moc"
