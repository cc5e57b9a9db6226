// The record's figures from rows made by hand: counts and the yield, the rows a filter keeps, serial ranges,
// the time per key, numbers drawn by keys not issued, the rows to look at; and a page whose texts come from
// the record cannot be broken out of.
#include "report/Report.hpp"

#include "common/IsoTime.hpp"
#include "text/Speech.hpp"

#include <QtTest>

namespace {

provision::Row row(int64_t id, uint32_t serial, const std::string& result, const std::string& station,
                   const std::string& started, const std::string& ended, const std::string& step = "")
{
    provision::Row r;
    r.id = id;
    r.serial = serial;
    r.profile = "Product A";
    r.result = result;
    r.station = station;
    r.started = started;
    r.ended = ended;
    r.step = step;
    r.code = result == "failed" ? 8 : 0;
    r.advice = result == "failed" ? "set aside" : "";
    r.drawnNumbers = {{"licence", static_cast<uint32_t>(1000 + id)}};
    return r;
}

std::vector<provision::Row> rows()
{
    return {
        row(1, 101, "issued", "A", "2026-12-19T08:00:00.000Z", "2026-12-19T08:00:02.000Z"),
        row(2, 102, "issued", "A", "2026-12-19T08:10:00.000Z", "2026-12-19T08:10:04.000Z"),
        row(3, 104, "issued", "B", "2026-12-19T09:30:00.000Z", "2026-12-19T09:30:03.000Z"),
        row(4, 105, "failed", "B", "2026-12-19T09:40:00.000Z", "2026-12-19T09:40:01.000Z", "verify memory"),
        row(5, 106, "refused", "B", "2026-12-19T09:41:00.000Z", "2026-12-19T09:41:00.000Z", "claim"),
        row(6, 107, "stray", "A", "2026-12-19T10:00:00.000Z", "2026-12-19T10:00:01.000Z"),
        row(7, 108, "started", "A", "2026-12-19T11:00:00.000Z", ""),
        row(8, 101, "update-made", "office", "2026-12-20T08:00:00.000Z", "2026-12-20T08:00:00.000Z"),
    };
}

} // namespace

// The page as the report writes it in `language` (the language spoken meanwhile, English again after).
std::string pageIn(const char* language, const report::Figures& f)
{
    text::speak(language);
    const std::string html = report::toHtml(f, "/*Chart*/");
    text::speak("en");
    return html;
}

class TestReport : public QObject {
    Q_OBJECT

private slots:
    void figures()
    {
        const report::Figures f = report::figuresOf(rows(), {});
        QCOMPARE(f.keys, 7); // the field update's row is not a key
        QCOMPARE(f.byResult.at("issued"), 3);
        // Of the keys programmed: not the refused key, the stray row or the row never ended.
        QCOMPARE(f.programmedKeys, 4);
        QCOMPARE(f.yield, 3.0 / 4.0);
        QCOMPARE(f.stations, (std::vector<std::string>{"A", "B"}));
        QCOMPARE(f.periods,
                 (std::vector<std::string>{"2026-12-19T08", "2026-12-19T09", "2026-12-19T10", "2026-12-19T11"}));
        QCOMPARE(f.issuedPerPeriod.at("A"), (std::vector<int>{2, 0, 0, 0}));
        QCOMPARE(f.issuedPerPeriod.at("B"), (std::vector<int>{0, 1, 0, 0}));
        QCOMPARE(f.serialRanges, (std::vector<std::pair<uint32_t, uint32_t>>{{101, 102}, {104, 104}}));
        QCOMPARE(f.medianSeconds, 3.0);
        int binned = 0;
        for (const report::Bin& b : f.timePerKey)
            binned += b.keys;
        QCOMPARE(binned, 3);
        QCOMPARE(f.failuresByStep, (std::vector<std::pair<std::string, int>>{{"verify memory", 1}}));
        QCOMPARE(f.failuresByAdvice, (std::vector<std::pair<std::string, int>>{{"set aside", 1}}));
        QCOMPARE(f.sequences.size(), size_t{1});
        QCOMPARE(f.sequences[0].drawn, 7);
        QCOMPARE(f.sequences[0].notIssued, 4);
        QCOMPARE(f.oddities.size(), size_t{2});
        QCOMPARE(f.oddities[0].what, std::string("stray"));
        QCOMPARE(f.oddities[1].what, std::string("started"));
    }

    // Each key counts once in the yield, however often it was programmed; the first-pass yield counts the
    // keys issued at their first programming; the keys to set aside and to put back are those not issued in
    // the end, by the station's advice.
    void firstPassAndAdvice()
    {
        const auto key = [](int64_t id, uint32_t serial, const std::string& result, const std::string& advice) {
            provision::Row r = row(id, serial, result, "A", "2026-12-19T08:00:00.000Z", "2026-12-19T08:00:01.000Z",
                                   result == "issued" ? "" : "write memory");
            r.advice = advice;
            return r;
        };
        const std::vector<provision::Row> shift = {
            key(1, 9001, "failed", "put back"),
            key(2, 9001, "issued", ""),
            key(3, 9002, "issued", ""),
            key(4, 9003, "failed", "set aside"),
            key(5, 9004, "interrupted", "put back"),
            key(6, 9005, "failed", "check profile"),
            key(7, 9006, "failed", "put back"),
            key(8, 9006, "issued", ""),
        };
        const report::Figures f = report::figuresOf(shift, {});
        QCOMPARE(f.programmedKeys, 6);
        QCOMPARE(f.issuedKeys, 3);
        QCOMPARE(f.firstPassKeys, 1);
        QCOMPARE(f.yield, 3.0 / 6.0);
        QCOMPARE(f.firstPassYield, 1.0 / 6.0);
        using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;
        QCOMPARE(f.setAside, (Ranges{{9003, 9003}, {9005, 9005}}));
        QCOMPARE(f.putBack, (Ranges{{9004, 9004}})); // 9001 and 9006 were issued after all
        QCOMPARE(f.serialRanges, (Ranges{{9001, 9002}, {9006, 9006}}));
    }

    // A station's running time: from its first key to its last, less pauses of over five minutes; keys per
    // hour are of that time, not of the clock's hours.
    void runningTime()
    {
        const std::vector<provision::Row> shift = {
            row(1, 1, "issued", "A", "2026-12-19T08:00:00.000Z", "2026-12-19T08:00:02.000Z"),
            row(2, 2, "issued", "A", "2026-12-19T08:00:03.000Z", "2026-12-19T08:00:05.000Z"),
            row(3, 3, "issued", "A", "2026-12-19T09:00:00.000Z", "2026-12-19T09:00:02.000Z"), // after a pause
            row(4, 4, "failed", "B", "2026-12-19T08:00:00.000Z", "2026-12-19T08:00:04.000Z", "verify memory"),
        };
        const report::Figures f = report::figuresOf(shift, {});
        QCOMPARE(f.running.size(), size_t{2});
        QCOMPARE(f.running[0].station, std::string("A"));
        QCOMPARE(f.running[0].runningSeconds, 7.0);
        QCOMPARE(f.running[0].issuedPerHour(), 3 * 3600.0 / 7);
        QCOMPARE(f.running[1].runningSeconds, 4.0);
        QCOMPARE(f.running[1].issued, 0);
        // A row of a station recorded without a name is a station too, in every figure by station.
        std::vector<provision::Row> unnamed = shift;
        unnamed[0].station = "";
        const report::Figures g = report::figuresOf(unnamed, {});
        QCOMPARE(g.stations, (std::vector<std::string>{"", "A", "B"}));
        QCOMPARE(g.issuedPerPeriod.at("").at(0), 1);
    }

    // A failure without the key's code is told by its step: a read-back that differed, a key pulled out.
    void failuresWithoutCode()
    {
        std::vector<provision::Row> shift = {
            row(1, 1, "failed", "A", "2026-12-19T08:00:00.000Z", "2026-12-19T08:00:01.000Z", "verify memory"),
            row(2, 2, "failed", "A", "2026-12-19T08:00:02.000Z", "2026-12-19T08:00:03.000Z",
                "removed during write memory"),
            row(3, 3, "failed", "A", "2026-12-19T08:00:04.000Z", "2026-12-19T08:00:05.000Z", "write counters"),
        };
        shift[0].code = shift[1].code = 0;
        const report::Figures f = report::figuresOf(shift, {});
        QCOMPARE(f.failuresByCode, (std::vector<std::pair<int32_t, int>>{{8, 1}}));
        QCOMPARE(f.withoutCode.readBackDiffered, 1);
        QCOMPARE(f.withoutCode.removed, 1);
        QCOMPARE(report::toJson(f)["failuresByCode"][0]["meaning"].get<std::string>().empty(), false);
    }

    // Bins have edges in whole milliseconds, written as such in the JSON and in the page.
    void cleanBins()
    {
        std::vector<provision::Row> shift;
        for (int i = 0; i < 4; ++i)
            shift.push_back(row(i + 1, static_cast<uint32_t>(i + 1), "issued", "A", "2026-12-19T08:00:00.000Z",
                                "2026-12-19T08:00:00." + std::to_string(250 + i * 200) + "Z"));
        const report::Figures f = report::figuresOf(shift, {});
        const std::string json = report::toJson(f)["timePerKey"].dump();
        QVERIFY2(json.find("0.30000000000000004") == std::string::npos, json.c_str());
        QVERIFY2(json.find("\"toSeconds\":0.3") != std::string::npos, json.c_str());
        QCOMPARE(f.medianSeconds, 0.55);
        const std::string german = pageIn("de", f);
        QVERIFY(german.find("0,2–0,3 s") != std::string::npos);
    }

    // The German page is German: steps, results and advice in German, numbers with a decimal comma, the
    // period in words, not the record's ISO text.
    void germanPage()
    {
        const std::string html = pageIn("de", report::figuresOf(rows(), {}));
        for (const char* german :
             {"Speicher prüfen", "fehlgeschlagen", "beiseitelegen", "75,0 %", "19. Dezember 2026", "Ortszeit"})
            QVERIFY2(html.find(german) != std::string::npos, german);
        QVERIFY(html.find("<html lang=\"de\">") != std::string::npos);
        for (const char* english : {"verify memory<", ">failed<", "75.0 %", "Period: 2026-12-19T"})
            QVERIFY2(html.find(english) == std::string::npos, english);
        QVERIFY(html.find("<main>") != std::string::npos && html.find("<noscript>") != std::string::npos);
    }

    // The limits are prefixes of a time, and the upper one takes in all that begins with it: until
    // "2026-12-19T09" keeps the row started at 09:41, which a plain text comparison would put
    // after the limit. The last case finds just the update's row, hence no keys.
    void filters_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QString>("since");
        QTest::addColumn<QString>("until");
        QTest::addColumn<int>("keys");
        QTest::newRow("all") << ""
                             << ""
                             << "" << 7;
        QTest::newRow("one station") << "B"
                                     << ""
                                     << "" << 3;
        QTest::newRow("since an hour") << ""
                                       << "2026-12-19T09"
                                       << "" << 5;
        QTest::newRow("until an hour, with it") << ""
                                                << ""
                                                << "2026-12-19T09" << 5;
        QTest::newRow("one day") << ""
                                 << "2026-12-19"
                                 << "2026-12-19" << 7;
        QTest::newRow("another day") << ""
                                     << "2026-12-20"
                                     << "" << 0;
    }

    void filters()
    {
        QFETCH(QString, station);
        QFETCH(QString, since);
        QFETCH(QString, until);
        QFETCH(int, keys);
        const report::Figures f =
            report::figuresOf(rows(), {"", station.toStdString(), since.toStdString(), until.toStdString()});
        QCOMPARE(f.keys, keys);
        QCOMPARE(report::toJson(f)["keys"].get<int>(), keys);
    }

    // The record's times (and the days alone) are written and read by one pair of functions each, which agree
    // with Qt's calendar on every day from 1970 to 2100 (leap days, the turn of a century) and keep the
    // milliseconds.
    void isoTimesAgreeWithQt()
    {
        for (int64_t ms = 0; ms < int64_t{4102444800000}; ms += int64_t{86400000} * 7 + 3600000 + 61001) {
            const std::string text = isotime::textOf(ms);
            const std::string qt = QDateTime::fromMSecsSinceEpoch(ms).toUTC().toString(Qt::ISODateWithMs).toStdString();
            QVERIFY2(text == qt, (text + " " + qt).c_str());
            QCOMPARE(isotime::millisOf(text), std::optional<int64_t>(ms));
            // The day alone, as a licence's or an update's last day is written.
            QCOMPARE(isotime::dayText(ms / 86400000), text.substr(0, 10));
            QCOMPARE(isotime::daysOf(text.substr(0, 10)), std::optional<int64_t>(ms / 86400000));
        }
        QCOMPARE(isotime::textOf(951782400000), std::string("2000-02-29T00:00:00.000Z"));
        QCOMPARE(isotime::millisOf("2026-12-19T15:01:28.9Z"), std::optional<int64_t>(1797692488900));
        for (const char* wrong :
             {"", "2026-12-19", "2026-13-01T00:00:00Z", "2026-12-19 15:01:28Z", "x026-12-19T15:01:28Z"})
            QVERIFY2(!isotime::millisOf(wrong), wrong);
    }

    // A prefix has to end on a whole day, hour, minute or second, with a T between date and time.
    // A month alone is too short.
    void timePrefixes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("day") << "2026-12-19" << true;
        QTest::newRow("hour") << "2026-12-19T14" << true;
        QTest::newRow("minute") << "2026-12-19T14:05" << true;
        QTest::newRow("second") << "2026-12-19T14:05:09" << true;
        QTest::newRow("a month") << "2026-12" << false;
        QTest::newRow("a space") << "2026-12-19 14" << false;
        QTest::newRow("a word") << "yesterday" << false;
    }

    void timePrefixes()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(report::isTimePrefix(text.toStdString()), valid);
    }

    // A station's name is the record's text, not the page's: it cannot close the data's script element or
    // add markup.
    void recordTextsStayText()
    {
        std::vector<provision::Row> hostile = rows();
        hostile[0].station = "</script><script>alert(1)</script><b>";
        const std::string html = pageIn("en", report::figuresOf(hostile, {}));
        QVERIFY(html.find("alert(1)</script>") == std::string::npos);
        QVERIFY(html.find("<b>") == std::string::npos);
        QVERIFY(html.find("\\u003c/script>\\u003cscript>alert(1)") != std::string::npos); // in the data, as text
        const std::string csv = report::toCsv(report::figuresOf(hostile, {}));
        QVERIFY(csv.find("\"</script>") != std::string::npos || csv.find("</script>") != std::string::npos);
        // A station name a spreadsheet would run as a formula is written as text: a quote in front of it.
        for (const std::string formula : {"=HYPERLINK(\"x\")", "+1+cmd|' /C calc'!A0", "@SUM(1)", "-2+3"}) {
            hostile[0].station = formula;
            const std::string guarded = report::toCsv(report::figuresOf(hostile, {}));
            QVERIFY2(guarded.find("'" + formula.substr(0, 4)) != std::string::npos, guarded.c_str());
            QVERIFY2(guarded.find("," + formula.substr(0, 4)) == std::string::npos &&
                         guarded.find("\"" + formula.substr(0, 4)) == std::string::npos,
                     guarded.c_str());
        }
    }

    // The yield is of the keys programmed: issued ones (reissued too) over every key but those refused before
    // anything was written; the time per key is the median of the issued keys' times, the mean of the middle
    // two for an even count.
    void yieldAndMedian_data()
    {
        QTest::addColumn<QStringList>("results"); // each row's result and its seconds
        QTest::addColumn<double>("yield");
        QTest::addColumn<double>("median");
        QTest::newRow("refused left out, failed kept")
            << QStringList{"issued 1", "issued 4", "failed 1", "refused 0", "refused 0"} << 2.0 / 3.0 << 2.5;
        QTest::newRow("even count: the middle two")
            << QStringList{"issued 1", "issued 2", "issued 4", "reissued 10", "failed 2"} << 4.0 / 5.0 << 3.0;
        QTest::newRow("odd count") << QStringList{"issued 3", "issued 1", "issued 2"} << 1.0 << 2.0;
        QTest::newRow("nothing programmed") << QStringList{"refused 0", "refused 0"} << 0.0 << 0.0;
    }

    void yieldAndMedian()
    {
        QFETCH(QStringList, results);
        QFETCH(double, yield);
        QFETCH(double, median);
        std::vector<provision::Row> keys;
        for (const QString& item : results) {
            const QStringList parts = item.split(' ');
            const int id = static_cast<int>(keys.size()) + 1;
            keys.push_back(
                row(id, static_cast<uint32_t>(500 + id), parts[0].toStdString(), "A", "2026-12-19T08:00:00.000Z",
                    QStringLiteral("2026-12-19T08:00:%1.000Z").arg(parts[1].toInt(), 2, 10, QChar('0')).toStdString(),
                    parts[0] == "failed" ? "verify memory" : ""));
        }
        const report::Figures f = report::figuresOf(keys, {});
        QCOMPARE(f.yield, yield);
        QCOMPARE(f.medianSeconds, median);
    }
};

QTEST_GUILESS_MAIN(TestReport)
#include "tst_report.moc"
