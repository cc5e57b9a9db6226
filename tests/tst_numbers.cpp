// Number scanning and printing in both radixes, with the C library's scanf as the reference for scanning.
#include "numbers/NumberFormat.hpp"

#include <QRandomGenerator>
#include <QtTest>

#include <cstdio>

using numbers::Radix;
using numbers::ScanStatus;

// Qt Test carries column values by their metatype, so these declarations let addColumn and QFETCH
// take the two enums. The macro has to stand outside every namespace and class.
Q_DECLARE_METATYPE(numbers::Radix)
Q_DECLARE_METATYPE(numbers::ScanStatus)

class TestNumbers : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs this table with scan() by the _data suffix and runs scan() once for each row.
    void scan_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Radix>("radix");
        QTest::addColumn<ScanStatus>("status");
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("overflow");
        // Values are streamed in the order the columns were added, so a change to the columns must
        // be made here too. The overflow flag comes last and defaults to false, and only the rows
        // past 64 bits name it.
        const auto row = [](const char* name, const char* text, Radix radix, ScanStatus status, qint64 value,
                            bool overflow = false) {
            QTest::newRow(name) << QByteArray(text) << radix << status << value << overflow;
        };
        const Radix dec = Radix::Decimal, hex = Radix::Hexadecimal;
        row("65535", "65535", dec, ScanStatus::Converted, 65535);
        // This is 2^32, one more than 32 bits hold, so a value cut to a word would come out as 0.
        row("4294967296", "4294967296", dec, ScanStatus::Converted, 4294967296);
        row("-1", "-1", dec, ScanStatus::Converted, -1);
        row("plus sign", "+7", dec, ScanStatus::Converted, 7);
        row("leading white space", " \t\n42", dec, ScanStatus::Converted, 42);
        row("12abc decimal", "12abc", dec, ScanStatus::Converted, 12);
        // The same text as the row above: in hexadecimal a, b and c are digits, so all five
        // characters are read, giving 76476 instead of 12.
        row("12abc hexadecimal", "12abc", hex, ScanStatus::Converted, 0x12ABC);
        row("FFFFFFFF", "FFFFFFFF", hex, ScanStatus::Converted, 0xFFFFFFFF);
        row("ffffffff", "ffffffff", hex, ScanStatus::Converted, 0xFFFFFFFF);
        row("0xFFFFFFFF", "0xFFFFFFFF", hex, ScanStatus::Converted, 0xFFFFFFFF);
        row("0X prefix", "0X1f", hex, ScanStatus::Converted, 0x1F);
        row("sign before 0x", "-0x10", hex, ScanStatus::Converted, -16);
        // The 0 of the prefix already counts as a number and the x is left unread. scanWhole()
        // refuses this text.
        row("0x alone reads 0", "0x", hex, ScanStatus::Converted, 0);
        row("0xg reads 0", "0xg", hex, ScanStatus::Converted, 0);
        row("0x in decimal reads 0", "0x12", dec, ScanStatus::Converted, 0);
        row("100000000 hexadecimal", "100000000", hex, ScanStatus::Converted, 0x100000000);
        // Text that ends before anything but white space is EndOfInput; text that has something
        // else there, but no number, is NoNumber.
        row("empty", "", dec, ScanStatus::EndOfInput, 0);
        row("blanks only", "   ", hex, ScanStatus::EndOfInput, 0);
        row("letters", "abc", dec, ScanStatus::NoNumber, 0);
        row("sign alone", "-", dec, ScanStatus::NoNumber, 0);
        row("sign then blank", "- 1", dec, ScanStatus::NoNumber, 0);
        row("two signs", "+-1", dec, ScanStatus::NoNumber, 0);
        row("x12 hexadecimal", "x12", hex, ScanStatus::NoNumber, 0);
        row("largest", "9223372036854775807", dec, ScanStatus::Converted, INT64_MAX);
        // The magnitude here is one more than INT64_MAX, yet the number fits and must not be
        // flagged as overflow.
        row("smallest", "-9223372036854775808", dec, ScanStatus::Converted, INT64_MIN);
        // A number out of range still has the status Converted: the value is held at the nearest
        // limit and only the flag tells. A caller that looks at the status alone would take the
        // limit for the number.
        row("one past largest", "9223372036854775808", dec, ScanStatus::Converted, INT64_MAX, true);
        row("25 digits", "1234567890123456789012345", dec, ScanStatus::Converted, INT64_MAX, true);
        row("25 digits negative", "-1234567890123456789012345", dec, ScanStatus::Converted, INT64_MIN, true);
        // This is 2^63, which fits an unsigned 64-bit number but not a signed one. It must stop at
        // INT64_MAX and not wrap to a negative value.
        row("16 hex digits over the signed range", "8000000000000000", hex, ScanStatus::Converted, INT64_MAX, true);
        row("17 hex digits", "FFFFFFFFFFFFFFFFF", hex, ScanStatus::Converted, INT64_MAX, true);
    }

    void scan()
    {
        QFETCH(QByteArray, text);
        QFETCH(Radix, radix);
        QFETCH(ScanStatus, status);
        QFETCH(qint64, value);
        QFETCH(bool, overflow);
        const auto result = numbers::scanNumber(text.toStdString(), radix);
        QCOMPARE(result.status, status);
        // The value counts only for a converted text, while the overflow flag is compared in every
        // row and so must stay false when nothing was read.
        if (status == ScanStatus::Converted)
            QCOMPARE(result.value, value);
        QCOMPARE(result.overflow, overflow);
    }

    // Only a text that is wholly one number is taken; the value is the one scanNumber reads.
    void scanWhole_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Radix>("radix");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("value");
        // The text is taken as a QByteArray, not as a C string, so that a row can hold a NUL with
        // its full length.
        const auto row = [](const char* name, const QByteArray& text, Radix radix, bool accepted, qint64 value = 0) {
            QTest::newRow(name) << text << radix << accepted << value;
        };
        const Radix dec = Radix::Decimal, hex = Radix::Hexadecimal;
        row("decimal", "65535", dec, true, 65535);
        row("blanks around", " \t42 \n", dec, true, 42);
        row("sign", "-7", dec, true, -7);
        row("hexadecimal", "ffffffff", hex, true, 0xFFFFFFFF);
        row("0x prefix", "0x10", hex, true, 16);
        row("0X prefix with sign", "-0X1f ", hex, true, -31);
        row("trailing letters", "12abc", dec, false);
        row("trailing letter in hexadecimal", "12G", hex, false);
        // scanNumber() reads 0 from such a text and stops at the x; here the unread rest makes the
        // whole text no number.
        row("0x in decimal", "0x10", dec, false);
        row("inner blank", "1 000", dec, false);
        row("inner blank in hexadecimal", "FF FF", hex, false);
        row("hex word in decimal", "42B5FCCA", dec, false);
        row("0x alone", "0x", hex, false);
        row("0x then blank", "0x ", hex, false);
        row("dot", "1.5", dec, false);
        row("empty", "", dec, false);
        row("blanks only", "  ", hex, false);
        row("sign alone", "+", dec, false);
        // The literal is in two parts because "\0" followed directly by 34 would be read as the
        // single octal escape \034. The length of 5 keeps what follows the NUL; without it the
        // text would end at "12" and be accepted.
        row("inner NUL", QByteArray("12\0" "34", 5), dec, false);
        // 99998 zeros and two digits: length alone is no overflow, since leading zeros add nothing
        // to the value.
        row("100000 digits", QByteArray(99998, '0') + "42", dec, true, 42);
        row("100000 digits then a letter", QByteArray(99998, '0') + "42x", dec, false);
        // clang-format on
    }

    void scanWhole()
    {
        QFETCH(QByteArray, text);
        QFETCH(Radix, radix);
        QFETCH(bool, accepted);
        QFETCH(qint64, value);
        // The view is given its size, so the bytes after an inner NUL reach the scanner as well.
        const auto result =
            numbers::scanWhole(std::string_view(text.constData(), static_cast<size_t>(text.size())), radix);
        QCOMPARE(result.status == ScanStatus::Converted, accepted);
        if (accepted)
            QCOMPARE(result.value, value);
    }

    void format_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<qint64>("value");
        // The pattern is also the key by which format() finds the NumberFormat to test, so it must
        // equal that format's text() exactly.
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::newRow("%Ld 0") << qint64(0) << "%Ld" << "0";
        QTest::newRow("%Ld max word") << qint64(4294967295) << "%Ld" << "4294967295";
        QTest::newRow("%Ld negative") << qint64(-65535) << "%Ld" << "-65535";
        // The precision of 8 pads with zeros: 255 is FF, printed as 000000FF.
        QTest::newRow("%8.8LX 255") << qint64(255) << "%8.8LX" << "000000FF";
        QTest::newRow("%8.8LX max word") << qint64(4294967295) << "%8.8LX" << "FFFFFFFF";
        QTest::newRow("%4.4Ld 7") << qint64(7) << "%4.4Ld" << "0007";
        QTest::newRow("%4.4Ld 255") << qint64(255) << "%4.4Ld" << "0255";
        QTest::newRow("%4.4LX 63") << qint64(63) << "%4.4LX" << "003F";
        QTest::newRow("%4.4LX 255") << qint64(255) << "%4.4LX" << "00FF";
        QTest::newRow("%10.10Ld 5") << qint64(5) << "%10.10Ld" << "0000000005";
        QTest::newRow("%10.10Ld max word") << qint64(4294967295) << "%10.10Ld" << "4294967295";
        // clang-format on
    }

    void format()
    {
        QFETCH(qint64, value);
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        const numbers::NumberFormat formats[] = {numbers::kDecimal, numbers::kHexWord, numbers::kDecimalAddress,
                                                 numbers::kHexAddress, numbers::kTenDigits};
        const auto* f = std::find_if(std::begin(formats), std::end(formats),
                                     [&](const auto& candidate) { return candidate.text() == pattern.toStdString(); });
        // This must come before f is dereferenced: a pattern that no listed format has leaves f at
        // the end of the array.
        QVERIFY(f != std::end(formats));
        QCOMPARE(QString::fromStdString(numbers::formatNumber(value, *f)), text);
        char reference[32];
        // The C library's length modifier for long long is ll, so "%8.8LX" becomes "%8.8llX".
        // replace() changes the pattern in place, which is why the lookup by pattern comes first.
        std::snprintf(reference, sizeof reference, pattern.replace("L", "ll").toLatin1().constData(),
                      static_cast<long long>(value));
        QCOMPARE(QString::fromLatin1(reference), text);
    }

    // Texts made of white space, signs, prefixes, digits and stray characters, whose number fits 64 bits:
    // our scanner must read what sscanf reads.
    void agreesWithScanf()
    {
        // The fixed seed gives the same texts in every run, so a failure can be repeated.
        QRandomGenerator rng(20261218);
        const char* pieces[] = {" ", "\t", "+", "-", "0", "0x", "0X", "x", "1",
                                "9", "a",  "F", "g", "Z", "12", "ff", "."};
        int compared = 0;
        for (int i = 0; i < 20000; ++i) {
            std::string text;
            // Between 0 and 5 pieces, so the empty text is among the cases.
            const int n = static_cast<int>(rng.bounded(6));
            for (int k = 0; k < n; ++k)
                text += pieces[rng.bounded(static_cast<quint32>(std::size(pieces)))];
            // About half the texts end in a random number. The shift of 0 to 63 bits varies its
            // length from one digit to twenty, and the longest ones go beyond the signed range.
            if (rng.bounded(2))
                text += std::to_string(rng.generate64() >> rng.bounded(64));
            for (Radix radix : {Radix::Decimal, Radix::Hexadecimal}) {
                long long expected = 0;
                const int converted = std::sscanf(text.c_str(), radix == Radix::Decimal ? "%lld" : "%llX", &expected);
                const auto ours = numbers::scanNumber(text, radix);
                if (ours.overflow)
                    continue; // beyond 64 bits the C library clamps or wraps; the tool rejects such numbers
                // sscanf returns 1 for a number read, 0 for text that does not match, and the
                // negative EOF when the input ends first.
                const ScanStatus status = converted == 1   ? ScanStatus::Converted
                                          : converted == 0 ? ScanStatus::NoNumber
                                                           : ScanStatus::EndOfInput;
                QVERIFY2(ours.status == status, text.c_str());
                if (status == ScanStatus::Converted)
                    QVERIFY2(ours.value == expected, text.c_str());
                ++compared;
            }
        }
        // 20000 texts in two radixes give at most 40000 comparisons. The limit fails the test if
        // skipped overflows ever take up too many of them.
        QVERIFY(compared > 30000);
    }

    // A whole text is accepted exactly when sscanf reads a number and leaves nothing but white space, with
    // one difference: glibc takes a bare "0x" as 0, the tool takes it for no number.
    void wholeAgreesWithScanf()
    {
        QRandomGenerator rng(20261219);
        const char* pieces[] = {" ", "\t", "+", "-", "0", "0x", "x", "1", "9", "a", "F", "g", "12", "ff", "."};
        int accepted = 0;
        int rejected = 0;
        for (int i = 0; i < 20000; ++i) {
            std::string text;
            // At most four pieces of at most two characters make eight digits, far below 64 bits.
            const int n = static_cast<int>(rng.bounded(5));
            for (int k = 0; k < n; ++k)
                text += pieces[rng.bounded(static_cast<quint32>(std::size(pieces)))];
            for (Radix radix : {Radix::Decimal, Radix::Hexadecimal}) {
                long long expected = 0;
                // %n stores how many characters were consumed and does not add to the return
                // value. It is reached only after a conversion, so end is used only once converted
                // is known to be 1.
                int end = -1;
                const int converted =
                    std::sscanf(text.c_str(), radix == Radix::Decimal ? "%lld%n" : "%llX%n", &expected, &end);
                // The search starts at the first unread character: "12 " ends at 2 and finds only
                // a blank, so it is whole, while "12g" finds the g. Blank and tab are enough, as
                // the pieces hold no other white space.
                bool whole =
                    converted == 1 && text.find_first_not_of(" \t", static_cast<size_t>(end)) == std::string::npos;
                // An x as the last character consumed means a prefix without digits; in "0x1" it
                // is the 1. A conversion consumes at least one character, so end - 1 is a valid
                // index.
                if (whole && (text[static_cast<size_t>(end) - 1] == 'x' || text[static_cast<size_t>(end) - 1] == 'X'))
                    whole = false;
                const auto ours = numbers::scanWhole(text, radix);
                if (ours.overflow)
                    continue;
                QVERIFY2((ours.status == ScanStatus::Converted) == whole, text.c_str());
                if (whole) {
                    QVERIFY2(ours.value == expected, text.c_str());
                    ++accepted;
                } else {
                    ++rejected;
                }
            }
        }
        // Both outcomes must occur often, or a scanner that always gave the same answer could meet
        // too few texts that prove it wrong.
        QVERIFY(accepted > 1000);
        QVERIFY(rejected > 1000);
    }
};

// No application object is created, since these tests need neither an event loop nor a display.
QTEST_APPLESS_MAIN(TestNumbers)
#include "tst_numbers.moc"
