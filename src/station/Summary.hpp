// The station's shift at a glance: the record's figures for the keys this window has programmed since it was
// started (the report's own, of this station), with the keys issued per hour as a chart.
#pragma once

#include "report/Report.hpp"

#include <QDialog>
#include <QLocale>

class QLabel;
class QPushButton;

class QChartView;
class QBarSet;

namespace station {

class SummaryView : public QDialog {
    Q_OBJECT

public:
    explicit SummaryView(QWidget* parent = nullptr);
    // Shows the figures in the language spoken, numbers and times as `locale` writes them.
    void showFigures(const report::Figures& figures, const QLocale& locale);

    QLabel* figuresLabel = nullptr;
    QChartView* chartView = nullptr;
    QBarSet* issued = nullptr; // the keys issued in each hour of the shift
    QPushButton* closeButton = nullptr;
};

} // namespace station
