// The windows' colours in both looks: every pair of colours they draw text or a focus frame with is readable,
// and a user who asks for a dark look, by the style's name or the GTK theme's, gets the dark one on Fusion.
#include "look/Look.hpp"

#include "support/Window.hpp"

#include <QApplication>
#include <QStyleFactory>
#include <QtTest>

#include <cmath>

namespace {

QPalette fusionLight()
{
    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

} // namespace

class TestLook : public QObject {
    Q_OBJECT

private slots:
    void pairsAreReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    // Text on its ground at least 7:1 (4.5:1 for the highlighted, as selected cells), the selection and the
    // focused cell's frame at least 3:1 against the ground they mark.
    void pairsAreReadable()
    {
        QFETCH(bool, dark);
        const QPalette p = look::paletteFor(fusionLight(), dark);
        const auto at = [&](QPalette::ColorRole role) { return p.color(QPalette::Active, role); };
        struct Pair {
            const char* what;
            QPalette::ColorRole fore, back;
            double least;
        };
        const Pair pairs[] = {{"window text", QPalette::WindowText, QPalette::Window, 7.0},
                              {"text in a field or cell", QPalette::Text, QPalette::Base, 7.0},
                              {"a button's caption", QPalette::ButtonText, QPalette::Button, 7.0},
                              {"a tooltip", QPalette::ToolTipText, QPalette::ToolTipBase, 7.0},
                              {"a selected cell", QPalette::HighlightedText, QPalette::Highlight, 4.5},
                              {"the selection on its ground", QPalette::Highlight, QPalette::Base, 3.0}};
        for (const Pair& pair : pairs) {
            const double c = look::contrast(at(pair.fore), at(pair.back));
            QVERIFY2(c >= pair.least, qPrintable(QStringLiteral("%1: %2:1").arg(pair.what).arg(c, 0, 'f', 2)));
        }
        for (const QPalette::ColorRole behind : {QPalette::Base, QPalette::Highlight}) {
            const double c = look::contrast(look::focusMark(p, at(behind)), at(behind));
            QVERIFY2(c >= 3.0, qPrintable(QStringLiteral("the focus frame: %1:1").arg(c, 0, 'f', 2)));
        }
        QCOMPARE(look::contrast(Qt::black, Qt::white), 21.0);
        if (!dark) // Fusion's own selection is made readable, nothing else of its palette changed
            QCOMPARE(p.color(QPalette::Window), fusionLight().color(QPalette::Window));
    }

    // A window without the focus is read too (the station's table from the bench): under the desktop styles
    // a user may force (Debian's adwaita-qt6, whose dark one dims it to 4.37:1), its text stands out at least
    // 4.5:1 in every ground, and a window with the focus keeps the style's own colours.
    void aWindowWithoutTheFocusIsReadable_data()
    {
        QTest::addColumn<QString>("style");
        QTest::newRow("Adwaita") << "Adwaita";
        QTest::newRow("Adwaita-Dark") << "Adwaita-Dark";
        QTest::newRow("Fusion") << "Fusion";
    }

    void aWindowWithoutTheFocusIsReadable()
    {
        QFETCH(QString, style);
        std::unique_ptr<QStyle> made(QStyleFactory::create(style));
        QVERIFY2(made, "the style is not installed (Debian's adwaita-qt6)");
        const QPalette given = made->standardPalette();
        const QPalette p = look::paletteFor(given, false);
        for (const auto& [text, ground] : {std::pair{QPalette::Text, QPalette::Base},
                                           {QPalette::Text, QPalette::AlternateBase},
                                           {QPalette::WindowText, QPalette::Window},
                                           {QPalette::ButtonText, QPalette::Button}}) {
            const double c = look::contrast(p.color(QPalette::Inactive, text), p.color(QPalette::Inactive, ground));
            QVERIFY2(c >= 4.5, qPrintable(QStringLiteral("role %1 on %2: %3:1").arg(text).arg(ground).arg(c)));
            QCOMPARE(p.color(QPalette::Active, text), given.color(QPalette::Active, text));
        }
    }

    // The contrast is the guidelines' formula to the last digits for every level of a channel, whatever way the
    // power in it is worked out: grey #767676 on white is the well-known 4.54:1, and each grey on black agrees
    // with the formula worked with the standard library's pow.
    void theContrastIsTheGuidelinesFormula()
    {
        QCOMPARE(std::round(look::contrast(QColor(0x76, 0x76, 0x76), Qt::white) * 100) / 100, 4.54);
        for (int level = 0; level < 256; ++level) {
            const double v = QColor(level, level, level).redF(); // as the colour holds it
            const double linear = v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
            const double wanted = (linear + 0.05) / 0.05;
            const double got = look::contrast(QColor(level, level, level), Qt::black);
            QVERIFY2(
                std::abs(got - wanted) <= 1e-12 * wanted,
                qPrintable(
                    QStringLiteral("level %1: %2, not %3").arg(level).arg(got, 0, 'g', 17).arg(wanted, 0, 'g', 17)));
        }
    }

    void aDarkLookIsAskedFor_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("dark");
        QTest::newRow("a dark style") << QByteArray("QT_STYLE_OVERRIDE") << QByteArray("Adwaita-Dark") << true;
        QTest::newRow("a light style") << QByteArray("QT_STYLE_OVERRIDE") << QByteArray("Adwaita") << false;
        QTest::newRow("a dark GTK theme") << QByteArray("GTK_THEME") << QByteArray("Adwaita:dark") << true;
        QTest::newRow("nothing asked") << QByteArray("KRV_NOTHING") << QByteArray("1") << false;
    }

    // Asked for, the dark look is the application's palette on Fusion, and the window drawn with it.
    void aDarkLookIsAskedFor()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QFETCH(bool, dark);
        qunsetenv("QT_STYLE_OVERRIDE");
        qunsetenv("GTK_THEME");
        qputenv(variable.constData(), value);
        const QPalette before = QApplication::palette();
        QCOMPARE(look::darkAsked(), dark);
        QApplication::setPalette(fusionLight());
        look::applyAskedLook(*qApp);
        const QColor window = QApplication::palette().color(QPalette::Window);
        QCOMPARE(window == look::darkPalette().color(QPalette::Window), dark);
        if (dark) {
            Window w;
            QCOMPARE(w->palette().color(QPalette::Base), look::darkPalette().color(QPalette::Base));
        }
        QApplication::setPalette(before);
        qunsetenv(variable.constData());
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    TestLook test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_look.moc"
