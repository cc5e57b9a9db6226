// The record's figures from rows made by hand: counts and the yield, the rows a filter keeps, serial ranges,
// the time per key, numbers drawn by keys not issued, the rows to look at; and a page whose texts come from
// the record cannot be broken out of.
#include "report/Report.hpp"

#include <QtTest>

namespace {

records::Row row(int64_t id, uint32_t serial, const std::string& result, const std::string& station,
                 const std::string& started, const std::string& ended, const std::string& step = "")
{
    records::Row r;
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

std::vector<records::Row> rows()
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

class TestReport : public QObject {
    Q_OBJECT

private slots:
    void figures()
    {
        const report::Figures f = report::figuresOf(rows(), {});
        QCOMPARE(f.keys, 7); // the field update's row is not a key
        QCOMPARE(f.byResult.at("issued"), 3);
        QCOMPARE(f.yield, 3.0 / 6.0); // the refused key was not programmed
        QCOMPARE(f.stations, (std::vector<std::string>{"A", "B"}));
        QCOMPARE(f.hours,
                 (std::vector<std::string>{"2026-12-19T08", "2026-12-19T09", "2026-12-19T10", "2026-12-19T11"}));
        QCOMPARE(f.issuedPerHour.at("A"), (std::vector<int>{2, 0, 0, 0}));
        QCOMPARE(f.issuedPerHour.at("B"), (std::vector<int>{0, 1, 0, 0}));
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
        std::vector<records::Row> hostile = rows();
        hostile[0].station = "</script><script>alert(1)</script><b>";
        const std::string html = report::toHtml(report::figuresOf(hostile, {}), 0, "/*Chart*/");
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
        std::vector<records::Row> keys;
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
