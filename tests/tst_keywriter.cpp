// The key's writer, the one way the command line, the station and the window write a key: with the key
// swapped for another, or pulled out, before each single device call of a write, no write reaches any key
// after a look has found it not to be the one held, and what the writer says went out (seen to reach the held
// key, or sent since it was last seen) is what the keys hold. Each pace, each kind of write.
#include "engine/KeyWriter.hpp"
#include "support/TrayDevice.hpp"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <set>
#include <utility>

Q_DECLARE_METATYPE(engine::KeyWriter::Pace)

namespace {

constexpr uint32_t kWords = 160; // ten blocks
constexpr uint32_t kCounters = 20;
constexpr uint32_t kNewProductId = 4662;

keysim::KeyState key(uint32_t serial)
{
    keysim::KeyState k = trayKey(serial, kWords, kCounters);
    k.memory.assign(kWords, serial);
    k.counters.assign(kCounters, serial);
    k.keySlots.assign(4, {serial, 0, 0, 0});
    return k;
}

std::vector<uint32_t> words()
{
    std::vector<uint32_t> w(kWords);
    for (uint32_t i = 0; i < kWords; ++i)
        w[i] = 0x70000000 + i;
    return w;
}

engine::Key slotKey(size_t i)
{
    return {0xA1B2C3D4, 0x01020304, 0x0BADF00D, static_cast<uint32_t>(i)};
}

const std::vector<int32_t> kSlots = {1, 2, 3};

// Blocks 0, 2 to 6 and 9; counters 0, 3, 4, 5 and 19: runs with gaps.
engine::Blocks chosenBlocks()
{
    engine::Blocks b;
    for (const uint32_t block : {0, 2, 3, 4, 5, 6, 9})
        b.set(block);
    return b;
}
const std::vector<std::pair<uint32_t, uint32_t>> kCounterWrites = {{0, 900}, {3, 903}, {4, 904}, {5, 905}, {19, 919}};

// Whether `k` holds what the part `sent` wrote.
bool holds(const keysim::KeyState& k, const engine::Sent& sent)
{
    const std::vector<uint32_t> w = words();
    for (const uint32_t which : sent.which) {
        switch (sent.kind) {
        case engine::Sent::Kind::MemoryBlocks:
            if (!std::equal(w.begin() + which * 16, w.begin() + (which + 1) * 16, k.memory.begin() + which * 16))
                return false;
            break;
        case engine::Sent::Kind::Counters: {
            const auto c = std::find_if(kCounterWrites.begin(), kCounterWrites.end(),
                                        [&](const auto& cv) { return cv.first == which; });
            if (c == kCounterWrites.end() || k.counters[which] != c->second)
                return false;
            break;
        }
        case engine::Sent::Kind::KeySlots: {
            const auto place = static_cast<size_t>(std::find(kSlots.begin(), kSlots.end(), which) - kSlots.begin());
            if (k.keySlots[which] != std::array<uint32_t, 4>(slotKey(place)))
                return false;
            break;
        }
        case engine::Sent::Kind::ProductId:
            if (k.productId != which)
                return false;
            break;
        }
    }
    return true;
}

// Each place of `k` that differs from the key as it was, as the part it would be in: "M3", "C19", "K2", "P".
std::set<std::string> changed(const keysim::KeyState& k)
{
    const keysim::KeyState was = key(k.config.SerialNumber);
    std::set<std::string> places;
    for (uint32_t b = 0; b < kWords / 16; ++b) {
        if (!std::equal(k.memory.begin() + b * 16, k.memory.begin() + (b + 1) * 16, was.memory.begin() + b * 16))
            places.insert("M" + std::to_string(b));
    }
    for (uint32_t c = 0; c < kCounters; ++c) {
        if (k.counters[c] != was.counters[c])
            places.insert("C" + std::to_string(c));
    }
    for (size_t s = 0; s < k.keySlots.size(); ++s) {
        if (k.keySlots[s] != was.keySlots[s])
            places.insert("K" + std::to_string(s));
    }
    if (k.productId != was.productId)
        places.insert("P");
    return places;
}

std::set<std::string> places(const std::vector<engine::Sent>& parts)
{
    std::set<std::string> all;
    for (const engine::Sent& sent : parts) {
        for (const uint32_t which : sent.which) {
            switch (sent.kind) {
            case engine::Sent::Kind::MemoryBlocks:
                all.insert("M" + std::to_string(which));
                break;
            case engine::Sent::Kind::Counters:
                all.insert("C" + std::to_string(which));
                break;
            case engine::Sent::Kind::KeySlots:
                all.insert("K" + std::to_string(which));
                break;
            case engine::Sent::Kind::ProductId:
                all.insert("P");
                break;
            }
        }
    }
    return all;
}

using Write = std::function<engine::Written(engine::KeyWriter&)>;

// Memory, counters, slots and the product ID, each a write of its own, in the station's order.
std::vector<engine::Written> writeAll(engine::KeyWriter& w)
{
    std::vector<engine::Written> done;
    const std::vector<Write> writes = {
        [](engine::KeyWriter& k) { return k.memory(words(), chosenBlocks()); },
        [](engine::KeyWriter& k) { return k.counters(kCounterWrites); },
        [](engine::KeyWriter& k) { return k.keySlots(kSlots, slotKey); },
        [](engine::KeyWriter& k) { return k.productId(kNewProductId); },
    };
    for (const Write& write : writes) {
        done.push_back(write(w));
        if (!done.back().ok())
            break;
    }
    return done;
}

} // namespace

class TestKeyWriter : public QObject {
    Q_OBJECT

private slots:
    void aSwapAtAnyCallReachesNoKeyAfterALook_data()
    {
        QTest::addColumn<engine::KeyWriter::Pace>("pace");
        QTest::addColumn<bool>("pulled");
        QTest::newRow("a look before each call, swapped") << engine::KeyWriter::Pace::EachCall << false;
        QTest::newRow("a look before each call, pulled out") << engine::KeyWriter::Pace::EachCall << true;
        QTest::newRow("a look before each write, swapped") << engine::KeyWriter::Pace::EachWrite << false;
        QTest::newRow("a look before each write, pulled out") << engine::KeyWriter::Pace::EachWrite << true;
    }

    void aSwapAtAnyCallReachesNoKeyAfterALook()
    {
        QFETCH(engine::KeyWriter::Pace, pace);
        QFETCH(bool, pulled);
        // The calls of a run with nobody touching the key.
        int calls = 0;
        {
            TrayDevice tray;
            tray.keys = {key(501), key(502)};
            engine::KeyWriter writer(tray, 501, tray.keys[0].productId, pace);
            const std::vector<engine::Written> done = writeAll(writer);
            QVERIFY(done.size() == 4 && done.back().ok());
            QVERIFY(!writer.look());
            QCOMPARE(places(writer.seen()), changed(tray.keys[0]));
            QVERIFY(writer.unseen().empty());
            calls = tray.calls;
            // Each pace's looks: one before every call that writes, or one before each of the four writes.
            const auto looks = static_cast<int>(
                std::count_if(tray.log.begin(), tray.log.end(), [](const std::string& c) { return c[0] == 'G'; }));
            const auto writes = tray.writesFrom(0);
            QCOMPARE(looks, (pace == engine::KeyWriter::Pace::EachCall ? writes : 4) + 1);
        }
        for (int swapAt = 0; swapAt < calls; ++swapAt) {
            TrayDevice tray;
            tray.keys = {key(501), key(502)};
            tray.before = [&](int call) {
                if (call == swapAt)
                    pulled ? tray.pull() : tray.swapTo(1);
            };
            engine::KeyWriter writer(tray, 501, tray.keys[0].productId, pace);
            const std::vector<engine::Written> done = writeAll(writer);
            const std::optional<engine::Properties> last = writer.look();
            const QByteArray at = "swapped before call " + QByteArray::number(swapAt);
            // No call that writes follows a look made after the swap.
            QVERIFY2(tray.writesAfterALook(static_cast<size_t>(swapAt)) == 0, at);
            // The write stopped at the look, and said what it found.
            const bool stopped = std::any_of(done.begin(), done.end(), [](const engine::Written& w) { return w.away; });
            QVERIFY2(last.has_value(), at);
            QCOMPARE(last->ok(), !pulled);
            if (!pulled)
                QCOMPARE(last->config.SerialNumber, 502u);
            QVERIFY2(stopped || done.size() == 4 || !done.back().transfer.ok(), at);
            // What reached the held key was said, as seen or as sent since; what reached the other only as
            // sent since the held key was last seen, and nothing seen was lost.
            const std::set<std::string> seen = places(writer.seen());
            std::set<std::string> said = seen;
            const std::set<std::string> unseen = places(writer.unseen());
            said.insert(unseen.begin(), unseen.end());
            for (const std::string& place : changed(tray.keys[0]))
                QVERIFY2(said.count(place), at + " " + QByteArray::fromStdString(place));
            for (const std::string& place : changed(tray.keys[1]))
                QVERIFY2(unseen.count(place), at + " " + QByteArray::fromStdString(place));
            for (const engine::Sent& sent : writer.seen())
                QVERIFY2(holds(tray.keys[0], sent), at);
            // At a look before each call, the key swapped in gets at most the one call it came before.
            if (pace == engine::KeyWriter::Pace::EachCall)
                QVERIFY2(changed(tray.keys[1]).size() <= 1, at);
        }
    }

    // A writer given the key as just seen writes its first write without a look of its own, and looks before
    // the next; a writer given only the serial looks before its first.
    void theFirstLookMayBeTheCallers()
    {
        TrayDevice tray;
        tray.keys = {key(501), key(502)};
        engine::Properties seen;
        seen.lookedUp = true;
        seen.productId = tray.keys[0].productId;
        seen.config = tray.keys[0].config;
        engine::KeyWriter writer(tray, seen, engine::KeyWriter::Pace::EachWrite);
        QVERIFY(writer.memory(words(), chosenBlocks()).ok());
        QCOMPARE(QString::fromStdString(tray.log.front()), QStringLiteral("D0"));
        tray.swapTo(1);
        const engine::Written counters = writer.counters(kCounterWrites);
        QVERIFY(counters.away && counters.away->config.SerialNumber == 502u);
        QCOMPARE(counters.next, 0u);
        QVERIFY(changed(tray.keys[1]).empty());
        QCOMPARE(places(writer.unseen()).size(), size_t{7}); // the memory's blocks, never seen after

        TrayDevice other;
        other.keys = {key(502)};
        engine::KeyWriter bySerial(other, 501, other.keys[0].productId, engine::KeyWriter::Pace::EachWrite);
        const engine::Written none = bySerial.memory(words(), chosenBlocks());
        QVERIFY(none.away && none.away->config.SerialNumber == 502u);
        QCOMPARE(none.next, 0u);
        QVERIFY(changed(other.keys[0]).empty());
        QVERIFY(bySerial.seen().empty() && bySerial.unseen().empty());
    }

    // A call that fails ends the write there: what went before it is said, the failed call's part is not, and
    // the writer follows the key to a new product ID only when that write succeeded.
    void aFailedCallEndsTheWrite()
    {
        TrayDevice tray;
        tray.keys = {key(501)};
        tray.faults = {{'D', 48, statusCode(KeyStatus::PortBusy)}, {'P', -1, statusCode(KeyStatus::PortBusy)}};
        engine::KeyWriter writer(tray, 501, tray.keys[0].productId, engine::KeyWriter::Pace::EachCall);
        const engine::Written memory = writer.memory(words(), chosenBlocks());
        QVERIFY(!memory.away);
        QCOMPARE(memory.transfer.code, statusCode(KeyStatus::PortBusy));
        QCOMPARE(memory.transfer.failedAt, 3);
        QCOMPARE(places(writer.seen()), (std::set<std::string>{"M0", "M2"}));
        QVERIFY(writer.unseen().empty());
        const uint32_t before = writer.productId();
        QCOMPARE(writer.productId(kNewProductId).transfer.code, statusCode(KeyStatus::PortBusy));
        QCOMPARE(writer.productId(), before);
        QVERIFY(!writer.look());
    }
};

QTEST_GUILESS_MAIN(TestKeyWriter)
#include "tst_keywriter.moc"
