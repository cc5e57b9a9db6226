// Writing the product ID, the data memory and the counters through the window, against the fake device.
#include "support/Window.hpp"

#include <QApplication>
#include <QTimer>
#include <QtTest>

namespace {
// Lists the write calls in the order they were sent, each as the call's name and its second
// argument. For KrvWriteData that argument is the first word of the block and for KrvWriteCounter
// the counter's index, so a write of the block holding row 20 gives "KrvWriteData 16". Reads and
// lookups are left out, so a test can compare the list without knowing how often the form looked
// at the key.
QStringList writes(const FakeDevice& device)
{
    QStringList out;
    // Searching backwards from position 0 can match only at the start of the name, so this is a
    // prefix test. A call with fewer than two arguments is listed with -1 instead of reading past
    // the end of args.
    for (const DeviceCall& c : device.calls)
        if (c.name.rfind("KrvWrite", 0) == 0)
            out << QString::fromStdString(c.name) + " " + QString::number(c.args.size() > 1 ? c.args[1] : -1);
    return out;
}
} // namespace

// QtTest runs each private slot as a test, once for each row of the slot with the same name plus
// _data where there is one. Every test builds its own form and fake device, so no key contents,
// answers or statuses carry over. Grid rows in setMemoryCell and setCounterCell count from 1,
// while the words, counters and block starts in the device calls count from 0: row 33 is word 32.
class TestWrite : public QObject {
    Q_OBJECT

private slots:
    void cancelChangesNothing_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("product ID") << 0;
        QTest::newRow("memory") << 1;
        QTest::newRow("counters") << 2;
    }

    // Cancel has to stop each write before the device is touched at all, even for a lookup, and
    // leave the status as it was.
    void cancelChangesNothing()
    {
        QFETCH(int, which);
        Window w;
        // Memory and counters can be written only after a read. Without one the click would bring
        // up the refusal tested in readBeforeWrite instead of the question.
        w->ButtonMemReadClick();
        if (which == 2)
            w->ButtonCntReadClick();
        // The reads above made device calls of their own. They are dropped here so that the empty
        // list checked below speaks of the click alone.
        w.forgetCalls();
        const QString status = w.status();
        w.boxes.answers = {KrvMessageBox::Cancel};
        // The order must match the numbers in the data rows, since which is used as the index.
        QAbstractButton* buttons[] = {w->ButtonWriteProdId, w->ButtonMemWrite, w->ButtonCntWrite};
        Window::click(buttons[which]);
        QCOMPARE(w.boxes.shown.size(), 1);
        QCOMPARE(w.boxes.shown[0].flags, 33);
        QCOMPARE(w.boxes.shown[0].title, QStringLiteral("Keravon Manager: Question"));
        QVERIFY(w.device.calls.empty());
        QCOMPARE(w.status(), status);
    }

    void readBeforeWrite_data()
    {
        QTest::addColumn<bool>("counters");
        QTest::addColumn<bool>("german");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("memory") << false << false << "Before writing memory has to be read!"
                                << "Keravon Manager: Error!";
        QTest::newRow("memory, German") << false << true << "Vor dem Schreiben muss Speicher gelesen werden!"
                                        << "Keravon Manager: Fehler!";
        QTest::newRow("counters") << true << false << "Before writing counters have to be read!"
                                  << "Keravon Manager: Error!";
        QTest::newRow("counters, German") << true << true << "Vor dem Schreiben müssen Zähler gelesen werden!"
                                          << "Keravon Manager: Fehler!";
    }

    // The refusal takes the place of the question: one box comes up, with flags 16 instead of 33,
    // and the device is not called even to look for a key.
    void readBeforeWrite()
    {
        QFETCH(bool, counters);
        QFETCH(bool, german);
        QFETCH(QString, text);
        QFETCH(QString, title);
        Window w;
        if (german)
            w.chooseLanguage(1);
        Window::click(counters ? w->ButtonCntWrite : w->ButtonMemWrite);
        QCOMPARE(w.boxes.shown.size(), 1);
        QCOMPARE(w.boxes.shown[0].text, text);
        QCOMPARE(w.boxes.shown[0].title, title);
        QCOMPARE(w.boxes.shown[0].flags, 16);
        QVERIFY(w.device.calls.empty());
    }

    // The limit is 65535 in both radixes and the text is read in the one in force: FFFF is 65535
    // and passes, while 10000 in hexadecimal is 65536 and fails although the same digits would
    // pass in decimal. The message also gives its limits in the current radix.
    void productId_data()
    {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("message");
        QTest::newRow("65535") << false << "65535" << true << "";
        QTest::newRow("FFFF in hexadecimal") << true << "FFFF" << true << "";
        QTest::newRow("65536") << false << "65536" << false
                               << "Input invalid! Please enter Numbers between 0 and 65535 !";
        QTest::newRow("10000 in hexadecimal")
            << true << "10000" << false << "Input invalid! Please enter Numbers between 00000000 and 0000FFFF !";
    }

    void productId()
    {
        QFETCH(bool, hex);
        QFETCH(QString, typed);
        QFETCH(bool, written);
        QFETCH(QString, message);
        Window w;
        if (hex)
            w.hex();
        // This read gives the form the product ID that the key has at the start, 4660, which the
        // write below has to pass along with the new one.
        w->ButtonGeneralReadClick();
        w.type(w->EditProdId, typed);
        w.forgetCalls();
        w->ButtonWriteProdIdClick();
        QCOMPARE(w.device.count("KrvWriteProductId"), written ? 1 : 0);
        if (written) {
            // The call carries two IDs, first the 4660 from before and then the new 65535.
            // Swapping them would still make exactly one call, so the count above would not
            // notice.
            QCOMPARE(w.device.callsOf("KrvWriteProductId")[0].args, (std::vector<int64_t>{4660, 65535}));
            QCOMPARE(w.status(), QStringLiteral("Product ID successfully written!"));
            // The write leaves the text as it was typed: FFFF is not padded to eight digits until
            // the radix switch below formats it again.
            QCOMPARE(w->EditProdId->text(), typed);
            QCOMPARE(w->productIdField(), 65535u); // the ID the key answers to now
            // Switching to the other radix rewrites the box from the number the form holds, so the
            // right text here shows that this number is 65535 too: "65535" in decimal, "0000FFFF"
            // in hexadecimal.
            w.click(hex ? w->RadioButtonRadixDez : w->RadioButtonRadixHex);
            QCOMPARE(w->EditProdId->text(), hex ? QStringLiteral("65535") : QStringLiteral("0000FFFF"));
        } else {
            // The first box is the confirmation and the second the range message, so the text is
            // checked only after the user has agreed to write.
            QCOMPARE(w.boxes.shown.size(), 2);
            QCOMPARE(w.boxes.shown[1].text, message);
            QCOMPARE(w.status(), QStringLiteral("Keravon found!")); // the last recorded status
        }
    }

    // The two rows fail at different steps, finding the key and writing to it. The status text
    // follows the error code, and both steps must clean up alike.
    void productIdFailures_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("status");
        QTest::newRow("lookup") << "KrvReadProductId" << 1 << "Keravon not found!";
        QTest::newRow("write") << "KrvWriteProductId" << 8 << "Function Parameter invalid!";
    }

    void productIdFailures()
    {
        QFETCH(QString, call);
        QFETCH(int, code);
        QFETCH(QString, status);
        Window w;
        // Memory is read first so that there are displayed values to blank. Otherwise the last two
        // checks would pass without the failure having done anything.
        w->ButtonMemReadClick();
        w.type(w->EditProdId, QStringLiteral("7"));
        w.device.fail(call.toStdString(), code);
        w->ButtonWriteProdIdClick();
        QCOMPARE(w.status(), status);
        QCOMPARE(w->errorCode(), code);
        QVERIFY(!w->memoryRead()); // the displayed values were blanked
        QCOMPARE(w.memoryCell(1), QStringLiteral(" "));
    }

    // Memory goes out in blocks of 16 words, and a row belongs to the block starting at (row - 1)
    // / 16 * 16. Row 20 is word 19, in the block at 16. Rows 1 and 16 are words 0 and 15 and share
    // block 0, so they cost one call, and row 256 is word 255 in the last block, at 240.
    void memoryWritesOnlyChangedBlocks_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QList<int>>("changedRows");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing changed") << QList<int>{} << QStringList{};
        QTest::newRow("row 20") << QList<int>{20} << QStringList{"KrvWriteData 16"};
        QTest::newRow("rows 1, 16 and 256") << QList<int>{1, 16, 256} << QStringList{"KrvWriteData 0", "KrvWriteData 240"};
        // clang-format on
    }

    // With nothing changed no call is made, yet the write still ends with the success status.
    void memoryWritesOnlyChangedBlocks()
    {
        QFETCH(QList<int>, changedRows);
        QFETCH(QStringList, expected);
        Window w;
        w->ButtonMemReadClick();
        w.forgetCalls();
        for (int row : changedRows)
            w.setMemoryCell(row, QString::number(7000 + row));
        w->ButtonMemWriteClick();
        QCOMPARE(writes(w.device), expected);
        // One changed word still sends its whole block: the third argument, the number of words,
        // is 16 in each call.
        for (const DeviceCall& c : w.device.callsOf("KrvWriteData"))
            QCOMPARE(c.args[2], int64_t{16});
        QCOMPARE(w.status(), QStringLiteral("Data successful written!"));
        // The new value must reach both the key and the form's image of it. If the image lagged
        // behind, the next write would compare against old words and send the block again.
        for (int row : changedRows) {
            QCOMPARE(w->memoryWord(row - 1), static_cast<uint32_t>(7000 + row));
            QCOMPARE(w.device.memory[static_cast<size_t>(row - 1)], static_cast<uint32_t>(7000 + row));
        }
    }

    // Row 1 is valid and changed, and the bad cell stands in the last row. That block 0 is not
    // sent shows that all cells are parsed before the first block goes out, so a bad entry cannot
    // leave the key half written.
    void rejectedCellWritesNothing()
    {
        Window w;
        w->ButtonMemReadClick();
        w.forgetCalls();
        w.setMemoryCell(1, QStringLiteral("1"));
        // This is 2 to the power of 32, one more than a 32-bit word can hold.
        w.setMemoryCell(256, QStringLiteral("4294967296"));
        w->ButtonMemWriteClick();
        QCOMPARE(w.device.count("KrvWriteData"), 0);
        QCOMPARE(w.boxes.shown.size(), 2);
        QCOMPARE(w.boxes.shown[1].text,
                 QStringLiteral("Input invalid! Please enter Numbers between 0 and 4294967295 !"));
        // The progress status is set before the cells are parsed and stays after the rejection.
        QCOMPARE(w.status(), QStringLiteral("Writing Data ..."));
        // The image still has the old 0 although the cell shows 1. The words typed are not taken
        // over when the write is refused.
        QCOMPARE(w->memoryWord(0), 0u);
    }

    // Words after the last whole block cannot be moved by 16-word calls: their rows take no input and a
    // write leaves them out.
    void wordsAfterTheLastWholeBlockTakeNoInput()
    {
        Window w;
        // 40 words make two whole blocks, 32 words, with 8 left over. Rows 1 to 32 stay editable,
        // and rows 33 to 40 are locked and show a blank.
        w.device.config.MemorySize = 40;
        w->ButtonMemReadClick();
        w.forgetCalls();
        for (int row = 1; row <= 40; ++row) {
            const QTableWidgetItem* item = w->StringGrid1->item(row - 1, 1);
            QCOMPARE(bool(item->flags() & Qt::ItemIsEditable), row <= 32);
            if (row > 32)
                QCOMPARE(item->text(), QStringLiteral(" "));
        }
        // Row 20 lies in the second block. The write succeeds although rows 33 to 40 are blank, so
        // those rows are not parsed either; a blank there would otherwise be rejected as no
        // number.
        w.setMemoryCell(20, QStringLiteral("99"));
        w->ButtonMemWriteClick();
        QCOMPARE(writes(w.device), QStringList{"KrvWriteData 16"});
        QCOMPARE(w.boxes.shown.size(), 1); // the confirmation only
        QCOMPARE(w.status(), QStringLiteral("Data successful written!"));

        // A key with whole blocks only makes every row editable again.
        w.device.config.MemorySize = 256;
        w->ButtonMemReadClick();
        // Index 35 is row 36, one of the rows locked above, so the lock has to be lifted by a read
        // and not only set by one.
        QVERIFY(w->StringGrid1->item(35, 1)->flags() & Qt::ItemIsEditable);
    }

    void modelOneRefusedBeforeAnyCellIsParsed_data()
    {
        QTest::addColumn<bool>("counters");
        QTest::newRow("memory") << false;
        QTest::newRow("counters") << true;
    }

    // Both grids get a text that cannot be parsed. If parsing came before the check of the key's
    // type, a second box with the input message would appear.
    void modelOneRefusedBeforeAnyCellIsParsed()
    {
        QFETCH(bool, counters);
        Window w;
        Window::click(counters ? w->ButtonCntRead : w->ButtonMemRead);
        // The type changes only after the read, because the write needs a completed read before it
        // gets as far as asking the key.
        w.device.config.TypeCode = 1;
        w.setMemoryCell(1, QStringLiteral("bad"));
        w.setCounterCell(1, QStringLiteral("bad"));
        w.forgetCalls();
        Window::click(counters ? w->ButtonCntWrite : w->ButtonMemWrite);
        QCOMPARE(w.boxes.shown.size(), 1); // the confirmation only
        QCOMPARE(w.status(), QStringLiteral("Function not supported by attached Modul!"));
        QVERIFY(!w.device.anyWrite());
    }

    void lookupAndConfigurationFailures_data()
    {
        QTest::addColumn<bool>("counters");
        QTest::addColumn<QString>("call");
        QTest::newRow("memory, lookup") << false << "KrvReadProductId";
        QTest::newRow("memory, configuration") << false << "KrvReadConfig";
        QTest::newRow("counters, lookup") << true << "KrvReadProductId";
        QTest::newRow("counters, configuration") << true << "KrvReadConfig";
    }

    // Failing to find the key or to read its configuration ends the write before anything is sent.
    // Unlike a failed write of the product ID, it keeps the displayed values, so the user's
    // entries survive and the write can be tried again.
    void lookupAndConfigurationFailures()
    {
        QFETCH(bool, counters);
        QFETCH(QString, call);
        Window w;
        Window::click(counters ? w->ButtonCntRead : w->ButtonMemRead);
        w.device.fail(call.toStdString(), 4);
        Window::click(counters ? w->ButtonCntWrite : w->ButtonMemWrite);
        QCOMPARE(w.status(), QStringLiteral("LPT-Port not found!"));
        QCOMPARE(w->errorCode(), 4);
        QVERIFY(!w.device.anyWrite());
        QVERIFY(counters ? w->countersRead() : w->memoryRead()); // nothing blanked
    }

    // Rows 1, 33 and 65 put one change in each of the blocks at 0, 32 and 64. The block at 32
    // fails, so the one at 64 is never tried.
    void failingBlockStopsTheWrite()
    {
        Window w;
        w->ButtonMemReadClick();
        w.setMemoryCell(1, QStringLiteral("1"));
        w.setMemoryCell(33, QStringLiteral("2"));
        w.setMemoryCell(65, QStringLiteral("3"));
        // The last argument limits the fault to the call whose block starts at 32, so block 0
        // still succeeds.
        w.device.fail("KrvWriteData", 3, 32);
        w->ButtonMemWriteClick();
        QCOMPARE(writes(w.device), (QStringList{"KrvWriteData 0", "KrvWriteData 32"}));
        QCOMPARE(w.status(), QStringLiteral("Write Error!"));
        // The image follows the key block by block: word 0 was written and is taken over, while
        // word 32 keeps its old 0 and so still counts as changed at the next write.
        QCOMPARE(w->memoryWord(0), 1u);
        QCOMPARE(w->memoryWord(32), 0u);
        // A language switch shows the last recorded status again, translated. The write error is
        // not recorded, so the progress text comes back in its place.
        w.chooseLanguage(1);
        QCOMPARE(w.status(), QStringLiteral("Schreibe Daten ..."));
    }

    void countersWithProgressInHexadecimal()
    {
        Window w;
        // Eleven counters give the last one the index 10, the first with two digits. The progress
        // text must show it in decimal even though the form is in hexadecimal, where it would be
        // A.
        w.device.config.CounterCount = 11;
        w.hex();
        w->ButtonCntReadClick();
        w.setCounterCell(11, QStringLiteral("FFFFFFFF"));
        QStringList seen;
        // The script runs on each device call, so it sees the status as it stands while that
        // counter is being written. Returning nullopt lets the fake carry out the call as usual,
        // which is why the counter really holds the new value afterwards.
        w.device.script = [&](const DeviceCall& c) -> std::optional<int32_t> {
            if (c.name == "KrvWriteCounter")
                seen << w.status();
            return std::nullopt;
        };
        w->ButtonCntWriteClick();
        // All eleven counters are sent although only one was edited. Counters have no comparison
        // with the image as memory blocks do.
        QCOMPARE(seen.size(), 11);
        QCOMPARE(seen[0], QStringLiteral("Writing Counter 0 ..."));
        QCOMPARE(seen[3], QStringLiteral("Writing Counter 3 ..."));
        QCOMPARE(seen[10], QStringLiteral("Writing Counter 10 ..."));
        QCOMPARE(w.device.counters[10], 0xFFFFFFFFu);
        QCOMPARE(w.status(), QStringLiteral("Counter successfully written!"));
        w.dec();
        QCOMPARE(w.counterCell(11), QStringLiteral("4294967295")); // the image holds the values written
        QCOMPARE(w->counterWord(10), 0xFFFFFFFFu);
    }

    // Of four counters the one at index 2 fails. It is still in the list because the call was
    // made, and index 3 is never tried.
    void failingCounterStopsTheWrite()
    {
        Window w;
        w.device.config.CounterCount = 4;
        w->ButtonCntReadClick();
        w.device.fail("KrvWriteCounter", 2, 2);
        w->ButtonCntWriteClick();
        QCOMPARE(writes(w.device), (QStringList{"KrvWriteCounter 0", "KrvWriteCounter 1", "KrvWriteCounter 2"}));
        QCOMPARE(w.status(), QStringLiteral("Write Error!"));
        // Neither the write error nor the counter progress is recorded, so the switch goes back to
        // the status of the read. After a failed memory write it is the progress text that
        // returns.
        w.chooseLanguage(1);
        QCOMPARE(w.status(), QStringLiteral("Zähler erfolgreich gelesen!"));
    }

    // The bad text is in the last of the 64 counters, and the 63 valid ones before it are not
    // sent. The status is still that of the read, since counter progress appears only once the
    // counters are being written.
    void rejectedCounterWritesNothing()
    {
        Window w;
        w->ButtonCntReadClick();
        w.setCounterCell(64, QStringLiteral("-1"));
        w->ButtonCntWriteClick();
        QVERIFY(!w.device.anyWrite());
        QCOMPARE(w.status(), QStringLiteral("Counter successfully read!"));
    }

    // The images say what the key held only for the key that was read: another key is written only after
    // a second question that names both serial numbers, and then in whole.
    void anotherKeyAsksFirst_data()
    {
        // The answer column is for the second question. The first, whether to write at all, is
        // answered with OK in each row.
        QTest::addColumn<bool>("counters");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("hex");
        QTest::newRow("memory, OK") << false << int(KrvMessageBox::Ok) << false;
        QTest::newRow("memory, Cancel") << false << int(KrvMessageBox::Cancel) << false;
        QTest::newRow("memory, OK, hexadecimal") << false << int(KrvMessageBox::Ok) << true;
        QTest::newRow("counters, OK") << true << int(KrvMessageBox::Ok) << false;
        QTest::newRow("counters, Cancel") << true << int(KrvMessageBox::Cancel) << false;
    }

    void anotherKeyAsksFirst()
    {
        QFETCH(bool, counters);
        QFETCH(int, answer);
        QFETCH(bool, hex);
        Window w;
        if (hex)
            w.hex();
        counters ? w->ButtonCntReadClick() : w->ButtonMemReadClick();
        const QString status = w.status();
        // Only the serial number changes, from 10000001 to 10000002, and that is enough to count
        // as another key. In hexadecimal the two are 00989681 and 00989682, padded to eight
        // digits.
        w.device.config.SerialNumber = 10000002;
        w.forgetCalls();
        w.boxes.answers = {KrvMessageBox::Ok, answer};
        Window::click(counters ? w->ButtonCntWrite : w->ButtonMemWrite);
        QCOMPARE(w.boxes.shown.size(), 2);
        const QString text = hex ? "The attached key (serial 00989682) is not the key that was read (serial 00989681). "
                                   "Write everything shown to it?"
                                 : "The attached key (serial 10000002) is not the key that was read (serial 10000001). "
                                   "Write everything shown to it?";
        QCOMPARE(w.boxes.shown[1].text, text);
        QCOMPARE(w.boxes.shown[1].title, QStringLiteral("Keravon Manager: Question"));
        QCOMPARE(w.boxes.shown[1].flags, int(KrvMessageBox::QuestionNoByDefault));
        const bool ok = answer == KrvMessageBox::Ok;
        // No cell was edited, so the same key would get no memory block at all. Another key may
        // hold anything, so all 256 words go out as 16 blocks, and the counters as 64 calls. After
        // Cancel nothing is sent and the status is the one from the read.
        QCOMPARE(w.device.count(counters ? "KrvWriteCounter" : "KrvWriteData"), ok ? (counters ? 64 : 16) : 0);
        QCOMPARE(w.status(), ok ? (counters ? QStringLiteral("Counter successfully written!")
                                            : QStringLiteral("Data successful written!"))
                                : status);
    }

    void otherKeyQuestionInGerman()
    {
        Window w;
        w->ButtonMemReadClick();
        w.chooseLanguage(1);
        // In decimal a short serial number is shown without padding, as 7.
        w.device.config.SerialNumber = 7;
        w.boxes.answers = {KrvMessageBox::Ok, KrvMessageBox::Cancel};
        w->ButtonMemWriteClick();
        QCOMPARE(w.boxes.shown[1].text, QStringLiteral("Der angeschlossene Schlüssel (Seriennummer 7) ist nicht der "
                                                       "gelesene Schlüssel (Seriennummer 10000001). Alles Angezeigte "
                                                       "auf ihn schreiben?"));
        QCOMPARE(w.boxes.shown[1].title, QStringLiteral("Keravon Manager: Frage"));
        QVERIFY(!w.device.anyWrite());
    }

    // Every write path takes a text only when it is wholly one number of the radix in force.
    void rejectedTextsWriteNothing_data()
    {
        QTest::addColumn<int>("path"); // 0 product ID, 1 memory cell, 2 counter cell, 3 key word, 4 cipher input
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("text");
        const char* paths[] = {"product ID", "memory", "counter", "key word", "cipher input"};
        // Most of these texts start with digits that a lenient parser would accept before stopping
        // at the first bad character: 12abc would become 12, and 1 000 would become 1. 42B5FCCA is
        // a good number in the other radix only. In the long paste the bad letter is the last of
        // 100001 characters, so the text has to be checked to its end.
        const struct {
            const char* name;
            bool hex;
            QString text;
        } texts[] = {
            {"trailing letters", false, QStringLiteral("12abc")},
            {"0x in decimal", false, QStringLiteral("0x10")},
            {"inner blank", false, QStringLiteral("1 000")},
            {"hex word in decimal", false, QStringLiteral("42B5FCCA")},
            {"trailing letter in hexadecimal", true, QStringLiteral("12G")},
            {"0x alone", true, QStringLiteral("0x")},
            {"long paste ending in a letter", false, QString(99998, QLatin1Char('0')) + QStringLiteral("42x")},
        };
        // Crosses the five paths with the seven texts into 35 rows, named like "memory, inner
        // blank".
        for (int path = 0; path < 5; ++path)
            for (const auto& t : texts)
                QTest::newRow(QByteArray(paths[path]).append(", ").append(t.name).constData())
                    << path << t.hex << t.text;
    }

    void rejectedTextsWriteNothing()
    {
        QFETCH(int, path);
        QFETCH(bool, hex);
        QFETCH(QString, text);
        Window w;
        if (hex)
            w.hex();
        w->ButtonMemReadClick();
        w.forgetCalls();
        w.boxes.shown.clear();
        switch (path) {
        case 0:
            w->EditProdId->setText(text);
            w->ButtonWriteProdIdClick();
            break;
        case 1:
            w.setMemoryCell(5, text);
            w->ButtonMemWriteClick();
            break;
        case 2:
            // The counters need a read of their own. Its calls and boxes are cleared again so that
            // only the write is judged.
            w->ButtonCntReadClick();
            w.forgetCalls();
            w.boxes.shown.clear();
            w.setCounterCell(5, text);
            w->ButtonCntWriteClick();
            break;
        case 3:
            // The other three words are valid, so the bad first one is the only reason for a
            // refusal.
            w->Edit1->setText(text);
            for (QLineEdit* e : {w->Edit2, w->Edit3, w->Edit4})
                e->setText(QStringLiteral("1"));
            w->ButtonWriteKeyClick();
            break;
        default:
            w->EditInDataCrypt0->setText(text);
            w->ButtonEncryptClick();
            break;
        }
        QVERIFY(!w.device.anyWrite());
        // Encrypting is not a write call, so anyWrite would miss a text that got through on the
        // cipher path.
        QCOMPARE(w.device.count("KrvCryptLock"), 0);
        QVERIFY(!w.boxes.shown.isEmpty());
        // Only the start is compared, because the limits that follow differ with the path and the
        // radix.
        QVERIFY(w.boxes.shown.last().text.startsWith("Input invalid! Please enter Numbers between "));
    }

    // A read that failed part-way leaves the unread words and counters blank through a radix switch, so a
    // write can never send values of an earlier read.
    void partFailedReadKeepsUnreadValuesBlank_data()
    {
        QTest::addColumn<bool>("counters");
        QTest::newRow("memory block 2 fails") << false;
        QTest::newRow("counter 5 fails") << true;
    }

    void partFailedReadKeepsUnreadValuesBlank()
    {
        QFETCH(bool, counters);
        Window w;
        // Each word gets its own value, 1000 plus its index, and each counter 500 plus its index.
        // The key is then set to 7 throughout, so a cell shows whether its value came from the
        // first read, from the second or from neither.
        for (size_t i = 0; i < w.device.memory.size(); ++i)
            w.device.memory[i] = 1000 + static_cast<uint32_t>(i);
        for (size_t i = 0; i < w.device.counters.size(); ++i)
            w.device.counters[i] = 500 + static_cast<uint32_t>(i);
        counters ? w->ButtonCntReadClick() : w->ButtonMemReadClick(); // a full read: the image holds old values
        for (uint32_t& word : w.device.memory)
            word = 7;
        for (uint32_t& value : w.device.counters)
            value = 7;
        // The counter with index 5 is row 6, and the block at word 32 is rows 33 to 48.
        if (counters)
            w.device.fail("KrvReadCounter", 8, 5);
        else
            w.device.fail("KrvReadData", 8, 32);
        counters ? w->ButtonCntReadClick() : w->ButtonMemReadClick();
        w.device.clearFaults();
        QCOMPARE(w.status(), QStringLiteral("Read Error!"));
        // Each radix switch writes the cells anew from the image. If the image still had the old
        // words, row 33 would show 1032 again after this.
        w.hex();
        w.dec();
        if (counters) {
            // The counter read stops at its first failure, so everything from row 6 to row 64 is
            // blank.
            QCOMPARE(w.counterCell(5), QStringLiteral("7"));
            QCOMPARE(w.counterCell(6), QStringLiteral(" "));
            QCOMPARE(w.counterCell(64), QStringLiteral(" "));
        } else {
            // The memory read leaves out only the failed block and goes on: row 49, the first of
            // the next block, has its new 7.
            QCOMPARE(w.memoryCell(32), QStringLiteral("7"));
            QCOMPARE(w.memoryCell(33), QStringLiteral(" "));
            QCOMPARE(w.memoryCell(48), QStringLiteral(" "));
            QCOMPARE(w.memoryCell(49), QStringLiteral("7"));
        }
        // Filling one unread cell is not enough: the rest of the block (or the counters) are still blank.
        counters ? w.setCounterCell(6, QStringLiteral("1")) : w.setMemoryCell(33, QStringLiteral("1"));
        w.forgetCalls();
        counters ? w->ButtonCntWriteClick() : w->ButtonMemWriteClick();
        QVERIFY(!w.device.anyWrite());
        QVERIFY(w.boxes.shown.last().text.startsWith("Input invalid!"));
        if (counters)
            return;
        // A block that the read did not reach is written once filled, even with the words the old image held.
        for (int row = 33; row <= 48; ++row)
            w.setMemoryCell(row, QString::number(1000 + row - 1));
        w.forgetCalls();
        w->ButtonMemWriteClick();
        QCOMPARE(writes(w.device), QStringList{"KrvWriteData 32"});
        // Row 41 was filled with 1000 + 41 - 1 = 1040, exactly the word the first read found
        // there. Had the write compared it with that old image, it would have seen no change and
        // the key would still hold 7.
        QCOMPARE(w.device.memory[40], 1040u);
        // Written, the block is held: a second write with nothing changed sends nothing.
        w.forgetCalls();
        Window::click(w->ButtonMemWrite);
        QCOMPARE(writes(w.device), QStringList{});
        QCOMPARE(w.status(), QStringLiteral("Data successful written!"));
    }

    // The question about another key answers no to Enter and to Escape: two habitual Enters write nothing.
    void theOtherKeyQuestionAnswersNoByDefault_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    // Uses the form with real message boxes instead of scripted answers, since what Enter and
    // Escape do depends on the box's default and escape buttons.
    void theOtherKeyQuestionAnswersNoByDefault()
    {
        QFETCH(int, key);
        FakeDevice device;
        TForm1 form(device);
        form.show();
        Window::click(form.ButtonMemRead);
        device.config.SerialNumber = 777;
        device.calls.clear();
        int boxes = 0;
        // Every box that comes up is answered with the key, as a user in a hurry does.
        QTimer typist;
        // The click on the write button does not return while a box is open, but the box runs its
        // own event loop, in which this timer still fires. Ticks with no box open do nothing.
        QObject::connect(&typist, &QTimer::timeout, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ++boxes;
                // The count has already gone up, so 1 means the first box. It always gets Enter,
                // which agrees to write, and the key under test goes to the second.
                QTest::keyClick(box, boxes == 1 ? Qt::Key_Return : static_cast<Qt::Key>(key));
            }
        });
        typist.start(20);
        Window::click(form.ButtonMemWrite);
        typist.stop();
        QCOMPARE(boxes, 2); // the question to write, then the question about the other key
        QVERIFY(!device.anyWrite());
    }

    // A key swapped while the question about another key waits is asked about anew, never written unasked.
    void aKeySwappedDuringTheQuestionIsAskedAbout()
    {
        Window w;
        Window::click(w->ButtonMemRead);
        w.device.config.SerialNumber = 10000002;
        w.forgetCalls();
        // OK to writing, OK to the key with serial 10000002, and Cancel to the one that has taken
        // its place.
        w.boxes.answers = {KrvMessageBox::Ok, KrvMessageBox::Ok, KrvMessageBox::Cancel};
        // Runs while a box is up and changes the key only during the question that names 10000002.
        // The OK given there is for that key alone, so the serial number has to be compared again
        // after the answer; otherwise everything would go to 10000003.
        w.boxes.during = [&](const KrvMessageBox::Shown& box) {
            if (box.text.contains("10000002"))
                w.device.config.SerialNumber = 10000003;
        };
        Window::click(w->ButtonMemWrite);
        QCOMPARE(w.boxes.shown.size(), 3);
        QVERIFY(w.boxes.shown[2].text.startsWith("The attached key (serial 10000003) is not the key that was read"));
        QVERIFY(!w.device.anyWrite());
    }

    void aKeyReportingMoreThanTheGridHoldsIsRejected()
    {
        Window w;
        w.device.config.MemorySize = 40;
        w->ButtonMemReadClick();
        // The serial number stays the same, so there is no question about another key. The larger
        // size makes the write look at rows that the read did not fill, and these are rejected as
        // input instead of being sent as some value.
        w.device.config.MemorySize = 4294967295u;
        w->ButtonMemWriteClick();
        QVERIFY(!w.device.anyWrite());
        QCOMPARE(w.boxes.shown.size(), 2); // row 41 is past the grid and reads as empty
        QVERIFY(w.boxes.shown[1].text.startsWith("Input invalid!"));
    }

    // The sizes a key reports are cut to what the images hold, 64 counters and 256 words, so a
    // count of 1000 never leads to an index beyond them.
    void aKeyReportingHugeSizesIsWrittenWithinTheImages()
    {
        Window w;
        w->ButtonMemReadClick();
        w->ButtonCntReadClick();
        w.device.config.CounterCount = 1000;
        w->ButtonCntWriteClick();
        QCOMPARE(w.device.count("KrvWriteCounter"), 64);
        w->ButtonMemReadClick();
        w.device.config.MemorySize = 1000;
        w.setMemoryCell(256, QStringLiteral("5"));
        w.forgetCalls();
        w->ButtonMemWriteClick();
        // 1000 words would make 62 whole blocks. Only the block at 240, which holds the edited row
        // 256, is sent, and nothing beyond word 255.
        QCOMPARE(writes(w.device), QStringList{"KrvWriteData 240"});
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same translation
// unit.
QTEST_MAIN(TestWrite)
#include "tst_write.moc"
