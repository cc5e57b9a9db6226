// The window on the real simulated key library: a key set up with keravon-sim is read, written and asked to
// encrypt through the window's buttons, and the state file holds the result.
#include "device/DeviceLibrary.hpp"
#include "support/ReferenceXtea.hpp"
#include "support/Sim.hpp"
#include "support/SimulatedLibrary.hpp"
#include "support/Window.hpp"

#include <QtTest>

namespace {

// Each test makes a TempState, sets it up with keravon-sim commands or from a default key, and
// then drives a TForm1 over the simulated library. The window is never handed the state, so the
// TempState is made before the LinkedWindow. Results are checked from both sides: the status line
// and fields in the window, and the state loaded back from its file.
int sim(const TempState& state, const QStringList& args)
{
    return runSim(state, args).exitCode;
}

// Members are built in this order, so the device is there before the form that takes it, and the
// box script outlives the form.
struct LinkedWindow {
    KeyDevice& device = simulatedLibrary();
    KrvMessageBox::Script boxes;
    TForm1 form{device};
    QString status() const { return form.LabelStatus->text(); }
};

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void readsWhatKeravonSimSetUp()
    {
        TempState state;
        QCOMPARE(sim(state, {"create", "--model", "3", "--serial", "777", "--product-id", "1234", "--memory", "48",
                             "--counters", "5", "--slots", "4", "--software-version", "2.3"}),
                 0);
        // Word 47 is the last of 48 and counter 4 the last of 5. Grid rows start at 1, so they are
        // expected in rows 48 and 5. 0xDEADBEEF is 3735928559, which a signed 32-bit display would
        // show as negative.
        QCOMPARE(sim(state, {"set-word", "47", "0xDEADBEEF"}), 0);
        QCOMPARE(sim(state, {"set-counter", "4", "99"}), 0);
        LinkedWindow w;
        Window::click(w.form.ButtonGeneralRead);
        QCOMPARE(w.status(), QStringLiteral("Keravon found!"));
        QCOMPARE(w.form.EditProdId->text(), QStringLiteral("1234"));
        QCOMPARE(w.form.Serial->text(), QStringLiteral("777"));
        // The minor number is padded to two digits: 2.3 is shown as 2.03.
        QCOMPARE(w.form.SVersion->text(), QStringLiteral("2.03"));
        QCOMPARE(w.form.ComboBox1->count(), 4);
        Window::click(w.form.ButtonMemRead);
        QCOMPARE(w.status(), QStringLiteral("Data successful read!"));
        QCOMPARE(widgets::cell(w.form.StringGrid1, 1, 48), QStringLiteral("3735928559"));
        Window::click(w.form.ButtonCntRead);
        QCOMPARE(w.status(), QStringLiteral("Counter successfully read!"));
        QCOMPARE(widgets::cell(w.form.StringGrid2, 1, 5), QStringLiteral("99"));
        QCOMPARE(sim(state, {"detach"}), 0);
        Window::click(w.form.ButtonGeneralRead);
        QCOMPARE(w.status(), QStringLiteral("Keravon not found!"));
        QCOMPARE(sim(state, {"attach"}), 0);
        // The fault hits the block that starts at word 16, the second of three. Its first word is
        // in row 17, which must turn blank instead of keeping an old value, while word 47 in the
        // third block is still read.
        QCOMPARE(sim(state, {"fault", "add", "ReadData", "8", "--at", "16"}), 0);
        Window::click(w.form.ButtonMemRead);
        QCOMPARE(w.status(), QStringLiteral("Read Error!"));
        QCOMPARE(widgets::cell(w.form.StringGrid1, 1, 17), QStringLiteral(" "));
        QCOMPARE(widgets::cell(w.form.StringGrid1, 1, 48), QStringLiteral("3735928559"));
    }

    void writesPersist()
    {
        TempState state(keysim::defaultKey());
        LinkedWindow w;
        Window::click(w.form.ButtonMemRead);
        widgets::setCell(w.form.StringGrid1, 1, 20, QStringLiteral("123456"));
        Window::click(w.form.ButtonMemWrite);
        QCOMPARE(w.status(), QStringLiteral("Data successful written!"));
        Window::click(w.form.ButtonCntRead);
        widgets::setCell(w.form.StringGrid2, 1, 64, QStringLiteral("4294967295"));
        Window::click(w.form.ButtonCntWrite);
        QCOMPARE(w.status(), QStringLiteral("Counter successfully written!"));
        Window::type(w.form.EditProdId, QStringLiteral("65535"));
        Window::click(w.form.ButtonWriteProdId);
        QCOMPARE(w.status(), QStringLiteral("Product ID successfully written!"));

        // The window is still open here, so each write must have reached the file by the time its
        // click returned.
        const keysim::KeyState saved = state.load(); // a fresh look at the file
        QCOMPARE(saved.memory[19], 123456u);
        QCOMPARE(saved.counters[63], 4294967295u);
        QCOMPARE(saved.productId, 65535u);
        Window::click(w.form.ButtonGeneralRead);
        QCOMPARE(w.form.EditProdId->text(), QStringLiteral("65535"));
    }

    void keyIntoSlotThreeEncryptsAsXtea()
    {
        TempState state(keysim::defaultKey());
        LinkedWindow w;
        const std::array<uint32_t, 4> key = {0x01234567u, 0x89ABCDEFu, 0xFEDCBA98u, 0x76543210u};
        QLineEdit* edits[] = {w.form.Edit1, w.form.Edit2, w.form.Edit3, w.form.Edit4};
        for (int i = 0; i < 4; ++i)
            Window::type(edits[i], QString::number(key[static_cast<size_t>(i)]));
        // The list index is the slot number counted from 0, and this choice serves the key write,
        // the encryption and the decryption below.
        w.form.ComboBox1->setCurrentIndex(3);
        Window::click(w.form.ButtonWriteKey);
        QCOMPARE(w.status(), QStringLiteral("Key successfully written!"));
        QVERIFY(state.load().keySlots[3] == key);

        Window::type(w.form.EditInDataCrypt0, QStringLiteral("305419896"));
        Window::type(w.form.EditInDataCrypt1, QStringLiteral("42"));
        Window::click(w.form.ButtonEncrypt);
        QCOMPARE(w.status(), QStringLiteral("Encryption successful!"));
        const auto expected = reference::xtea(key, {305419896u, 42u});
        // The field is padded with zeros to ten digits; toUInt reads base 10 by default, so they
        // don't turn the number into octal.
        QCOMPARE(w.form.EditOutDataCrypt0->text().toUInt(), expected[0]);
        QCOMPARE(w.form.EditOutDataCrypt1->text().toUInt(), expected[1]);

        // Both output words are copied before the click, because decrypting puts its own result
        // into the same output fields.
        Window::type(w.form.EditInDataCrypt0, w.form.EditOutDataCrypt0->text());
        Window::type(w.form.EditInDataCrypt1, w.form.EditOutDataCrypt1->text());
        Window::click(w.form.ButtonDecrypt);
        QCOMPARE(w.status(), QStringLiteral("Decryption successful!"));
        QCOMPARE(w.form.EditOutDataCrypt0->text(), QStringLiteral("0305419896"));
        QCOMPARE(w.form.EditOutDataCrypt1->text(), QStringLiteral("0000000042"));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
