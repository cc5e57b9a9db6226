// The key manager's session without a window: what it holds of the key after each read and write, which
// device calls a write makes from what it holds, the status each action records, and numbers in the radix.
#include "session/KeySession.hpp"
#include "support/FakeDevice.hpp"
#include "text/TextTables.hpp"

#include <QtTest>

using session::Entry;
using session::KeySession;

namespace {
// This must differ from the serial the fake device starts with, and so must the next number up, or
// the session would see no change of key.
constexpr uint32_t kOtherSerial = 10000002;

// The addresses of the memory writes made, in order.
QList<int> writtenAddresses(const FakeDevice& device)
{
    QList<int> addresses;
    // Argument 1 of the call is the address of the block's first word, so a write of words 16 to
    // 31 appears as 16.
    for (const DeviceCall& call : device.callsOf("KrvWriteData"))
        addresses << static_cast<int>(call.args.at(1));
    return addresses;
}

// The properties come first because both reads are begun with the configuration they return. The
// result is false when no key with a configuration is found or when part of the read fails; tests
// that set up a fault on purpose ignore it and look at what the session holds.
bool readAll(KeySession& session, bool memory)
{
    const session::Properties key = session.readProperties(false);
    if (key.found != session::Found::Found)
        return false;
    if (memory) {
        session.beginMemoryRead(key.config);
        return session.readMemory([](const engine::Step&) {});
    }
    session.beginCounterRead(key.config);
    return session.readCounters([](const engine::Step&) {});
}

// The callback agrees to whatever key is attached, so a test that swaps the key gets its target
// without a question to answer. QVERIFY cannot be used here, as it returns without a value, so a
// write that does not start ends the whole run.
session::WriteTarget startedWrite(KeySession& session)
{
    session::WriteTarget target;
    if (session.startWrite(target, [](uint32_t) { return true; }) != session::WriteStart::Ready)
        qFatal("the write did not start");
    return target;
}
} // namespace

class TestSession : public QObject {
    Q_OBJECT

private slots:
    // What a properties read holds and records, for each way the key answers.
    void propertiesRead_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::addColumn<bool>("propertiesOnly");
        QTest::addColumn<int>("found");
        QTest::addColumn<bool>("productIdHeld");
        QTest::addColumn<bool>("serialHeld");
        QTest::addColumn<bool>("error");
        QTest::addColumn<int>("number");
        QTest::newRow("found") << "" << true << int(session::Found::Found) << true << true << false
                               << int(texts::KeyFound);
        // The same successful read as above, but as the first step of a longer one: the status set
        // before it must remain.
        QTest::newRow("found before a read: nothing recorded")
            << "" << false << int(session::Found::Found) << true << true << false << int(texts::SimulatedKeyInUse);
        // Without a product ID there is no key at all, and the entry is an error that carries the
        // device's code, 1.
        QTest::newRow("no key") << "KrvReadProductId" << true << int(session::Found::Nothing) << false << false << true
                                << 1;
        // The product ID came but the configuration did not: the ID is held, the serial is not,
        // and the earlier status stays although a call failed.
        QTest::newRow("no configuration") << "KrvReadConfig" << true << int(session::Found::NoProperties) << true
                                          << false << false << int(texts::SimulatedKeyInUse);
    }

    void propertiesRead()
    {
        QFETCH(QString, failing);
        QFETCH(bool, propertiesOnly);
        QFETCH(int, found);
        QFETCH(bool, productIdHeld);
        QFETCH(bool, serialHeld);
        QFETCH(bool, error);
        QFETCH(int, number);
        FakeDevice device;
        KeySession session(device);
        // This status serves as a marker: if it is still there after the read, the read recorded
        // nothing.
        session.recordSuccess(texts::SimulatedKeyInUse);
        if (!failing.isEmpty())
            device.fail(failing.toStdString(), 1);
        QCOMPARE(int(session.readProperties(propertiesOnly).found), found);
        QCOMPARE(session.shownProductId().has_value(), productIdHeld);
        QCOMPARE(session.shownSerial(), serialHeld ? std::optional(device.config.SerialNumber) : std::nullopt);
        QCOMPARE(session.recorded(), (Entry{error, number}));
    }

    // A memory read holds the blocks that came and goes on past one that failed; a counter read holds the
    // leading counters up to the first failure. Only a read that ends well records its status.
    void readsHoldWhatCame()
    {
        FakeDevice device;
        device.memory[16] = 99;
        device.counters[2] = 7;
        // Code 8 for the block at address 16, which takes words 16 to 31 out of the read. The
        // counter fault below is code 3 at counter 5.
        device.fail("KrvReadData", 8, 16);
        device.fail("KrvReadCounter", 3, 5);
        KeySession session(device);
        QVERIFY(!readAll(session, true));
        // One failed block makes the read as a whole return false, yet the memory counts as read
        // because the other blocks are held.
        QVERIFY(session.memoryRead());
        QCOMPARE(session.heldWord(0), std::optional(0u));
        QCOMPARE(session.heldWord(16), std::nullopt);
        QCOMPARE(session.heldWord(32), std::optional(0u));
        // The status of a read under way is left standing, since the final one is recorded only
        // when no block failed.
        QCOMPARE(session.recorded(), (Entry{false, texts::ReadingData}));
        QVERIFY(!readAll(session, false));
        QCOMPARE(session.heldWord(0), std::nullopt); // a new read forgets the last one's memory
        // Counters 0 to 4 came before the fault at 5, so five are held, and nothing after the gap
        // is.
        QCOMPARE(session.countersHeld(), 5);
        QCOMPARE(session.heldCounter(2), std::optional(7u));
        QCOMPARE(session.heldCounter(5), std::nullopt);
        device.clearFaults();
        QVERIFY(readAll(session, true));
        QCOMPARE(session.heldWord(16), std::optional(99u));
        QCOMPARE(session.recorded(), (Entry{false, texts::DataRead}));
    }

    // A memory write sends the blocks the key lacks as far as the session knows it, and holds each block
    // written, so that the same write again sends nothing.
    void memoryWritesSendWhatTheKeyLacks_data()
    {
        QTest::addColumn<int>("changedWord");      // -1: none
        QTest::addColumn<int>("unreadBlock");      // a block whose read failed, -1: none
        QTest::addColumn<bool>("anotherKey");      // another key attached and agreed to
        QTest::addColumn<QList<int>>("addresses"); // of the writes, in order
        // Memory goes out in blocks of 16 words: word 17 lies in the block from 16 to 31, so one
        // write at address 16 is due.
        QTest::newRow("one word changed") << 17 << -1 << false << QList<int>{16};
        QTest::newRow("nothing changed") << -1 << -1 << false << QList<int>{};
        // Block 2 begins at address 2 * 16 = 32. Its words equal those to be written, but the
        // session never saw them and so has to send them.
        QTest::newRow("a block not read") << -1 << 2 << false << QList<int>{32};
        // What was held belongs to the first key and says nothing about this one, so all four
        // blocks of the 64 words go out even though the contents are the same.
        QTest::newRow("another key") << -1 << -1 << true << QList<int>{0, 16, 32, 48};
    }

    void memoryWritesSendWhatTheKeyLacks()
    {
        QFETCH(int, changedWord);
        QFETCH(int, unreadBlock);
        QFETCH(bool, anotherKey);
        QFETCH(QList<int>, addresses);
        FakeDevice device;
        device.config.MemorySize = 64;
        if (unreadBlock >= 0)
            device.fail("KrvReadData", 8, unreadBlock * 16);
        KeySession session(device);
        readAll(session, true);
        // The fault was meant for the read alone; left in place it would not change what the
        // session lacks, but the setup of the write should start from a device that answers.
        device.clearFaults();
        // The swap comes after the read, so the session still holds the first key's words when the
        // write starts.
        if (anotherKey)
            device.config.SerialNumber = kOtherSerial;
        // Zeros match what the fake's memory holds at the start, so without a changed word there
        // is no difference to send.
        std::vector<uint32_t> words(64, 0);
        if (changedWord >= 0)
            words[size_t(changedWord)] = 5;
        const session::WriteTarget target = startedWrite(session);
        // The calls made by the read and by starting the write are dropped, so that what is listed
        // below comes from this write.
        device.calls.clear();
        QList<QPair<int, int>> told;
        QVERIFY(session.writeMemory(target, words,
                                    [&](uint32_t first, uint32_t last) { told << qMakePair(int(first), int(last)); }));
        QCOMPARE(writtenAddresses(device), addresses);
        // The callback is told once for each block sent, so a write that sends nothing reports
        // nothing and still ends with the written status.
        QCOMPARE(told.size(), addresses.size());
        QCOMPARE(session.recorded(), (Entry{false, texts::DataWritten}));
        if (!anotherKey) {
            for (int a : addresses)
                QCOMPARE(session.heldWord(size_t(a)), std::optional(words[size_t(a)]));
            device.calls.clear();
            QVERIFY(session.writeMemory(target, words, [](uint32_t, uint32_t) {}));
            QCOMPARE(writtenAddresses(device), QList<int>{});
        }
    }

    // A block that failed to write is not held: the next write sends it again.
    void aFailedBlockIsSentAgain()
    {
        FakeDevice device;
        device.config.MemorySize = 32;
        KeySession session(device);
        readAll(session, true);
        // Ones differ from the zeros held in both blocks, so both are due and the fault hits the
        // second.
        std::vector<uint32_t> words(32, 1);
        const session::WriteTarget target = startedWrite(session);
        device.fail("KrvWriteData", 8, 16);
        QVERIFY(!session.writeMemory(target, words, [](uint32_t, uint32_t) {}));
        QCOMPARE(session.heldWord(0), std::optional(1u));
        QCOMPARE(session.heldWord(16), std::optional(0u)); // what the key still holds
        // The failed write leaves the status of the read before it in place.
        QCOMPARE(session.recorded(), (Entry{false, texts::DataRead}));
        device.clearFaults();
        device.calls.clear();
        QVERIFY(session.writeMemory(target, words, [](uint32_t, uint32_t) {}));
        // Block 0 is held as written by now, so the second attempt sends just the block that
        // failed.
        QCOMPARE(writtenAddresses(device), QList<int>{16});
    }

    // Counters written are held, the leading ones grown to cover them; a failure stops the write.
    void countersWrittenAreHeld()
    {
        FakeDevice device;
        device.config.CounterCount = 8;
        // The fault at counter 2 leaves counters 0 and 1 held, so the write below starts with less
        // known than it is about to write.
        device.fail("KrvReadCounter", 3, 2);
        KeySession session(device);
        readAll(session, false);
        QCOMPARE(session.countersHeld(), 2);
        device.clearFaults();
        device.fail("KrvWriteCounter", 3, 6);
        const session::WriteTarget target = startedWrite(session);
        const std::vector<uint32_t> values{10, 11, 12, 13, 14, 15, 16, 17};
        int told = 0;
        QVERIFY(!session.writeCounters(target, values, [&](const engine::Step& step) { told += step.done ? 1 : 0; }));
        // Counters 0 to 5 succeed and 6 fails. The failed one is reported as done too, which makes
        // seven steps and seven calls, and counter 7 is never tried.
        QCOMPARE(told, 7);
        QCOMPARE(device.count("KrvWriteCounter"), 7);
        // The leading run grows from 2 to 6 through the writes alone, without another read.
        QCOMPARE(session.countersHeld(), 6);
        QCOMPARE(session.heldCounter(5), std::optional(15u));
        QCOMPARE(session.heldCounter(6), std::nullopt);
        device.clearFaults();
        QVERIFY(session.writeCounters(target, values, [](const engine::Step&) {}));
        QCOMPARE(session.heldCounter(7), std::optional(17u));
        QCOMPARE(session.recorded(), (Entry{false, texts::CounterWritten}));
    }

    // Another key is written only when the user agrees, and only the key asked about: a key swapped while
    // the question waits is asked about anew.
    void anotherKeyIsAskedAbout_data()
    {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("swapWhileAsked");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("asked");
        QTest::newRow("declined") << QList<bool>{false} << false << int(session::WriteStart::Declined) << 1;
        QTest::newRow("agreed") << QList<bool>{true} << false << int(session::WriteStart::Ready) << 1;
        // The first yes was given for a key that is gone by the time the answer arrives, so it
        // does not count for the new one, and the second answer decides.
        QTest::newRow("swapped while asked, declined")
            << QList<bool>{true, false} << true << int(session::WriteStart::Declined) << 2;
        QTest::newRow("swapped while asked, agreed")
            << QList<bool>{true, true} << true << int(session::WriteStart::Ready) << 2;
    }

    void anotherKeyIsAskedAbout()
    {
        QFETCH(QList<bool>, answers);
        QFETCH(bool, swapWhileAsked);
        QFETCH(int, start);
        QFETCH(int, asked);
        FakeDevice device;
        KeySession session(device);
        readAll(session, true);
        device.config.SerialNumber = kOtherSerial;
        QList<uint32_t> askedAbout;
        session::WriteTarget target;
        // The callback takes one answer for each question, in order, and notes the serial it was
        // asked about. A question beyond the listed answers would run past the end of the list.
        const session::WriteStart started = session.startWrite(target, [&](uint32_t serial) {
            askedAbout << serial;
            const bool answer = answers.at(askedAbout.size() - 1);
            // The swap happens inside the first question, before its answer is returned, and once
            // only, so the second question finds the key unchanged.
            if (swapWhileAsked && askedAbout.size() == 1)
                device.config.SerialNumber = kOtherSerial + 1;
            return answer;
        });
        QCOMPARE(int(started), start);
        QCOMPARE(askedAbout.size(), asked);
        QCOMPARE(askedAbout.first(), kOtherSerial);
        if (swapWhileAsked)
            QCOMPARE(askedAbout.last(), kOtherSerial + 1);
        // The target must describe the key last agreed to, not the one first asked about, since
        // the writes that follow are made from it.
        if (started == session::WriteStart::Ready)
            QCOMPARE(target.config.SerialNumber, askedAbout.last());
        QVERIFY(!device.anyWrite());
    }

    // A write that cannot start records why: a key that does not answer, or a model without storage.
    void writesThatCannotStart()
    {
        FakeDevice device;
        KeySession session(device);
        readAll(session, true);
        session::WriteTarget target;
        // The device's code, 3, becomes the number of an error entry. The unsupported model
        // further down is recorded as a plain status instead, although both starts return the same
        // result.
        device.fail("KrvReadConfig", 3);
        QCOMPARE(session.startWrite(target, [](uint32_t) { return true; }), session::WriteStart::Recorded);
        QCOMPARE(session.recorded(), (Entry{true, 3}));
        device.clearFaults();
        device.config.TypeCode = 1;
        QCOMPARE(session.startWrite(target, [](uint32_t) { return true; }), session::WriteStart::Recorded);
        QCOMPARE(session.recorded(), (Entry{false, texts::NotSupported}));
        QVERIFY(!device.anyWrite());
    }

    // The product ID written is the one held; a key that refuses it is forgotten.
    void productIdWrite()
    {
        FakeDevice device;
        KeySession session(device);
        readAll(session, true);
        QVERIFY(session.lookUpHeld());
        QVERIFY(session.writeProductId(77));
        QCOMPARE(session.shownProductId(), std::optional(77u));
        QCOMPARE(device.productId, 77u);
        QCOMPARE(session.recorded(), (Entry{false, texts::ProductIdWritten}));
        // After the refusal the session drops more than the ID: the memory read earlier no longer
        // counts either, so nothing of the old key can be shown or compared against.
        device.fail("KrvWriteProductId", 2);
        QVERIFY(!session.writeProductId(78));
        QCOMPARE(session.recorded(), (Entry{true, 2}));
        QCOMPARE(session.shownProductId(), std::nullopt);
        QVERIFY(!session.memoryRead());
    }

    // A key slot write that finds no key says so, so that what was shown of the key is blanked.
    void slotWrites_data()
    {
        // 0 means that no fault is set. Code 1 is the one that tells of a missing key, as in the
        // properties read, and 8 stands for a failure with the key still there.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("result");
        QTest::newRow("written") << 0 << int(session::SlotWrite::Written);
        QTest::newRow("refused") << 8 << int(session::SlotWrite::Failed);
        QTest::newRow("key gone") << 1 << int(session::SlotWrite::KeyGone);
    }

    void slotWrites()
    {
        QFETCH(int, code);
        QFETCH(int, result);
        FakeDevice device;
        if (code != 0)
            device.fail("KrvWriteKey", code);
        KeySession session(device);
        // The slot is written without a properties read before it; the product ID is passed in by
        // the caller.
        QCOMPARE(int(session.writeKey(device.productId, 3, {1, 2, 3, 4})), result);
        // A missing key and a refusal are both recorded as errors with the device's code, so the
        // return value is what tells them apart for the caller.
        const Entry expected = code == 0 ? Entry{false, texts::KeyWritten} : Entry{true, code};
        QCOMPARE(session.recorded(), expected);
        QCOMPARE(device.callsOf("KrvWriteKey").at(0).args.at(1), 3);
    }

    // Numbers typed and shown in the radix.
    void numbersInTheRadix_data()
    {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("typed");
        // The range starts at 0, so -1 can never be a parsed number and is free to mean a refusal.
        QTest::addColumn<qint64>("parsed"); // -1: refused (range 0..65535)
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("address");
        // The typed text and the value shown are independent samples. In decimal a number is shown
        // without padding, while a word is filled to ten digits, the length of the largest 32-bit
        // value, 4294967295.
        QTest::newRow("decimal") << false << "4660" << qint64(4660) << qint64(255) << "255"
                                 << "0000000255"
                                 << "0017";
        QTest::newRow("decimal refuses hex digits") << false << "ff" << qint64(-1) << qint64(0) << "0"
                                                    << "0000000000"
                                                    << "0017";
        // The range binds what is typed, not what is shown: 65536 is one too many for parsing but
        // is formatted as usual.
        QTest::newRow("out of range") << false << "65536" << qint64(-1) << qint64(65536) << "65536"
                                      << "0000065536"
                                      << "0017";
        // In hexadecimal both numbers and words take eight digits. Address 17 becomes 0011, four
        // digits as in decimal.
        QTest::newRow("hexadecimal") << true << "ff" << qint64(255) << qint64(255) << "000000FF"
                                     << "000000FF"
                                     << "0011";
        QTest::newRow("hexadecimal refuses a sign") << true << "-1" << qint64(-1) << qint64(4660) << "00001234"
                                                    << "00001234"
                                                    << "0011";
    }

    void numbersInTheRadix()
    {
        QFETCH(bool, hex);
        QFETCH(QString, typed);
        QFETCH(qint64, parsed);
        QFETCH(qint64, value);
        QFETCH(QString, shown);
        QFETCH(QString, word);
        QFETCH(QString, address);
        FakeDevice device;
        KeySession session(device);
        session.useRadix(hex ? numbers::Radix::Hexadecimal : numbers::Radix::Decimal);
        const std::optional<int64_t> result = session.parse(typed.toStdString(), 0, 65535);
        QCOMPARE(result.value_or(-1), parsed);
        QCOMPARE(QString::fromStdString(session.format(value)), shown);
        QCOMPARE(QString::fromStdString(session.wordText(uint32_t(value))), word);
        QCOMPARE(QString::fromStdString(session.address(17)), address);
        // The text is compared by its value in the current radix: 255 does not differ from
        // "000000FF", while 256 does.
        QCOMPARE(session.differs(uint32_t(value), session.format(value)), false);
        QCOMPARE(session.differs(uint32_t(value) + 1, session.format(value)), true);
    }

    // A key or cipher word follows a radix switch; a text that is no number of the old radix stays as typed.
    void wordsFollowTheRadix_data()
    {
        QTest::addColumn<bool>("toHex");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("converted"); // "-": stays
        QTest::newRow("to hexadecimal") << true << "255"
                                        << "000000FF";
        QTest::newRow("to decimal") << false << "ff"
                                    << "0000000255";
        // A negative number keeps its sign and gets no padding: decimal 16 is hexadecimal 10, so
        // "-16" turns into "-10".
        QTest::newRow("past a word, to hexadecimal") << true << "-16"
                                                     << "-10";
        // Hexadecimal 100000000 is 2 to the power of 32, one more than a word can hold. It is
        // converted all the same and not cut to 32 bits.
        QTest::newRow("past a word, to decimal") << false << "100000000"
                                                 << "4294967296";
        QTest::newRow("no number") << true << "12x"
                                   << "-";
    }

    void wordsFollowTheRadix()
    {
        QFETCH(bool, toHex);
        QFETCH(QString, typed);
        QFETCH(QString, converted);
        FakeDevice device;
        KeySession session(device);
        const numbers::Radix from = toHex ? numbers::Radix::Decimal : numbers::Radix::Hexadecimal;
        // The session is switched to the new radix first, and the old one is passed along: the
        // text is read in the old radix and written in the session's current one.
        session.useRadix(toHex ? numbers::Radix::Hexadecimal : numbers::Radix::Decimal);
        const std::optional<std::string> result = session.convertedWord(typed.toStdString(), from);
        // No result means that the text has to stay as typed, and the dash stands for that in the
        // table.
        QCOMPARE(result ? QString::fromStdString(*result) : QStringLiteral("-"), converted);
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
