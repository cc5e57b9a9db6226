// What a screen reader hears: every control that takes focus has a name of its own in the language chosen,
// the grids' rows are named by their address, and the buttons say what they do.
#include "support/Window.hpp"

#include <QAccessible>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QtTest>

namespace {

// What a screen reader says a control is: its name (a combo box's is its caption, not its value).
QString nameOf(QWidget* widget)
{
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
    return a ? a->text(QAccessible::Name) : QString();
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
            QVERIFY2(!names.contains(name),
                     qPrintable(name + ": " + names.value(name) + " and " + control->objectName()));
            names.insert(name, control->objectName());
        }
        QVERIFY(names.size() >= 20);
    }

    void namesFollowTheLanguage_data()
    {
        // The cases one to a line, as written.
        // clang-format off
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
        // clang-format on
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
        QVERIFY2(status->text(QAccessible::Name).endsWith(spoken.section(": ", 1)),
                 qPrintable(status->text(QAccessible::Name)));
    }

    // The status line is a notification in a panel, named by its caption and text and labelled by nothing else
    // (a screen reader would speak the label alone). What a screen reader hears of it, once a change, is tested
    // with the real one (tests/orca_status.sh).
    void theStatusLineIsANotificationInAPanel()
    {
        Window w;
        QCOMPARE(QAccessible::queryAccessibleInterface(w->LabelStatus)->role(), QAccessible::Notification);
        QCOMPARE(QAccessible::queryAccessibleInterface(w->Bevel1)->role(), QAccessible::Pane);
        QVERIFY(QAccessible::queryAccessibleInterface(w->LabelStatus)->relations(QAccessible::Label).isEmpty());
    }

    // The radix buttons, the combo boxes and the pages' tabs say more than their name, in the language chosen;
    // a combo box named by its caption still tells its value.
    void choicesAndTabsAreDescribed_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("hexadecimal");
        QTest::addColumn<QString>("chosenLanguage");
        QTest::newRow("English") << 0 << "Shows and reads the values as hexadecimal numbers"
                                 << "English";
        QTest::newRow("German") << 1 << "Zeigt und liest die Werte als Hexadezimalzahlen"
                                << "Deutsch";
    }

    void choicesAndTabsAreDescribed()
    {
        QFETCH(int, language);
        QFETCH(QString, hexadecimal);
        QFETCH(QString, chosenLanguage);
        Window w;
        w.chooseLanguage(language);
        QStringList descriptions;
        for (QWidget* control : std::initializer_list<QWidget*>{w->ComboBox1, w->ComboBox2, w->RadioButtonRadixDez,
                                                                w->RadioButtonRadixHex}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
            const QString description = a->text(QAccessible::Description);
            QVERIFY2(description.size() > a->text(QAccessible::Name).size(), qPrintable(control->objectName()));
            descriptions << description;
        }
        QCOMPARE(descriptions[3], hexadecimal);
        QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(w->PageControl1->tabBar());
        for (int page = 0; page < w->PageControl1->count(); ++page) {
            const QString description = tabs->child(page)->text(QAccessible::Description);
            QVERIFY2(description.size() > tabs->child(page)->text(QAccessible::Name).size(),
                     qPrintable(QString::number(page)));
            descriptions << description;
        }
        descriptions.removeDuplicates();
        QCOMPARE(descriptions.size(), 4 + w->PageControl1->count());
        QCOMPARE(QAccessible::queryAccessibleInterface(w->ComboBox2)->text(QAccessible::Value), chosenLanguage);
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

    // The tree a screen reader walks: the window is a window, captions are linked to the values and fields
    // they name, the radio buttons are the radix group's, pages and hidden scroll buttons have names in the
    // language, and a description says more than the name, in the same language.
    void theTreeIsTold_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("scrollLeft");
        QTest::addColumn<QString>("keyWordTwo");
        QTest::addColumn<QString>("memoryPage");
        QTest::newRow("English") << 0 << "Scroll the tabs left" << "Part 2 of the 128-bit key for the chosen key slot" << "Memory";
        QTest::newRow("German") << 1 << "Reiter nach links blättern"
                                << "Teil 2 des 128-Bit-Schlüssels für den gewählten Schlüsselplatz" << "Speicher";
        // clang-format on
    }

    void theTreeIsTold()
    {
        QFETCH(int, language);
        QFETCH(QString, scrollLeft);
        QFETCH(QString, keyWordTwo);
        QFETCH(QString, memoryPage);
        Window w;
        w.chooseLanguage(language);
        QCOMPARE(QAccessible::queryAccessibleInterface(w.form.get())->role(), QAccessible::Window);
        const std::pair<QWidget*, QWidget*> linked[] = {{w->Label1, w->ModulTyp},
                                                        {w->Label2, w->Serial},
                                                        {w->Label10, w->SVersion},
                                                        {w->Label11, w->HVersion},
                                                        {w->Label6, w->Api},
                                                        {w->Label3, w->EditProdId},
                                                        {w->LabelInputData, w->EditInDataCrypt0}};
        for (const auto& [caption, value] : linked) {
            const auto labels = QAccessible::queryAccessibleInterface(value)->relations(QAccessible::Label);
            QVERIFY2(!labels.isEmpty() && labels.first().first->object() == caption, qPrintable(value->objectName()));
        }
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(w->RadioGroupNumberRadix);
        QCOMPARE(group->indexOfChild(QAccessible::queryAccessibleInterface(w->RadioButtonRadixHex)), 1);
        QCOMPARE(QAccessible::queryAccessibleInterface(w->TabSheet2)->text(QAccessible::Name), memoryPage);
        QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(w->PageControl1->tabBar());
        QCOMPARE(tabs->child(tabs->childCount() - 2)->text(QAccessible::Name), scrollLeft);
        QAccessibleInterface* key = QAccessible::queryAccessibleInterface(w->Edit2);
        QCOMPARE(key->text(QAccessible::Description), keyWordTwo);
        QCOMPARE(w->Edit2->toolTip(), QStringLiteral("Key[Index=1]"));
        for (QWidget* control : std::initializer_list<QWidget*>{
                 w->EditProdId, w->EditInDataCrypt0, w->EditOutDataCrypt0, w->ButtonGeneralRead, w->ButtonEncrypt}) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(control);
            const QString description = a->text(QAccessible::Description);
            QVERIFY2(description.size() > a->text(QAccessible::Name).size() + 5, qPrintable(control->objectName()));
        }
        QVERIFY(QAccessible::queryAccessibleInterface(w->EditInDataCrypt0)->text(QAccessible::Description) !=
                QAccessible::queryAccessibleInterface(w->EditOutDataCrypt0)->text(QAccessible::Description));
    }

    // Rows after the key's last whole block take no input: a screen reader cannot land on them and hears why,
    // in the language chosen after the read too.
    void cellsWithoutInputAreToldSo()
    {
        Window w;
        w.device.config.MemorySize = 40; // two whole blocks and 8 words that no block call reaches
        Window::click(w->ButtonGeneralRead);
        QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(w->StringGrid1);
        QAccessibleTableInterface* table = grid->tableInterface();
        QVERIFY(table);
        QAccessibleInterface* writable = table->cellAt(31, 1);
        QAccessibleInterface* greyed = table->cellAt(33, 1);
        QVERIFY(writable->state().focusable);
        QVERIFY(!greyed->state().focusable);
        QCOMPARE(writable->text(QAccessible::Description), QString());
        QCOMPARE(greyed->text(QAccessible::Description), QStringLiteral("After the last whole block: takes no input"));
        w.chooseLanguage(1);
        QCOMPARE(greyed->text(QAccessible::Description),
                 QStringLiteral("Nach dem letzten ganzen Block: keine Eingabe"));
    }

    // A value cell is named by its word's or counter's number, then its value, in the language chosen; so is
    // the editor that typing opens on it.
    void valueCellsAreNamedByTheirPlace()
    {
        Window w;
        w.device.memory[2] = 7;
        w.device.counters[3] = 9;
        Window::click(w->ButtonMemRead);
        QAccessibleTableInterface* memory = QAccessible::queryAccessibleInterface(w->StringGrid1)->tableInterface();
        QCOMPARE(memory->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("Word 2: 7"));
        Window::click(w->ButtonCntRead);
        QAccessibleTableInterface* counters = QAccessible::queryAccessibleInterface(w->StringGrid2)->tableInterface();
        QCOMPARE(counters->cellAt(3, 1)->text(QAccessible::Name), QStringLiteral("Counter 3: 9"));
        w.chooseLanguage(1); // a read blanks what the other grid showed: the counters hold their values
        QCOMPARE(counters->cellAt(3, 1)->text(QAccessible::Name), QStringLiteral("Zähler 3: 9"));
        QCOMPARE(memory->cellAt(2, 1)->text(QAccessible::Name), QStringLiteral("Wort 2:  "));
        w->PageControl1->setCurrentWidget(w->TabSheet3);
        w.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
        w->StringGrid2->setFocus();
        w->StringGrid2->setCurrentCell(3, 1);
        QTest::keyClick(w->StringGrid2, Qt::Key_F2);
        auto* editor = w->StringGrid2->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        QCOMPARE(editor->accessibleName(), QStringLiteral("Zähler 3"));
    }

    void buttonsSayWhatTheyDo()
    {
        Window w;
        QCOMPARE(w->ButtonMemWrite->toolTip(), QStringLiteral("Writes the changed blocks of the table to the key"));
        w.chooseLanguage(1);
        QCOMPARE(w->ButtonMemWrite->toolTip(),
                 QStringLiteral("Schreibt die geänderten Blöcke der Tabelle auf den Schlüssel"));
        for (QPushButton* button : w->findChildren<QPushButton*>())
            QVERIFY2(!button->toolTip().isEmpty(), qPrintable(button->objectName()));
        QCOMPARE(w->EditProdId->toolTip(), QString()); // the product ID's hint stays hidden
    }
};

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
