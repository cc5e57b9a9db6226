// The status line, the message boxes, the radix switch and the language switch, as a user sees them.
#include "support/Window.hpp"
#include "text/Speech.hpp"
#include "text/TextTables.hpp"

// After the headers above: Qt's keyword macros would rename their members.
#include "look/Language.hpp"
#include "support/PseudoLanguage.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <QGroupBox>
#include <QTabWidget>
#include <QtTest>

class TestTexts : public QObject {
    Q_OBJECT

private slots:
    // The window says every entry of the tables through the catalogue, which holds the German the tables keep
    // for the command line.
    void theTablesAreTheCataloguesWords()
    {
        QVERIFY(look::speak(QStringLiteral("de")));
        const std::pair<const texts::Table*, const char*> tables[] = {{&texts::captionTable(), "texts::Captions"},
                                                                      {&texts::statusTable(), "texts::Status"},
                                                                      {&texts::errorTable(), "texts::Errors"},
                                                                      {&texts::helpTable(), "texts::Help"}};
        int said = 0;
        for (const auto& [table, context] : tables) {
            for (int n = 0; n < texts::kEntries; ++n) {
                const std::string english = texts::entry(*table, 0, n);
                if (english.empty())
                    continue;
                QCOMPARE(QCoreApplication::translate(context, english.c_str()),
                         QString::fromStdString(texts::entry(*table, 1, n)));
                ++said;
            }
        }
        look::speak(QStringLiteral("en"));
        QVERIFY(said > 100);
    }

    // The command line reads the catalogues the build carries as Qt does: every text of translations/*.ts that
    // is translated, by its context and English words, and nothing else.
    void theCataloguesReadAsQtReadsThem()
    {
        QVERIFY(!text::compiledCatalogues().empty());
        for (const text::Compiled& c : text::compiledCatalogues()) {
            const std::optional<text::Catalogue> read = text::Catalogue::read({c.data, c.size});
            QVERIFY(read);
            QTranslator qt;
            QVERIFY(qt.load(c.data, static_cast<int>(c.size)));
            QFile ts(QStringLiteral(KRV_SOURCE_DIR "/translations/keravon_%1.ts").arg(QLatin1String(c.code)));
            QVERIFY(ts.open(QIODevice::ReadOnly));
            QXmlStreamReader xml(&ts);
            QString context, source;
            size_t translated = 0;
            while (!xml.atEnd()) {
                if (xml.readNext() != QXmlStreamReader::StartElement)
                    continue;
                if (xml.name() == QLatin1String("name")) {
                    context = xml.readElementText();
                } else if (xml.name() == QLatin1String("source")) {
                    source = xml.readElementText();
                } else if (xml.name() == QLatin1String("translation")) {
                    const bool unfinished = xml.attributes().value("type") == QLatin1String("unfinished");
                    const QString translation = xml.readElementText();
                    const std::string* found = read->find(context.toStdString(), source.toStdString());
                    const QString qtSays = qt.translate(context.toUtf8().constData(), source.toUtf8().constData());
                    if (unfinished || translation.isEmpty()) {
                        QVERIFY2(!found, qPrintable(source));
                    } else {
                        QVERIFY2(found, qPrintable(source));
                        QCOMPARE(QString::fromStdString(*found), translation);
                        QCOMPARE(qtSays, translation);
                        ++translated;
                    }
                }
            }
            QVERIFY(!xml.hasError());
            QCOMPARE(read->size(), translated);
        }
    }

    // A line the libraries make is kept in English (a log, the record) and said in the language spoken, its
    // values put in as they are, its parts said each in their own context.
    void aLineIsKeptInEnglishAndSaidInTheLanguageSpoken()
    {
        QTemporaryDir dir;
        const QString qm = pseudoCatalogue(dir.path());
        QVERIFY(look::speakFrom(qm));
        using text::Line;
        Line line(KRV_TEXT("keravon", "the key with serial %1 was removed before %2"),
                  {Line("50%2"), Line(KRV_TEXT("keravon", "writing the product ID"), {})});
        line += Line(KRV_TEXT("keravon", "; nothing was written to the key with serial %1"), {Line("7")});
        line += Line(" ");
        line += text::listed({Line::word("provision::Words", "verify"), Line("a"), Line("b")});
        const Line plain = line;
        line += Line::made([](bool inEnglish) { return inEnglish ? std::string(" E") : std::string(" S"); });
        QCOMPARE(QString::fromStdString(line.english()),
                 QStringLiteral("the key with serial 50%2 was removed before writing the product ID; nothing was "
                                "written to the key with serial 7 verify, a and b E"));
        // (the pseudo-language marks the words between the values, the values said as they are)
        QCOMPARE(
            QString::fromStdString(line.said()),
            QStringLiteral("[!! the key with serial  !!]50%2[!!  was removed before  !!][!! writing the product ID "
                           "!!][!! ; nothing was written to the key with serial  !!]7 [!! verify !!][!! ,  !!]a"
                           "[!!  and  !!]b S"));
        QVERIFY(plain.saidWhole());
        look::speak(QStringLiteral("en"));
        QCOMPARE(plain.said(), plain.english()); // English spoken: the same words
        QVERIFY(plain.saidWhole());
        // In German the library's words are translated, the command line's lines not yet: not said whole.
        QVERIFY(look::speak(QStringLiteral("de")));
        QVERIFY(Line::word("provision::Words", "verify").saidWhole());
        QVERIFY(!plain.saidWhole());
        QVERIFY(Line("7").saidWhole());
        look::speak(QStringLiteral("en"));
    }

    // The language a command line speaks: the one it asks for, else the environment's, else English; a
    // language the programs do not speak is English.
    void theLanguageAskedFor_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("environment"); // "-" for none
        QTest::addColumn<QString>("spoken");
        QTest::newRow("asked") << "de"
                               << "-"
                               << "de";
        QTest::newRow("asked over the environment") << "en"
                                                    << "de_DE.UTF-8"
                                                    << "en";
        QTest::newRow("environment with country and encoding") << ""
                                                               << "de_DE.UTF-8"
                                                               << "de";
        QTest::newRow("environment with a modifier") << ""
                                                     << "de@euro"
                                                     << "de";
        QTest::newRow("environment's C") << ""
                                         << "C.UTF-8"
                                         << "en";
        QTest::newRow("a language not spoken") << ""
                                               << "fr_FR.UTF-8"
                                               << "en";
        QTest::newRow("a word that begins as a code") << ""
                                                      << "derp"
                                                      << "en";
        QTest::newRow("none") << ""
                              << "-"
                              << "en";
    }

    void theLanguageAskedFor()
    {
        QFETCH(QString, asked);
        QFETCH(QString, environment);
        QFETCH(QString, spoken);
        const std::string env = environment.toStdString();
        QCOMPARE(QString::fromStdString(text::languageOf(asked.toStdString(), env == "-" ? nullptr : env.c_str())),
                 spoken);
    }

    // A catalogue cut short or changed where its parts are told apart is refused whole: no text of it is said.
    void aDamagedCatalogueIsRefused_data()
    {
        QTest::addColumn<int>("cutTo");    // bytes kept, or -1 for all
        QTest::addColumn<int>("changeAt"); // a byte set to 0xEE, or -1
        QTest::newRow("no magic") << -1 << 3;
        QTest::newRow("cut in the magic") << 10 << -1;
        QTest::newRow("cut in the first block") << 40 << -1;
        QTest::newRow("cut one byte short") << -2 << -1;
        QTest::newRow("a block's length changed") << -1 << 17;
    }

    void aDamagedCatalogueIsRefused()
    {
        QFETCH(int, cutTo);
        QFETCH(int, changeAt);
        const text::Compiled& c = text::compiledCatalogues().front();
        std::vector<unsigned char> bytes(c.data, c.data + c.size);
        if (cutTo == -2)
            bytes.pop_back();
        else if (cutTo >= 0)
            bytes.resize(static_cast<size_t>(cutTo));
        if (changeAt >= 0)
            bytes[static_cast<size_t>(changeAt)] = 0xEE;
        QVERIFY(!text::Catalogue::read(bytes));
    }

    // In a language whose catalogue marks every text, no caption, tab, button, tip, header, status or screen
    // reader's text of the window is left unmarked, on any page, after the key was read.
    void everyTextGoesThroughTheCatalogues()
    {
        QTemporaryDir dir;
        const QString qm = pseudoCatalogue(dir.path());
        QVERIFY(!qm.isEmpty());
        Window w;
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        Window::click(w->ButtonGeneralRead);
        QVERIFY(look::speakFrom(qm));
        QStringList unmarked;
        for (int page = 0; page < w->PageControl1->count(); ++page) {
            w->PageControl1->setCurrentIndex(page);
            unmarked << unmarkedTexts(*w.form, {w->ComboBox2, w->Label4}); // "Status:" is the same in every language
        }
        look::speak(QStringLiteral("en"));
        unmarked.removeDuplicates();
        QVERIFY2(unmarked.isEmpty(), qPrintable("not through the catalogues:\n" + unmarked.join('\n')));
    }

    void recordedStatus_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QList<int>>("steps"); // positive: KrvSetSuccess(n - 1000), else KrvSetError(-n)
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        // With no steps nothing is recorded, so this row pins the text a new window shows by
        // itself.
        QTest::newRow("start-up") << QList<int>{} << "Keravon found!" << "Keravon gefunden!";
        QTest::newRow("error 7") << QList<int>{-7} << "Function not supported by Modul!"
                                 << "Funktion von Modul nicht unterstützt!";
        // The later success takes over the line: -1 records error 1, then 1002 records status 2,
        // and only the text of status 2 is left.
        QTest::newRow("error then success") << QList<int>{-1, 1002} << "Data successful read!"
                                            << "Daten erfolgreich gelesen!";
        // 0 is below 1000 and so goes to KrvSetError(0). A code without a text must give an empty
        // line in both languages, not the text recorded before it.
        QTest::newRow("error 0 has no text") << QList<int>{0} << "" << "";
        QTest::newRow("error 12 has no text") << QList<int>{-12} << "" << "";
        QTest::newRow("error 40 has no text") << QList<int>{-40} << "" << "";
        QTest::newRow("error 50, past the table") << QList<int>{-50} << "" << "";
        QTest::newRow("error 100000, past the table") << QList<int>{-100000} << "" << "";
        // 1013 becomes KrvSetSuccess(13). The text reports a refusal, yet it comes from the status
        // codes, not from the error codes; error 7 has a similar text of its own.
        QTest::newRow("status 13") << QList<int>{1013} << "Function not supported by attached Modul!"
                                   << "Funktion wird von Modul nicht unterstützt!";
        // clang-format on
    }

    void recordedStatus()
    {
        QFETCH(QList<int>, steps);
        QFETCH(QString, english);
        QFETCH(QString, german);
        Window w;
        for (int step : steps) {
            if (step >= 1000)
                w->KrvSetSuccess(step - 1000);
            else
                w->KrvSetError(-step);
        }
        // The language is chosen after the steps, so both texts have to come from the recorded
        // code. A line kept as a finished string would stay in the first language and fail the
        // German comparison.
        w.chooseLanguage(0);
        QCOMPARE(w.status(), english);
        w.chooseLanguage(1);
        QCOMPARE(w.status(), german);
    }

    void negativeErrorCodeShowsEmptyLine()
    {
        Window w;
        // A negative code must be caught before it serves as an index into the texts; the result
        // is an empty string.
        w->KrvSetError(-3);
        QCOMPARE(w->KrvGetStatusStr(), QString());
        w->KrvSetError(1);
        w->KrvSetSuccess(2);
        // Error code and status line are separate state: a success replaces the text but leaves
        // the last error code at 1.
        QCOMPARE(w->errorCode(), 1);
        QCOMPARE(w->KrvGetStatusStr(), QStringLiteral("Data successful read!"));
    }

    void invalidInputMessage_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<bool>("german");
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::newRow("English decimal") << false << false
                                         << "Input invalid! Please enter Numbers between 0 and 65535 !"
                                         << "Keravon Manager: Error!";
        // The bounds in the message follow the radix as eight digits, so the limit 65535 appears
        // as 0000FFFF.
        QTest::newRow("English hexadecimal") << false << true
                                             << "Input invalid! Please enter Numbers between 00000000 and 0000FFFF !"
                                             << "Keravon Manager: Error!";
        QTest::newRow("German decimal")
            << true << false << "Eingabe fehlerhaft! Bitte geben Sie Zahlen zwischen 0 und 65535 ein!"
            << "Keravon Manager: Fehler!";
        // clang-format on
    }

    void invalidInputMessage()
    {
        QFETCH(bool, german);
        QFETCH(bool, hex);
        QFETCH(QString, text);
        QFETCH(QString, title);
        Window w;
        if (german)
            w.chooseLanguage(1);
        if (hex)
            w.hex();
        // Taken after the language and radix are set, so that a difference at the end can come
        // only from the refused input.
        const QString before = w.status();
        int64_t value = 42;
        // One text serves both radixes: 65536 is one above the limit in decimal, and read as
        // hexadecimal it is 415030, which is above it too.
        QVERIFY(!w->KrvStrToInt64(QStringLiteral("65536"), value, 0, 65535));
        QCOMPARE(w.boxes.shown.size(), 1);
        QCOMPARE(w.boxes.shown[0].text, text);
        QCOMPARE(w.boxes.shown[0].title, title);
        QCOMPARE(w.boxes.shown[0].flags, 16);
        QCOMPARE(w.status(), before); // a box records nothing and leaves the status line
    }

    // Rows with accepted false carry 0 as their value only to fill the column; parseWithRange
    // compares the value for accepted rows alone.
    void parseWithRange_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<bool>("hex");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("max");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qint64>("value");
        QTest::newRow("65535 as product ID") << false << "65535" << qint64(65535) << true << qint64(65535);
        QTest::newRow("65536 as product ID") << false << "65536" << qint64(65535) << false << qint64(0);
        QTest::newRow("max word") << false << "4294967295" << qint64(4294967295) << true << qint64(4294967295);
        // 4294967296 is 2 to the power of 32, the first number that no longer fits a 32-bit word.
        // The parser works in 64 bits and so can see it as too large instead of cutting it to 0.
        QTest::newRow("max word + 1") << false << "4294967296" << qint64(4294967295) << false << qint64(0);
        QTest::newRow("-1") << false << "-1" << qint64(4294967295) << false << qint64(0);
        QTest::newRow("empty") << false << "" << qint64(4294967295) << false << qint64(0);
        QTest::newRow("blanks") << false << "   " << qint64(4294967295) << false << qint64(0);
        QTest::newRow("12abc decimal") << false << "12abc" << qint64(4294967295) << false << qint64(0);
        QTest::newRow("0x10 in decimal") << false << "0x10" << qint64(4294967295) << false << qint64(0);
        QTest::newRow("inner blank") << false << "1 000" << qint64(4294967295) << false << qint64(0);
        QTest::newRow("hex word in decimal") << false << "42B5FCCA" << qint64(4294967295) << false << qint64(0);
        // Blanks are allowed around the number but not inside it, as the row with 1 000 shows.
        QTest::newRow("blanks around") << false << " 42 " << qint64(4294967295) << true << qint64(42);
        QTest::newRow("0x alone") << true << "0x" << qint64(4294967295) << false << qint64(0);
        QTest::newRow("trailing letter in hexadecimal") << true << "12G" << qint64(4294967295) << false << qint64(0);
        // The text is 100000 characters long and still means 42: the value decides, not the
        // length, so leading zeros must not count as overflow.
        QTest::newRow("99998 zeros and 42") << false << QString(99998, QLatin1Char('0')) + "42" << qint64(4294967295)
                                            << true << qint64(42);
        // The same text is refused in decimal, where parsing must not stop at the 12 and accept
        // it. In hexadecimal all five characters are digits and give 76476.
        QTest::newRow("12abc hexadecimal") << true << "12abc" << qint64(4294967295) << true << qint64(0x12ABC);
        QTest::newRow("25 digits") << false << "1234567890123456789012345" << qint64(4294967295) << false
                                   << qint64(0);
        QTest::newRow("FFFFFFFF") << true << "FFFFFFFF" << qint64(4294967295) << true << qint64(4294967295);
        QTest::newRow("ffffffff") << true << "ffffffff" << qint64(4294967295) << true << qint64(4294967295);
        QTest::newRow("0xFFFFFFFF") << true << "0xFFFFFFFF" << qint64(4294967295) << true << qint64(4294967295);
        QTest::newRow("100000000 hexadecimal") << true << "100000000" << qint64(4294967295) << false << qint64(0);
        // Sixteen F digits fill 64 bits and would be -1 as an int64_t. The input has to be
        // refused, not wrapped into some other number.
        QTest::newRow("wraps in the C library") << true << "FFFFFFFFFFFFFFFF" << qint64(4294967295) << false
                                                << qint64(0);
        // clang-format on
    }

    void parseWithRange()
    {
        QFETCH(bool, hex);
        QFETCH(QString, text);
        QFETCH(qint64, max);
        QFETCH(bool, accepted);
        QFETCH(qint64, value);
        Window w;
        if (hex)
            w.hex();
        int64_t result = 0;
        QCOMPARE(w->KrvStrToInt64(text, result, 0, max), accepted);
        // A refusal shows exactly one box, and an accepted text shows none.
        QCOMPARE(w.boxes.shown.size(), accepted ? 0 : 1);
        if (accepted)
            QCOMPARE(result, value);
        // Only here are the bounds in the box known to be a full word in hexadecimal, so the other
        // rows skip this check.
        if (!accepted && hex && max == 4294967295)
            QVERIFY(w.boxes.shown[0].text.contains("00000000 and FFFFFFFF"));
    }

    void radixSwitchRenumbersAndRedisplaysStoredValues()
    {
        Window w;
        // Row 0 of the grid is the header, so memory word 0 appears in memoryCell(1) and address n
        // in row n + 1.
        w.device.memory[0] = 255;
        w.device.counters[63] = 4294967295u;
        w.device.productId = 4660;
        w->ButtonMemReadClick();
        QCOMPARE(w.memoryCell(1), QStringLiteral("255"));
        // This text and the 99 below are typed over values already read. The switch must bring
        // back the stored ones, 255 as 000000FF and 4660 as 00001234.
        w.setMemoryCell(1, QStringLiteral("typed"));
        w.type(w->EditProdId, QStringLiteral("99"));
        // Edit1 has no stored value behind it, so its own text is converted: 123 becomes 0000007B.
        w.type(w->Edit1, QStringLiteral("123"));
        w.hex();
        // Row 256 is address 255, hence 00FF; in the counter grid row 64 is counter 63, hence
        // 003F.
        QCOMPARE(widgets::cell(w->StringGrid1, 0, 256), QStringLiteral("00FF"));
        QCOMPARE(widgets::cell(w->StringGrid2, 0, 64), QStringLiteral("003F"));
        QCOMPARE(w.memoryCell(1), QStringLiteral("000000FF"));
        QCOMPARE(w->EditProdId->text(), QStringLiteral("00001234"));
        QCOMPARE(w->Serial->text(), QStringLiteral("00989681"));
        QCOMPARE(w->Edit1->text(), QStringLiteral("0000007B")); // a key word follows the radix
        QCOMPARE(w->SVersion->text(), QStringLiteral("1.10"));
        // The device holds 4294967295 in this counter, but the switch redisplays only what was
        // read and does not fetch the rest.
        QCOMPARE(w.counterCell(64), QStringLiteral(" ")); // counters were not read
        w.dec();
        QCOMPARE(w.memoryCell(1), QStringLiteral("255"));
        QCOMPARE(widgets::cell(w->StringGrid1, 0, 11), QStringLiteral("0010"));
        QCOMPARE(w->displayFormat().text(), std::string("%Ld"));
    }

    void radixSwitchBeforeAnyReadOnlyRenumbers()
    {
        Window w;
        // Nothing has been read, so there is no stored value to put in place of the typed text.
        // The address column changes all the same: row 17 is address 16, shown as 0010.
        w.setMemoryCell(5, QStringLiteral("typed"));
        w.hex();
        QCOMPARE(w.memoryCell(5), QStringLiteral("typed"));
        QCOMPARE(widgets::cell(w->StringGrid1, 0, 17), QStringLiteral("0010"));
        QCOMPARE(w->EditProdId->text(), QStringLiteral(" "));
        // Parsing takes any number of digits, while display pads to eight, so the two formats
        // differ in hexadecimal.
        QCOMPARE(w->parseFormat().text(), std::string("%LX"));
        QCOMPARE(w->displayFormat().text(), std::string("%8.8LX"));
    }

    void clickingTheCheckedRadixChangesNothing()
    {
        Window w;
        w.device.memory[0] = 255;
        w->ButtonMemReadClick();
        w.setMemoryCell(1, QStringLiteral("typed"));
        // The window is already decimal. Had the click redisplayed the stored values, the cell
        // would show 255 again.
        w.dec();
        QCOMPARE(w.memoryCell(1), QStringLiteral("typed"));
    }

    void germanCaptions()
    {
        Window w;
        w.chooseLanguage(1);
        const QStringList pages = {"Eigenschaften", "Speicher", "Zähler", "Kryptographie", "Optionen"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(w->PageControl1->tabText(i), pages[i]);
        QCOMPARE(widgets::cell(w->StringGrid1, 0, 0), QStringLiteral("Adr."));
        QCOMPARE(widgets::cell(w->StringGrid1, 1, 0), QStringLiteral("Wert"));
        QCOMPARE(widgets::cell(w->StringGrid2, 0, 0), QStringLiteral("Nu."));
        QCOMPARE(w->Label4->text(), QStringLiteral("Status:"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Keravon Manager Ver 1.15"));
        QCOMPARE(w->ButtonGenRandKey->text(), QStringLiteral("Erzeuge Zufalls-Schlüssel"));
        QCOMPARE(w->GroupBoxKeys->title(), QStringLiteral("128-Bit Schlüssel"));
        QCOMPARE(w->Label2->text(), QStringLiteral("Seriennummer"));
        // Going back to English shows that the captions are set anew on each switch, not only on
        // the first one.
        w.chooseLanguage(0);
        QCOMPARE(widgets::cell(w->StringGrid1, 0, 0), QStringLiteral("Addr."));
        QCOMPARE(widgets::cell(w->StringGrid1, 1, 0), QStringLiteral("Value"));
        QCOMPARE(widgets::cell(w->StringGrid2, 0, 0), QStringLiteral("No."));
        QCOMPARE(w->ButtonMemWrite->text(), QStringLiteral("Write Memory"));
    }

    void languageSwitchReplacesDirectTexts()
    {
        Window w;
        w.device.fail("KrvReadProductId", 1);
        w->ButtonGeneralReadClick();
        QCOMPARE(w.status(), QStringLiteral("Keravon not found!"));
        w.chooseLanguage(1);
        QCOMPARE(w.status(), QStringLiteral("Keravon nicht gefunden!"));

        // Without this the failing product ID read from the first half would still be in force
        // during the counter read.
        w.device.clearFaults();
        w.device.fail("KrvReadCounter", 3, 0);
        // Records a known status first. The failed counter read puts its own text on the line
        // without recording it, so the next language switch shows this status again.
        w->KrvSetSuccess(texts::DataRead);
        w->ButtonCntReadClick();
        QCOMPARE(w.status(), QStringLiteral("Read Error!"));
        w.chooseLanguage(0);
        QCOMPARE(w.status(), QStringLiteral("Data successful read!"));
    }

    void languageSwitchKeepsValuesAndRadix()
    {
        Window w;
        // 3000 is BB8 in hexadecimal, and word 3 is in row 4.
        w.device.memory[3] = 3000;
        w.hex();
        w->ButtonMemReadClick();
        w.chooseLanguage(1);
        QCOMPARE(w.memoryCell(4), QStringLiteral("00000BB8"));
        QCOMPARE(w->Serial->text(), QStringLiteral("00989681"));
        QVERIFY(w->RadioButtonRadixHex->isChecked());
    }

    void typedLanguageTextKeepsTheLanguage()
    {
        Window w;
        w.chooseLanguage(1);
        // The typed word matches no entry of the box, so the change handler must keep index 1 and
        // the German captions.
        w->ComboBox2->setEditText(QStringLiteral("Klingon"));
        w->ComboBox2Change();
        QCOMPARE(w->languageIndex(), 1);
        QCOMPARE(w->PageControl1->tabText(0), QStringLiteral("Eigenschaften"));
    }

    void questionBoxInGermanAndCancel()
    {
        Window w;
        w.chooseLanguage(1);
        // The answer is queued before the click, because the handler asks its question while it
        // runs.
        w.boxes.answers = {KrvMessageBox::Cancel};
        w->ButtonWriteProdIdClick();
        QCOMPARE(w.boxes.shown.size(), 1);
        QCOMPARE(w.boxes.shown[0].text,
                 QStringLiteral("Sie sind dabei Änderungen am Keravon Modul vorzunehmen! Möchten Sie fortfahren?"));
        QCOMPARE(w.boxes.shown[0].title, QStringLiteral("Keravon Manager: Frage"));
        QCOMPARE(w.boxes.shown[0].flags, 33);
        // Cancel ends the action before the device is touched at all, even by a read.
        QVERIFY(w.device.calls.empty());
    }
};

// The form is made of widgets, so the test needs the full application object that this macro
// creates.
QTEST_MAIN(TestTexts)
#include "tst_texts.moc"
