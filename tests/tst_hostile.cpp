// A hostile device: every call answers a random code (inside and outside the tables, negative too) and the
// configuration record holds random values, while random presses, typed cells, radix and language switches and
// box answers drive the window. It must never crash or hang, the status line must always hold a text the tool
// can show, and the key must never receive a write after a rejected input or a cancelled confirmation.
#include "support/Window.hpp"
#include "text/TextTables.hpp"

#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

namespace {

// Collects the closed set of texts the status line may hold, in both languages, so that the press
// test can look up the status after each step instead of predicting it.
QSet<QString> possibleStatusLines()
{
    QSet<QString> lines{QString(), QStringLiteral(" "), QStringLiteral("Error!"), QStringLiteral("Read Error!"),
                        QStringLiteral("Write Error!")};
    for (int lang = 0; lang < 2; ++lang) {
        for (int n = 0; n < texts::kEntries; ++n) {
            lines.insert(QString::fromStdString(texts::entry(texts::statusTable(), lang, n)));
            lines.insert(QString::fromStdString(texts::entry(texts::errorTable(), lang, n)));
        }
        // Progress lines are composed at run time, so they are rebuilt here: a reading or writing
        // head from the table, then the number and " ...", for instance "63 ..." at the end of the
        // range 0 to 63.
        for (int counter = 0; counter < 64; ++counter)
            for (int head : {texts::ReadingCounter, texts::WritingCounter})
                lines.insert(QString::fromStdString(texts::entry(texts::statusTable(), lang, head)) +
                             QString::number(counter) + QStringLiteral(" ..."));
    }
    return lines;
}

// Gives a failure for about one call in four and 0 otherwise; 0 is not among the listed codes, so
// a drawn failure is a real one.
int32_t randomCode(QRandomGenerator& rng)
{
    static const int32_t codes[] = {1, 2, 3, 4, 7, 8, 12, 49, 50, -1, 1000, INT32_MIN, INT32_MAX};
    return rng.bounded(4) == 0 ? codes[rng.bounded(static_cast<quint32>(std::size(codes)))] : 0;
}

// Half of the draws stay within 0 to 299, which straddles the limits of 256 words and 64 counters;
// the other half are any 32-bit number or the largest one.
uint32_t randomSize(QRandomGenerator& rng)
{
    switch (rng.bounded(4)) {
    case 0:
        return rng.generate();
    case 1:
        return 4294967295u;
    default:
        return rng.bounded(300u);
    }
}

// The texts sit on both sides of the limits: 4294967295 fits 32 bits and 4294967296 does not,
// 65535 fits 16 bits and 65536 does not. Some are numbers in hexadecimal only.
QString randomText(QRandomGenerator& rng)
{
    static const char* texts[] = {"",      " ",        "0",    "12",    "4294967295", "4294967296",
                                  "-1",    "FFFFFFFF", "0x10", "12abc", "zz",         "99999999999999999999999",
                                  "65535", "65536"};
    return QString::fromLatin1(texts[rng.bounded(static_cast<quint32>(std::size(texts)))]);
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT

private slots:
    void randomPressesOnAHostileDevice()
    {
        // A fixed seed makes the run repeat the same sequence, so a failing step can be
        // reproduced.
        QRandomGenerator rng(0x4B52560Au);
        Window w;
        const QSet<QString> allowed = possibleStatusLines();
        // The device and the simulated user draw from the same generator, so an added or dropped
        // device call shifts the random choices after it. The record is filled before the code is
        // drawn, so even a failing read leaves random values in it.
        w.device.script = [&](const DeviceCall& call) -> std::optional<int32_t> {
            if (call.name == "KrvReadConfig") {
                KeyConfig& c = w.device.config;
                c.TypeCode = rng.bounded(3) == 0 ? rng.generate() : rng.bounded(6u);
                c.HardwareVersion = rng.generate();
                c.SoftwareVersion = rng.generate();
                // Half of the reads report serial 1, which lets successive reads see the same
                // serial as well as a changed one.
                c.SerialNumber = rng.bounded(2) ? 1u : rng.generate();
                c.MemorySize = randomSize(rng);
                c.CounterCount = randomSize(rng);
                c.KeySlotCount = randomSize(rng);
            }
            const int32_t code = randomCode(rng);
            return code != KeyStatus::Ok ? std::optional<int32_t>(code) : std::nullopt;
        };
        QAbstractButton* buttons[] = {w->ButtonGeneralRead, w->ButtonMemRead,  w->ButtonCntRead,  w->ButtonWriteProdId,
                                      w->ButtonMemWrite,    w->ButtonCntWrite, w->ButtonWriteKey, w->ButtonGenRandKey,
                                      w->ButtonEncrypt,     w->ButtonDecrypt};
        QLineEdit* edits[] = {w->EditProdId,       w->Edit1,           w->Edit2, w->Edit3, w->Edit4,
                              w->EditInDataCrypt0, w->EditInDataCrypt1};
        for (int step = 0; step < 3000; ++step) {
            switch (rng.bounded(8)) {
            case 0:
                w.setMemoryCell(1 + static_cast<int>(rng.bounded(256)), randomText(rng));
                break;
            case 1:
                w.setCounterCell(1 + static_cast<int>(rng.bounded(64)), randomText(rng));
                break;
            case 2:
                edits[rng.bounded(static_cast<quint32>(std::size(edits)))]->setText(randomText(rng));
                break;
            case 3:
                Window::click(rng.bounded(2) ? w->RadioButtonRadixHex : w->RadioButtonRadixDez);
                break;
            case 4:
                w.chooseLanguage(static_cast<int>(rng.bounded(2)));
                break;
            // Three draws in eight press a button. The boxes are cleared first, so that those
            // examined below belong to this press.
            default: {
                w.boxes.shown.clear();
                const int answer = rng.bounded(4) == 0 ? KrvMessageBox::Cancel : KrvMessageBox::Ok;
                w.boxes.answers = {answer};
                const size_t before = w.device.calls.size();
                Window::click(buttons[rng.bounded(static_cast<quint32>(std::size(buttons)))]);
                const bool asked = !w.boxes.shown.isEmpty() && w.boxes.shown[0].flags == KrvMessageBox::Question;
                // After Cancel the call count must not grow at all, so even a read after the
                // question would fail here.
                if (asked && answer == KrvMessageBox::Cancel)
                    QCOMPARE(w.device.calls.size(), before);
                const bool rejected = std::any_of(w.boxes.shown.begin(), w.boxes.shown.end(), [](const auto& b) {
                    return b.text.startsWith("Input invalid!") || b.text.startsWith("Eingabe fehlerhaft!");
                });
                // Looks only at the calls made since the press began; rfind with position 0 tests
                // for the prefix "KrvWrite".
                const bool wrote =
                    std::any_of(w.device.calls.begin() + static_cast<std::ptrdiff_t>(before), w.device.calls.end(),
                                [](const DeviceCall& c) { return c.name.rfind("KrvWrite", 0) == 0; });
                QVERIFY2(!(rejected && wrote), "a write followed a rejected input");
                break;
            }
            }
            QVERIFY2(allowed.contains(w.status()), qPrintable(w.status()));
            // One heading row and 256 words at most: a reported size of 4294967295 must not reach
            // the grid.
            QVERIFY(widgets::rowCount(w->StringGrid1) <= 257);
            QVERIFY(widgets::rowCount(w->StringGrid2) <= 65);
            QVERIFY(w->ComboBox1->count() <= 256);
            QVERIFY(w->languageIndex() == 0 || w->languageIndex() == 1);
        }
        // Guards against a run that passes because the presses hardly reached the device.
        QVERIFY(w.device.calls.size() > 1000);
    }

    void cancelledConfirmationSendsNothing()
    {
        QRandomGenerator rng(7);
        Window w;
        w->ButtonMemReadClick();
        w->ButtonCntReadClick();
        w->ButtonMemReadClick();
        QAbstractButton* writes[] = {w->ButtonWriteProdId, w->ButtonMemWrite, w->ButtonWriteKey};
        for (int i = 0; i < 200; ++i) {
            // Forgetting the calls drops the reads made above, so an empty list means this press
            // sent nothing, whether its input was rejected or its question cancelled.
            w.forgetCalls();
            w.boxes.answers = {KrvMessageBox::Cancel};
            w.setMemoryCell(1 + static_cast<int>(rng.bounded(256)), randomText(rng));
            Window::click(writes[rng.bounded(3)]);
            QVERIFY(w.device.calls.empty());
        }
    }
};

// The window's widgets need the application object that this macro creates.
QTEST_MAIN(TestHostile)
#include "tst_hostile.moc"
