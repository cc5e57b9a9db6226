// The window as built: every control's kind, parent, position and size, the hints, the tab order, and the
// state right after start-up.
#include "support/Window.hpp"

#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QTabWidget>
#include <QtTest>

// No test here shows the window or clicks anything, so what is compared is the form as its
// constructor left it. Each test, and each data row, builds a fresh one.
class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        // The name serves twice, as the row's tag, so that a failure names its control, and as the
        // object name to search for. Positions are relative to the parent in the third column, not
        // to the window.
        const auto row = [](const char* name, const char* kind, const char* parent, int x, int y, int w, int h) {
            QTest::newRow(name) << name << kind << parent << QRect(x, y, w, h);
        };
        row("Image1", "QLabel", "Form1", 10, 5, 315, 70);
        row("PageControl1", "QTabWidget", "Form1", 8, 82, 318, 329);
        row("Bevel1", "QFrame", "Form1", 8, 418, 318, 25);
        row("GroupBox1", "QGroupBox", "TabSheet1", 30, 15, 254, 129);
        row("EditProdId", "QLineEdit", "GroupBox1", 120, 58, 100, 21);
        row("ButtonWriteProdId", "QPushButton", "GroupBox1", 120, 90, 120, 25);
        row("GroupBox2", "QGroupBox", "TabSheet1", 30, 160, 254, 89);
        row("ButtonGeneralRead", "QPushButton", "TabSheet1", 95, 260, 120, 25);
        // The form's pointer to this grid is used as a QTableWidget, but the kind compared is that
        // of the object really created, so a plain table in its place would fail.
        row("StringGrid1", "ValueGrid", "TabSheet2", 30, 16, 160, 225);
        row("ButtonMemRead", "QPushButton", "TabSheet2", 30, 264, 100, 25);
        row("ButtonMemWrite", "QPushButton", "TabSheet2", 140, 264, 100, 25);
        row("StringGrid2", "ValueGrid", "TabSheet3", 30, 16, 160, 225);
        row("ButtonCntRead", "QPushButton", "TabSheet3", 30, 264, 100, 25);
        row("ButtonCntWrite", "QPushButton", "TabSheet3", 140, 264, 100, 25);
        row("ComboBox1", "QComboBox", "TabSheet4", 136, 12, 65, 21);
        row("GroupBoxKeys", "QGroupBox", "TabSheet4", 8, 40, 294, 89);
        // The four key edits touch without a gap: each is 68 wide, so they start at 12, 80, 148
        // and 216.
        row("Edit1", "QLineEdit", "GroupBoxKeys", 12, 20, 68, 21);
        row("Edit2", "QLineEdit", "GroupBoxKeys", 80, 20, 68, 21);
        row("Edit3", "QLineEdit", "GroupBoxKeys", 148, 20, 68, 21);
        row("Edit4", "QLineEdit", "GroupBoxKeys", 216, 20, 68, 21);
        row("ButtonWriteKey", "QPushButton", "GroupBoxKeys", 13, 53, 130, 25);
        row("ButtonGenRandKey", "QPushButton", "GroupBoxKeys", 153, 53, 130, 25);
        row("GroupBoxCrypt", "QGroupBox", "TabSheet4", 8, 144, 294, 145);
        // The data edits stand right below Edit2 and Edit3: both groups start at 8 on the page and
        // both pairs at 80 and 148 inside their group.
        row("EditInDataCrypt0", "QLineEdit", "GroupBoxCrypt", 80, 36, 68, 21);
        row("EditInDataCrypt1", "QLineEdit", "GroupBoxCrypt", 148, 36, 68, 21);
        row("EditOutDataCrypt0", "QLineEdit", "GroupBoxCrypt", 80, 84, 68, 21);
        row("EditOutDataCrypt1", "QLineEdit", "GroupBoxCrypt", 148, 84, 68, 21);
        row("ButtonEncrypt", "QPushButton", "GroupBoxCrypt", 23, 112, 120, 25);
        row("ButtonDecrypt", "QPushButton", "GroupBoxCrypt", 153, 112, 120, 25);
        row("ComboBox2", "QComboBox", "TabSheet5", 24, 208, 97, 21);
        row("RadioGroupNumberRadix", "QGroupBox", "TabSheet5", 144, 192, 145, 81);
        // These positions count from the group's corner. On the page the first button is at 144 +
        // 8 = 152 and 192 + 24 = 216, which radioButtonsKeepTheirPlaceOnThePage checks.
        row("RadioButtonRadixDez", "QRadioButton", "RadioGroupNumberRadix", 8, 24, 113, 17);
        row("RadioButtonRadixHex", "QRadioButton", "RadioGroupNumberRadix", 8, 48, 113, 17);
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        Window w;
        // The search goes through all levels below the form by object name, so a control in the
        // wrong group is still found here and then fails on its parent.
        auto* control = w->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        // The pages themselves are not in the table: a QTabWidget puts them into a stack of its
        // own, so their parent is not the tab widget. pagesInOrderPropertiesInFront checks them
        // instead.
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), geometry);
    }

    // Inside their group, the radio buttons keep their place on the page.
    void radioButtonsKeepTheirPlaceOnThePage()
    {
        Window w;
        // mapTo adds up the offsets of every parent on the way to the page, so moving the group
        // and the buttons by opposite amounts would still pass here, though not in controls.
        QCOMPARE(w->RadioButtonRadixDez->mapTo(w->TabSheet5, QPoint(0, 0)), QPoint(152, 216));
        QCOMPARE(w->RadioButtonRadixHex->mapTo(w->TabSheet5, QPoint(0, 0)), QPoint(152, 240));
    }

    // Labels fit their text and keep their left edge and top.
    void labels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QPoint>("position");
        // There is no size column, because a label's width depends on its text and on the font of
        // the machine.
        const auto row = [](const char* name, const char* parent, int x, int y) {
            QTest::newRow(name) << name << parent << QPoint(x, y);
        };
        // This label and LabelStatus lie within the area of Bevel1, which spans 8 to 326 across
        // and 418 to 443 down, yet they are children of the form and not of the frame.
        row("Label4", "Form1", 20, 424);
        row("LabelStatus", "Form1", 60, 424);
        row("Label1", "GroupBox1", 16, 20);
        row("Label2", "GroupBox1", 16, 40);
        row("Label3", "GroupBox1", 16, 60);
        row("ModulTyp", "GroupBox1", 120, 20);
        row("Serial", "GroupBox1", 120, 40);
        row("Label10", "GroupBox2", 16, 20);
        row("Label11", "GroupBox2", 16, 40);
        row("Label6", "GroupBox2", 16, 60);
        row("SVersion", "GroupBox2", 120, 20);
        row("HVersion", "GroupBox2", 120, 40);
        row("Api", "GroupBox2", 120, 60);
        row("Label7", "TabSheet4", 16, 16);
        row("LabelInputData", "GroupBoxCrypt", 80, 20);
        row("LabelOutputData", "GroupBoxCrypt", 80, 68);
        row("LabelLangSel", "TabSheet5", 24, 192);
    }

    void labels()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QPoint, position);
        Window w;
        auto* label = w->findChild<QLabel*>(name);
        QVERIFY(label);
        QCOMPARE(label->parentWidget()->objectName(), parent);
        QCOMPARE(label->pos(), position);
        // The width may be larger than the text but not smaller, or the end of the text would be
        // cut off. It is measured with the label's own font, so the check holds on any machine.
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    }

    void pagesInOrderPropertiesInFront()
    {
        Window w;
        QCOMPARE(w->PageControl1->count(), 5);
        const QStringList names = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5"};
        // The order matters beyond looks: a page is reached by its index, and index 0 is the one
        // in front at the start.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(w->PageControl1->widget(i)->objectName(), names[i]);
        QCOMPARE(w->PageControl1->currentIndex(), 0);
        QCOMPARE(w->windowTitle(), QStringLiteral("Keravon Manager Ver 1.15"));
        // The picture has exactly the size that controls expects of Image1, so it is neither
        // scaled nor cropped.
        QCOMPARE(w->Image1->pixmap().size(), QSize(315, 70));
        QVERIFY(!w->windowIcon().pixmap(QSize(48, 48)).isNull()); // the installed icon, drawn from its SVG
        QCOMPARE(w->Bevel1->frameShadow(), QFrame::Raised);
    }

    void onlyTheCryptographyEditsShowHints()
    {
        Window w;
        const QStringList shown = {"Edit1",
                                   "Edit2",
                                   "Edit3",
                                   "Edit4",
                                   "EditInDataCrypt0",
                                   "EditInDataCrypt1",
                                   "EditOutDataCrypt0",
                                   "EditOutDataCrypt1"};
        // This also visits widgets that Qt creates inside the controls, such as viewports and the
        // tab bar. They must show no hint either, so a tool tip that spreads to an inner widget is
        // caught.
        for (QWidget* child : w->findChildren<QWidget*>()) {
            if (qobject_cast<QPushButton*>(child))
                continue; // the buttons say what they do (tst_accessibility)
            if (shown.contains(child->objectName()))
                QVERIFY2(!child->toolTip().isEmpty(), qPrintable(child->objectName()));
            else
                QVERIFY2(child->toolTip().isEmpty(), qPrintable(child->objectName()));
        }
        // The index in a hint counts from 0 while the edits' names count from 1, so Edit3 has
        // index 2.
        QCOMPARE(w->Edit3->toolTip(), QStringLiteral("Key[Index=2]"));
        QCOMPARE(w->EditOutDataCrypt1->toolTip(), QStringLiteral("Data[Index=1]"));
        // A hint that is not shown is kept in a property of the control. The text must stay there
        // even though the loop above requires an empty tool tip for this edit.
        QCOMPARE(w->EditProdId->property(widgets::kHiddenHint).toString(), QStringLiteral("Enter new Product ID"));
        QCOMPARE(w->ButtonGeneralRead->property(widgets::kHiddenHint).toString(), QStringLiteral("Read"));
    }

    void outputEditsAreReadOnlyAndGridCellsEditable()
    {
        Window w;
        QVERIFY(w->EditOutDataCrypt0->isReadOnly());
        QVERIFY(w->EditOutDataCrypt1->isReadOnly());
        QVERIFY(!w->EditInDataCrypt0->isReadOnly());
        for (QTableWidget* grid : {w->StringGrid1, w->StringGrid2}) {
            QCOMPARE(grid->columnCount(), 2);
            QVERIFY(grid->editTriggers() != QAbstractItemView::NoEditTriggers);
            // The address column is editable as well as the value column; the flags of both are
            // checked on the first row.
            QVERIFY(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
            QVERIFY(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
            QVERIFY(!grid->verticalHeader()->isVisible() || grid->verticalHeader()->isHidden());
        }
        // The leading space is part of the text and is compared too: the input starts as a space
        // and a zero, the output as a space alone.
        QCOMPARE(w->EditInDataCrypt0->text(), QStringLiteral(" 0"));
        QCOMPARE(w->EditOutDataCrypt0->text(), QStringLiteral(" "));
        QCOMPARE(w->Label4->text(), QStringLiteral("Status:"));
    }

    void cryptographyTabOrderRunsThroughCipherFirst()
    {
        Window w;
        // The expected order, written out by hand: the data and its two buttons come first,
        // although the slot box and the key edits stand higher on the page.
        QWidget* order[] = {w->EditInDataCrypt0,
                            w->EditInDataCrypt1,
                            w->EditOutDataCrypt0,
                            w->EditOutDataCrypt1,
                            w->ButtonEncrypt,
                            w->ButtonDecrypt,
                            w->ComboBox1,
                            w->Edit1,
                            w->Edit2,
                            w->Edit3,
                            w->Edit4,
                            w->ButtonWriteKey,
                            w->ButtonGenRandKey};
        // Thirteen widgets give twelve neighbouring pairs. The step from the last back to the
        // first is not compared, since the chain goes on to other controls of the form.
        for (size_t i = 0; i + 1 < std::size(order); ++i) {
            QWidget* next = order[i]->nextInFocusChain();
            // Qt's chain also holds widgets where Tab never stops, such as labels and plain group
            // boxes, and inner parts that hand the focus back to the control just left. They are
            // passed over to find where Tab really goes.
            while (next->focusPolicy() == Qt::NoFocus || next->focusProxy() == order[i])
                next = next->nextInFocusChain();
            QCOMPARE(next, order[i + 1]);
        }
    }

    void stateAfterStartUp()
    {
        Window w;
        // The count includes the heading: 1 + 256 rows for the memory, and 1 + 64 for the counters
        // below.
        QCOMPARE(widgets::rowCount(w->StringGrid1), 257);
        QCOMPARE(widgets::rowCount(w->StringGrid2), 65);
        QCOMPARE(widgets::cell(w->StringGrid1, 0, 0), QStringLiteral(" Adr."));
        // cell takes the column first and then the row, the reverse of QTableWidget::item. So 1, 0
        // is the heading of the value column, not the first address.
        QCOMPARE(widgets::cell(w->StringGrid1, 1, 0), QStringLiteral(" Value"));
        QCOMPARE(widgets::cell(w->StringGrid2, 0, 0), QStringLiteral(" No."));
        QCOMPARE(widgets::cell(w->StringGrid2, 1, 0), QStringLiteral(" Value"));
        QCOMPARE(widgets::cell(w->StringGrid1, 0, 1), QStringLiteral("0000"));
        // With the heading as row 0, each address stands one row further down: row 256 shows
        // "0255".
        QCOMPARE(widgets::cell(w->StringGrid1, 0, 256), QStringLiteral("0255"));
        QCOMPARE(widgets::cell(w->StringGrid2, 0, 64), QStringLiteral("0063"));
        // Starts at 1 to leave out the heading. A blank cell holds one space and is not empty, so
        // code that tests for an unread cell has to compare with that space.
        for (int r = 1; r <= 256; ++r)
            QCOMPARE(w.memoryCell(r), QStringLiteral(" "));
        for (int r = 1; r <= 64; ++r)
            QCOMPARE(w.counterCell(r), QStringLiteral(" "));
        QCOMPARE(w->StringGrid1->columnWidth(0), 35);
        // The two columns take 35 + 103 = 138 of the grid's width of 160, which leaves 22 for the
        // frame and the scroll bar.
        QCOMPARE(w->StringGrid1->columnWidth(1), 103);
        QCOMPARE(w->StringGrid2->columnWidth(0), 35);
        QCOMPARE(w->StringGrid2->columnWidth(1), 103);
        // Api is left out of this list because it has its text from the start, as checked below,
        // while these wait for a read or a status.
        for (QLabel* label : {w->ModulTyp, w->Serial, w->SVersion, w->HVersion, w->LabelStatus})
            QCOMPARE(label->text(), QStringLiteral(" "));
        QCOMPARE(w->EditProdId->text(), QStringLiteral(" "));
        // One entry for each key slot, numbered 0 to 15, so an entry's index equals the slot
        // number it shows.
        QCOMPARE(w->ComboBox1->count(), 16);
        QCOMPARE(w->ComboBox1->currentText(), QStringLiteral("0"));
        QCOMPARE(w->ComboBox1->itemText(15), QStringLiteral("15"));
        QCOMPARE(w->ComboBox2->currentText(), QStringLiteral("English"));
        QCOMPARE(w->ComboBox2->itemText(1), QStringLiteral("Deutsch"));
        QVERIFY(w->RadioButtonRadixDez->isChecked());
        QVERIFY(!w->RadioButtonRadixHex->isChecked());
        // The number format and the radio buttons must agree from the start: decimal is checked,
        // so both the format for showing and the one for reading are the decimal one.
        QCOMPARE(w->displayFormat().text(), std::string("%Ld"));
        QCOMPARE(w->parseFormat().text(), std::string("%Ld"));
        QCOMPARE(w->languageIndex(), 0);
        QCOMPARE(w->errorFlag(), 0);
        QCOMPARE(w->statusCode(), 0);
        QCOMPARE(w->Api->text(), QStringLiteral("1.15"));
        QVERIFY(w.device.calls.empty()); // start-up does not touch the key
    }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
