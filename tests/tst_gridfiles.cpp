// The grids' Export… and Import…: the value column to an image file and back, in every form, without a
// call to the key; files that do not fit are refused with a box and leave the cells as they were.
#include "support/Window.hpp"

#include "app/FileDialog.hpp"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestGridFiles : public QObject {
    Q_OBJECT

private slots:
    void exportThenImport_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("counters");
        QTest::addColumn<bool>("hex");
        for (int f = 0; f < 3; ++f) {
            const char* name = imagefile::formatName(static_cast<imagefile::Format>(f));
            QTest::addRow("memory, %s", name) << f << false << false;
            QTest::addRow("counters, %s, hexadecimal", name) << f << true << true;
        }
    }

    void exportThenImport()
    {
        QFETCH(int, format);
        QFETCH(bool, counters);
        QFETCH(bool, hex);
        Window w;
        for (uint32_t i = 0; i < 256; ++i)
            w.device.memory[i] = 4000000000u - i;
        for (uint32_t i = 0; i < 64; ++i)
            w.device.counters[i] = i * 3;
        counters ? w->ButtonCntReadClick() : w->ButtonMemReadClick();
        if (hex)
            w.hex();
        QTableWidget* grid = counters ? w->StringGrid2 : w->StringGrid1;
        const int rows = counters ? 64 : 256;
        QStringList shown;
        for (int r = 1; r <= rows; ++r)
            shown << widgets::cell(grid, 1, r);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("grid"));
        QVERIFY(w->exportGrid(grid, file, static_cast<imagefile::Format>(format)));
        for (int r = 1; r <= rows; ++r)
            widgets::setCell(grid, 1, r, QStringLiteral("1"));
        w.forgetCalls();
        QVERIFY(w->importGrid(grid, file));
        for (int r = 1; r <= rows; ++r)
            QCOMPARE(widgets::cell(grid, 1, r), shown[r - 1]);
        QVERIFY(w.device.calls.empty()); // import writes nothing to the key
        QVERIFY(w.boxes.shown.isEmpty());
    }

    void filesThatDoNotFit_data()
    {
        // The cases one to a line, as written.
        // clang-format off
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("too few words") << QByteArray("address,value\n0,1\n") << "The file holds 1 values; this table takes 256.";
        QTest::newRow("counters for memory") << QByteArray("# keravon-counters\n0000: 1\n") << "line 1: the file holds counters";
        QTest::newRow("bad value") << QByteArray("address,value\n0,x\n") << "line 2: the value";
        // clang-format on
    }

    void filesThatDoNotFit()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        Window w;
        w->ButtonMemReadClick();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bad.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        w.setMemoryCell(1, QStringLiteral("77"));
        QVERIFY(!w->importGrid(w->StringGrid1, file));
        QCOMPARE(w.boxes.shown.size(), 1);
        QVERIFY2(w.boxes.shown[0].text.startsWith("Import failed: "), qPrintable(w.boxes.shown[0].text));
        QVERIFY2(w.boxes.shown[0].text.contains(message), qPrintable(w.boxes.shown[0].text));
        QCOMPARE(w.memoryCell(1), QStringLiteral("77"));
    }

    void exportBeforeARead()
    {
        Window w;
        QTemporaryDir dir;
        QVERIFY(!w->exportGrid(w->StringGrid2, dir.filePath(QStringLiteral("c.json")), imagefile::Format::Json));
        QCOMPARE(w.boxes.shown.size(), 1);
        QCOMPARE(w.boxes.shown[0].text, QStringLiteral("Export failed: no number in row 0000"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("c.json"))));
    }

    // Cells that differ from what the key holds are bold until a read or a write makes them equal again.
    void changedCellsAreMarked_data()
    {
        QTest::addColumn<bool>("counters");
        QTest::newRow("memory") << false;
        QTest::newRow("counters") << true;
    }

    void changedCellsAreMarked()
    {
        QFETCH(bool, counters);
        Window w;
        QTableWidget* grid = counters ? w->StringGrid2 : w->StringGrid1;
        const auto bold = [grid](int row) { return grid->item(row - 1, 1)->font().bold(); };
        widgets::setCell(grid, 1, 3, QStringLiteral("5"));
        QVERIFY(!bold(3)); // nothing read: nothing to differ from
        counters ? w->ButtonCntReadClick() : w->ButtonMemReadClick();
        QVERIFY(!bold(3));
        widgets::setCell(grid, 1, 3, QStringLiteral("5"));
        QVERIFY(bold(3));
        QVERIFY(!bold(4));
        widgets::setCell(grid, 1, 3, QStringLiteral("0")); // typed back to what the key holds
        QVERIFY(!bold(3));
        widgets::setCell(grid, 1, 3, QStringLiteral("x"));
        QVERIFY(bold(3));
        widgets::setCell(grid, 1, 3, QStringLiteral("7"));
        counters ? w->ButtonCntWriteClick() : w->ButtonMemWriteClick();
        QVERIFY(!bold(3)); // written: the key holds it now
        widgets::setCell(grid, 1, 3, QStringLiteral("8"));
        w.hex(); // the stored values are shown again
        QVERIFY(!bold(3));
        widgets::setCell(grid, 1, 3, QStringLiteral("9"));
        counters ? w->ButtonCntReadClick() : w->ButtonMemReadClick();
        QVERIFY(!bold(3));
    }

    void menuInBothLanguages()
    {
        Window w;
        for (QTableWidget* grid : {w->StringGrid1, w->StringGrid2}) {
            QCOMPARE(grid->contextMenuPolicy(), Qt::ActionsContextMenu);
            QCOMPARE(menuTexts(grid), QStringList({"Copy", "Paste", "", "Export…", "Import…"}));
        }
        w.chooseLanguage(1);
        QCOMPARE(menuTexts(w->StringGrid1), QStringList({"Kopieren", "Einfügen", "", "Exportieren…", "Importieren…"}));
    }

    // Export… offers a name that says what the file holds and from which key, writes the file the user
    // chose (a name without an ending gets the chosen filter's) and says so on the status line; Import… then
    // opens in that folder and fills the cells from the file.
    void exportAndImportThroughTheMenu()
    {
        Window w;
        w.device.config.SerialNumber = 10000042;
        for (uint32_t i = 0; i < 256; ++i)
            w.device.memory[i] = i * 7 + 1;
        Window::click(w->ButtonMemRead);
        QTemporaryDir dir;
        filedialog::Script dialogs;
        dialogs.names = {dir.filePath(QStringLiteral("tray 1")), dir.filePath(QStringLiteral("tray 1.csv"))};
        dialogs.filters = {QStringLiteral("CSV (*.csv)")};
        action(w->StringGrid1, "Export…")->trigger();
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.shown[0].save);
        QCOMPARE(dialogs.shown[0].suggested, QStringLiteral("memory-10000042.json"));
        QCOMPARE(w.status(), QStringLiteral("Exported to tray 1.csv"));
        QFile file(dir.filePath(QStringLiteral("tray 1.csv")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QVERIFY(lines.contains("# serial 10000042"));
        const auto head = lines.indexOf("address,value");
        QVERIFY(head >= 0);
        QCOMPARE(lines.value(head + 1), QByteArray("0,1"));
        QCOMPARE(lines.value(head + 256), QByteArray("255,1786"));
        for (int r = 1; r <= 256; ++r)
            w.setMemoryCell(r, QStringLiteral("0"));
        action(w->StringGrid1, "Import…")->trigger();
        QCOMPARE(dialogs.shown.size(), 2);
        QVERIFY(!dialogs.shown[1].save);
        QCOMPARE(dialogs.shown[1].suggested, QDir(dir.path()).absolutePath());
        QCOMPARE(widgets::cell(w->StringGrid1, 1, 256), QStringLiteral("1786"));
        // A cancelled dialog changes nothing.
        action(w->StringGrid1, "Export…")->trigger();
        QCOMPARE(w.status(), QStringLiteral("Exported to tray 1.csv"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"tray 1.csv"}));
    }

    // Copy and Paste in the menu do what Ctrl+C and Ctrl+V do.
    void copyAndPasteThroughTheMenu()
    {
        Window w;
        Window::click(w->ButtonMemRead);
        QTableWidget* grid = w->StringGrid1;
        w.setMemoryCell(1, QStringLiteral("11"));
        w.setMemoryCell(2, QStringLiteral("12"));
        grid->setRangeSelected(QTableWidgetSelectionRange(0, 1, 1, 1), true);
        action(grid, "Copy")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("11\n12"));
        grid->setCurrentCell(9, 1);
        action(grid, "Paste")->trigger();
        QCOMPARE(widgets::cell(grid, 1, 10), QStringLiteral("11"));
        QCOMPARE(widgets::cell(grid, 1, 11), QStringLiteral("12"));
    }

private:
    static QStringList menuTexts(QWidget* grid)
    {
        QStringList texts;
        for (QAction* a : grid->actions())
            texts << a->text();
        return texts;
    }

    static QAction* action(QWidget* grid, const char* text)
    {
        for (QAction* a : grid->actions())
            if (a->text() == QString::fromUtf8(text))
                return a;
        qFatal("no action %s", text);
    }
};

QTEST_MAIN(TestGridFiles)
#include "tst_gridfiles.moc"
