// keravon's lines in a language whose catalogue marks every text ("[!! text !!]"): each line a writing or
// reading command prints, done or refused, a key swapped or pulled out, a call failing, is said through the
// catalogues, with no word outside the marks.
#include "cli/Commands.hpp"
#include "cli/KeyCommands.hpp"
#include "cli/LicenceCommands.hpp"
#include "cli/Output.hpp"
#include "cli/Provision.hpp"
#include "cli/UpdateApply.hpp"
#include "engine/Backup.hpp"
#include "engine/ImageFile.hpp"
#include "engine/KeyFile.hpp"
#include "records/Records.hpp"
#include "support/PseudoCatalogue.hpp"
#include "support/Quietly.hpp"
#include "support/TrayDevice.hpp"
#include "support/Updates.hpp"
#include "text/Speech.hpp"
#include "update/FieldUpdate.hpp"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

keysim::KeyState key(uint32_t serial)
{
    keysim::KeyState k = trayKey(serial, 64, 8);
    k.memory.assign(64, serial);
    return k;
}

std::vector<uint32_t> image()
{
    std::vector<uint32_t> words(64);
    for (uint32_t i = 0; i < 64; ++i)
        words[i] = 0x70000000 + i;
    return words;
}

struct Bench {
    TrayDevice tray;
    QTemporaryDir dir;
    cli::Global global;
    Bench()
    {
        tray.keys = {key(501), key(502)};
        global.yes = true;
    }
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    void save(const char* name, const std::string& text) const
    {
        writeFile(QString::fromStdString(path(name)), QByteArray::fromStdString(text), 0644);
    }
    // Swaps the key for the other before the write call number `n` (0: the first).
    void swapBeforeWrite(int n)
    {
        tray.before = [this, n](int) {
            if (tray.writesFrom(0) == n && tray.attached == 0 && !tray.log.empty() && tray.log.back()[0] == 'G')
                tray.swapTo(1);
        };
    }
};

using Command = std::function<int(Bench&, const cli::Output&)>;

int memoryWrite(Bench& b, const cli::Output& out)
{
    b.save("m.json", imagefile::encode({imagefile::Kind::Memory, 501u, 4660u, image()}, imagefile::Format::Json));
    return cli::memoryWrite(b.tray, out, {b.path("m.json"), "", false, false, {}});
}

int restore(Bench& b, const cli::Output& out)
{
    b.save("b.json", backup::encode({501, 2, "2", 4661, image(), std::vector<uint32_t>(8, 7)}));
    return cli::restoreKey(b.tray, out, {b.path("b.json"), "", false, false, {}});
}

// An update for key 501 that sets one word, checked by the key with the slot 2 key of zeros.
update::Update updateFor501(uint32_t serial = 501)
{
    const keysim::KeyState k = key(501);
    const update::CoveredState before{k.productId, k.memory, k.counters};
    update::CoveredState after = before;
    after.memory[5] = 5555;
    return madeUpdate(serial, before, after, {0, 0, 0, 0}, 2, 1);
}

// A profile of the memory's serial, a number drawn, a counter and a slot's key, issued into an SQLite record
// with a log of its keys (keys.log); `serialAt` the word the serial is written to.
int provisionKey(Bench& b, const cli::Output& out, int serialAt = 0)
{
    b.save("slot1.key", "0x11111111 2 3 4\n");
    QFile::setPermissions(QString::fromStdString(b.path("slot1.key")), QFile::ReadOwner | QFile::WriteOwner);
    b.save("profile.json",
           R"({"format": "keravon-profile", "version": 1, "name": "Product W", "productId": 4660,
 "fields": [{"address": )" +
               std::to_string(serialAt) +
               R"(, "kind": "serial"}, {"address": 1, "kind": "sequence", "sequence": "licence", "first": 900}],
 "counters": [5, 6, 7], "slots": [{"slot": 1, "keyFile": "slot1.key"}]})");
    cli::ProvisionOptions o;
    o.profile = b.path("profile.json");
    o.records = b.path("issued.sqlite");
    o.log = b.path("keys.log");
    o.newRecord = true;
    o.station = "bench";
    return cli::provision(b.tray, out, o);
}

int updateApply(Bench& b, const cli::Output& out, const update::Update& u)
{
    b.save("501-1.keravon-update", update::encode(u));
    return cli::updateApply(b.tray, out, b.path("501-1.keravon-update"));
}

} // namespace

Q_DECLARE_METATYPE(Command)

class TestCliWords : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        const QString qm = pseudoCatalogue(m_dir.path());
        QVERIFY(!qm.isEmpty());
        QFile file(qm);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        std::optional<text::Catalogue> pseudo = text::Catalogue::read(
            {reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size())});
        QVERIFY(pseudo);
        text::speakFrom(std::move(*pseudo));
    }

    void cleanupTestCase() { text::speak("en"); }

    // Every command's help: its description, its options', the footer, and the help's own words (Usage, the
    // groups' names); what is left is the commands' and options' names and the values' placeholders (FILE).
    void theHelpGoesThroughTheCatalogues()
    {
        const cli::CommandLine line;
        QStringList unmarked;
        std::vector<const CLI::App*> commands = {&line.app};
        while (!commands.empty()) {
            const CLI::App* cmd = commands.back();
            commands.pop_back();
            QString help = QString::fromStdString(cmd->help());
            // What is data in a help: the values' placeholders (FILE), CLI11's counts (x 2, (2x)) and sets
            // ({en,de}), short options, and the commands' names where they stand (the usage line, a listing).
            static const QRegularExpression kData(
                QStringLiteral("\\b[A-Z][A-Z0-9_]+\\b|\\bx \\d+|\\(\\d+x\\)|:?\\{[^}]*\\}|(?<![-\\w])-[a-z]\\b"));
            help.remove(kData);
            for (const CLI::App* c = cmd; c; c = c->get_parent())
                help.remove(QRegularExpression(
                    "(?<=: )\\S*\\b" + QRegularExpression::escape(QString::fromStdString(c->get_name())) + "\\b"));
            for (const CLI::App* sub : cmd->get_subcommands([](const CLI::App*) { return true; })) {
                help.remove(QRegularExpression(
                    "^\\s*" + QRegularExpression::escape(QString::fromStdString(sub->get_name())) + "\\b",
                    QRegularExpression::MultilineOption));
                commands.push_back(sub);
            }
            unmarked << unmarkedIn(help);
        }
        unmarked.removeDuplicates();
        QVERIFY2(unmarked.isEmpty(), qPrintable("not through the catalogues:\n" + unmarked.join('\n')));
    }

    void everyLineGoesThroughTheCatalogues_data()
    {
        QTest::addColumn<Command>("command");
        QTest::newRow("memory write") << Command(memoryWrite);
        QTest::newRow("memory write, nothing differs") << Command([](Bench& b, const cli::Output& out) {
            b.tray.keys[0].memory = image();
            return memoryWrite(b, out);
        });
        QTest::newRow("memory write, the key swapped before the second block")
            << Command([](Bench& b, const cli::Output& out) {
                   b.swapBeforeWrite(1);
                   return memoryWrite(b, out);
               });
        QTest::newRow("memory write, the key pulled out") << Command([](Bench& b, const cli::Output& out) {
            b.tray.before = [&b](int call) {
                if (call == 12)
                    b.tray.pull();
            };
            return memoryWrite(b, out);
        });
        QTest::newRow("memory write, not asked") << Command([](Bench& b, const cli::Output& out) {
            b.global.yes = false;
            return memoryWrite(b, out);
        });
        QTest::newRow("memory write, another key expected") << Command([](Bench& b, const cli::Output& out) {
            b.global.expectedSerial = 502;
            return memoryWrite(b, out);
        });
        QTest::newRow("memory write, the image of another key") << Command([](Bench& b, const cli::Output& out) {
            b.tray.attached = 1;
            return memoryWrite(b, out);
        });
        QTest::newRow("memory write, a damaged image file") << Command([](Bench& b, const cli::Output& out) {
            b.save("m.json", "{\"format\": \"keravon-memory\", \"version\": 1, \"words\": [1, -2]}");
            return cli::memoryWrite(b.tray, out, {b.path("m.json"), "", false, false, {}});
        });
        QTest::newRow("memory read to a file") << Command([](Bench& b, const cli::Output& out) {
            return cli::memoryRead(b.tray, out, {b.path("read.csv"), "", false, false, {}});
        });
        QTest::newRow("memory read, a block fails") << Command([](Bench& b, const cli::Output& out) {
            b.tray.faults = {{'R', 32, statusCode(KeyStatus::PortBusy)}};
            return cli::memoryRead(b.tray, out, {b.path("read.json"), "", false, false, {}});
        });
        QTest::newRow("counters write --set, dry run") << Command([](Bench& b, const cli::Output& out) {
            b.global.dryRun = true;
            return cli::countersWrite(b.tray, out, {"", "", false, false, {"3=33", "5=55"}});
        });
        QTest::newRow("counters write --set") << Command([](Bench& b, const cli::Output& out) {
            return cli::countersWrite(b.tray, out, {"", "", false, false, {"3=33"}});
        });
        QTest::newRow("counters write, a counter given twice") << Command([](Bench& b, const cli::Output& out) {
            return cli::countersWrite(b.tray, out, {"", "", false, false, {"3=33", "3=34"}});
        });
        QTest::newRow("counters write, no counter of the key") << Command([](Bench& b, const cli::Output& out) {
            return cli::countersWrite(b.tray, out, {"", "", false, false, {"30=1"}});
        });
        QTest::newRow("product-id set") << Command(
            [](Bench& b, const cli::Output& out) { return cli::productIdSet(b.tray, out, "4661"); });
        QTest::newRow("product-id set, the write fails") << Command([](Bench& b, const cli::Output& out) {
            b.tray.faults = {{'P', -1, statusCode(KeyStatus::PortBusy)}};
            return cli::productIdSet(b.tray, out, "4661");
        });
        QTest::newRow("key write") << Command([](Bench& b, const cli::Output& out) {
            keyfile::writeNewFile(b.path("slot.key"), {1, 2, 3, 4});
            cli::SlotOptions o;
            o.slot = 2;
            o.keyFile = b.path("slot.key");
            return cli::keyWrite(b.tray, out, o);
        });
        QTest::newRow("key write, a key file of three words") << Command([](Bench& b, const cli::Output& out) {
            b.save("slot.key", "1 2 3\n");
            QFile::setPermissions(QString::fromStdString(b.path("slot.key")), QFile::ReadOwner | QFile::WriteOwner);
            cli::SlotOptions o;
            o.slot = 2;
            o.keyFile = b.path("slot.key");
            return cli::keyWrite(b.tray, out, o);
        });
        QTest::newRow("key write, no such slot") << Command([](Bench& b, const cli::Output& out) {
            keyfile::writeNewFile(b.path("slot.key"), {1, 2, 3, 4});
            cli::SlotOptions o;
            o.slot = 9;
            o.keyFile = b.path("slot.key");
            return cli::keyWrite(b.tray, out, o);
        });
        QTest::newRow("backup") << Command([](Bench& b, const cli::Output& out) {
            return cli::backupKey(b.tray, out, {b.path("backup.json"), "", false, false, {}});
        });
        QTest::newRow("restore") << Command(restore);
        QTest::newRow("restore, a damaged backup") << Command([](Bench& b, const cli::Output& out) {
            b.save("b.json", "{\"format\": \"keravon-backup\", \"version\": 3}");
            return cli::restoreKey(b.tray, out, {b.path("b.json"), "", false, false, {}});
        });
        QTest::newRow("restore, the key swapped before a counter") << Command([](Bench& b, const cli::Output& out) {
            b.swapBeforeWrite(5);
            return restore(b, out);
        });
        QTest::newRow("update apply") << Command(
            [](Bench& b, const cli::Output& out) { return updateApply(b, out, updateFor501()); });
        QTest::newRow("update apply, taken already") << Command([](Bench& b, const cli::Output& out) {
            updateApply(b, out, updateFor501());
            return updateApply(b, out, updateFor501());
        });
        QTest::newRow("update apply, for another key")
            << Command([](Bench& b, const cli::Output& out) { return updateApply(b, out, updateFor501(777)); });
        QTest::newRow("update apply, a damaged file") << Command([](Bench& b, const cli::Output& out) {
            b.save("501-1.keravon-update", "{\"format\": \"keravon-update\"}");
            return cli::updateApply(b.tray, out, b.path("501-1.keravon-update"));
        });
        QTest::newRow("provision") << Command([](Bench& b, const cli::Output& out) { return provisionKey(b, out); });
        QTest::newRow("provision, dry run") << Command([](Bench& b, const cli::Output& out) {
            b.global.dryRun = true;
            return provisionKey(b, out);
        });
        QTest::newRow("provision, issued already") << Command([](Bench& b, const cli::Output& out) {
            provisionKey(b, out);
            return provisionKey(b, out);
        });
        QTest::newRow("provision, the key swapped before the counter") << Command([](Bench& b, const cli::Output& out) {
            b.swapBeforeWrite(1);
            return provisionKey(b, out);
        });
        QTest::newRow("provision, the key pulled out") << Command([](Bench& b, const cli::Output& out) {
            b.tray.before = [&b](int) {
                if (!b.tray.log.empty() && b.tray.log.back()[0] == 'D')
                    b.tray.pull();
            };
            return provisionKey(b, out);
        });
        QTest::newRow("provision, a block fails") << Command([](Bench& b, const cli::Output& out) {
            b.tray.faults = {{'D', 0, statusCode(KeyStatus::PortBusy)}};
            return provisionKey(b, out);
        });
        QTest::newRow("provision, a field past the key's memory")
            << Command([](Bench& b, const cli::Output& out) { return provisionKey(b, out, 300); });
        QTest::newRow("records list, no record there") << Command([](Bench& b, const cli::Output& out) {
            cli::RecordsOptions o;
            o.records = b.path("missing.sqlite");
            return cli::recordsList(out, o);
        });
        QTest::newRow("records list, a file that is no record") << Command([](Bench& b, const cli::Output& out) {
            b.save("notes.sqlite", "");
            cli::RecordsOptions o;
            o.records = b.path("notes.sqlite");
            return cli::recordsList(out, o);
        });
        QTest::newRow("provision, its station's name taken by a live station")
            << Command([](Bench& b, const cli::Output& out) {
                   provisionKey(b, out); // makes the record
                   text::Line error;
                   provision::Join joined = provision::Join::Failed;
                   const std::unique_ptr<provision::Records> other = records::openForStation(
                       b.path("issued.sqlite"), records::Open::Existing, "bench", error, joined);
                   return other ? provisionKey(b, out) : -1;
               });
        QTest::newRow("licence show, none held") << Command(
            [](Bench& b, const cli::Output& out) { return cli::licenceShow(b.tray, out, cli::LicenceCommands{}); });
        QTest::newRow("licence keygen") << Command([](Bench& b, const cli::Output& out) {
            cli::LicenceCommands c;
            c.out = b.path("licence.key");
            return cli::licenceKeygen(out, c);
        });
    }

    void everyLineGoesThroughTheCatalogues()
    {
        QFETCH(Command, command);
        Bench b;
        const cli::Output out(b.global);
        std::string err, printed;
        quietly([&] { return command(b, out); }, &err, &printed);
        const QString lines = QString::fromStdString(printed + err);
        QVERIFY2(!lines.trimmed().isEmpty(), "the command said nothing");
        const QStringList unmarked = unmarkedIn(lines);
        QVERIFY2(unmarked.isEmpty(), qPrintable("not through the catalogues:\n" + unmarked.join('\n')));
    }

    // What a key's result keeps (the log's line, as the record's export and JSON do) is English whatever
    // language the command line speaks, the key's own answer too: a reader of the log, or a program, finds the
    // same words every time.
    void theLogKeepsEnglish_data()
    {
        QTest::addColumn<Command>("command");
        QTest::addColumn<QString>("words"); // "" for a key issued: its line keeps no message
        QTest::newRow("issued") << Command([](Bench& b, const cli::Output& out) { return provisionKey(b, out); }) << "";
        QTest::newRow("a block fails") << Command([](Bench& b, const cli::Output& out) {
            b.tray.faults = {{'D', 0, statusCode(KeyStatus::PortBusy)}};
            return provisionKey(b, out);
        }) << "write memory: \\\"LPT-Port busy!\\\"";
    }

    void theLogKeepsEnglish()
    {
        QFETCH(Command, command);
        QFETCH(QString, words);
        Bench b;
        const cli::Output out(b.global);
        quietly([&] { return command(b, out); });
        QFile log(QString::fromStdString(b.path("keys.log")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString kept = QString::fromUtf8(log.readAll());
        QVERIFY2(kept.contains(words), qPrintable(kept));
        QVERIFY2(!kept.contains(QStringLiteral("[!!")), qPrintable(kept));
    }
};

QTEST_GUILESS_MAIN(TestCliWords)
#include "tst_cliwords.moc"
