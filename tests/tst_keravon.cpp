// keravon as a script runs it, on the simulated key: every command in text and JSON, its exit codes, image
// and key files, writes that are refused, dry runs and a write the key drops.
#include "keysim/StateFile.hpp"
#include "support/Run.hpp"
#include "support/TempState.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <functional>
#include <sys/stat.h>

namespace {

// Text that is not a JSON object gives an empty object, in which a looked-up exit code reads as 0
// and a text as empty. A comparison with a non-zero code therefore also fails when the output
// cannot be parsed.
QJsonObject jsonOf(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The values follow from the index, so that a misplaced word shows: memory[8] is 8000 and
// counters[3] is 21. Tests compare a loaded state with a fresh call of this function, so it has to
// return the same key each time.
keysim::KeyState sampleKey()
{
    keysim::KeyState key = keysim::defaultKey();
    for (uint32_t i = 0; i < key.memory.size(); ++i)
        key.memory[i] = i * 1000u;
    for (uint32_t i = 0; i < key.counters.size(); ++i)
        key.counters[i] = 7u * i;
    return key;
}

} // namespace

// A test typically stores a key in a TempState, runs keravon on it, and judges the exit code, the
// two output streams and the state loaded afterwards. The class has no fields, so tests pass
// nothing to each other.
class TestKeravon : public QObject {
    Q_OBJECT

private slots:
    // An empty text matches any output, and an empty jsonKey leaves out the JSON run, as for the
    // hex and csv rows, where the form is chosen by --format.
    void readingCommands_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("text");      // in the text output
        QTest::addColumn<QString>("jsonKey");   // a member of the --json output
        QTest::newRow("info") << QStringList{"info"} << "serial:           10000001" << "serial";
        QTest::newRow("memory read") << QStringList{"memory", "read"} << "\"keravon-memory\"" << "words";
        // Word 8 of the sample key is 8 * 1000 = 8000, which is 1F40 in hexadecimal, padded to
        // eight digits.
        QTest::newRow("memory read, hex dump") << QStringList{"memory", "read", "--format", "hex"} << "0008: 00001F40" << "";
        QTest::newRow("counters read, csv") << QStringList{"counters", "read", "--format", "csv"} << "3,21" << "";
        QTest::newRow("counters read") << QStringList{"counters", "read"} << "\"keravon-counters\"" << "counters";
        QTest::newRow("check value") << QStringList{"check-value", "--slot", "1"} << "" << "checkValue";
        QTest::newRow("encrypt") << QStringList{"encrypt", "--slot", "1", "1", "0x2"} << " " << "words";
        // The product ID is 4660 in decimal; under --hex it appears as 00001234.
        QTest::newRow("hexadecimal") << QStringList{"--hex", "info"} << "product ID:       00001234" << "serial";
        // clang-format on
    }

    void readingCommands()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, text);
        QFETCH(QString, jsonKey);
        // The state has to be in place before the run, as this is the key that keravon reads.
        TempState state(sampleKey());
        const Run run = keravon(args);
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains(text), qPrintable(run.out));
        // A successful read leaves the error stream empty, so a script can take anything there as
        // a problem.
        QCOMPARE(run.err, QString());
        if (!jsonKey.isEmpty()) {
            const Run json = keravon(QStringList{"--json"} + args);
            QCOMPARE(json.exitCode, 0);
            // A single newline means the whole JSON result is on one line, which lets a script
            // read it line by line.
            QCOMPARE(json.out.count('\n'), 1);
            QVERIFY2(jsonOf(json.out).contains(jsonKey), qPrintable(json.out));
        }
        QVERIFY(state.load() == sampleKey());
    }

    // Encrypts the block 5 6 and decrypts the result with the same slot. The encrypted words are
    // not fixed here, so the test depends on the two directions being inverse and not on the key
    // in slot 2.
    void cipherRoundTrips()
    {
        TempState state(sampleKey());
        const Run enc = keravon({"--json", "encrypt", "--slot", "2", "5", "6"});
        QCOMPARE(enc.exitCode, 0);
        const auto words = jsonOf(enc.out)["words"].toArray();
        // The words are taken as 64-bit integers because an encrypted word can be as large as
        // 4294967295, which an int cannot hold.
        const Run dec = keravon(
            {"decrypt", "--slot", "2", QString::number(words[0].toInteger()), QString::number(words[1].toInteger())});
        QCOMPARE(dec.out, QStringLiteral("5 6\n"));
    }

    // Read a memory or counter image in each form, change the key, write the file back: the key is as read.
    void imagesWriteBack_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("format");
        // Gives six rows, two kinds of image in three forms. The format doubles as the file name's
        // suffix in the test.
        for (const char* what : {"memory", "counters"})
            for (const char* format : {"json", "hex", "csv"})
                QTest::addRow("%s %s", what, format) << what << format;
    }

    void imagesWriteBack()
    {
        QFETCH(QString, what);
        QFETCH(QString, format);
        TempState state(sampleKey());
        // No --format is passed to the read or to the write, so the suffix alone tells keravon
        // which form is meant, as in image.csv.
        const QString file = state.dir() + "/image." + format;
        QCOMPARE(keravon({what, "read", "-o", file}).exitCode, 0);
        // Both memory and counters are changed whichever image is tested. The image has to be
        // taken before this, or it would hold the changed values and the write would restore
        // nothing.
        keysim::KeyState changed = sampleKey();
        changed.memory[100] = 1;
        changed.counters[10] = 1;
        state.save(changed);
        const Run run = keravon({what, "write", file, "--yes"});
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.out.contains("read back and verified"), qPrintable(run.out));
        const keysim::KeyState now = state.load();
        // The expected values come from sampleKey: 100 * 1000 = 100000 for the memory word and 7 *
        // 10 = 70 for the counter.
        QCOMPARE(what == "memory" ? now.memory[100] : now.counters[10], what == "memory" ? 100000u : 70u);
        // By now the key equals the file, so a second write of the same image finds no block that
        // differs and lists none.
        if (what == "memory")
            QCOMPARE(jsonOf(keravon({"--json", "memory", "write", file, "--yes"}).out)["blocks"].toArray().size(), 0);
    }

    void smallWrites()
    {
        TempState state(sampleKey());
        // One --set takes several pairs. 0x10 shows that a prefixed hexadecimal value is read as
        // 16 without --hex; 63 is the last counter and 4294967295 the largest value it can hold.
        QCOMPARE(keravon({"counters", "write", "--set", "3=0x10", "63=4294967295", "-y"}).exitCode, 0);
        QCOMPARE(state.load().counters[3], 16u);
        QCOMPARE(state.load().counters[63], 4294967295u);
        // 0xFFFF is the largest product ID accepted; 65536 is refused in exitCodes.
        const Run id = keravon({"--json", "product-id", "set", "0xFFFF", "--yes"});
        QCOMPARE(id.exitCode, 0);
        QCOMPARE(jsonOf(id.out)["verified"].toBool(), true);
        QCOMPARE(state.load().productId, 65535u);
    }

    // A write needs --yes when nobody can be asked, and --dry-run writes nothing; neither changes the key.
    void writesThatWriteNothing_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // IMAGE, KEY and NEW stand for paths that exist only once the test has its temporary
        // directory. The image will equal the key, so --all-blocks is what makes this a write with
        // something to send.
        const QStringList memory{"memory", "write", "IMAGE", "--all-blocks"};
        const QStringList counters{"counters", "write", "--set", "1=5"};
        const QStringList id{"product-id", "set", "17"};
        const QStringList key{"key", "write", "--slot", "1", "--key-file", "KEY"};
        // Each of the four writing commands gives two rows: without --yes it must stop with 13,
        // and with --dry-run it must end with 0 even though --yes is given too.
        for (const auto& [name, args] : {std::pair{"memory", memory}, std::pair{"counters", counters},
                                         std::pair{"product ID", id}, std::pair{"key", key}}) {
            QTest::addRow("%s, not asked", name) << args << 13 << "give --yes";
            QTest::addRow("%s, dry run", name) << (args + QStringList{"--dry-run", "--yes"}) << 0 << "nothing was written";
        }
        QTest::newRow("key generate, dry run") << QStringList{"key", "generate", "--out", "NEW", "--dry-run"} << 0 << "nothing was written";
        // Standard input carries the key words here, so it cannot also carry the answer to a
        // question.
        QTest::newRow("key from stdin cannot be asked") << QStringList{"key", "write", "--slot", "1", "--key-stdin"} << 13 << "give --yes";
        // clang-format on
    }

    void writesThatWriteNothing()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        TempState state(sampleKey());
        QCOMPARE(keravon({"memory", "read", "-o", state.dir() + "/image.json"}).exitCode, 0);
        writeFile(state.dir() + "/key", "1 2 3 4\n");
        // The replacement is case-sensitive and works on parts of strings, so KEY becomes a path
        // while the words "key" and "--key-file" stay as they are.
        args.replaceInStrings("IMAGE", state.dir() + "/image.json");
        args.replaceInStrings("KEY", state.dir() + "/key");
        args.replaceInStrings("NEW", state.dir() + "/new.key");
        struct stat before {};
        QCOMPARE(::stat(state.path().c_str(), &before), 0);
        // The input is offered in each row, though it is meant for the --key-stdin one. It is
        // valid key text, so that row is refused for the missing --yes and not for its input.
        const Run run = keravon(args, "9 9 9 9\n");
        QCOMPARE(run.exitCode, exitCode);
        // A refusal is written to the error stream and a dry run reports on standard output, so
        // the message is searched in both.
        QVERIFY2((run.out + run.err).contains(message), qPrintable(run.out + run.err));
        struct stat after {};
        QCOMPARE(::stat(state.path().c_str(), &after), 0);
        // Comparing the file's inode also catches a write that stores the values already there, as
        // the image with --all-blocks would; a comparison of contents would miss it.
        QCOMPARE(after.st_ino, before.st_ino); // the state file was not replaced: no call wrote
        QVERIFY(!QFile::exists(state.dir() + "/new.key"));
    }

    // A write the key answers with success but drops is found by reading back.
    void droppedWritesAreMismatches_data()
    {
        // The first column names the simulated call that will be dropped, the second the command
        // that has to notice it.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("memory") << "WriteData" << QStringList{"memory", "write", "IMAGE", "--all-blocks", "-y"};
        QTest::newRow("counter") << "WriteCounter" << QStringList{"counters", "write", "--set", "2=9", "-y"};
        QTest::newRow("product ID") << "WriteProductId" << QStringList{"product-id", "set", "17", "-y"};
    }

    void droppedWritesAreMismatches()
    {
        QFETCH(QString, call);
        QFETCH(QStringList, args);
        TempState state(sampleKey());
        // The image has to be read while the key still has its original values; the fault and the
        // changed word come after it.
        QCOMPARE(keravon({"memory", "read", "-o", state.dir() + "/image.json"}).exitCode, 0);
        keysim::KeyState key = sampleKey();
        // Code 0 makes the call report success although its effect is lost. The row's name must be
        // one callFromName knows, as its result is dereferenced at once.
        key.faults.push_back({*keysim::callFromName(call.toStdString()), std::nullopt, 0});
        key.memory[5] = 1; // so that the image differs from the key
        state.save(key);
        args.replaceInStrings("IMAGE", state.dir() + "/image.json");
        const Run run = keravon(QStringList{"--json"} + args);
        // 12 is the exit code for a value that reads back differently. With --json the error is an
        // object on the error stream, and standard output stays empty, so a script does not
        // mistake a failed write for a result.
        QCOMPARE(run.exitCode, 12);
        QCOMPARE(jsonOf(run.err)["exitCode"].toInt(), 12);
        QCOMPARE(run.out, QString());
        // The fault is still in the state, so the same write is dropped again; without the reading
        // back nothing notices and the command ends with 0.
        QCOMPARE(keravon(args + QStringList{"--no-verify"}).exitCode, 0);
    }

    void keyFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("0600") << QByteArray("4277009102 1 2 3\n") << 0600 << 0 << "check value";
        // Reading by the owner is enough: a key file need not be writable.
        QTest::newRow("0400") << QByteArray("4277009102 1 2 3\n") << 0400 << 0 << "check value";
        // One permission bit for group or others is enough for a refusal, write access included:
        // 0602 gives others no right to read and is still refused.
        QTest::newRow("0644") << QByteArray("4277009102 1 2 3\n") << 0644 << 11 << "chmod 600";
        QTest::newRow("0640") << QByteArray("4277009102 1 2 3\n") << 0640 << 11 << "group or others";
        QTest::newRow("0602") << QByteArray("4277009102 1 2 3\n") << 0602 << 11 << "group or others";
        // A key is four words. The file's permissions are in order in this row and the next, so
        // the refusal comes from the text.
        QTest::newRow("three words") << QByteArray("4277009102 1 2\n") << 0600 << 11 << "holds 3 words";
        QTest::newRow("not a number") << QByteArray("4277009102 1 2 x\n") << 0600 << 11 << "line 1: word 4";
    }

    void keyFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, mode);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        TempState state(sampleKey());
        const QString file = state.dir() + "/key";
        writeFile(file, text, mode);
        const Run run = keravon({"key", "write", "--slot", "3", "--key-file", file, "--yes"});
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2((run.out + run.err).contains(message), qPrintable(run.out + run.err));
        // The first word is long enough not to turn up by chance. It must be absent from both
        // streams after a success as well as after a refusal, since either can end up in a log.
        QVERIFY(!(run.out + run.err).contains("4277009102"));
        // A refused file leaves slot 3 with the 0 it had in the sample key; an accepted one puts
        // the file's first word there.
        QCOMPARE(state.load().keySlots[3][0], exitCode == 0 ? 4277009102u : 0u);
    }

    void keyFileThroughALinkIsRefused()
    {
        TempState state(sampleKey());
        writeFile(state.dir() + "/key", "1 2 3 4");
        QVERIFY(QFile::link(state.dir() + "/key", state.dir() + "/link"));
        // The link leads to a file with four proper words, so the refusal is about the link and
        // not about the content.
        const Run run = keravon({"key", "write", "--slot", "3", "--key-file", state.dir() + "/link", "-y"});
        QCOMPARE(run.exitCode, 11);
        QVERIFY(run.err.contains("symbolic link"));
    }

    void keyFromStandardInput()
    {
        TempState state(sampleKey());
        // The key comes through standard input and the confirmation through -y, so nothing has to
        // be asked.
        const Run run = keravon({"--json", "key", "write", "--slot", "4", "--key-stdin", "-y"}, "0xFEEDC0DE 1 2 3\n");
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(state.load().keySlots[4][0], 0xFEEDC0DEu);
        QVERIFY(!run.out.contains("4277009438") && !run.out.contains("FEEDC0DE"));
        // The check value printed by the write must agree with the one a separate command obtains
        // from slot 4. That lets an operator confirm which key was stored without seeing its
        // words.
        QCOMPARE(jsonOf(run.out)["checkValue"].toString(),
                 jsonOf(keravon({"--json", "check-value", "--slot", "4"}).out)["checkValue"].toString());
    }

    void generatedKeys()
    {
        TempState state(sampleKey());
        const QString file = state.dir() + "/new.key";
        // One command both creates the file and writes the slot, so the two could differ; the
        // steps below compare them.
        const Run run = keravon({"key", "generate", "--out", file, "--slot", "5", "--yes"});
        QCOMPARE(run.exitCode, 0);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        // The mask removes the file type bits from st_mode. A looser mode would also make the key
        // write that follows refuse the file.
        QCOMPARE(st.st_mode & 0777, 0600u);
        // The file holds the key the slot holds: writing it to another slot gives the same check value.
        QCOMPARE(keravon({"key", "write", "--slot", "6", "--key-file", file, "-y"}).exitCode, 0);
        // The stored words are compared directly, which is stricter than comparing check values.
        QCOMPARE(state.load().keySlots[5], state.load().keySlots[6]);
        QVERIFY(state.load().keySlots[5] != (std::array<uint32_t, 4>{0, 0, 0, 0}));
        // A second generation into the same file is refused, because overwriting it would destroy
        // what may be the last copy of a key already in use.
        const Run again = keravon({"key", "generate", "--out", file});
        QCOMPARE(again.exitCode, 11);
        QVERIFY(again.err.contains("exists already"));
    }

    void malformedImagesWriteNothing_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("hex with a bad value") << "m.hex" << QByteArray("# keravon-memory\n0000: 1 2 zz\n") << "m.hex: line 2: value 3";
        // The column names are not counted as data: one row gives 1 word against the 256 of the
        // attached key.
        QTest::newRow("csv too short") << "m.csv" << QByteArray("address,value\n0,1\n") << "holds 1 words, the attached key takes 256";
        QTest::newRow("json cut short") << "m.json" << QByteArray("{\"format\": \"keravon-memory\",\n") << "m.json: line 2: not valid JSON";
        // Numbers no value can hold: refused with the member named, never a crash.
        const QByteArray head = "{\"format\": \"keravon-memory\", \"version\": 1,\n \"words\": [1, ";
        // A double ends near 1.8e308, so 1e400 cannot be represented even before it is compared
        // with the 32-bit range.
        QTest::newRow("a word of 1e400") << "m.json" << head + "1e400]}\n" << "m.json: line 2: words[1] is a number out of every range";
        QTest::newRow("a 400-digit word") << "m.json" << head + QByteArray(400, '9') + "]}\n" << "words[1] is a number out of every range";
        // One followed by a million zeros: the parser has to get through a number of this length
        // and still name the member.
        QTest::newRow("a million-digit word") << "m.json" << head + "1" + QByteArray(1000000, '0') + "]}\n"
                                              << "words[1] is a number out of every range";
        QTest::newRow("a serial of 1e400") << "m.json" << QByteArray("{\"format\": \"keravon-memory\", \"serial\": 1e400}")
                                           << "line 1: serial is a number out of every range";
        QTest::newRow("a negative word") << "m.json" << head + "-1]}\n" << "words[1] is not a whole number from 0 to 4294967295";
        // -0 equals zero as a number but is refused for its sign; the next row asks the same of an
        // address.
        QTest::newRow("hex with a signed word") << "m.hex" << QByteArray("# keravon-memory\n0000: 1 -0\n") << "m.hex: line 2: value 2";
        QTest::newRow("hex with a signed address") << "m.hex" << QByteArray("# keravon-memory\n-0: 1\n") << "m.hex: line 2: the address";
        // clang-format on
    }

    void malformedImagesWriteNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        TempState state(sampleKey());
        // 0644 would be refused for a key file but is fine for an image, so the exit code 11 comes
        // from the content alone.
        writeFile(state.dir() + "/" + name, text, 0644);
        const Run run = keravon({"memory", "write", state.dir() + "/" + name, "--yes"});
        QCOMPARE(run.exitCode, 11);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // A fault late in a file must not leave its first words written, so the whole state is
        // compared, not just the words named.
        QVERIFY(state.load() == sampleKey());
    }

    // -o writes what is not a regular file in place, never replacing it; an existing file keeps its mode; a
    // file of another user is not replaced; "-" is standard output.
    void outputFilesAreNotReplaced_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("the null device") << "null" << 0;
        QTest::newRow("a FIFO") << "fifo" << 0;
        QTest::newRow("a link to a file") << "link" << 0;
        QTest::newRow("a file of mode 0600") << "private" << 0;
        QTest::newRow("a new file") << "new" << 0;
        // 17 is the code for output that could not be delivered, here because the existing file
        // may not be replaced.
        QTest::newRow("another user's file") << "foreign" << 17;
        QTest::newRow("a dash") << "dash" << 0;
    }

    void outputFilesAreNotReplaced()
    {
        QFETCH(QString, kind);
        QFETCH(int, exitCode);
        TempState state(sampleKey());
        const QString dir = state.dir();
        // The kinds "private", "foreign" and "new" use this path; the others choose their own
        // target or, for the dash, have none.
        QString target = dir + "/out.json";
        struct stat before {};
        QProcess reader;
        if (kind == "null") {
            target = "/dev/null";
        } else if (kind == "fifo") {
            target = dir + "/fifo";
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
            // Opening a FIFO for writing waits until someone opens it for reading, so the reader
            // has to run before keravon or the test would hang.
            reader.start("cat", {target});
            QVERIFY(reader.waitForStarted());
        } else if (kind == "link") {
            writeFile(dir + "/real.json", "old\n", 0640);
            target = dir + "/link.json";
            QVERIFY(QFile::link(dir + "/real.json", target));
        } else if (kind == "private") {
            writeFile(target, "old\n", 0600);
        } else if (kind == "foreign") {
            // Changing a file's owner takes root. As root could overwrite the file whatever its
            // permissions, the refusal must come from a check of the owner by keravon.
            if (::geteuid() != 0)
                QSKIP("needs root to give a file to another user");
            writeFile(target, "theirs\n", 0644);
            QCOMPARE(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
        }
        ::lstat(QFile::encodeName(target).constData(), &before);
        const Run run = keravon({"memory", "read", "-o", kind == "dash" ? "-" : target});
        QCOMPARE(run.exitCode, exitCode);
        struct stat after {};
        if (kind == "dash") {
            QVERIFY(run.out.contains("\"keravon-memory\""));
            QVERIFY(!QFile::exists(dir + "/-"));
            return;
        }
        // lstat looks at the link itself, whereas stat would follow it and miss that the link had
        // been replaced by a regular file.
        QCOMPARE(::lstat(QFile::encodeName(target).constData(), &after), 0);
        if (kind != "new") {
            QCOMPARE(after.st_mode, before.st_mode); // the same kind of file, the same mode
            QCOMPARE(after.st_uid, before.st_uid);
        }
        // The device number shows that this is still the same device and not another one created
        // under its name.
        if (kind == "null")
            QCOMPARE(after.st_rdev, before.st_rdev);
        if (kind == "fifo") {
            // cat ends when the writing side is closed; the limit of five seconds turns a FIFO
            // left open into a failure instead of a hang.
            QVERIFY(reader.waitForFinished(5000));
            QVERIFY(reader.readAllStandardOutput().contains("keravon-memory"));
        }
        // For a link the content is read from the file behind it, to show that the output went
        // through the link.
        QFile written(kind == "link" ? dir + "/real.json" : target);
        if (kind == "link" || kind == "private" || kind == "new") {
            QVERIFY(written.open(QIODevice::ReadOnly));
            QVERIFY(written.readAll().contains("\"keravon-memory\""));
        }
        if (kind == "link") {
            QVERIFY(S_ISLNK(after.st_mode));
            QCOMPARE(QFileInfo(dir + "/real.json").permissions() & QFile::ReadGroup, QFile::ReadGroup);
        }
        if (kind == "new") {
            // The mask can be read only by setting another one, so it is put back at once. A mask
            // of 022 gives a new file the mode 0644.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            QCOMPARE(after.st_mode & 0777, 0666 & ~mask);
        }
        if (kind == "foreign") {
            QVERIFY2(run.err.contains("belongs to another user"), qPrintable(run.err));
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), QByteArray("theirs\n"));
        }
    }

    // A key word typed in the wrong place never comes back in the error.
    void keyWordsOnTheCommandLineAreNotRepeated_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        // 10 means the command line itself is wrong, 11 that it was understood and the attached
        // key cannot satisfy it. The words here are surplus arguments after a complete command.
        QTest::newRow("words after the key file") << QStringList{"key", "write", "--slot", "1", "--key-file", "k.key",
                                                                 "0xD6E7F809", "3605002249", "-y"} << 10;
        QTest::newRow("a word as the slot") << QStringList{"key", "write", "--slot", "3605002249", "--key-stdin", "-y"} << 10;
        QTest::newRow("a word as the check-value slot") << QStringList{"check-value", "--slot", "3605002249"} << 10;
        QTest::newRow("a hex word as the slot") << QStringList{"check-value", "--slot", "0xD6E7F809"} << 10;
        // 360500 is accepted as a slot number and fails only against the key's 16 slots, which is
        // why this row has another exit code. The message must not repeat it either.
        QTest::newRow("a slot past the key's") << QStringList{"check-value", "--slot", "360500"} << 11;
        // clang-format on
    }

    void keyWordsOnTheCommandLineAreNotRepeated()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        TempState state(sampleKey());
        // Four proper words are offered, so the row with --key-stdin cannot fail for lack of
        // input.
        const Run run = keravon(args, "1 2 3 4\n");
        QCOMPARE(run.exitCode, exitCode);
        // The hexadecimal form is searched without regard to case, because an error could print it
        // in lower case. 360500 is also how the decimal word begins, so a shortened echo of that
        // word is caught as well.
        QVERIFY2(!run.err.contains("D6E7F809", Qt::CaseInsensitive) && !run.err.contains("3605002249") &&
                     !run.err.contains("360500"),
                 qPrintable(run.err));
        QVERIFY(state.load() == sampleKey());
    }

    void imageOfAnotherKey()
    {
        TempState state(sampleKey());
        const QString file = state.dir() + "/c.csv";
        // The counters file records the serial of the key it came from, in CSV too; the refusal
        // below depends on it.
        QCOMPARE(keravon({"counters", "read", "-o", file}).exitCode, 0);
        keysim::KeyState other = sampleKey();
        other.config.SerialNumber = 5;
        state.save(other);
        // The state now has serial 5 and the file 10000001, so -y alone is not enough. The same
        // command with --any-key then succeeds.
        const Run refused = keravon({"counters", "write", file, "-y"});
        QCOMPARE(refused.exitCode, 13);
        QVERIFY(refused.err.contains("--any-key"));
        QCOMPARE(keravon({"counters", "write", file, "-y", "--any-key"}).exitCode, 0);
    }

    void exitCodes_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QStringList>("args");
        // The codes fall into groups: 1 is no key, 10 a wrong command line, 11 bad input, 13 a
        // refusal because of the key or a missing confirmation, 14 the library, 16 an unknown
        // device code.
        QTest::addColumn<int>("exitCode");
        // DETACH and FAULT99 are not arguments of keravon. The test takes them out and changes the
        // key's state instead.
        QTest::newRow("no key attached") << QStringList{"info", "DETACH"} << 1;
        QTest::newRow("unknown command") << QStringList{"fly"} << 10;
        QTest::newRow("missing file") << QStringList{"memory", "write"} << 10;
        // Neither file exists here nor needs to: naming two sources is already an error of the
        // command line.
        QTest::newRow("both file and --set") << QStringList{"counters", "write", "x.csv", "--set", "1=2"} << 10;
        QTest::newRow("no such file") << QStringList{"memory", "write", "/nonexistent/m.json", "-y"} << 11;
        // The key has counters 0 to 63, so 64 is the first number beyond them. Likewise 65536 and
        // slot 16 below lie just past their limits.
        QTest::newRow("counter out of range") << QStringList{"counters", "write", "--set", "64=1", "-y"} << 11;
        QTest::newRow("value with text") << QStringList{"counters", "write", "--set", "1=12abc", "-y"} << 11;
        QTest::newRow("product ID too big") << QStringList{"product-id", "set", "65536", "-y"} << 11;
        QTest::newRow("slot out of range") << QStringList{"check-value", "--slot", "16"} << 11;
        QTest::newRow("a cipher slot out of range") << QStringList{"encrypt", "--slot", "16", "1", "2"} << 11;
        QTest::newRow("no library") << QStringList{"--library", "/nonexistent/libKrvW32.so.1", "info"} << 14;
        QTest::newRow("a device code outside 1 to 8") << QStringList{"info", "FAULT99"} << 16;
        QTest::newRow("another key expected: counters")
            << QStringList{"--expect-serial", "1", "counters", "write", "--set", "1=2", "-y"} << 13;
        // 0x10 is a proper serial, 16, so the command gets as far as comparing it with the key and
        // ends with 13; "x1" below ends with 10 because it is no number.
        QTest::newRow("another key expected: product ID")
            << QStringList{"--expect-serial", "0x10", "product-id", "set", "4661", "-y"} << 13;
        QTest::newRow("another key expected: conformance")
            << QStringList{"--expect-serial", "1", "conformance", "--destructive", "-y"} << 13;
        QTest::newRow("an expected serial that is no number") << QStringList{"--expect-serial", "x1", "info"} << 10;
        // A loop handles one key after another, so a single expected serial contradicts it. The
        // conflict is found before p.json is needed.
        QTest::newRow("an expected serial on a production line")
            << QStringList{"--expect-serial", "1", "provision", "p.json", "--loop"} << 10;
        // Naming a counter twice is refused, so the order of the pairs does not quietly decide
        // whether it becomes 5 or 6.
        QTest::newRow("a counter named twice") << QStringList{"counters", "write", "--set", "3=5", "--set", "3=6", "-y"}
                                               << 11;
        // The suffix says csv and the option says hex. The directory does not exist either, yet
        // the exit code is 10, so the contradiction is found before the file is opened.
        QTest::newRow("a name that contradicts --format")
            << QStringList{"memory", "read", "-o", "/nonexistent/x.csv", "--format", "hex"} << 10;
        // clang-format on
    }

    // A key backed up, changed and restored is what it was, byte for byte; another key only when named.
    void aKeyIsRestoredAsItWas()
    {
        const keysim::KeyState original = sampleKey();
        TempState state(original);
        const QString file = state.dir() + "/key-backup.json";
        QCOMPARE(keravon({"backup", "-o", file}).exitCode, 0);
        keysim::KeyState changed = original;
        // A block has 16 words, so word 17 lies in block 1 and word 255 in block 15. These are the
        // 2 of 16 blocks the dry run has to report.
        changed.memory[17] = 1;
        changed.memory[255] = 2;
        changed.counters[63] = 3;
        changed.productId = 77;
        state.save(changed);
        const Run dry = keravon({"--dry-run", "restore", file});
        QCOMPARE(dry.exitCode, 0);
        QVERIFY2(dry.out.contains("would restore 2 of 16 blocks, 1 counter, the product ID 77 -> 4660"),
                 qPrintable(dry.out));
        // The dry run must leave the changes in place; the real restore that follows has to undo
        // them.
        QVERIFY(state.load() == changed);
        QCOMPARE(keravon({"restore", file, "-y"}).exitCode, 0);
        QVERIFY(state.load() == original);
        keysim::KeyState other = changed;
        other.config.SerialNumber = 5;
        state.save(other);
        // The backup names serial 10000001 and the attached key has 5, so -y alone is refused and
        // the key stays as it is.
        QCOMPARE(keravon({"restore", file, "-y"}).exitCode, 13);
        QVERIFY(state.load() == other);
        // Naming the attached key's own serial shows that the other key is meant, which permits
        // the restore.
        QCOMPARE(keravon({"--expect-serial", "5", "restore", file, "-y"}).exitCode, 0);
        keysim::KeyState expected = original;
        // The serial belongs to the key and is not restored: the result is the original content
        // under serial 5.
        expected.config.SerialNumber = 5;
        QVERIFY(state.load() == expected);
    }

    // A backup written before the memory's words were named "words" (version 1, "memory") restores as it was.
    void aBackupOfTheFirstVersionRestores()
    {
        const keysim::KeyState original = sampleKey();
        TempState state(original);
        const QString file = state.dir() + "/key-backup.json";
        QCOMPARE(keravon({"backup", "-o", file}).exitCode, 0);
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The old form is made from a fresh backup by changing its version and the name of one
        // member, so the rest of the file is what keravon writes today.
        QJsonObject backup = QJsonDocument::fromJson(written.readAll()).object();
        QCOMPARE(backup["version"].toInt(), 2);
        QCOMPARE(backup["words"].toArray().size(), 256);
        backup["version"] = 1;
        // take removes "words" as it returns the value, so the file does not hold the memory under
        // both names.
        backup["memory"] = backup.take("words");
        writeFile(state.dir() + "/old.json", QJsonDocument(backup).toJson(), 0600);
        keysim::KeyState changed = original;
        // One differing word gives the restore something to do; without it the final comparison
        // would hold even if nothing had been written.
        changed.memory[17] = 1;
        state.save(changed);
        QCOMPARE(keravon({"restore", state.dir() + "/old.json", "-y"}).exitCode, 0);
        QVERIFY(state.load() == original);
    }

    void malformedBackupsWriteNothing_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        // Version and serial are right for the sample key, so a row is refused for the member it
        // adds and not as a backup of another key.
        const QByteArray head = "{\"format\": \"keravon-backup\", \"version\": 1, \"serial\": 10000001, \"typeCode\": 2, ";
        QTest::newRow("another format") << QByteArray("{\"format\": \"keravon-memory\", \"version\": 1}") << "format is not";
        QTest::newRow("a number out of every range") << head + "\"productId\": 1e400}" << "productId is a number out of every range";
        // Two words are not a multiple of the 16 that make up a block, and a restore writes whole
        // blocks.
        QTest::newRow("a part of a block") << head + "\"productId\": 1, \"memory\": [1, 2], \"counters\": []}"
                                           << "not whole 16-word blocks";
        // An unknown member is an error and is not skipped, so a file with more in it than keravon
        // would restore is not taken as complete.
        QTest::newRow("an unknown member") << head + "\"productId\": 1, \"slots\": []}" << "'slots' is not a member";
        // In version 2 the words are named "words"; "memory" is accepted under version 1 only, so
        // the version decides which name is valid.
        QTest::newRow("words under the old name") << QByteArray("{\"format\": \"keravon-backup\", \"version\": 2, \"serial\": 10000001, \"typeCode\": 2, \"productId\": 1, \"memory\": [], \"counters\": []}") << "'memory' is not a member";
        // clang-format on
    }

    void malformedBackupsWriteNothing()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        TempState state(sampleKey());
        // The file is readable by all and still gets as far as its content being examined, unlike
        // a key file of this mode.
        writeFile(state.dir() + "/b.json", text, 0644);
        const Run run = keravon({"restore", state.dir() + "/b.json", "-y"});
        QCOMPARE(run.exitCode, 11);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(state.load() == sampleKey());
    }

    // Every output speaks one vocabulary: camelCase names, sizes named as sizes.
    void outputsShareOneVocabulary()
    {
        TempState state(sampleKey());
        const QString dir = state.dir();
        // The order matters: the backup must exist before the restore reads it, and the counter
        // write between them changes counter 1 from 7 to 2, so the restore has something to put
        // back.
        const QList<QStringList> commands = {{"info"},
                                             {"memory", "read", "-o", dir + "/m.json"},
                                             {"counters", "read", "-o", dir + "/c.json"},
                                             {"backup", "-o", dir + "/b.json"},
                                             {"counters", "write", "--set", "1=2", "-y"},
                                             {"restore", dir + "/b.json", "-y"}};
        // A std::function captured by reference lets the lambda call itself for nested objects.
        // Arrays are not entered, so their elements go unexamined.
        std::function<void(const QJsonObject&, const QString&)> names = [&](const QJsonObject& o,
                                                                            const QString& where) {
            for (auto it = o.begin(); it != o.end(); ++it) {
                // On failure the macro leaves the lambda and not the test; the failure is still
                // recorded, and the walk over the other outputs goes on.
                QVERIFY2(!it.key().contains('_') && it.key()[0].isLower(), qPrintable(where + ": " + it.key()));
                if (it.value().isObject())
                    names(it.value().toObject(), where);
            }
        };
        for (const QStringList& command : commands) {
            const Run run = keravon(QStringList{"--json"} + command);
            QCOMPARE(run.exitCode, 0);
            names(jsonOf(run.out), command.join(' '));
        }
        const QJsonObject info = jsonOf(keravon({"--json", "info"}).out);
        // The sizes are those of the sample key: 256 words, 64 counters and 16 key slots.
        QCOMPARE(info["memoryWords"].toInt(), 256);
        QCOMPARE(info["counterCount"].toInt(), 64);
        QCOMPARE(info["keySlotCount"].toInt(), 16);
        // The number of counters has the same name here as in info, so a script can read either
        // output with one lookup.
        QCOMPARE(jsonOf(keravon({"--json", "counters", "read", "-o", dir + "/c.json"}).out)["counterCount"].toInt(),
                 64);
    }

    // A mistyped command line says what is wrong in words a person can act on.
    void mistypedCommandLines_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QStringList>("args");
        // The message is the beginning of the error after "keravon: ". A row that ends in an open
        // bracket stops there, leaving out what follows.
        QTest::addColumn<QString>("message");
        QTest::newRow("a command misspelt") << QStringList{"memroy", "read"}
                                            << "'memroy' is not a command of keravon; did you mean 'memory'?";
        QTest::newRow("a subcommand misspelt") << QStringList{"memory", "raed"}
                                               << "'raed' is not a command of keravon memory; did you mean 'read'?";
        // Nothing resembles this word, so no suggestion is expected and the bracket opens straight
        // after the name.
        QTest::newRow("no command near it") << QStringList{"frobnicate"} << "'frobnicate' is not a command of keravon (";
        QTest::newRow("a negative slot") << QStringList{"key", "write", "--slot", "-1", "--key-stdin"}
                                         << "--slot: a slot number (0, 1, 2, ...) is expected";
        // --out belongs to key generate, while memory read takes -o. An option is judged for the
        // command it is given to, not for keravon as a whole.
        QTest::newRow("an option of another command") << QStringList{"memory", "read", "--out", "x"}
                                                      << "--out is not an option of keravon memory read";
        // The position counts: before the command only the options of keravon itself are accepted,
        // even if the command that follows has this one.
        QTest::newRow("a command's option before it") << QStringList{"--records", "r.sqlite", "records", "list"}
                                                      << "--records is not an option of keravon (";
        QTest::newRow("an option misspelt") << QStringList{"memory", "read", "--formt", "json"}
                                            << "--formt is not an option of keravon memory read; did you mean --format?";
        QTest::newRow("a global option misspelt") << QStringList{"--jsno", "info"}
                                                  << "--jsno is not an option of keravon; did you mean --json?";
        QTest::newRow("half a block") << QStringList{"encrypt", "--slot", "1", "1"}
                                      << "a block is two words, WORD0 WORD1 (keravon encrypt --help)";
        QTest::newRow("settle without a loop") << QStringList{"provision", "p.json", "--settle", "5"}
                                               << "--settle requires --loop";
        // clang-format on
    }

    void mistypedCommandLines()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        TempState state(sampleKey());
        const Run run = keravon(args);
        QCOMPARE(run.exitCode, 10);
        QVERIFY2(run.err.startsWith("keravon: " + message), qPrintable(run.err));
        QVERIFY(run.err.size() < 200); // no wall of text, no 309-digit range
        // Some of these lines would write if they were guessed right, so the key must be unchanged
        // after each of them.
        QVERIFY(state.load() == sampleKey());
    }

    // A command's help names the options of keravon that apply to it.
    void helpListsTheOptionsThatApply()
    {
        // Help needs no key, so this test sets up no state.
        const Run run = keravon({"memory", "write", "--help"});
        QCOMPARE(run.exitCode, 0);
        for (const char* option : {"--json", "--yes", "--dry-run", "--no-verify", "--expect-serial"})
            QVERIFY2(run.out.contains(QLatin1String(option)), option);
        QVERIFY(!keravon({"provision", "--help"}).out.contains("INT:INT"));
    }

    // Under --hex what is printed is what is typed back: a product ID, a block through the cipher, a serial.
    void hexOutputTypesBack()
    {
        TempState state(sampleKey());
        QCOMPARE(keravon({"--hex", "product-id", "set", "10", "-y"}).exitCode, 0);
        QCOMPARE(state.load().productId, 16u); // "10" is sixteen under --hex
        // Read without --hex while the product ID is 16; its serial is compared in the last check.
        const QJsonObject info = jsonOf(keravon({"--json", "info"}).out);
        // Cuts out what stands between the label and the end of its line, which is what a person
        // would copy from the screen.
        const QString shown = keravon({"--hex", "info"}).out.section("product ID:", 1).section('\n', 0, 0).trimmed();
        QCOMPARE(shown, QStringLiteral("00000010"));
        QCOMPARE(keravon({"--hex", "product-id", "set", shown, "-y"}).exitCode, 0);
        QCOMPARE(state.load().productId, 16u);
        // The block is given once as padded digits without a prefix and once with 0x, and both
        // must be read as hexadecimal: 10 and 11. The second word of the output ends with the
        // newline, so it is trimmed before it is typed back.
        const QStringList block = keravon({"--hex", "encrypt", "--slot", "1", "0000000A", "0xB"}).out.split(' ');
        QCOMPARE(block.size(), 2);
        const Run back = keravon({"--hex", "decrypt", "--slot", "1", block[0].trimmed(), block[1].trimmed()});
        QCOMPARE(back.exitCode, 0);
        QCOMPARE(back.out, QStringLiteral("0000000A 0000000B\n"));
        // A serial is an identity: shown and read in decimal whatever --hex says (or typed with 0x).
        const QString serial = keravon({"--hex", "info"}).out.section("serial:", 1).section('\n', 0, 0).trimmed();
        QCOMPARE(serial, QString::number(sampleKey().config.SerialNumber));
        // Here "ff" is hexadecimal and the serial is not. Read as hexadecimal, 10000001 would be
        // 268435457 and the command would end with 13.
        QCOMPARE(keravon({"--hex", "--expect-serial", serial, "counters", "write", "--set", "2=ff", "-y"}).exitCode, 0);
        const QString hexSerial = "0x" + QString::number(sampleKey().config.SerialNumber, 16);
        QCOMPARE(keravon({"--hex", "--expect-serial", hexSerial, "counters", "write", "--set", "2=fe", "-y"}).exitCode,
                 0);
        // The message repeats 12, not 18, which shows that the expected serial was read in decimal
        // under --hex.
        const Run other = keravon({"--hex", "--expect-serial", "12", "info"});
        QCOMPARE(other.exitCode, 13);
        QVERIFY2(other.err.contains("has serial " + serial + ", not 12"), qPrintable(other.err));
        // The previous command left 254 in counter 2, so 255 shows that this one wrote.
        QCOMPARE(keravon({"--hex", "counters", "write", "--set", "2=ff", "-y"}).exitCode, 0);
        QCOMPARE(state.load().counters[2], 255u);
        QCOMPARE(info["serial"].toInteger(), sampleKey().config.SerialNumber);
    }

    // The key a command is meant for, by its serial; and the form a file is written in when its name says
    // none.
    void theRightKeyInTheRightForm()
    {
        TempState state(sampleKey());
        const QString serial = QString::number(sampleKey().config.SerialNumber);
        QCOMPARE(keravon({"--expect-serial", serial, "counters", "write", "--set", "1=2", "-y"}).exitCode, 0);
        QCOMPARE(state.load().counters[1], 2u);
        const Run refused = keravon({"--expect-serial", "5", "counters", "write", "--set", "1=3", "-y"});
        // The refusal names both serials, so an operator can see which key is in place, and says
        // that the key was left alone.
        QVERIFY2(refused.err.contains("the attached key has serial " + serial +
                                      ", not 5; nothing was read from it or written to it"),
                 qPrintable(refused.err));
        const Run read = keravon({"--expect-serial", "5", "info"}); // a read is refused in the words of a read too
        QCOMPARE(read.exitCode, 13);
        QVERIFY2(read.err.contains(", not 5; nothing was read from it or written to it"), qPrintable(read.err));
        // One name has no suffix and the other a suffix that stands for no form. The write further
        // down has just as little to go by and must still take the file.
        for (const char* name : {"image", "image.txt"}) {
            QCOMPARE(keravon({"memory", "read", "-o", state.dir() + "/" + QString::fromLatin1(name)}).exitCode, 0);
            QFile file(state.dir() + "/" + QString::fromLatin1(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll().startsWith("{")); // JSON when the name says nothing
            QCOMPARE(keravon({"memory", "write", state.dir() + "/" + QString::fromLatin1(name), "-y"}).exitCode, 0);
        }
    }

    void exitCodes()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        keysim::KeyState key = sampleKey();
        // removeAll returns how many entries it took out, so a single call both detects the marker
        // and keeps it away from keravon.
        if (args.removeAll("DETACH"))
            key.attached = false;
        // 99 lies outside the device's codes 1 to 8, so keravon has to report it without a text of
        // its own for it.
        if (args.removeAll("FAULT99"))
            key.faults.push_back({keysim::Call::ReadConfig, std::nullopt, 99});
        TempState state(key);
        const Run run = keravon(args);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY(run.err.startsWith("keravon: "));
        // The same command is run again with --json and must give the same code in the error
        // object. That works because a refused command leaves nothing behind that could change the
        // second run.
        const Run json = keravon(QStringList{"--json"} + args);
        QCOMPARE(jsonOf(json.err)["exitCode"].toInt(), exitCode);
        // The comparison is with the key as prepared, detached or with its fault, and not with a
        // fresh sample key.
        QVERIFY(state.load() == key);
    }

    // A long action shows its progress on a terminal (here the pseudo-terminal of script(1)), never in JSON.
    void progressOnATerminalOnly_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }

    void progressOnATerminalOnly()
    {
        QFETCH(bool, json);
        // A child started by QProcess writes to a pipe, where no progress is expected; script
        // gives it a terminal.
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("script(1) is not installed");
        keysim::KeyState key = sampleKey();
        key.latencyMs = 40; // 16 blocks take longer than the moment after which progress shows
        TempState state(key);
        const QString command = QStringLiteral(KERAVON_PATH) + " --simulated" + (json ? " --json" : "") +
                                " memory read -o " + state.dir() + "/m.json";
        QProcess p;
        // -c takes the command as one string, -q leaves out script's own messages, and -e passes
        // on the command's exit code, without which the check below would see script's own. The
        // recording goes to /dev/null.
        p.start(script, {"-qec", command, "/dev/null"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // On the pseudo-terminal both streams of keravon arrive together, so this also sees
        // progress written to the error stream.
        const QString tty = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(tty.contains("reading block 16 of 16"), !json);
    }

    // Given is given: an empty, blank or padded serial (a script's unset variable) is refused, never "any key".
    void anEmptyExpectedSerialIsRefused_data()
    {
        QTest::addColumn<QString>("serial");
        // Without its blanks, the padded serial is that of the attached key. It must still be
        // refused, so the blanks are not trimmed away.
        for (const char* serial : {"", " ", " 10000001", "10000001 ", "abc"})
            QTest::newRow(qPrintable("'" + QString(serial) + "'")) << QString(serial);
    }

    void anEmptyExpectedSerialIsRefused()
    {
        QFETCH(QString, serial);
        TempState state(sampleKey());
        // With -y given and 7 a valid product ID, the serial is the one thing that can stop this
        // write.
        const Run run = keravon({"--expect-serial", serial, "product-id", "set", "7", "-y"});
        QCOMPARE(run.exitCode, 10);
        QVERIFY2(run.err.contains("--expect-serial takes a serial number"), qPrintable(run.err));
        QVERIFY(state.load() == sampleKey());
    }

    // The key is swapped while the question waits on a terminal, and the operator answers y: the key put in
    // is not written, and the command says which key is attached.
    void aKeySwappedWhileTheQuestionWaitsIsNotWritten()
    {
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (script.isEmpty())
            QSKIP("script(1) is not installed");
        keysim::KeyState key = sampleKey();
        key.config.SerialNumber = 501;
        // The tray holds one further key with serial 502, which attachNext puts in place of 501.
        key.tray = keysim::Tray{4660, false, {keysim::TrayKey{502, {}}}};
        TempState state(key);
        QProcess p;
        // The expected serial matches when the command starts, so it gets as far as its question.
        // There is no --yes, as the question is what makes it wait.
        p.start(script, {"-qec", QStringLiteral(KERAVON_PATH) + " --simulated --expect-serial 501 product-id set 4661",
                         "/dev/null"});
        QByteArray screen;
        // The prompt may arrive in several pieces, so they are collected until it is complete. Ten
        // seconds without output end the loop as well.
        while (!screen.contains("[y/N]") && p.waitForReadyRead(10000))
            screen += p.readAllStandardOutput();
        QVERIFY2(screen.contains("serial 501") || screen.contains("[y/N]"), screen.constData());
        // The swap has to happen after the prompt and before the answer: earlier, the first check
        // of the serial would refuse the key and no question would be asked.
        keysim::KeyState swapped = state.load();
        QVERIFY(keysim::attachNext(swapped));
        state.save(swapped);
        // Loaded again after saving, so the comparison at the end is with what was stored for the
        // second key.
        const keysim::KeyState second = state.load();
        p.write("y\n");
        QVERIFY(p.waitForFinished(30000));
        screen += p.readAllStandardOutput();
        QCOMPARE(p.exitCode(), 13);
        // The serial is checked again after the answer, and the message covers both keys because
        // the operator cannot know which one was meant to be written.
        QVERIFY2(screen.contains("has serial 502, not 501") && screen.contains("nothing was written to either key"),
                 screen.constData());
        QVERIFY(state.load() == second);
        QCOMPARE(second.productId, 4660u);
    }

    // A reader that went away before the output was written: exit 17, as for any output that is lost.
    void aClosedPipeIsALostOutput_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("memory read") << "memory read";
        QTest::newRow("counters read -o -") << "counters read -o -";
        QTest::newRow("backup -o -") << "backup -o -";
    }

    void aClosedPipeIsALostOutput()
    {
        QFETCH(QString, command);
        keysim::KeyState key = sampleKey();
        key.latencyMs = 5; // the reader has gone by the time the result is written
        TempState state(key);
        // PIPESTATUS needs bash and holds the exit code of keravon, whereas the pipeline's own
        // would be the 0 of true. true ends without reading anything. Death by SIGPIPE would show
        // as 141, so 17 means that keravon handled the failed write itself.
        const Run run =
            runProgram(QStringLiteral("bash"), {"-c", QStringLiteral(KERAVON_PATH) + " --simulated " + command +
                                                          " | true; echo \"exit ${PIPESTATUS[0]}\""});
        QVERIFY2(run.out.contains("exit 17"), qPrintable(run.out + run.err));
        QVERIFY2(run.err.contains("cannot write the output"), qPrintable(run.err));
    }

    void lostOutputIsAFailure()
    {
        TempState state(sampleKey());
        QProcess p;
        // Writes to /dev/full fail as on a full disk. With buffered output that may show only at
        // the flush, so the program has to check the end of its output and not just its print
        // calls.
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        // Started directly, because the standard output has to be redirected to a device before
        // the process begins.
        p.start(QStringLiteral(KERAVON_PATH), {"--simulated", "memory", "read"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 17);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains("cannot write the output"));
    }

    void germanTexts()
    {
        TempState state(sampleKey());
        // Two languages meet in one line, and the quotes mark which part comes from the key's
        // texts.
        const Run run = keravon({"--lang", "de", "counters", "write", "--set", "1=1", "-y"});
        // The key's text in quotes, the rest of the line keravon's own English.
        QVERIFY2(run.out.startsWith("\"Zähler erfolgreich geschrieben!\" 1 counter (read back and verified)"),
                 qPrintable(run.out));
        // The key is detached to reach an error as well: the translated text must also appear in
        // quotes there, after English words that name the step that failed.
        keysim::KeyState key = sampleKey();
        key.attached = false;
        state.save(key);
        QVERIFY(keravon({"--lang", "de", "info"}).err.contains("looking up the key: \"Keravon nicht gefunden!\""));
    }
};

// No application object is needed: the tests use no widgets, and QProcess is driven by its waiting
// calls without an event loop.
QTEST_APPLESS_MAIN(TestKeravon)
#include "tst_keravon.moc"
