// What a screen reader hears: every control that takes focus has a name of its own in the language chosen,
// the grids' rows are named by their address, and the buttons say what they do.
#include "support/Window.hpp"

#include <QAccessible>
#include <QHeaderView>
#include <QtTest>

namespace {

// What a screen reader says a control is: its name, or for a combo box (whose name Qt gives as its value on
// Linux) the label that it is the buddy of.
QString nameOf(QWidget* widget)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    if (!a)
        return {};
    if (qobject_cast<QComboBox*>(widget)) {
        const auto labels = a->relations(QAccessible::Label);
        return labels.isEmpty() ? QString() : labels.first().first->text(QAccessible::Name);
    }
    return a->text(QAccessible::Name);
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT

private slots:
    void everyFocusableControlHasItsOwnName_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("German") << 1;
    }

    void everyFocusableControlHasItsOwnName()
    {
        QFETCH(int, language);
        Window w;
        w.chooseLanguage(language);
        QMap<QString, QString> names; // name -> control
        for (QWidget* control : w->findChildren<QWidget*>()) {
            if (control->focusPolicy() == Qt::NoFocus || control->objectName().isEmpty() ||
                qobject_cast<QTabBar*>(control) || control->objectName().startsWith("qt_"))
                continue;
            const QString name = nameOf(control);
            QVERIFY2(!name.trimmed().isEmpty(), qPrintable(control->objectName()));
            QVERIFY2(!names.contains(name), qPrintable(name + ": " + names.value(name) + " and " + control->objectName()));
            names.insert(name, control->objectName());
        }
        QVERIFY(names.size() >= 20);
    }

    void namesFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::newRow("product ID") << "EditProdId" << "Product ID" << "Product ID";
        QTest::newRow("key word") << "Edit2" << "Key word 2 of 4" << "Schlüsselwort 2 von 4";
        QTest::newRow("input word") << "EditInDataCrypt0" << "Input word 0" << "Eingabewort 0";
        QTest::newRow("result word") << "EditOutDataCrypt1" << "Result word 1" << "Ergebniswort 1";
        QTest::newRow("key slot") << "ComboBox1" << "Use Key No.:" << "Benutze Schlüssel Nr.:";
        QTest::newRow("language") << "ComboBox2" << "Select Language" << "Sprachauswahl";
        QTest::newRow("pages") << "PageControl1" << "Pages" << "Seiten";
        QTest::newRow("memory") << "StringGrid1" << "Data memory" << "Datenspeicher";
        QTest::newRow("counters") << "StringGrid2" << "Counters" << "Zähler";
    }

    void namesFollowTheLanguage()
    {
        QFETCH(QString, control);
        QFETCH(QString, english);
        QFETCH(QString, german);
        Window w;
        QWidget* widget = w->findChild<QWidget*>(control);
        QCOMPARE(nameOf(widget), english);
        w.chooseLanguage(1);
        QCOMPARE(nameOf(widget), german);
        w.chooseLanguage(0);
        QCOMPARE(nameOf(widget), english);
    }

    void rowsAreNamedByTheirAddress()
    {
        Window w;
        QAbstractItemModel* model = w->StringGrid1->model();
        QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("0000"));
        QCOMPARE(model->headerData(255, Qt::Vertical).toString(), QStringLiteral("0255"));
        w.hex();
        QCOMPARE(model->headerData(255, Qt::Vertical).toString(), QStringLiteral("00FF"));
        QVERIFY(!w->StringGrid1->verticalHeader()->isVisible());
    }

    // A failure shows only on the status line: a screen reader hears it by the line's accessible name, which
    // carries the text (each change also sends a name-changed event, which reaches a screen reader through
    // the platform's accessibility bridge).
    void theStatusLineIsAnnounced_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("English") << 0 << "Status: Keravon not found!";
        QTest::newRow("German") << 1 << "Status: Keravon nicht gefunden!";
    }

    void theStatusLineIsAnnounced()
    {
        QFETCH(int, language);
        QFETCH(QString, spoken);
        Window w;
        w.chooseLanguage(language);
        w.device.fail("KrvReadProductId", 1);
        Window::click(w->ButtonGeneralRead);
        QAccessibleInterface* status = QAccessible::queryAccessibleInterface(w->LabelStatus);
        QVERIFY(status);
        QCOMPARE(status->text(QAccessible::Name).section(": ", 1), w.status());
        QVERIFY2(status->text(QAccessible::Name).endsWith(spoken.section(": ", 1)), qPrintable(status->text(QAccessible::Name)));
    }

    // The logo has a name in each language, and the first key press after start lands on the page's first
    // control.
    void theLogoIsNamedAndFocusStartsOnThePage()
    {
        Window w;
        QCOMPARE(w->Image1->accessibleName(), QStringLiteral("Keravon Manager logo"));
        w.chooseLanguage(1);
        QCOMPARE(w->Image1->accessibleName(), QStringLiteral("Logo von Keravon Manager"));
        Window fresh;
        fresh->show();
        QVERIFY(QTest::qWaitForWindowActive(fresh.form.get()));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(fresh->EditProdId));
    }

    void buttonsSayWhatTheyDo()
    {
        Window w;
        QCOMPARE(w->ButtonMemWrite->toolTip(), QStringLiteral("Writes the changed blocks of the table to the key"));
        w.chooseLanguage(1);
        QCOMPARE(w->ButtonMemWrite->toolTip(), QStringLiteral("Schreibt die geänderten Blöcke der Tabelle auf den Schlüssel"));
        for (QPushButton* button : w->findChildren<QPushButton*>())
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
        QCOMPARE(w->EditProdId->toolTip(), QString()); // the product ID's hint stays hidden
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
