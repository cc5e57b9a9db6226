#include "station/Summary.hpp"

#include "look/Language.hpp"
#include "provision/Words.hpp"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace station {

namespace {

// A result that no key had is missing from the map and counts as 0.
int resultCount(const report::Figures& f, const char* result)
{
    const auto it = f.byResult.find(result);
    return it == f.byResult.end() ? 0 : it->second;
}

} // namespace

SummaryView::SummaryView(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    figuresLabel = new QLabel(this);
    figuresLabel->setTextFormat(Qt::PlainText);
    figuresLabel->setWordWrap(true); // failures by nine steps make a long line: it wraps in the window's width
    figuresLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(figuresLabel);
    chartView = new QChartView(this);
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumSize(560, 300);
    layout->addWidget(chartView, 1);
    closeButton = new QPushButton(this);
    layout->addWidget(closeButton, 0, Qt::AlignRight);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    resize(680, 520);
}

void SummaryView::showFigures(const report::Figures& f, const QLocale& locale)
{
    setWindowTitle(tr("Summary of this station"));
    closeButton->setText(tr("Close"));
    // The first key's start as a person reads it, in local time: "19.12.2026 15:28".
    const QString since = f.first.empty() ? QStringLiteral("–")
                                          : locale.toString(QDateTime::fromMSecsSinceEpoch(f.firstMs).toLocalTime(),
                                                            QLocale::ShortFormat);
    const auto word = [](const char* result) {
        return QString::fromStdString(provision::resultLabel(result, look::wordsOf("provision::Words")));
    };
    QStringList lines;
    lines << tr("Keys since %1: %2").arg(since).arg(f.keys);
    lines << QStringLiteral("%1 %2 · %3 %4 · %5 %6 · %7 %8 · %9 %10")
                 .arg(word("issued"))
                 .arg(resultCount(f, "issued") + resultCount(f, "reissued"))
                 .arg(word("failed"))
                 .arg(resultCount(f, "failed"))
                 .arg(word("refused"))
                 .arg(resultCount(f, "refused"))
                 .arg(word("interrupted"))
                 .arg(resultCount(f, "interrupted"))
                 .arg(word("stray"))
                 .arg(resultCount(f, "stray"));
    lines << tr("Yield: %1 % (first pass: %2 %)")
                 .arg(locale.toString(f.yield * 100, 'f', 1), locale.toString(f.firstPassYield * 100, 'f', 1));
    double running = 0;
    int issuedKeys = 0;
    for (const report::StationTime& t : f.running) {
        running += t.runningSeconds;
        issuedKeys += t.issued;
    }
    if (running > 0)
        lines << tr("Issued per hour of running time: %1").arg(locale.toString(issuedKeys * 3600.0 / running, 'f', 1));
    lines << tr("Time per key (median): %1 s").arg(locale.toString(f.medianSeconds, 'f', 2));
    // "Failures by step: verify memory: 2, write counters: 1", each label as `shown` gives it; no line for none.
    const auto tally = [&](const std::vector<std::pair<std::string, int>>& counts, const QString& text,
                           const auto& shown) {
        if (counts.empty())
            return;
        QStringList items;
        for (const auto& [label, keys] : counts)
            items << QString::fromStdString(shown(label)) + ": " + QString::number(keys);
        lines << QString(text).arg(items.join(", "));
    };
    tally(f.failuresByStep, tr("Failures by step: %1"),
          [](const std::string& step) { return provision::stepLabel(step, look::wordsOf("provision::Words")); });
    tally(f.failuresByAdvice, tr("Failures by advice: %1"),
          [](const std::string& advice) { return provision::adviceLabel(advice, look::wordsOf("provision::Words")); });
    figuresLabel->setText(lines.join('\n'));
    figuresLabel->setAccessibleName(windowTitle());
    figuresLabel->setAccessibleDescription(figuresLabel->text());

    // Keys issued per hour, over the stations of the shift (one: this station).
    auto* chart = new QChart;
    chart->setTitle(tr("Keys issued per hour"));
    chart->legend()->hide();
    auto* series = new QBarSeries(chart);
    issued = new QBarSet(word("issued"), series);
    QStringList hours;
    int most = 1;
    for (size_t i = 0; i < f.periods.size(); ++i) {
        int count = 0;
        for (const auto& [station, counts] : f.issuedPerPeriod)
            count += counts[i];
        *issued << count;
        most = std::max(most, count);
        // An hour of UTC, as the local clock shows its start ("14:00"); a day by its date.
        const QString period = QString::fromStdString(f.periods[i]);
        hours << (f.byDay() ? period
                            : QDateTime::fromString(period + ":00:00Z", Qt::ISODate).toLocalTime().toString("HH:mm"));
    }
    series->append(issued);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis(chart);
    x->append(hours);
    auto* y = new QValueAxis(chart);
    y->setLabelFormat(QStringLiteral("%d"));
    y->setMin(0);
    // A tick for each whole number of keys, at most eleven.
    const int step = (most + 9) / 10;
    const int top = (most + step - 1) / step * step;
    y->setMax(top);
    y->setTickCount((most + step - 1) / step + 1);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    QChart* old = chartView->chart();
    chartView->setChart(chart);
    delete old;
    chartView->setAccessibleName(chart->title());
}

} // namespace station
