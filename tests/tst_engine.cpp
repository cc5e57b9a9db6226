// The engine without a window: which blocks a write sends, where reads stop, what read-back finds, the image
// files' three forms and the key files' text.
#include "engine/Backup.hpp"
#include "engine/Engine.hpp"
#include "engine/ImageFile.hpp"
#include "engine/KeyFile.hpp"
#include "engine/ProcessGuard.hpp"
#include "engine/Profile.hpp"
#include "support/FakeDevice.hpp"

#include <QtTest>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

using imagefile::Format;
using imagefile::Kind;

class TestEngine : public QObject {
    Q_OBJECT

private slots:
    void blocksToWrite_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("imageHeld"); // the image was read from this key
        QTest::addColumn<int>("heldBlocks"); // how many leading blocks it holds
        QTest::addColumn<int>("changedWord");
        QTest::addColumn<QString>("expected"); // the bits of blocks 0..3
        // Word 17 lies in block 17 / 16 = 1, and the string starts with block 0, hence 0100.
        QTest::newRow("one word changed") << false << true << 4 << 17 << "0100";
        QTest::newRow("nothing changed") << false << true << 4 << -1 << "0000";
        QTest::newRow("every block asked for") << true << true << 4 << -1 << "1111";
        QTest::newRow("another key") << false << false << 4 << -1 << "1111";
        // Only blocks 0 and 1 are held. Blocks 2 and 3 have equal words too, but there is nothing
        // valid to compare them with, so they must be sent.
        QTest::newRow("blocks not held") << false << true << 2 << -1 << "0011";
    }

    void blocksToWrite()
    {
        QFETCH(bool, all);
        QFETCH(bool, imageHeld);
        QFETCH(int, heldBlocks);
        QFETCH(int, changedWord);
        QFETCH(QString, expected);
        std::vector<uint32_t> held(64, 7);
        std::vector<uint32_t> words = held;
        if (changedWord >= 0)
            words[static_cast<size_t>(changedWord)] = 8;
        engine::Blocks heldSet;
        for (int b = 0; b < heldBlocks; ++b)
            heldSet.set(static_cast<size_t>(b));
        // A null image stands for words read from another key: no comparison is possible and every
        // block given is chosen.
        const engine::Blocks chosen = engine::blocksToWrite(words, imageHeld ? held.data() : nullptr, heldSet, all);
        QString bits;
        for (size_t b = 0; b < 4; ++b)
            bits += chosen.test(b) ? '1' : '0';
        QCOMPARE(bits, expected);
        // 64 words fill blocks 0 to 3, so bit 4 must stay clear even when all blocks are asked
        // for.
        QVERIFY(!chosen.test(4)); // nothing past the words given
    }

    // A memory read goes on past a failed block; a counter read stops at the first failure.
    void readsAndTheirFailures()
    {
        FakeDevice device;
        device.fail("KrvReadData", 8, 16);
        std::vector<uint32_t> image(256);
        int reported = 0;
        // The callback counts finished steps only. The expected 3 includes the failed block, so
        // progress still reaches its end after an error.
        const engine::Transfer memory = engine::readMemory(device, 4660, 48, image.data(),
                                                           [&](const engine::Step& s) { reported += s.done ? 1 : 0; });
        QCOMPARE(memory.code, 8);
        // failedAt is a block index here, not a word address: the fault at word 16 gives 1. For
        // the counters below it is the counter's own number.
        QCOMPARE(memory.failedAt, 1);
        // The lowest bit is block 0, so 0b101 says that blocks 0 and 2 arrived and block 1 did
        // not.
        QCOMPARE(memory.moved.to_ulong(), 0b101ul);
        QCOMPARE(reported, 3);
        device.fail("KrvReadCounter", 3, 5);
        const engine::Transfer counters = engine::readCounters(device, 4660, 64, image.data());
        QCOMPARE(counters.code, 3);
        QCOMPARE(counters.failedAt, 5);
        // Counters 0 to 4 were read before number 5 failed, which makes five values but six calls,
        // the failing one included.
        QCOMPARE(counters.count, 5u);
        QCOMPARE(device.count("KrvReadCounter"), 6);
    }

    // A write the device answers with 0 but drops is found by reading back, block and counter alike.
    void readBackFindsADroppedWrite()
    {
        FakeDevice device;
        // A scripted code of 0 makes the fake report success without storing the words, so the
        // write itself looks fine and only the later comparison can tell.
        device.fail("KrvWriteData", 0, 32);
        device.fail("KrvWriteCounter", 0, 2);
        std::vector<uint32_t> words(64, 5);
        engine::Blocks all;
        // This also sets blocks beyond the 64 words; writeMemory must still succeed with them.
        all.set();
        QVERIFY(engine::writeMemory(device, 4660, words, all).ok());
        const engine::Verification memory =
            engine::verifyMemory(device, 4660, words, engine::blocksToWrite(words, nullptr, {}, true));
        // The dropped block covers words 32 to 47. Mismatches are listed by word and not by block,
        // so there are 16 and the first is 32.
        QCOMPARE(memory.mismatches.size(), size_t{16});
        QCOMPARE(memory.mismatches.front(), 32u);
        // Each pair is a counter number and its value. Only counter 2 is dropped, and the mismatch
        // list names it by number.
        const std::vector<std::pair<uint32_t, uint32_t>> counters = {{1, 9}, {2, 9}};
        QVERIFY(engine::writeCounterList(device, 4660, counters).ok());
        QCOMPARE(engine::verifyCounters(device, 4660, counters).mismatches, std::vector<uint32_t>{2});
        device.clearFaults();
        QVERIFY(engine::writeCounterList(device, 4660, counters).ok());
        QVERIFY(engine::verifyCounters(device, 4660, counters).ok());
        // Nothing was written to the product ID: the fake still holds 4660, so 1 must be found
        // different.
        QVERIFY(!engine::verifyProductId(device, 1).ok());
        QVERIFY(engine::verifyProductId(device, 4660).ok());
    }

    void checkValueIsTheHigh24BitsOfTheZeroBlock()
    {
        FakeDevice device;
        device.keySlots[3] = {1, 2, 3, 4};
        const engine::CheckValue check = engine::checkValue(device, 4660, 3);
        QCOMPARE(check.code, 0);
        // The recorded words are those passed in, before encryption, which is how the zero block
        // can be checked here. This must come before the crypt call below, which records a call of
        // its own.
        const DeviceCall call = device.callsOf("KrvCryptLock").front();
        QCOMPARE(call.args, (std::vector<int64_t>{4660, 3, 0, 1}));
        QCOMPARE(call.words, (std::vector<uint32_t>{0, 0}));
        std::array<uint32_t, 2> zero{0, 0};
        QCOMPARE(engine::crypt(device, 4660, 3, 0, zero), 0);
        // crypt works in place, so zero now holds the encrypted block. Dropping the low 8 bits of
        // its first word leaves 24: 0x12345678 would give 0x123456.
        QCOMPARE(check.value, zero[0] >> 8);
        QVERIFY(check.value <= 0xFFFFFFu);
        device.fail("KrvCryptLock", 8);
        QCOMPARE(engine::checkValue(device, 4660, 3).code, 8);
    }

    void imagesReadBackInEveryForm_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("withSerial");
        for (int f = 0; f < 3; ++f) {
            const char* name = imagefile::formatName(static_cast<Format>(f));
            QTest::addRow("%s memory", name) << f << 0 << 256 << true;
            QTest::addRow("%s memory of 40 words, no serial", name) << f << 0 << 40 << false;
            QTest::addRow("%s counters", name) << f << 1 << 64 << true;
            // An image without values is valid and must keep its kind and form through the round
            // trip.
            QTest::addRow("%s empty", name) << f << 1 << 0 << false;
        }
    }

    void imagesReadBackInEveryForm()
    {
        QFETCH(int, format);
        QFETCH(int, kind);
        QFETCH(int, size);
        QFETCH(bool, withSerial);
        imagefile::Image image;
        image.kind = static_cast<Kind>(kind);
        if (withSerial) {
            // The largest 32-bit serial and 16-bit product ID show up any step that goes through a
            // signed or narrower type.
            image.serial = 4294967295u;
            image.productId = 65535;
        }
        // The unsigned product wraps modulo 2^32 and spreads the values over the whole range: i =
        // 1 gives 2654435761 and i = 2 gives 1013904226.
        for (int i = 0; i < size; ++i)
            image.values.push_back(static_cast<uint32_t>(i) * 2654435761u);
        const std::string text = imagefile::encode(image, static_cast<Format>(format));
        const imagefile::Decoded back = imagefile::decode(text, static_cast<Format>(format), image.kind);
        QVERIFY2(back.image, back.error.c_str());
        QCOMPARE(back.image->values, image.values);
        QCOMPARE(back.image->serial, image.serial);
        QCOMPARE(back.image->productId, image.productId);
        // The name has no ending to go by, so the format must be recognised from the text alone,
        // even for an empty image.
        QCOMPARE(imagefile::guessFormat("x", text), static_cast<Format>(format));
    }

    // A saved file gets the mode any new file gets, replaces the old one whole, and leaves nothing beside it.
    void savedFilesTakeTheUmask_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("mode");
        // A new file is normally asked for with 0666 and loses the mask's bits: 0666 without 022
        // is 0644, and without 077 it is 0600.
        QTest::newRow("022") << 022 << 0644;
        QTest::newRow("077") << 077 << 0600;
    }

    void savedFilesTakeTheUmask()
    {
        QFETCH(int, mask);
        QFETCH(int, mode);
        QTemporaryDir dir;
        const std::string path = dir.filePath("image.csv").toStdString();
        // umask sets the mask for the whole process and returns the old one. It is put back before
        // the saves are checked, so a failed save can't leave later tests with a changed mask.
        const mode_t before = ::umask(static_cast<mode_t>(mask));
        const std::string first = imagefile::saveText(path, "old\n");
        const std::string second = imagefile::saveText(path, "new\n");
        QCOMPARE(::umask(before), static_cast<mode_t>(mask)); // never changed on the way
        QVERIFY2(first.empty() && second.empty(), second.c_str());
        struct stat st {};
        QCOMPARE(::stat(path.c_str(), &st), 0);
        QCOMPARE(static_cast<int>(st.st_mode & 0777), mode);
        std::string text;
        QVERIFY(imagefile::loadText(path, text).empty());
        QCOMPARE(text, std::string("new\n"));
        // Hidden files are listed too, so a leftover temporary file with a leading dot would be
        // noticed.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"image.csv"});
    }

    void malformedImagesNameTheLine_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("problem");
        QTest::newRow("json: not JSON") << 0 << QByteArray("{\n\"format\": \"keravon-memory\",\n x") << "line 3: not valid JSON";
        QTest::newRow("json: other format") << 0 << QByteArray(R"({"format": "keravon-counters", "version": 1, "words": []})") << "format is not";
        QTest::newRow("json: unknown member") << 0 << QByteArray(R"({"format": "keravon-memory", "version": 1, "words": [], "x": 1})") << "'x' is not a member";
        QTest::newRow("json: word too big") << 0 << QByteArray(R"({"format": "keravon-memory", "version": 1, "words": [1, 4294967296]})") << "words[1]";
        QTest::newRow("json: negative word") << 0 << QByteArray(R"({"format": "keravon-memory", "version": 1, "words": [-1]})") << "words[0]";
        QTest::newRow("json: 257 words") << 0 << QByteArray(R"({"format": "keravon-memory", "version": 1, "words": [)" + QByteArray("0,").repeated(256) + "0]}") << "over the limit of 256";
        QTest::newRow("json: text after a NUL") << 0 << QByteArray(R"({"format": "keravon-memory", "version": 1, "words": [1]})" "\n", 57) + QByteArray("\0 {", 3) << "line 2: a NUL character"; // NOLINT(bugprone-string-literal-with-embedded-nul)
        QTest::newRow("json: words twice") << 0 << QByteArray(R"({"format": "keravon-memory", "version": 1, "words": [1], "words": [2]})") << "the member words is given twice";
        QTest::newRow("hex: no mark") << 1 << QByteArray("0000: 00000001\n") << "keravon-memory";
        QTest::newRow("hex: address gap") << 1 << QByteArray("# keravon-memory\n0000: 1 2 3 4 5 6 7 8\n0010: 1\n") << "line 3: the address is not 0008";
        QTest::newRow("hex: bad digit") << 1 << QByteArray("# keravon-memory\n0000: 1 2 G\n") << "line 2: value 3";
        QTest::newRow("hex: nine on a line") << 1 << QByteArray("# keravon-memory\n0000: 1 2 3 4 5 6 7 8 9\n") << "line 2: more than 8";
        QTest::newRow("hex: counters given") << 1 << QByteArray("# keravon-counters\n") << "line 1: the file holds counters";
        QTest::newRow("hex: bad serial") << 1 << QByteArray("# keravon-memory\n# serial 12abc\n") << "line 2: serial";
        QTest::newRow("csv: no header") << 2 << QByteArray("0,1\n") << "line 1: the header";
        QTest::newRow("csv: out of order") << 2 << QByteArray("address,value\n0,1\n2,1\n") << "line 3: the address is not 1";
        QTest::newRow("csv: three columns") << 2 << QByteArray("address,value\n0,1,2\n") << "line 2: not two columns";
        QTest::newRow("csv: bad value") << 2 << QByteArray("address,value\n0,0x\n") << "line 2: the value";
        QTest::newRow("csv: counters given") << 2 << QByteArray("# serial 5\ncounter,value\n0,1\n") << "line 2: the file holds counters";
        // clang-format on
    }

    void malformedImagesNameTheLine()
    {
        QFETCH(int, format);
        QFETCH(QByteArray, text);
        QFETCH(QString, problem);
        // Every row is read as memory, which is why the well-formed counter files fail as well.
        const imagefile::Decoded d = imagefile::decode(text.toStdString(), static_cast<Format>(format), Kind::Memory);
        QVERIFY(!d.image);
        QVERIFY2(QString::fromStdString(d.error).contains(problem), d.error.c_str());
    }

    // A member given twice is refused by every reader of the tool's files, naming it; never "the last one wins".
    void aMemberGivenTwiceIsRefused_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("member");
        const QByteArray backup =
            QByteArray::fromStdString(backup::encode({7, 2, "2", 4660, std::vector<uint32_t>(16, 1), {5}}));
        QByteArray twice = backup;
        // The added member has 16 words like the real one and stands before it, so the repetition
        // is the only thing wrong. A reader that lets the last one win would accept this text.
        twice.insert(twice.indexOf('{') + 1, R"("words": [)" + QByteArray("2,").repeated(15) + "2], ");
        QTest::newRow("backup: words twice") << "backup" << twice << "words";
        // The untouched text is the counter-check: an empty member name means that no error is
        // expected.
        QTest::newRow("backup, the file as written") << "backup" << backup << "";
        QTest::newRow("profile: productId twice")
            << "profile"
            << QByteArray(R"({"format": "keravon-profile", "version": 1, "name": "P", "productId": 1, "productId": 2})")
            << "productId";
        QTest::newRow("profile: inside a field")
            << "profile" << QByteArray(R"({"format": "keravon-profile", "version": 1, "name": "P", "productId": 1,
                 "fields": [{"address": 0, "kind": "serial", "address": 1}]})")
            << "fields[0].address";
    }

    void aMemberGivenTwiceIsRefused()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, text);
        QFETCH(QString, member);
        const std::string error = reader == "backup" ? backup::decode(text.toStdString()).error
                                                     : profile::parseText(text.toStdString(), "p.json").error;
        if (member.isEmpty()) {
            QVERIFY2(error.empty(), error.c_str());
            return;
        }
        QVERIFY2(QString::fromStdString(error).contains("the member " + member + " is given twice"), error.c_str());
    }

    void keyTexts_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("problem");
        QTest::newRow("the window's clipboard form") << QByteArray("4277009102 0000000001 2 3") << true << "";
        // Words may be spread over lines, with a CR before the line feed, and decimal and
        // hexadecimal may be mixed.
        QTest::newRow("lines, hexadecimal, comments") << QByteArray("# mine\n0xFEEDC0DE\n1\r\n2 3\n") << true << "";
        QTest::newRow("three words") << QByteArray("1 2 3\n") << false << "holds 3 words";
        QTest::newRow("five words") << QByteArray("1 2 3\n4 5\n") << false << "line 2: more than four";
        QTest::newRow("a word too big") << QByteArray("1 2 4294967296 4") << false << "word 3 is not";
        QTest::newRow("a word with text") << QByteArray("4277009102x 1 2 3") << false << "word 1 is not";
        // A sign must be refused, not wrapped round to 4294967295.
        QTest::newRow("a sign") << QByteArray("-1 1 2 3") << false << "word 1 is not";
    }

    void keyTexts()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, ok);
        QFETCH(QString, problem);
        const keyfile::Read r = keyfile::parse(text.toStdString());
        QCOMPARE(r.key.has_value(), ok);
        QVERIFY2(QString::fromStdString(r.error).contains(problem), r.error.c_str());
        // Errors give a word by its position. The row "a word with text" puts this number in the
        // faulty word itself, where quoting it would be most likely.
        QVERIFY(!QString::fromStdString(r.error).contains("4277009102")); // never quoted
    }

    void hardenedProcessesDumpNothing()
    {
        // This lasts for the rest of the process: without privileges, a hard limit lowered to 0
        // can't be raised again.
        processguard::harden();
        rlimit core{};
        QCOMPARE(::getrlimit(RLIMIT_CORE, &core), 0);
        QCOMPARE(core.rlim_cur, rlim_t{0});
        QCOMPARE(core.rlim_max, rlim_t{0});
        // prctl returns the dumpable flag itself as its result, so 0 means not dumpable here and
        // not merely success.
        QCOMPARE(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
        engine::Key key{1, 2, 3, 4};
        processguard::wipe(key);
        QCOMPARE(key, (engine::Key{0, 0, 0, 0}));
    }

    void generatedKeysDiffer()
    {
        std::string error;
        const auto a = keyfile::generate(error);
        const auto b = keyfile::generate(error);
        // Both results must be checked before they are dereferenced. The comparison then catches a
        // generator that returns the same key each time.
        QVERIFY(a && b);
        QVERIFY(*a != *b);
    }
};

QTEST_APPLESS_MAIN(TestEngine)
#include "tst_engine.moc"
