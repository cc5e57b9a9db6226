// bare-window: a plain Qt window with the same kinds and numbers of widgets as Keravon Manager's (five pages,
// grids of 257 and 65 rows, the labels, edits, buttons, combo boxes and radio buttons), and nothing else:
// the yardstick for the tool's start-up time and memory.
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

namespace {
// Creates a W as a child of parent and places it in the parent's own coordinates. The parent owns
// the widget and deletes it, so callers may drop the returned pointer and keep it only to
// configure the widget further.
template <class W>
W* at(QWidget* parent, int x, int y, int w, int h, const QString& text = {})
{
    auto* widget = new W(parent);
    widget->setGeometry(x, y, w, h);
    // The test is made at compile time because types such as QGroupBox and QTableWidget have no
    // setText; for them a given text is ignored.
    if constexpr (std::is_base_of_v<QLabel, W> || std::is_base_of_v<QAbstractButton, W> ||
                  std::is_base_of_v<QLineEdit, W>)
        widget->setText(text);
    return widget;
}

// The count in rows includes the horizontal header, so 257 gives 256 item rows, labelled 0000 to
// 0255. The table takes ownership of its items.
QTableWidget* grid(QWidget* page, int rows)
{
    auto* g = at<QTableWidget>(page, 30, 16, 160, 225);
    g->setColumnCount(2);
    g->setRowCount(rows - 1);
    g->verticalHeader()->hide();
    // The vertical header still sets the row height while hidden.
    g->verticalHeader()->setDefaultSectionSize(15);
    for (int r = 0; r < rows - 1; ++r) {
        g->setItem(r, 0, new QTableWidgetItem(QString::number(r).rightJustified(4, '0')));
        g->setItem(r, 1, new QTableWidgetItem(QStringLiteral(" ")));
    }
    return g;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Declared after app, so the window and its child widgets are destroyed while the application
    // object still exists.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Window"));
    window.resize(334, 453);
    auto* logo = at<QLabel>(&window, 10, 5, 315, 70);
    QPixmap pixmap(315, 70);
    pixmap.fill(Qt::darkBlue);
    logo->setPixmap(pixmap);
    auto* tabs = at<QTabWidget>(&window, 8, 82, 318, 329);
    QWidget* pages[5];
    // The loop variable is a reference to the pointer, so each new page is stored in the array;
    // addTab then gives the page its owner.
    for (auto*& page : pages) {
        page = new QWidget;
        tabs->addTab(page, QStringLiteral("Page"));
    }
    auto* bevel = at<QFrame>(&window, 8, 418, 318, 25);
    bevel->setFrameShape(QFrame::Panel);
    at<QLabel>(&window, 20, 424, 33, 13, QStringLiteral("Status:"));
    at<QLabel>(&window, 60, 424, 20, 13, QStringLiteral(" "));

    auto* g1 = at<QGroupBox>(pages[0], 30, 15, 254, 129);
    // Labels fill columns of three from the top: i = 4 lands at x = 120, y = 40. The edit below
    // takes the place of a sixth label.
    for (int i = 0; i < 5; ++i)
        at<QLabel>(g1, 16 + (i / 3) * 104, 20 + (i % 3) * 20, 60, 13, QStringLiteral("Label"));
    at<QLineEdit>(g1, 120, 58, 100, 21);
    at<QPushButton>(g1, 120, 90, 120, 25, QStringLiteral("Button"));
    auto* g2 = at<QGroupBox>(pages[0], 30, 160, 254, 89);
    for (int i = 0; i < 6; ++i)
        at<QLabel>(g2, 16 + (i / 3) * 104, 20 + (i % 3) * 20, 60, 13, QStringLiteral("Label"));
    at<QPushButton>(pages[0], 95, 260, 120, 25, QStringLiteral("Button"));

    grid(pages[1], 257);
    grid(pages[2], 65);
    for (int p = 1; p <= 2; ++p) {
        at<QPushButton>(pages[p], 30, 264, 100, 25, QStringLiteral("Button"));
        at<QPushButton>(pages[p], 140, 264, 100, 25, QStringLiteral("Button"));
    }

    at<QLabel>(pages[3], 16, 16, 83, 13, QStringLiteral("Label"));
    auto* slotBox = at<QComboBox>(pages[3], 136, 12, 65, 21);
    slotBox->setEditable(true);
    for (int i = 0; i < 16; ++i)
        slotBox->addItem(QString::number(i));
    auto* keys = at<QGroupBox>(pages[3], 8, 40, 294, 89);
    // The step equals the edit width, so the four fields touch, ending at x = 284 within the
    // 294-wide box.
    for (int i = 0; i < 4; ++i)
        at<QLineEdit>(keys, 12 + 68 * i, 20, 68, 21);
    at<QPushButton>(keys, 13, 53, 130, 25, QStringLiteral("Button"));
    at<QPushButton>(keys, 153, 53, 130, 25, QStringLiteral("Button"));
    auto* crypt = at<QGroupBox>(pages[3], 8, 144, 294, 145);
    at<QLabel>(crypt, 80, 20, 86, 13, QStringLiteral("Label"));
    at<QLabel>(crypt, 80, 68, 94, 13, QStringLiteral("Label"));
    // Two by two, row by row: i = 3 gives x = 148, y = 84.
    for (int i = 0; i < 4; ++i)
        at<QLineEdit>(crypt, 80 + 68 * (i % 2), 36 + 48 * (i / 2), 68, 21);
    at<QPushButton>(crypt, 23, 112, 120, 25, QStringLiteral("Button"));
    at<QPushButton>(crypt, 153, 112, 120, 25, QStringLiteral("Button"));

    at<QLabel>(pages[4], 24, 192, 73, 13, QStringLiteral("Label"));
    auto* language = at<QComboBox>(pages[4], 24, 208, 97, 21);
    language->setEditable(true);
    language->addItems({QStringLiteral("English"), QStringLiteral("Deutsch")});
    at<QGroupBox>(pages[4], 144, 192, 145, 81);
    // Both radio buttons are children of the page, not of the group box, so their coordinates are
    // the page's. Sharing a parent makes them mutually exclusive, and being created after the box
    // keeps them drawn above it.
    at<QRadioButton>(pages[4], 152, 216, 113, 17, QStringLiteral("Radio"))->setChecked(true);
    at<QRadioButton>(pages[4], 152, 240, 113, 17, QStringLiteral("Radio"));

    window.show();
    return app.exec();
}
