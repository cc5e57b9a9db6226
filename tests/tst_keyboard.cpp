// The window from the keyboard: Tab through and out of the grids, editing cells, copying and pasting blocks
// of cells, Enter in the language box, and the message boxes' buttons in the language chosen.
#include "app/ValueGrid.hpp"
#include "support/Window.hpp"

#include <QApplication>
#include <QClipboard>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

namespace {
// A window shown and active, on the page that holds `page`.
void showOn(Window& w, QWidget* page)
{
    w->show();
    w->PageControl1->setCurrentWidget(page);
    // Both waits matter: QApplication::focusWidget() gives null until the window is active, so the
    // focus checks in the tests would fail for the wrong reason without them.
    QVERIFY(QTest::qWaitForWindowExposed(w.form.get()));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
}

QLineEdit* openEditor(QTableWidget* grid)
{
    // An item view makes its editor as a child of the viewport when editing starts, so null here
    // means that no cell is being edited. A closed editor is deleted later, from the event loop,
    // and can still be found until then.
    return grid->viewport()->findChild<QLineEdit*>();
}
} // namespace

class TestKeyboard : public QObject {
    Q_OBJECT

private slots:
    void tabLeavesTheGrid_data()
    {
        QTest::addColumn<bool>("counters");
        QTest::addColumn<bool>("editing");
        QTest::newRow("memory") << false << false;
        QTest::newRow("memory, while editing") << false << true;
        QTest::newRow("counters") << true << false;
        QTest::newRow("counters, while editing") << true << true;
    }

    void tabLeavesTheGrid()
    {
        QFETCH(bool, counters);
        QFETCH(bool, editing);
        Window w;
        QTableWidget* grid = counters ? w->StringGrid2 : w->StringGrid1;
        QWidget* next = counters ? static_cast<QWidget*>(w->ButtonCntRead) : w->ButtonMemRead;
        showOn(w, counters ? w->TabSheet3 : w->TabSheet2);
        grid->setFocus();
        // A cell in the middle of the value column: a table's usual Tab would step on to another
        // cell from here, so reaching the button shows that Tab leaves the grid from any such
        // place and not just from the last cell.
        grid->setCurrentCell(3, 1);
        if (editing) {
            QTest::keyClick(grid, Qt::Key_F2);
            QVERIFY(openEditor(grid));
            // The cell starts as a single space and ends as "9", not " 9", because F2 opens the
            // editor with its text selected and the first key replaces it.
            QTest::keyClicks(openEditor(grid), QStringLiteral("9"));
            // The key goes to the editor, which has the focus while a cell is edited. It has to
            // commit the text and also carry the focus out of the grid.
            QTest::keyClick(openEditor(grid), Qt::Key_Tab);
            QCOMPARE(grid->item(3, 1)->text(), QStringLiteral("9")); // the edit was kept
        } else {
            QTest::keyClick(grid, Qt::Key_Tab);
        }
        QCOMPARE(QApplication::focusWidget(), next);
        QTest::keyClick(next, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_Backtab);
        QVERIFY(QApplication::focusWidget() != grid);
    }

    void editingFromTheKeyboard()
    {
        Window w;
        QTableWidget* grid = w->StringGrid1;
        showOn(w, w->TabSheet2);
        grid->setFocus();
        grid->setCurrentCell(0, 1);
        QVERIFY(!openEditor(grid)); // focus alone opens no editor
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentRow(), 1);
        // The grid gets this key and passes it into the editor it opens; the "2" below goes
        // straight to that editor. Together they give "42", which shows that the first digit is
        // not lost.
        QTest::keyClick(grid, Qt::Key_4); // typing replaces the text
        QVERIFY(openEditor(grid));
        QCOMPARE(QApplication::focusWidget(), openEditor(grid));
        QTest::keyClicks(openEditor(grid), QStringLiteral("2"));
        QTest::keyClick(openEditor(grid), Qt::Key_Return);
        QTRY_COMPARE(grid->item(1, 1)->text(), QStringLiteral("42")); // the editor commits on its next event
        // The old editor must be gone before the next Return, or openEditor would find it again
        // and the check that Enter opens one would prove nothing.
        QTRY_VERIFY(!openEditor(grid));
        QTest::keyClick(grid, Qt::Key_Return); // Enter edits
        QVERIFY(openEditor(grid));
        QCOMPARE(openEditor(grid)->text(), QStringLiteral("42"));
        QTest::keyClick(openEditor(grid), Qt::Key_Escape);
        QTest::keyClick(grid, Qt::Key_Up);
        QTest::keyClick(grid, Qt::Key_F2); // F2 edits
        QVERIFY(openEditor(grid));
        QTest::keyClick(openEditor(grid), Qt::Key_Escape);
    }

    void anEditorTakesALongPasteWhole()
    {
        Window w;
        QTableWidget* grid = w->StringGrid1;
        showOn(w, w->TabSheet2);
        grid->setFocus();
        grid->setCurrentCell(0, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        // 99998 zeros and "42" make 100000 characters, far over the 32767 at which a QLineEdit
        // cuts its text by default. The digits at the end would be the first to go.
        const QString text = QString(99998, QLatin1Char('0')) + QStringLiteral("42");
        openEditor(grid)->setText(text);
        QCOMPARE(openEditor(grid)->text().size(), text.size());
        w->EditProdId->setText(text);
        QCOMPARE(w->EditProdId->text(), text);
    }

    void copyAndPaste_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QStringList>("cells"); // the value column from `row` on afterwards
        // The line end after "3" must not count as a fourth value: rows 2 to 4 are filled and row
        // 5 keeps its blank.
        QTest::newRow("a column from a spreadsheet") << 2 << "1\r\n2\r\n3\r\n" << QStringList{"1", "2", "3", " "};
        // A tab moves down like a line end, not to the right: 10 goes to row 0 and 20 to row 1.
        QTest::newRow("tab-separated") << 0 << "10\t20" << QStringList{"10", "20", " "};
        // The grid's rows run from 0 to 63, so 1 and 2 fill rows 62 and 63 while 3 and 4 are
        // dropped.
        QTest::newRow("stops at the last row") << 62 << "1\n2\n3\n4" << QStringList{"1", "2"};
    }

    void copyAndPaste()
    {
        QFETCH(int, row);
        QFETCH(QString, clipboard);
        QFETCH(QStringList, cells);
        Window w;
        QTableWidget* grid = w->StringGrid2;
        showOn(w, w->TabSheet3);
        grid->setFocus();
        grid->setCurrentCell(row, 0); // the address column: values still go into the value column
        QApplication::clipboard()->setText(clipboard);
        QTest::keySequence(grid, QKeySequence::Paste);
        for (int i = 0; i < cells.size(); ++i)
            QCOMPARE(grid->item(row + i, 1)->text(), cells[i]);
        // The paste began on this address cell and must leave it alone: for row 2 it still reads
        // "0002".
        QCOMPARE(grid->item(row, 0)->text(), QStringLiteral("%1").arg(row, 4, 10, QLatin1Char('0')));

        grid->setRangeSelected(QTableWidgetSelectionRange(row, 0, row + 1, 1), true);
        QTest::keySequence(grid, QKeySequence::Copy);
        // Columns are joined by a tab and rows by a line feed, with none after the last row.
        // Starting at row 2 the text is "0002", tab, "1", line feed, "0003", tab, "2".
        const QString expected = row == 62 ? "0062\t1\n0063\t2"
                                           : QStringLiteral("%1\t%2\n%3\t%4")
                                                 .arg(row, 4, 10, QLatin1Char('0'))
                                                 .arg(cells[0])
                                                 .arg(row + 1, 4, 10, QLatin1Char('0'))
                                                 .arg(cells[1]);
        QCOMPARE(QApplication::clipboard()->text(), expected);
    }

    void pasteStopsAtRowsThatTakeNoInput()
    {
        Window w;
        w.device.config.MemorySize = 40;
        w->ButtonMemReadClick();
        ValueGrid* grid = w->StringGrid1;
        QCOMPARE(grid->pasteValues(30, QStringLiteral("1\n2\n3\n4")), 2);
        QCOMPARE(w.memoryCell(32), QStringLiteral("2"));
        QCOMPARE(w.memoryCell(33), QStringLiteral(" "));
    }

    void enterInTheLanguageBox()
    {
        Window w;
        showOn(w, w->TabSheet5);
        // An error is set so that the status has a message that differs between the languages.
        w->KrvSetError(1);
        w->ComboBox2->setFocus();
        w->ComboBox2->lineEdit()->selectAll();
        QTest::keyClicks(w->ComboBox2->lineEdit(), QStringLiteral("Klingon"));
        // Return on an unknown name keeps English but still writes the status again; without this
        // marker an untouched status would pass as well.
        w->LabelStatus->setText(QStringLiteral("stale"));
        QTest::keyClick(w->ComboBox2->lineEdit(), Qt::Key_Return);
        QCOMPARE(w->languageIndex(), 0);
        QCOMPARE(w.status(), QStringLiteral("Keravon not found!"));
        QCOMPARE(w->ComboBox2->count(), 2); // nothing typed is added to the list
        w->ComboBox2->lineEdit()->selectAll();
        QTest::keyClicks(w->ComboBox2->lineEdit(), QStringLiteral("Deutsch"));
        QTest::keyClick(w->ComboBox2->lineEdit(), Qt::Key_Return);
        QCOMPARE(w->languageIndex(), 1);
        // The error was set once, under English, so the German text comes from the code the form
        // kept.
        QCOMPARE(w.status(), QStringLiteral("Keravon nicht gefunden!"));
    }

    // The boxes' own buttons follow the language; their texts come from the tables.
    void boxButtonsInTheLanguageChosen_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("English") << 0 << "OK" << "Cancel";
        QTest::newRow("German") << 1 << "OK" << "Abbrechen";
        // 2 is no index in the language box. It stands for choosing German and then English again,
        // which shows that the button texts are also set back.
        QTest::newRow("back to English") << 2 << "OK" << "Cancel";
        // clang-format on
    }

    void boxButtonsInTheLanguageChosen()
    {
        QFETCH(int, language);
        QFETCH(QString, ok);
        QFETCH(QString, cancel);
        FakeDevice device;
        TForm1 form(device);
        const auto choose = [&form](int index) {
            form.ComboBox2->setCurrentIndex(index);
            // Setting the index from code does not emit activated, which Qt sends only for a
            // user's choice, so it is emitted by hand.
            emit form.ComboBox2->activated(index);
        };
        if (language == 2)
            choose(1);
        choose(language == 2 ? 0 : language);
        QStringList seen;
        // This must be queued before the click handler is called: the handler does not return
        // until the box is closed, and the timer fires in the box's own event loop.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            // The ampersand that marks a button's shortcut letter is taken out, so "&Cancel"
            // compares equal to "Cancel".
            seen << box->button(QMessageBox::Ok)->text().remove(QLatin1Char('&'))
                 << box->button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')) << box->text();
            box->button(QMessageBox::Cancel)->click();
        });
        form.ButtonWriteProdIdClick();
        // value() gives an empty string for a missing entry, so a box that never appeared fails
        // the comparison instead of reading past the list.
        QCOMPARE(seen.value(0), ok);
        QCOMPARE(seen.value(1), cancel);
        QCOMPARE(seen.value(2), language == 1
                                    ? QStringLiteral("Sie sind dabei Änderungen am Keravon Modul vorzunehmen! "
                                                     "Möchten Sie fortfahren?")
                                    : QStringLiteral("You are about to make changes to the Keravon Modul! "
                                                     "You want to continue?"));
        // The box was answered with Cancel, so the handler must have ended without one call to the
        // device.
        QVERIFY(device.calls.empty());
    }
};

// The tests need widgets, focus and a clipboard, so this main function creates a QApplication
// first.
QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
