#include "station/Summary.hpp"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace station {

namespace {

QString inLanguage(int language, const char* english, const char* german)
{
    return QString::fromUtf8(language == 1 ? german : english);
}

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

void SummaryView::showFigures(const report::Figures& f, int language)
{
    setWindowTitle(inLanguage(language, "Summary of this station", "Übersicht dieser Station"));
    closeButton->setText(inLanguage(language, "Close", "Schließen"));
    // "2026-12-19T15:28:18.125Z" as a person reads it: "2026-12-19 15:28 UTC".
    const QString since = f.first.size() < 16
                              ? QStringLiteral("–")
                              : QString::fromStdString(f.first.substr(0, 10) + " " + f.first.substr(11, 5) + " UTC");
    QStringList lines;
    lines << inLanguage(language, "Keys since %1: %2", "Schlüssel seit %1: %2").arg(since).arg(f.keys);
    lines << inLanguage(language, "issued %1 · failed %2 · refused %3 · interrupted %4 · stray %5",
                        "ausgegeben %1 · fehlerhaft %2 · abgelehnt %3 · unterbrochen %4 · fehlgeleitet %5")
                 .arg(resultCount(f, "issued") + resultCount(f, "reissued"))
                 .arg(resultCount(f, "failed"))
                 .arg(resultCount(f, "refused"))
                 .arg(resultCount(f, "interrupted"))
                 .arg(resultCount(f, "stray"));
    lines << inLanguage(language, "Yield: %1 %", "Ausbeute: %1 %").arg(f.yield * 100, 0, 'f', 1);
    lines << inLanguage(language, "Time per key (median): %1 s", "Zeit je Schlüssel (Median): %1 s")
                 .arg(f.medianSeconds, 0, 'f', 2);
    // "Failures by step: verify memory: 2, write counters: 1", each label as `shown` gives it; no line for none.
    const auto tally = [&](const std::vector<std::pair<std::string, int>>& counts, const char* english,
                           const char* german, const auto& shown) {
        if (counts.empty())
            return;
        QStringList items;
        for (const auto& [label, keys] : counts)
            items << QString::fromStdString(shown(label)) + ": " + QString::number(keys);
        lines << inLanguage(language, english, german).arg(items.join(", "));
    };
    tally(f.failuresByStep, "Failures by step: %1", "Fehler nach Schritt: %1", [](const std::string& s) { return s; });
    tally(f.failuresByAdvice, "Failures by advice: %1", "Fehler nach Empfehlung: %1",
          [language](const std::string& word) { return report::adviceLabel(word, language); });
    figuresLabel->setText(lines.join('\n'));
    figuresLabel->setAccessibleName(windowTitle());
    figuresLabel->setAccessibleDescription(figuresLabel->text());

    // Keys issued per hour, over the stations of the shift (one: this station).
    auto* chart = new QChart;
    chart->setTitle(inLanguage(language, "Keys issued per hour", "Ausgegebene Schlüssel je Stunde"));
    chart->legend()->hide();
    auto* series = new QBarSeries(chart);
    issued = new QBarSet(inLanguage(language, "issued", "ausgegeben"), series);
    QStringList hours;
    int most = 1;
    for (size_t i = 0; i < f.hours.size(); ++i) {
        int count = 0;
        for (const auto& [station, counts] : f.issuedPerHour)
            count += counts[i];
        *issued << count;
        most = std::max(most, count);
        hours << QString::fromStdString(f.hours[i]).mid(11) + ":00"; // "14:00"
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
