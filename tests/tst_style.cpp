// The window's style is Fusion whatever -style or QT_STYLE_OVERRIDE asks for: its fixed geometry is laid out
// for Fusion's metrics. ctest runs this once more under each desktop style it names (Adwaita, Adwaita-Dark):
// all five tabs then still lie inside the bar, in both languages.
#include "Application.hpp"
#include "support/Window.hpp"

#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QTabBar>
#include <QtTest>

class TestStyle : public QObject {
    Q_OBJECT

private slots:
    void fusionWhateverIsAsked()
    {
        const QByteArray asked = qgetenv("QT_STYLE_OVERRIDE");
        if (!asked.isEmpty() && !QStyleFactory::keys().contains(QString::fromLatin1(asked), Qt::CaseInsensitive))
            QSKIP("the style asked for is not installed");
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
        Window w;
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
        QVERIFY(bar->geometry().right() < w->PageControl1->width());
        // Shrunk as far as it goes, the window keeps its designed size.
        w->resize(200, 200);
        QCOMPARE(w->size(), w->minimumSize());
        QVERIFY(w->minimumSize().width() >= w->PageControl1->geometry().right());
        for (int i = 0; i < bar->count(); ++i) {
            const QRect tab = bar->tabRect(i);
            QVERIFY2(bar->rect().contains(tab), qPrintable(bar->tabText(i)));
            QVERIFY2(tab.width() > bar->fontMetrics().horizontalAdvance(bar->tabText(i)), qPrintable(bar->tabText(i)));
        }
    }
};

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char style[] = "-style";
    char windows[] = "Windows";
    if (qEnvironmentVariableIsEmpty("QT_STYLE_OVERRIDE"))
        args.insert(args.begin() + 1, {style, windows});
    int count = static_cast<int>(args.size());
    KeravonApplication app(count, args.data());
    TestStyle test;
    return QTest::qExec(&test, 1, argv);
}

#include "tst_style.moc"
