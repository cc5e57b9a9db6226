// Every control of the window reaches its action when a user works it: one row a control, clicked (or
// activated) through the widget itself, with the effect a user or the key would see. A row fails when the
// control's connection is missing.
#include "support/Window.hpp"

#include <QtTest>

// A single test runs once for each control name and picks the matching branch, which prepares the
// window, works the control and checks one visible effect. That effect is a text in the window, a
// count of device calls or a value in the simulated key. Each row gets a fresh window, so no row
// depends on another.
class TestControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A name added to this list needs a branch of its own in the test below, since the branch is
    // what works the control and checks its effect.
    void everyControlReachesItsAction_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QString>("control");
        for (const char* name : {"ButtonGeneralRead", "ButtonMemRead", "ButtonCntRead", "ButtonMemWrite", "ButtonCntWrite",
                                 "ButtonWriteProdId", "ButtonWriteKey", "ButtonGenRandKey", "ButtonEncrypt",
                                 "ButtonDecrypt", "RadioButtonRadixHex", "RadioButtonRadixDez", "ComboBox2"})
            QTest::newRow(name) << QString::fromLatin1(name);
        // clang-format on
    }

    void everyControlReachesItsAction()
    {
        QFETCH(QString, control);
        Window w;
        // The answers are queued up front for the actions that ask for confirmation.
        w.boxes.answers = {KrvMessageBox::Ok, KrvMessageBox::Ok};
        // Counts the cipher calls made in one direction, which is the third argument. The size is
        // checked first so that a shorter argument list is never read past its end.
        const auto cryptCalls = [&](int64_t direction) {
            int n = 0;
            for (const DeviceCall& c : w.device.callsOf("KrvCryptLock"))
                n += c.args.size() > 2 && c.args[2] == direction;
            return n;
        };
        if (control == "ButtonGeneralRead") {
            Window::click(w->ButtonGeneralRead);
            QCOMPARE(w->Serial->text(), QStringLiteral("10000001"));
        } else if (control == "ButtonMemRead") {
            Window::click(w->ButtonMemRead);
            // One click fetches the memory in 16 calls, not word by word.
            QCOMPARE(w.device.count("KrvReadData"), 16);
        } else if (control == "ButtonCntRead") {
            Window::click(w->ButtonCntRead);
            QCOMPARE(w.device.count("KrvReadCounter"), 64);
        } else if (control == "ButtonMemWrite") {
            Window::click(w->ButtonMemRead);
            // Cells are numbered from 1 and the device's memory from 0, so cell 1 ends up in
            // memory[0].
            w.setMemoryCell(1, "7");
            // The calls of the preceding read are dropped, so that the count below covers the
            // write alone.
            w.forgetCalls();
            Window::click(w->ButtonMemWrite);
            QVERIFY(w.device.count("KrvWriteData") >= 1);
            QCOMPARE(w.device.memory[0], 7u);
        } else if (control == "ButtonCntWrite") {
            Window::click(w->ButtonCntRead);
            w.setCounterCell(1, "9");
            w.forgetCalls();
            Window::click(w->ButtonCntWrite);
            QCOMPARE(w.device.counters[0], 9u);
        } else if (control == "ButtonWriteProdId") {
            Window::type(w->EditProdId, "4661");
            Window::click(w->ButtonWriteProdId);
            QCOMPARE(w.device.productId, 4661u);
        } else if (control == "ButtonWriteKey") {
            int i = 1;
            // The edits get the words 1 to 4, all valid, so the write is not stopped by an input
            // error.
            for (QLineEdit* edit : {w->Edit1, w->Edit2, w->Edit3, w->Edit4})
                Window::type(edit, QString::number(i++));
            Window::click(w->ButtonWriteKey);
            QCOMPARE(w.device.count("KrvWriteKey"), 1);
        } else if (control == "ButtonGenRandKey") {
            Window::click(w->ButtonGenRandKey);
            QVERIFY(!w->Edit1->text().isEmpty() && !w->Edit4->text().isEmpty());
        } else if (control == "ButtonEncrypt") {
            Window::type(w->EditInDataCrypt0, "1");
            Window::type(w->EditInDataCrypt1, "2");
            Window::click(w->ButtonEncrypt);
            QCOMPARE(cryptCalls(0), 1);
        } else if (control == "ButtonDecrypt") {
            Window::type(w->EditInDataCrypt0, "1");
            Window::type(w->EditInDataCrypt1, "2");
            Window::click(w->ButtonDecrypt);
            QCOMPARE(cryptCalls(1), 1);
        } else if (control == "RadioButtonRadixHex") {
            // The serial number is on display before the switch, so the switch itself must convert
            // it: 10000001 is 989681 in hexadecimal, padded to eight digits.
            Window::click(w->ButtonGeneralRead);
            w.hex();
            QCOMPARE(w->Serial->text(), QStringLiteral("00989681"));
        } else if (control == "RadioButtonRadixDez") {
            // The window goes to hexadecimal first, so that choosing decimal is a real change and
            // has a hexadecimal serial number to convert back.
            w.hex();
            Window::click(w->ButtonGeneralRead);
            w.dec();
            QCOMPARE(w->Serial->text(), QStringLiteral("10000001"));
        } else if (control == "ComboBox2") {
            // Only a difference from the first caption is required, so the wording of the
            // translation can change freely.
            const QString english = w->ButtonGeneralRead->text();
            w.chooseLanguage(1);
            QVERIFY(w->ButtonGeneralRead->text() != english);
        }
    }
};

// The real widgets clicked here need the application object that QTEST_MAIN sets up.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
