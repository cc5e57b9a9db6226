// Reading the key through the three read buttons, against the fake device: what the window shows, which
// calls it makes, and what it keeps.
#include "support/Window.hpp"

#include <QtTest>

namespace {
// One scripted failure: the name of the device call, the position where it fails and the code it
// fails with. The position is a block's first word for KrvReadData and a counter's index for
// KrvReadCounter; -1 means no position, and an empty call means no failure at all.
struct Fault {
    QString call;
    int at;
    int code;
};
} // namespace
// Lets QVariant carry a Fault through the test table. The macro specializes a Qt template, so it
// has to stand at global scope, after the namespace is closed.
Q_DECLARE_METATYPE(Fault)

class TestRead : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs readActions once for each row made here. The values of a row are matched to the
    // columns by position and type, so a new column needs a value at the same place in every row.
    void readActions_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("typeCode");
        // Sizes are signed here and cast to uint32_t before they reach the device, so -1 in a row
        // stands for 4294967295.
        QTest::addColumn<int>("memorySize");
        QTest::addColumn<int>("counterCount");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("status");
        // One KrvReadData call fetches a block of 16 words, so 256 words take 16 calls. Counters
        // are fetched one a call.
        QTest::addColumn<int>("dataCalls");
        QTest::addColumn<int>("counterCalls");
        // Row counts include the heading row: 256 words make 257 rows and 64 counters make 65.
        QTest::addColumn<int>("memoryRows");
        QTest::addColumn<int>("counterRows");
        QTest::addColumn<bool>("memoryRead");
        QTest::addColumn<bool>("countersRead");
        const Fault none{QString(), -1, 0};
        QTest::newRow("properties") << 0 << 2 << 256 << 64 << none << "Keravon found!" << 0 << 0 << 257 << 65
                                    << false << false;
        QTest::newRow("256 words") << 1 << 2 << 256 << 64 << none << "Data successful read!" << 16 << 0 << 257
                                   << 65 << true << false;
        // 40 words hold two whole blocks (40 / 16 = 2), so two calls are expected. They cover 32
        // words at most, and the remaining rows must show a blank.
        QTest::newRow("40 words") << 1 << 3 << 40 << 8 << none << "Data successful read!" << 2 << 0 << 41 << 9
                                  << true << false;
        // A failing block does not end a memory read: all 16 calls are still made, words 32 to 47
        // stay blank and the memory counts as read, although the status reports the error.
        QTest::newRow("third block fails") << 1 << 2 << 256 << 64 << Fault{"KrvReadData", 32, 3} << "Read Error!"
                                           << 16 << 0 << 257 << 65 << true << false;
        // With a single block there is nothing left once it fails, so the memory does not count as
        // read. The grid has still taken the key's size, 16 words and the heading.
        QTest::newRow("only block fails") << 1 << 2 << 16 << 64 << Fault{"KrvReadData", 0, 3} << "Read Error!" << 1
                                          << 0 << 17 << 65 << false << false;
        QTest::newRow("64 counters") << 2 << 4 << 256 << 64 << none << "Counter successfully read!" << 0 << 64
                                     << 257 << 65 << false << true;
        // Unlike a memory read, a counter read stops at its first failure: counters 0 to 3 are
        // asked for, which makes 4 calls, and 4 to 15 are not. The three values already read are
        // enough to count as read.
        QTest::newRow("counter 3 of 16 fails") << 2 << 2 << 256 << 16 << Fault{"KrvReadCounter", 3, 2}
                                               << "Read Error!" << 0 << 4 << 257 << 17 << false << true;
        // An unsupported model is turned away before the grids are sized: the key reports 40 words
        // and 8 counters, yet the rows stay at 257 and 65.
        QTest::newRow("model 1 memory") << 1 << 1 << 40 << 8 << none << "Function not supported by attached Modul!"
                                        << 0 << 0 << 257 << 65 << false << false;
        QTest::newRow("model 1 counters") << 2 << 1 << 40 << 8 << none
                                          << "Function not supported by attached Modul!" << 0 << 0 << 257 << 65
                                          << false << false;
        // A type code outside 1 to 4 gives a blank status rather than the message for an
        // unsupported model, and no data is read.
        QTest::newRow("model 5 memory") << 1 << 5 << 256 << 64 << none << " " << 0 << 0 << 257 << 65 << false
                                        << false;
        QTest::newRow("model 0 counters") << 2 << 0 << 256 << 64 << none << " " << 0 << 0 << 257 << 65 << false
                                          << false;
        QTest::newRow("no key") << 1 << 2 << 256 << 64 << Fault{"KrvReadProductId", -1, 1} << "Keravon not found!"
                                << 0 << 0 << 257 << 65 << false << false;
        QTest::newRow("port busy") << 2 << 2 << 256 << 64 << Fault{"KrvReadProductId", -1, 2} << "LPT-Port busy!"
                                   << 0 << 0 << 257 << 65 << false << false;
        QTest::newRow("configuration fails") << 1 << 2 << 256 << 64 << Fault{"KrvReadConfig", -1, 8} << "Error!"
                                             << 0 << 0 << 257 << 65 << false << false;
        // A key may report sizes past what the tool can hold: it reads and shows at most 256 words, 64 counters.
        QTest::newRow("memory size 1000") << 1 << 2 << 1000 << 64 << none << "Data successful read!" << 16 << 0
                                          << 257 << 65 << true << false;
        QTest::newRow("memory size 4294967295") << 1 << 2 << -1 << 64 << none << "Data successful read!" << 16 << 0
                                                << 257 << 65 << true << false;
        QTest::newRow("counter count 4294967295") << 2 << 2 << 256 << -1 << none << "Counter successfully read!"
                                                  << 0 << 64 << 257 << 65 << false << true;
        // clang-format on
    }

    void readActions()
    {
        QFETCH(int, mode);
        QFETCH(int, typeCode);
        QFETCH(int, memorySize);
        QFETCH(int, counterCount);
        QFETCH(Fault, fault);
        QFETCH(QString, status);
        QFETCH(int, dataCalls);
        QFETCH(int, counterCalls);
        QFETCH(int, memoryRows);
        QFETCH(int, counterRows);
        QFETCH(bool, memoryRead);
        QFETCH(bool, countersRead);
        Window w;
        w.device.config.TypeCode = static_cast<uint32_t>(typeCode);
        w.device.config.MemorySize = static_cast<uint32_t>(memorySize);
        w.device.config.CounterCount = static_cast<uint32_t>(counterCount);
        // Words run from 1000 to 1255 and counters from 5000 to 5063, so a cell's number tells
        // which store and which index it came from.
        for (uint32_t i = 0; i < 256; ++i)
            w.device.memory[i] = 1000 + i;
        for (uint32_t i = 0; i < 64; ++i)
            w.device.counters[i] = 5000 + i;
        if (!fault.call.isEmpty())
            w.device.fail(fault.call.toStdString(), fault.code,
                          fault.at >= 0 ? std::optional<int64_t>(fault.at) : std::nullopt);
        // The order must match the mode column: 0 reads the properties, 1 the memory, 2 the
        // counters.
        QAbstractButton* buttons[] = {w->ButtonGeneralRead, w->ButtonMemRead, w->ButtonCntRead};
        Window::click(buttons[mode]);

        QCOMPARE(w.status(), status);
        QCOMPARE(w.device.count("KrvReadData"), dataCalls);
        QCOMPARE(w.device.count("KrvReadCounter"), counterCalls);
        QCOMPARE(widgets::rowCount(w->StringGrid1), memoryRows);
        QCOMPARE(widgets::rowCount(w->StringGrid2), counterRows);
        QCOMPARE(w->memoryRead(), memoryRead);
        QCOMPARE(w->countersRead(), countersRead);
        // The arguments are the product id, which the fake reports as 4660 unless told otherwise,
        // the first word and the number of words. Blocks must start on a multiple of 16, which the
        // coverage check below relies on.
        for (const DeviceCall& call : w.device.callsOf("KrvReadData")) {
            QCOMPARE(call.args[0], int64_t{4660});
            QCOMPARE(call.args[2], int64_t{16});
            QCOMPARE(call.args[1] % 16, int64_t{0});
        }

        // What the grids show: every word read, blank where a block failed or was never read.
        const auto calls = w.device.callsOf("KrvReadData");
        for (int r = 1; r < memoryRows; ++r) {
            const int word = r - 1;
            // A word counts as read when a call covered it and that call was not the failing one.
            // With the fault at 32, word 31 lies in the block from 16 and shows 1031, while word
            // 32 is blank. Comparing the position alone is enough: faults in other calls either
            // carry -1, which no block starts at, or come with no data calls.
            const bool read = std::any_of(calls.begin(), calls.end(), [&](const DeviceCall& c) {
                return word >= c.args[1] && word < c.args[1] + 16 && c.args[1] != fault.at;
            });
            QCOMPARE(w.memoryCell(r), read ? QString::number(1000 + word) : QStringLiteral(" "));
        }
        for (int r = 1; r < counterRows; ++r) {
            const int counter = r - 1;
            // Counters are expected in order from 0, so the number of calls tells how far the read
            // came. The failing call is counted too: with 4 calls and the fault at 3, counters 0
            // to 2 show values and 3 is blank.
            const bool read = counter < counterCalls && !(fault.call == "KrvReadCounter" && counter >= fault.at);
            QCOMPARE(w.counterCell(r), read ? QString::number(5000 + counter) : QStringLiteral(" "));
        }
    }

    void propertiesShown()
    {
        Window w;
        w.device.productId = 321;
        // The largest 32-bit value would show as -1 if the serial were treated as signed on its
        // way to the window.
        w.device.config.SerialNumber = 4294967295u;
        w.device.config.SoftwareVersion = (2u << 16) | 3u;
        // A version holds its major part in the high 16 bits and its minor part in the low 16. The
        // high half of the hardware version is also the family that typeLabel varies, so 2 here
        // gives the Net in the label below.
        w.device.config.HardwareVersion = (2u << 16) | 10u;
        w.device.config.TypeCode = 3;
        w->ButtonGeneralReadClick();
        QCOMPARE(w->EditProdId->text(), QStringLiteral("321"));
        QCOMPARE(w->Serial->text(), QStringLiteral("4294967295"));
        QCOMPARE(w->SVersion->text(), QStringLiteral("2.03"));
        QCOMPARE(w->HVersion->text(), QStringLiteral("2.10"));
        QCOMPARE(w->ModulTyp->text(), QStringLiteral("Keravon Net Pro"));
        // The radix switch must redraw the serial from what was kept, since no read comes between.
        w.hex();
        QCOMPARE(w->Serial->text(), QStringLiteral("FFFFFFFF"));
        w->ButtonGeneralReadClick();
        QCOMPARE(w->SVersion->text(), QStringLiteral("2.03")); // versions are decimal in either radix
        // 321 is 0x141, padded to eight digits.
        QCOMPARE(w->EditProdId->text(), QStringLiteral("00000141"));
    }

    void typeLabel_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("typeCode");
        QTest::addColumn<QString>("label");
        QTest::newRow("family 1, model 1") << 1 << 1 << "Keravon Lite";
        QTest::newRow("family 3 is family 1") << 3 << 4 << "Keravon Max";
        QTest::newRow("family 2, model 2") << 2 << 2 << "Keravon Net Standard";
        QTest::newRow("other family") << 9 << 2 << "Keravon X Standard";
        // The family's prefix stands alone when the model has no name, so the space at its end is
        // part of the expected text.
        QTest::newRow("model outside 1 to 4") << 1 << 7 << "Keravon ";
    }

    void typeLabel()
    {
        QFETCH(int, family);
        QFETCH(int, typeCode);
        QFETCH(QString, label);
        Window w;
        w.device.config.HardwareVersion = static_cast<uint32_t>(family) << 16;
        w.device.config.TypeCode = static_cast<uint32_t>(typeCode);
        w->ButtonGeneralReadClick();
        QCOMPARE(w->ModulTyp->text(), label);
    }

    void versions_data()
    {
        QTest::addColumn<uint>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("2.03") << ((2u << 16) | 3u) << "2.03";
        // The minor part is padded to at least two digits and not cut: 3 gives 03, 10 stays 10 and
        // 100 stays 100. This keeps 1.10 and 1.100 apart.
        QTest::newRow("1.100") << ((1u << 16) | 100u) << "1.100";
        QTest::newRow("1.10") << ((1u << 16) | 10u) << "1.10";
        QTest::newRow("0.00") << 0u << "0.00";
        QTest::newRow("65535.65535") << 0xFFFFFFFFu << "65535.65535";
    }

    void versions()
    {
        QFETCH(uint, version);
        QFETCH(QString, text);
        // A fresh window for each radix keeps the first pass from leaving anything behind for the
        // second.
        for (bool hex : {false, true}) {
            Window w;
            if (hex)
                w.hex();
            w.device.config.SoftwareVersion = version;
            w->ButtonGeneralReadClick();
            QCOMPARE(w->SVersion->text(), text);
        }
    }

    void keySlots_data()
    {
        QTest::addColumn<uint>("slotCount");
        QTest::addColumn<int>("items");
        QTest::newRow("4") << 4u << 4;
        QTest::newRow("0") << 0u << 0;
        QTest::newRow("absurd count is bounded") << 4294967295u << 256;
    }

    void keySlots()
    {
        QFETCH(uint, slotCount);
        QFETCH(int, items);
        Window w;
        // Text typed into the editable box beforehand must give way to slot 0 when the key has
        // slots.
        w->ComboBox1->setEditText(QStringLiteral("typed"));
        w.device.config.KeySlotCount = slotCount;
        w->ButtonGeneralReadClick();
        QCOMPARE(w->ComboBox1->count(), items);
        if (items > 0) {
            QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("0"));
            QCOMPARE(w->ComboBox1->itemText(items - 1), QString::number(items - 1));
        }
        // Read again, the same key keeps its entries (they are not made again) and shows slot 0 again.
        w->ComboBox1->setCurrentIndex(items > 1 ? 1 : 0);
        w->ComboBox1->setEditText(QStringLiteral("typed"));
        // The spy starts after the first read, so it sees just the second. Clearing a combo box
        // removes its rows through the model, so rebuilding the list would show up here even if
        // the entries came out the same.
        QSignalSpy remade(w->ComboBox1->model(), &QAbstractItemModel::rowsRemoved);
        w->ButtonGeneralReadClick();
        QCOMPARE(remade.count(), 0);
        QCOMPARE(w->ComboBox1->count(), items);
        QCOMPARE(w->ComboBox1->currentText(), items > 0 ? QStringLiteral("0") : QString());
    }

    void noKeyBlanksEverything()
    {
        Window w;
        // A good read comes first so that the failing one has values and a read mark to take away.
        w->ButtonMemReadClick();
        w.device.fail("KrvReadProductId", 1);
        w->ButtonMemReadClick();
        QCOMPARE(w.status(), QStringLiteral("Keravon not found!"));
        QCOMPARE(w->EditProdId->text(), QStringLiteral(" "));
        QCOMPARE(w->Serial->text(), QStringLiteral(" "));
        QCOMPARE(w.memoryCell(1), QStringLiteral(" "));
        QCOMPARE(w->errorFlag(), 1);
        QCOMPARE(w->errorCode(), 1);
        QVERIFY(!w->memoryRead());
    }

    void configurationFailureShowsTheProductIdOnly()
    {
        Window w;
        // Sets a known code beforehand: if the failure's 8 were recorded, the 4 checked at the end
        // would be gone. A missing key, by contrast, does record its code.
        w->KrvSetError(4);
        w.device.fail("KrvReadConfig", 8);
        w->ButtonGeneralReadClick();
        QCOMPARE(w.status(), QStringLiteral("Error!"));
        QCOMPARE(w->EditProdId->text(), QStringLiteral("4660"));
        QCOMPARE(w->Serial->text(), QStringLiteral(" "));
        QCOMPARE(w->errorCode(), 4); // nothing recorded
    }

    void hexadecimalWord()
    {
        Window w;
        w.device.memory[0] = 255;
        w.hex();
        w->ButtonMemReadClick();
        QCOMPARE(w.memoryCell(1), QStringLiteral("000000FF"));
        // Back to decimal without a second read: the cell is redrawn from the kept word, not from
        // the key.
        w.dec();
        QCOMPARE(w.memoryCell(1), QStringLiteral("255"));
    }

    void counterProgressTexts()
    {
        Window w;
        w.device.config.CounterCount = 3;
        QStringList seen;
        // The script runs inside the device call, so it catches the status as it stands while a
        // counter is being read. Returning no value leaves the call to the fake's normal answer.
        w.device.script = [&](const DeviceCall& call) -> std::optional<int32_t> {
            if (call.name == "KrvReadCounter")
                seen << w.status();
            return std::nullopt;
        };
        w.chooseLanguage(1);
        w->ButtonCntReadClick();
        QCOMPARE(seen, (QStringList{"Lese Zähler 0 ...", "Lese Zähler 1 ...", "Lese Zähler 2 ..."}));
        QCOMPARE(w.status(), QStringLiteral("Zähler erfolgreich gelesen!"));
    }

    void memoryProgressText()
    {
        Window w;
        QStringList seen;
        w.device.script = [&](const DeviceCall& call) -> std::optional<int32_t> {
            // Looking at the first block alone gives one entry for the whole read, and shows that
            // the text is set before any data is asked for.
            if (call.name == "KrvReadData" && call.args[1] == 0)
                seen << w.status();
            return std::nullopt;
        };
        w->ButtonMemReadClick();
        QCOMPARE(seen, QStringList{"Reading Data ..."});
    }

    void rowsAddedByAReadAreNumbered()
    {
        Window w;
        w.device.config.MemorySize = 40;
        w->ButtonMemReadClick();
        // The radix changes while the grid has 41 rows, so the rows added by the next read must
        // take up the current radix by themselves. Row 41 holds word 40, which is 0028, and row
        // 256 holds word 255, which is 00FF.
        w.hex();
        w.device.config.MemorySize = 256;
        w->ButtonMemReadClick();
        QCOMPARE(widgets::rowCount(w->StringGrid1), 257);
        QCOMPARE(widgets::cell(w->StringGrid1, 0, 41), QStringLiteral("0028"));
        QCOMPARE(widgets::cell(w->StringGrid1, 0, 256), QStringLiteral("00FF"));
        QCOMPARE(w.memoryCell(256), QStringLiteral("00000000"));
    }

    // Blanking and a radix switch change many cells at once with the grids' signals held: afterwards a cell
    // change is signalled again, as editors and the view rely on.
    void gridsSignalChangesAfterManyAtOnce()
    {
        Window w;
        // These three steps cover the bulk changes: filling the memory grid, redrawing in the
        // other radix, and blanking the memory while the counters are filled.
        w->ButtonMemReadClick();
        w.hex();
        w->ButtonCntReadClick();
        for (QTableWidget* grid : {w->StringGrid1, w->StringGrid2}) {
            QVERIFY(!grid->model()->signalsBlocked());
            QSignalSpy changed(grid->model(), &QAbstractItemModel::dataChanged);
            widgets::setCell(grid, 1, 1, QStringLiteral("12"));
            // One change may be signalled more than once, so the count so far is kept as the
            // baseline instead of a fixed number.
            const auto once = changed.count();
            QVERIFY(once >= 1);
            widgets::setCell(grid, 1, 1, QStringLiteral("12")); // unchanged: no further signal
            QCOMPARE(changed.count(), once);
        }
    }

    void eachReadBlanksTheOther()
    {
        Window w;
        w->ButtonMemReadClick();
        QVERIFY(w->memoryRead());
        w->ButtonCntReadClick();
        QVERIFY(!w->memoryRead());
        QVERIFY(w->countersRead());
        QCOMPARE(w.memoryCell(1), QStringLiteral(" "));
        w->ButtonGeneralReadClick();
        QVERIFY(!w->countersRead());
        QCOMPARE(w.counterCell(1), QStringLiteral(" "));
        // Writing depends on the memory still counting as read. The counter read took that mark
        // away, so the click brings up the message box.
        w->ButtonMemWriteClick();
        QCOMPARE(w.boxes.shown.size(), 1);
        QCOMPARE(w.boxes.shown[0].text, QStringLiteral("Before writing memory has to be read!"));
        QCOMPARE(w->memoryWord(5), 0u); // the image outlives the display
    }
};

// Supplies main with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRead)
#include "tst_read.moc"
