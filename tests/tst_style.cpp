// The window's style is Fusion whatever -style or QT_STYLE_OVERRIDE asks for: its fixed geometry is laid out
// for Fusion's metrics. ctest runs this once more under each desktop style it names (Adwaita, Adwaita-Dark):
// all five tabs then still lie inside the bar, in both languages.
#include "app/Application.hpp"
#include "support/Window.hpp"

#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>

// Checks the running window's style, tab layout and focus frame as rendered, not through settings
// alone. The main function builds the one application object with a foreign style requested, then
// hands the test object to QTest. Each test opens its own Window, so a resize, palette or language
// change does not carry over. Functions ending in _data supply the rows that QFETCH reads in the
// test of the same name.
class TestStyle : public QObject {
    Q_OBJECT

private slots:
    void fusionWhateverIsAsked()
    {
        const QByteArray asked = qgetenv("QT_STYLE_OVERRIDE");
        // An unset or empty variable passes on to the checks, since main then asks for a style by
        // argument instead.
        if (!asked.isEmpty() && !QStyleFactory::keys().contains(QString::fromLatin1(asked), Qt::CaseInsensitive))
            QSKIP("the style asked for is not installed");
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        Window w;
        // The tab bar carries a proxy style of its own, so its base is checked separately from the
        // application's style.
        const auto* tabs = qobject_cast<const QProxyStyle*>(w->PageControl1->tabBar()->style());
        QVERIFY(tabs);
        QCOMPARE(tabs->baseStyle()->name(), QStringLiteral("fusion"));
    }

    void allTabsLieInsideTheBar_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("German") << 1;
    }

    void allTabsLieInsideTheBar()
    {
        QFETCH(int, language);
        Window w;
        w.chooseLanguage(language);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        const QTabBar* bar = w->PageControl1->tabBar();
        QCOMPARE(bar->count(), 5);
        // QRect::right() is left plus width minus one, so in a control 400 wide the last allowed
        // value is 399.
        QVERIFY(bar->geometry().right() < w->PageControl1->width());
        // Shrunk as far as it goes, the window keeps its designed size.
        w->resize(200, 200);
        // Qt clamps a resize to the minimum size, so asking for 200 by 200 yields exactly that
        // minimum.
        QCOMPARE(w->size(), w->minimumSize());
        QVERIFY(w->minimumSize().width() >= w->PageControl1->geometry().right());
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            QVERIFY2(bar->rect().contains(tab), qPrintable(bar->tabText(i)));
            // A tab no wider than its text would have no room for padding and could cut the label
            // short.
            QVERIFY2(tab.width() > bar->fontMetrics().horizontalAdvance(bar->tabText(i)), qPrintable(bar->tabText(i)));
        }
    }

    // The focused cell's frame stands out from the cell at least 3:1, selected or not, in a light and in a
    // dark palette (the contrast the accessibility guidelines ask of a focus mark).
    void theFocusedCellIsClearlyMarked_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("selected");
        QTest::newRow("light") << false << false;
        QTest::newRow("light, selected") << false << true;
        QTest::newRow("dark") << true << false;
        QTest::newRow("dark, selected") << true << true;
    }

    void theFocusedCellIsClearlyMarked()
    {
        QFETCH(bool, dark);
        QFETCH(bool, selected);
        Window w;
        if (dark) {
            QPalette palette = w->palette();
            palette.setColor(QPalette::Base, QColor(0x2d, 0x2d, 0x2d));
            palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
            palette.setColor(QPalette::Text, Qt::white);
            palette.setColor(QPalette::Highlight, QColor(0x1f, 0x4f, 0x7a));
            palette.setColor(QPalette::HighlightedText, Qt::white);
            w->setPalette(palette);
        }
        w->show();
        w->PageControl1->setCurrentWidget(w->TabSheet2);
        QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
        QTableWidget* grid = w->StringGrid1;
        grid->setFocus();
        // NoUpdate moves the current cell without selecting it; clearSelection then drops any
        // selection left over but keeps the current cell.
        grid->setCurrentCell(2, 1, selected ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::NoUpdate);
        if (!selected)
            grid->clearSelection();
        QTRY_VERIFY(grid->hasFocus());
        const QRect cell = grid->visualRect(grid->currentIndex());
        const QImage image = grid->viewport()->grab().toImage();
        // Samples one pixel in from the left edge, on the frame, and below one near the right
        // edge, inside it, both at mid height.
        const QColor mark = image.pixelColor(cell.left() + 1, cell.center().y());
        const QColor inside = image.pixelColor(cell.right() - 4, cell.center().y());
        const auto luminance = [](const QColor& c) {
            // Undoes the sRGB curve before weighting: grey 0x2d is 0.176 as a fraction and about
            // 0.026 as luminance.
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const double a = luminance(mark);
        const double b = luminance(inside);
        // Taking the larger over the smaller makes the order irrelevant. Against luminance 0.026,
        // a mark needs about 0.179 to reach 3.
        const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
        QVERIFY2(ratio >= 3.0, qPrintable(QStringLiteral("%1 on %2: %3:1").arg(mark.name(), inside.name()).arg(ratio)));
    }
};

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char style[] = "-style";
    char windows[] = "Windows";
    // With no override set, {"prog"} becomes {"prog", "-style", "Windows"}; a set override is left
    // to make the request alone.
    if (qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE"))
        args.insert(args.begin() + 1, {style, windows});
    // Qt keeps a reference to the count and uses the argument array, so both must outlive the
    // application object.
    int count = static_cast<int>(args.size());
    KeravonApplication app(count, args.data());
    TestStyle test;
    // QTest receives only the program name, so command-line arguments reach the application but
    // not the test runner.
    return QTest::qExec(&test, 1, argv);
}

#include "tst_style.moc"
