// The Cryptography page: writing keys into slots, random keys on the clipboard, encrypting and decrypting.
#include "session/RandomWord.hpp"
#include "support/Window.hpp"

#include <QClipboard>
#include <QMimeData>

#include <QGuiApplication>
#include <QRegularExpression>
#include <QtTest>

#include <array>
#include <memory>

// Each test builds a window of its own, works its edits and buttons, and then looks at four
// places: the message boxes shown, the calls that the simulated device recorded, the status line
// and the text of the edits. A slot ending in _data fills the table for the slot of the same name,
// which runs once a row and fetches its columns by name. The clipboard is shared by the whole
// process, so a test that reads it first generates a key of its own. Answers to boxes and device
// failures are set before the click that meets them, because the handlers run to their end within
// that click.
class TestCipher : public QObject {
    Q_OBJECT

private slots:
    // The word "bad" would raise an input error if it were parsed, so a single box, the
    // confirmation, shows that cancelling ends the handler before it reads the edits.
    void cancelParsesNothing()
    {
        Window w;
        w.type(w->Edit1, QStringLiteral("bad"));
        w.boxes.answers = {KrvMessageBox::Cancel};
        const QString status = w.status();
        w->ButtonWriteKeyClick();
        QCOMPARE(w.boxes.shown.size(), 1);
        QVERIFY(w.device.calls.empty());
        QCOMPARE(w.status(), status);
    }

    // No answer is queued here, and the second box shows that the write went on past the
    // confirmation. The words 1 and 2 parse, "x" stops the parsing, and the bad word in Edit4
    // would add a third box if it were reached.
    void firstRejectedWordEndsTheWrite()
    {
        Window w;
        w.type(w->Edit1, QStringLiteral("1"));
        w.type(w->Edit2, QStringLiteral("2"));
        w.type(w->Edit3, QStringLiteral("x"));
        w.type(w->Edit4, QStringLiteral("also bad"));
        w->ButtonWriteKeyClick();
        QCOMPARE(w.boxes.shown.size(), 2); // the confirmation, then one input error: Edit4 is not parsed
        QCOMPARE(w.boxes.shown[0].flags, 33);
        QCOMPARE(w.boxes.shown[1].flags, 16);
        // Two good words came before the bad one, yet not even the product ID was looked up: the
        // words are parsed before the device is touched.
        QVERIFY(w.device.calls.empty());
    }

    // The rows sit on the edges of a 32-bit word: 4294967295 is the largest, and one more is
    // refused. In refused rows the value column is a filler that the test does not compare.
    void keyWords_data()
    {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<uint>("value");
        QTest::newRow("4294967295") << false << "4294967295" << true << 4294967295u;
        QTest::newRow("FFFFFFFF") << true << "FFFFFFFF" << true << 4294967295u;
        QTest::newRow("4294967296") << false << "4294967296" << false << 0u;
        QTest::newRow("-1") << false << "-1" << false << 0u;
        // A ten-digit decimal word read in hexadecimal: accepted only with two leading zeros, as hexadecimal.
        QTest::newRow("0012345678 in hexadecimal") << true << "0012345678" << true << 0x12345678u;
        // Read in hexadecimal these ten digits need 39 bits, so the text that just fits in decimal
        // is refused here.
        QTest::newRow("4294967295 in hexadecimal") << true << "4294967295" << false << 0u;
    }

    void keyWords()
    {
        QFETCH(bool, hex);
        QFETCH(QString, word);
        QFETCH(bool, accepted);
        QFETCH(uint, value);
        Window w;
        if (hex)
            w.hex();
        // The words are typed after the radix is chosen, because a switch rewrites the numbers in
        // the key edits: 4294967295 typed first would turn into FFFFFFFF, and the row would test
        // another text.
        for (QLineEdit* e : {w->Edit1, w->Edit2, w->Edit3})
            w.type(e, QStringLiteral("1"));
        w.type(w->Edit4, word);
        w->ButtonWriteKeyClick();
        QCOMPARE(w.device.count("KrvWriteKey"), accepted ? 1 : 0);
        if (accepted) {
            const DeviceCall call = w.device.callsOf("KrvWriteKey")[0];
            // The product ID comes first, then key slot 0, as the test selects no slot.
            QCOMPARE(call.args, (std::vector<int64_t>{4660, 0}));
            // The four words keep the order of the edits, so the word under test comes last.
            QCOMPARE(call.words, (std::vector<uint32_t>{1, 1, 1, value}));
            QCOMPARE(w.status(), QStringLiteral("Key successfully written!"));
        }
    }

    void randomKey_data()
    {
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("length");
        // The length counts four words and the three blanks between them: 4 * 10 + 3 = 43 in
        // decimal, 4 * 8 + 3 = 35 in hexadecimal.
        QTest::newRow("decimal") << false << "^[0-9]{10}$" << 43;
        QTest::newRow("hexadecimal") << true << "^[0-9A-F]{8}$" << 35;
    }

    void randomKey()
    {
        QFETCH(bool, hex);
        QFETCH(QString, pattern);
        QFETCH(int, length);
        Window w;
        if (hex)
            w.hex();
        // An error code is planted first, so that finding it unchanged at the end shows that
        // generating a key neither sets nor clears it.
        w->KrvSetError(3);
        const auto before = w->displayFormat();
        w->ButtonGenRandKeyClick();
        const QRegularExpression word(pattern);
        QStringList words;
        for (QLineEdit* e : {w->Edit1, w->Edit2, w->Edit3, w->Edit4}) {
            QVERIFY2(word.match(e->text()).hasMatch(), qPrintable(e->text()));
            // The pattern is not enough in decimal: ten digits reach up to 9999999999, well past a
            // 32-bit word. Parsing into 64 bits keeps such a value from overflowing before the
            // comparison.
            QVERIFY(e->text().toULongLong(nullptr, hex ? 16 : 10) <= 4294967295ull);
            words << e->text();
        }
        const QString clip = QGuiApplication::clipboard()->text();
        QCOMPARE(clip.size(), length);
        QCOMPARE(clip, words.join(' '));
        QCOMPARE(w->displayFormat(), before);
        QCOMPARE(w.boxes.shown.size(), 1);
        QCOMPARE(w.boxes.shown[0].text,
                 QStringLiteral("Key was also copied to Clipboard! It is removed from the clipboard in 30 seconds."));
        QCOMPARE(w.boxes.shown[0].title, QStringLiteral("Keravon Manager: Info"));
        QCOMPARE(w.boxes.shown[0].flags, 64);
        QVERIFY(w.device.calls.empty());
        QCOMPARE(w->errorCode(), 3);
        // The status line holds a single blank, so the planted error is not reported either.
        QCOMPARE(w.status(), QStringLiteral(" "));
    }

    // The generated key is a secret for clipboard managers, and leaves the clipboard after its time and with
    // the window, unless the user has put something else there meanwhile.
    void generatedKeyLeavesTheClipboard_data()
    {
        QTest::addColumn<bool>("userCopies");
        QTest::addColumn<bool>("closeWindow");
        QTest::newRow("time is up") << false << false;
        QTest::newRow("time is up, the user copied something") << true << false;
        QTest::newRow("the window closes") << false << true;
        QTest::newRow("the window closes, the user copied something") << true << true;
    }

    // The clearing time depends on how the row ends: 50 ms lets the timer fire soon, while 60000
    // ms keeps it from emptying the clipboard before the window closes, so that closing alone must
    // do it.
    void generatedKeyLeavesTheClipboard()
    {
        QFETCH(bool, userCopies);
        QFETCH(bool, closeWindow);
        // The window is held by pointer so that it can be destroyed in the middle of the test,
        // with the clipboard still there to look at afterwards.
        auto w = std::make_unique<Window>();
        (*w)->clipboardKey().setClearMs(closeWindow ? 60000 : 50);
        (*w)->ButtonGenRandKeyClick();
        QClipboard* clipboard = QGuiApplication::clipboard();
        // The hint belongs to the clipboard data that the generator set, so it has to be checked
        // before the user's text replaces that data.
        QCOMPARE(clipboard->mimeData()->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
        QVERIFY(!clipboard->text().isEmpty());
        if (userCopies)
            clipboard->setText(QStringLiteral("the user's own text"));
        // Destroying the window acts at once, but the timer needs a running event loop, which
        // QTRY_VERIFY provides while it waits for the key to be let go.
        if (closeWindow)
            w.reset();
        else
            QTRY_VERIFY(!(*w)->clipboardKey().holding());
        // An emptied clipboard gives an empty text, and Qt compares that equal to the null QString
        // expected here.
        QCOMPARE(clipboard->text(), userCopies ? QStringLiteral("the user's own text") : QString());
    }

    void clipboardNoteInGerman()
    {
        Window w;
        // The language is changed before the click, so the note has to follow the current choice
        // and not the one the window opened with.
        w.chooseLanguage(1);
        w->ButtonGenRandKeyClick();
        QCOMPARE(w.boxes.shown.last().text, QStringLiteral("Der Schlüssel wurde ebenfalls in das Clipboard kopiert. Er "
                                                           "wird in 30 Sekunden aus dem Clipboard entfernt."));
    }

    // The key and cipher edits follow the radix, so a key generated in one radix and written in the other is
    // the generated key.
    void generatedKeyWrittenInTheOtherRadix_data()
    {
        QTest::addColumn<bool>("generatedInHex");
        QTest::newRow("generated in hexadecimal, written in decimal") << true;
        QTest::newRow("generated in decimal, written in hexadecimal") << false;
    }

    void generatedKeyWrittenInTheOtherRadix()
    {
        QFETCH(bool, generatedInHex);
        Window w;
        if (generatedInHex)
            w.hex();
        w->ButtonGenRandKeyClick();
        // The clipboard text is split before the radix changes and serves as the record of the key
        // in the radix it was generated in.
        const QStringList generated = QGuiApplication::clipboard()->text().split(QLatin1Char(' '));
        generatedInHex ? w.dec() : w.hex();
        QLineEdit* edits[] = {w->Edit1, w->Edit2, w->Edit3, w->Edit4};
        for (int i = 0; i < 4; ++i) {
            const quint32 word = generated[i].toUInt(nullptr, generatedInHex ? 16 : 10);
            // Switching pads to the full width of a word: 255 becomes 0000000255 in decimal and
            // 000000FF in hexadecimal. QString::arg writes hexadecimal digits in lower case, hence
            // toUpper.
            QCOMPARE(edits[i]->text(), generatedInHex
                                           ? QStringLiteral("%1").arg(word, 10, 10, QLatin1Char('0'))
                                           : QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0')).toUpper());
        }
        w->ButtonWriteKeyClick();
        QCOMPARE(w.status(), QStringLiteral("Key successfully written!"));
        // The slot is compared with the words from the clipboard, not with the edits, so an error
        // made in converting the edits would show here.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(w.device.keySlots[0][size_t(i)], generated[i].toUInt(nullptr, generatedInHex ? 16 : 10));
    }

    // Each row gives the text typed in decimal, the text after switching to hexadecimal and the
    // text after switching back.
    void radixSwitchOnWordEdits_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("inHex");
        QTest::addColumn<QString>("backInDecimal");
        QTest::newRow("word") << "255" << "000000FF" << "0000000255";
        QTest::newRow("blanks around") << " 7 " << "00000007" << "0000000007";
        QTest::newRow("max word") << "4294967295" << "FFFFFFFF" << "4294967295";
        // A number past 32 bits is still converted. 2^32 has nine hexadecimal digits, more than
        // the padded width of eight, so none are cut off and the way back gives the same number.
        QTest::newRow("past a word") << "4294967296" << "100000000" << "4294967296";
        QTest::newRow("negative") << "-5" << "-5" << "-5";
        QTest::newRow("not a number stays") << "12xyz" << "12xyz" << "12xyz";
        QTest::newRow("empty stays") << "" << "" << "";
        // clang-format on
    }

    void radixSwitchOnWordEdits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, inHex);
        QFETCH(QString, backInDecimal);
        Window w;
        // The three edits stand for key words, cipher inputs and cipher results. Each pass ends in
        // decimal again, so the next edit starts in the radix that the typed column assumes.
        for (QLineEdit* e : {w->Edit3, w->EditInDataCrypt1, w->EditOutDataCrypt0}) {
            e->setText(typed); // the result edits take no typing
            w.hex();
            QCOMPARE(e->text(), inHex);
            w.dec();
            QCOMPARE(e->text(), backInDecimal);
        }
    }

    // New keys' words look like a uniform source's: every bit is set in about half of 1024 words (a counter
    // or a clock's low bits leave the high ones unset), and no word comes twice (a repeat among 1024 uniform
    // words has odds of about 1 in 8000).
    void randomWordsLookUniform()
    {
        constexpr int kDraws = 1024;
        QSet<uint32_t> seen;
        // Entry b counts the drawn words that have bit b set.
        std::array<int, 32> set{};
        for (int i = 0; i < kDraws; ++i) {
            const uint32_t w = GetRandomWord();
            seen.insert(w);
            for (int b = 0; b < 32; ++b)
                set[size_t(b)] += (w >> b) & 1u;
        }
        QCOMPARE(seen.size(), kDraws);
        // The limits work out to 409 and 614, both excluded, around an expected 512. The standard
        // deviation is 16, so a uniform source stays within about six of them and hardly ever
        // fails by chance.
        for (int b = 0; b < 32; ++b)
            QVERIFY2(set[size_t(b)] > kDraws * 4 / 10 && set[size_t(b)] < kDraws * 6 / 10,
                     qPrintable(QString("bit %1 set in %2 of %3").arg(b).arg(set[size_t(b)]).arg(kDraws)));
    }

    // The simulated cipher adds one to each word to encrypt and takes one away to decrypt, so an
    // input of 5 gives 6 or 4.
    void encryptAndDecrypt_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("out0");
        QTest::newRow("encrypt") << 0 << "Encryption successful!" << "0000000006";
        QTest::newRow("decrypt") << 1 << "Decryption successful!" << "0000000004";
        // clang-format on
    }

    void encryptAndDecrypt()
    {
        QFETCH(int, direction);
        QFETCH(QString, status);
        QFETCH(QString, out0);
        Window w;
        w.type(w->EditInDataCrypt0, QStringLiteral("5"));
        // The second input is one below the largest word, so it can go up to 4294967295 or down to
        // 4294967293 without wrapping around.
        w.type(w->EditInDataCrypt1, QStringLiteral("4294967294"));
        w->ComboBox1->setCurrentIndex(3);
        Window::click(direction == 0 ? w->ButtonEncrypt : w->ButtonDecrypt);
        QCOMPARE(w.status(), status);
        QCOMPARE(w->EditOutDataCrypt0->text(), out0);
        QCOMPARE(w->EditOutDataCrypt1->text(),
                 direction == 0 ? QStringLiteral("4294967295") : QStringLiteral("4294967293"));
        const DeviceCall call = w.device.callsOf("KrvCryptLock")[0];
        // The selected index 3 arrives as the slot, followed by the direction, 0 to encrypt and 1
        // to decrypt.
        QCOMPARE(call.args, (std::vector<int64_t>{4660, 3, direction, 1}));
        QCOMPARE(call.words, (std::vector<uint32_t>{5, 4294967294u}));
        QCOMPARE(w->displayFormat().text(), std::string("%Ld"));
        // The cipher works with the key already in the slot and does not write the words of the
        // key edits first.
        QCOMPARE(w.device.count("KrvWriteKey"), 0);
        QVERIFY(w.boxes.shown.isEmpty()); // the cipher asks nothing first
    }

    // FF is no decimal number, so the result shows that the inputs are read in the chosen radix:
    // 0xFF plus one is 0x100, padded to eight digits.
    void cipherInHexadecimal()
    {
        Window w;
        w.hex();
        w.type(w->EditInDataCrypt0, QStringLiteral("FF"));
        w.type(w->EditInDataCrypt1, QStringLiteral("0"));
        w->ButtonEncryptClick();
        QCOMPARE(w->EditOutDataCrypt0->text(), QStringLiteral("00000100"));
        QCOMPARE(w->EditOutDataCrypt1->text(), QStringLiteral("00000001"));
    }

    // Each row names the device function that answers 1, whether the cipher or the key write is
    // started, and whether the values read earlier disappear.
    void failures_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<bool>("cipher");
        QTest::addColumn<bool>("blanked");
        QTest::newRow("cipher answers 1: values kept") << "KrvCryptLock" << true << false;
        QTest::newRow("key write answers 1: values blanked") << "KrvWriteKey" << false << true;
        QTest::newRow("cipher lookup fails: values blanked") << "KrvReadProductId" << true << true;
        QTest::newRow("key lookup fails: values blanked") << "KrvReadProductId" << false << true;
    }

    void failures()
    {
        QFETCH(QString, call);
        QFETCH(bool, cipher);
        QFETCH(bool, blanked);
        Window w;
        // The memory is read before the failure is set up, so there are values on display that can
        // be kept or blanked.
        w->ButtonMemReadClick();
        for (QLineEdit* e : {w->Edit1, w->Edit2, w->Edit3, w->Edit4})
            w.type(e, QStringLiteral("9"));
        w.device.fail(call.toStdString(), 1);
        Window::click(cipher ? w->ButtonEncrypt : w->ButtonWriteKey);
        QCOMPARE(w.status(), QStringLiteral("Keravon not found!"));
        QCOMPARE(w->memoryRead(), !blanked);
        QCOMPARE(w->Serial->text(), blanked ? QStringLiteral(" ") : QStringLiteral("10000001"));
        QCOMPARE(w->EditOutDataCrypt0->text(), QStringLiteral(" "));
        // What the user typed outlives the failure, even in the rows that blank the values read
        // from the device.
        QCOMPARE(w->Edit1->text(), QStringLiteral("9"));
    }

    void cipherErrorOtherThanNotFoundKeepsValues()
    {
        Window w;
        w->ButtonMemReadClick();
        // The failing call is the key write, which blanks the values when it answers 1; the answer
        // 8 must leave them alone.
        w.device.fail("KrvWriteKey", 8);
        for (QLineEdit* e : {w->Edit1, w->Edit2, w->Edit3, w->Edit4})
            w.type(e, QStringLiteral("9"));
        w->ButtonWriteKeyClick();
        QCOMPARE(w.status(), QStringLiteral("Function Parameter invalid!"));
        QVERIFY(w->memoryRead());
    }

    // Text is put into the combo box without an item being picked. The 3 is not taken as a slot
    // number: -1 goes to the device, and the device's answer sets the status.
    void noSlotSelectedSendsMinusOne()
    {
        Window w;
        w.device.fail("KrvCryptLock", 8, -1);
        w->ComboBox1->setEditText(QStringLiteral("3"));
        w->ButtonDecryptClick();
        QCOMPARE(w.device.callsOf("KrvCryptLock")[0].args[1], int64_t{-1});
        QCOMPARE(w.status(), QStringLiteral("Function Parameter invalid!"));
    }

    void rejectedCipherInputShowsTheLastStatus()
    {
        Window w;
        // The empty input ends the action before any device call, so the status can only come from
        // the error stored here.
        w->KrvSetError(2);
        w.type(w->EditInDataCrypt0, QStringLiteral(""));
        w->ButtonEncryptClick();
        QCOMPARE(w.boxes.shown.size(), 1);
        QVERIFY(w.device.calls.empty());
        QCOMPARE(w.status(), QStringLiteral("LPT-Port busy!"));
    }

    void cipherLookupStoresTheProductId()
    {
        Window w;
        w.device.productId = 99;
        w->ButtonEncryptClick();
        QCOMPARE(w->productIdField(), 99u);
        // A different product ID for the second lookup tells the two apart: had the key write
        // stored its own, the field would read 77.
        w.device.productId = 77;
        for (QLineEdit* e : {w->Edit1, w->Edit2, w->Edit3, w->Edit4})
            w.type(e, QStringLiteral("9"));
        w->ButtonWriteKeyClick();
        QCOMPARE(w->productIdField(), 99u); // the key write keeps its product ID to itself
    }
};

// Widgets and the clipboard need an application object, which QTEST_MAIN creates before the tests
// run.
QTEST_MAIN(TestCipher)
#include "tst_cipher.moc"
