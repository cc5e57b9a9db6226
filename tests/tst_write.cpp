// Writing the product ID, the data memory and the counters through the window, against the fake device.
#include "support/Window.hpp"

#include <QtTest>

namespace {
QStringList writes(const FakeDevice& device)
{
    QStringList out;
    for (const DeviceCall& c : device.calls)
        if (c.name.rfind("KrvWrite", 0) == 0)
            out << QString::fromStdString(c.name) + " " + QString::number(c.args.size() > 1 ? c.args[1] : -1);
    return out;
}
} // namespace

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

    void cancelChangesNothing()
    {
        QFETCH(int, which);
        Window w;
        w->ButtonMemReadClick();
        if (which == 2)
            w->ButtonCntReadClick();
        w.forgetCalls();
        const QString status = w.status();
        w.boxes.answers = {KrvMessageBox::Cancel};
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
        w->ButtonGeneralReadClick();
        w.type(w->EditProdId, typed);
        w.forgetCalls();
        w->ButtonWriteProdIdClick();
        QCOMPARE(w.device.count("KrvWriteProductId"), written ? 1 : 0);
        if (written) {
            QCOMPARE(w.device.callsOf("KrvWriteProductId")[0].args, (std::vector<int64_t>{4660, 65535}));
            QCOMPARE(w.status(), QStringLiteral("Product ID successfully written!"));
            QCOMPARE(w->EditProdId->text(), typed);
            QCOMPARE(w->productIdField(), 4660u); // the key's ID before the write
            w.click(hex ? w->RadioButtonRadixDez : w->RadioButtonRadixHex);
            QCOMPARE(w->EditProdId->text(), hex ? QStringLiteral("4660") : QStringLiteral("00001234"));
        } else {
            QCOMPARE(w.boxes.shown.size(), 2);
            QCOMPARE(w.boxes.shown[1].text, message);
            QCOMPARE(w.status(), QStringLiteral("Keravon found!")); // the last recorded status
        }
    }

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
        w->ButtonMemReadClick();
        w.type(w->EditProdId, QStringLiteral("7"));
        w.device.fail(call.toStdString(), code);
        w->ButtonWriteProdIdClick();
        QCOMPARE(w.status(), status);
        QCOMPARE(w->errorCode(), code);
        QVERIFY(!w->memoryRead()); // the displayed values were blanked
        QCOMPARE(w.memoryCell(1), QStringLiteral(" "));
    }

    void memoryWritesOnlyChangedBlocks_data()
    {
        QTest::addColumn<QList<int>>("changedRows");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("nothing changed") << QList<int>{} << QStringList{};
        QTest::newRow("row 20") << QList<int>{20} << QStringList{"KrvWriteData 16"};
        QTest::newRow("rows 1, 16 and 256") << QList<int>{1, 16, 256} << QStringList{"KrvWriteData 0", "KrvWriteData 240"};
    }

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
        for (const DeviceCall& c : w.device.callsOf("KrvWriteData"))
            QCOMPARE(c.args[2], int64_t{16});
        QCOMPARE(w.status(), QStringLiteral("Data successful written!"));
        for (int row : changedRows) {
            QCOMPARE(w->memoryWord(row - 1), static_cast<uint32_t>(7000 + row));
            QCOMPARE(w.device.memory[static_cast<size_t>(row - 1)], static_cast<uint32_t>(7000 + row));
        }
    }

    void rejectedCellWritesNothing()
    {
        Window w;
        w->ButtonMemReadClick();
        w.forgetCalls();
        w.setMemoryCell(1, QStringLiteral("1"));
        w.setMemoryCell(256, QStringLiteral("4294967296"));
        w->ButtonMemWriteClick();
        QCOMPARE(w.device.count("KrvWriteData"), 0);
        QCOMPARE(w.boxes.shown.size(), 2);
        QCOMPARE(w.boxes.shown[1].text,
                 QStringLiteral("Input invalid! Please enter Numbers between 0 and 4294967295 !"));
        QCOMPARE(w.status(), QStringLiteral("Writing Data ..."));
        QCOMPARE(w->memoryWord(0), 0u);
    }

    void wordsAfterTheLastWholeBlockAreParsedNeverWritten()
    {
        Window w;
        w.device.config.MemorySize = 40;
        w->ButtonMemReadClick();
        w.forgetCalls();
        for (int row = 33; row <= 40; ++row) // never read, so blank until the user fills them
            w.setMemoryCell(row, QStringLiteral("0"));
        w.setMemoryCell(35, QStringLiteral("99"));
        w->ButtonMemWriteClick();
        QCOMPARE(w.device.count("KrvWriteData"), 0);
        QCOMPARE(w.status(), QStringLiteral("Data successful written!"));
        w.setMemoryCell(40, QStringLiteral("x"));
        w->ButtonMemWriteClick();
        QCOMPARE(w.boxes.shown.size(), 3); // two confirmations and the rejected cell
        QCOMPARE(w.status(), QStringLiteral("Writing Data ..."));
    }

    void modelOneRefusedBeforeAnyCellIsParsed_data()
    {
        QTest::addColumn<bool>("counters");
        QTest::newRow("memory") << false;
        QTest::newRow("counters") << true;
    }

    void modelOneRefusedBeforeAnyCellIsParsed()
    {
        QFETCH(bool, counters);
        Window w;
        Window::click(counters ? w->ButtonCntRead : w->ButtonMemRead);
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

    void failingBlockStopsTheWrite()
    {
        Window w;
        w->ButtonMemReadClick();
        w.setMemoryCell(1, QStringLiteral("1"));
        w.setMemoryCell(33, QStringLiteral("2"));
        w.setMemoryCell(65, QStringLiteral("3"));
        w.device.fail("KrvWriteData", 3, 32);
        w->ButtonMemWriteClick();
        QCOMPARE(writes(w.device), (QStringList{"KrvWriteData 0", "KrvWriteData 32"}));
        QCOMPARE(w.status(), QStringLiteral("Write Error!"));
        QCOMPARE(w->memoryWord(0), 1u);
        QCOMPARE(w->memoryWord(32), 0u);
        w.chooseLanguage(1);
        QCOMPARE(w.status(), QStringLiteral("Schreibe Daten ..."));
    }

    void countersWithProgressInHexadecimal()
    {
        Window w;
        w.device.config.CounterCount = 11;
        w.hex();
        w->ButtonCntReadClick();
        w.setCounterCell(11, QStringLiteral("FFFFFFFF"));
        QStringList seen;
        w.device.script = [&](const DeviceCall& c) -> std::optional<int32_t> {
            if (c.name == "KrvWriteCounter")
                seen << w.status();
            return std::nullopt;
        };
        w->ButtonCntWriteClick();
        QCOMPARE(seen.size(), 11);
        QCOMPARE(seen[0], QStringLiteral("Writing Counter 0 ..."));
        QCOMPARE(seen[3], QStringLiteral("Writing Counter 3 ..."));
        QCOMPARE(seen[10], QStringLiteral("Writing Counter 10 ..."));
        QCOMPARE(w.device.counters[10], 0xFFFFFFFFu);
        QCOMPARE(w.status(), QStringLiteral("Counter successfully written!"));
        w.dec();
        QCOMPARE(w.counterCell(11), QStringLiteral("0")); // the image keeps the values last read
    }

    void failingCounterStopsTheWrite()
    {
        Window w;
        w.device.config.CounterCount = 4;
        w->ButtonCntReadClick();
        w.device.fail("KrvWriteCounter", 2, 2);
        w->ButtonCntWriteClick();
        QCOMPARE(writes(w.device), (QStringList{"KrvWriteCounter 0", "KrvWriteCounter 1", "KrvWriteCounter 2"}));
        QCOMPARE(w.status(), QStringLiteral("Write Error!"));
        w.chooseLanguage(1);
        QCOMPARE(w.status(), QStringLiteral("Zähler erfolgreich gelesen!"));
    }

    void rejectedCounterWritesNothing()
    {
        Window w;
        w->ButtonCntReadClick();
        w.setCounterCell(64, QStringLiteral("-1"));
        w->ButtonCntWriteClick();
        QVERIFY(!w.device.anyWrite());
        QCOMPARE(w.status(), QStringLiteral("Counter successfully read!"));
    }

    // The image says what the key held only for the key whose memory was read.
    void anotherKeyGetsEveryBlock()
    {
        Window w;
        w->ButtonMemReadClick();
        w.device.config.SerialNumber += 1;
        w.forgetCalls();
        w->ButtonMemWriteClick();
        QCOMPARE(w.device.count("KrvWriteData"), 16);
        QCOMPARE(w.status(), QStringLiteral("Data successful written!"));
    }

    void aKeyReportingMoreThanTheGridHoldsIsRejected()
    {
        Window w;
        w.device.config.MemorySize = 40;
        w->ButtonMemReadClick();
        w.device.config.MemorySize = 4294967295u;
        w->ButtonMemWriteClick();
        QVERIFY(!w.device.anyWrite());
        QCOMPARE(w.boxes.shown.size(), 2); // row 41 is past the grid and reads as empty
        QVERIFY(w.boxes.shown[1].text.startsWith("Input invalid!"));
    }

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
        QCOMPARE(writes(w.device), QStringList{"KrvWriteData 240"});
    }
};

QTEST_MAIN(TestWrite)
#include "tst_write.moc"
