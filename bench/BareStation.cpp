// bare-station: a plain Qt window with the same kinds and numbers of widgets as keravon-station's (the setup
// rows with their two editable lists, edits and buttons, the preview, the big result panel in rich text with
// its larger first line, the lines under it, the progress bar, the counts, the table of keys and the row of
// buttons), laid out the same way and nothing else: the yardstick for the station's start-up time and memory.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Station"));
    auto* layout = new QVBoxLayout(&window);
    auto* setup = new QGridLayout;
    const auto list = [&] {
        auto* box = new QComboBox(&window);
        box->setEditable(true);
        box->setMinimumContentsLength(30);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return box;
    };
    setup->addWidget(new QLabel(QStringLiteral("Profile"), &window), 0, 0);
    setup->addWidget(list(), 0, 1);
    setup->addWidget(new QPushButton(QStringLiteral("Browse…"), &window), 0, 2);
    setup->addWidget(new QLabel(QStringLiteral("Record"), &window), 1, 0);
    setup->addWidget(list(), 1, 1);
    setup->addWidget(new QPushButton(QStringLiteral("Browse…"), &window), 1, 2);
    setup->addWidget(new QLabel(QStringLiteral("Operator"), &window), 2, 0);
    setup->addWidget(new QLineEdit(&window), 2, 1);
    setup->addWidget(new QPushButton(QStringLiteral("Operator…"), &window), 2, 2);
    setup->addWidget(new QPushButton(QStringLiteral("Load"), &window), 0, 3, 2, 1);
    setup->addWidget(new QLabel(QStringLiteral("Keys in the tray"), &window), 3, 0);
    setup->addWidget(new QSpinBox(&window), 3, 1, Qt::AlignLeft);
    setup->setColumnStretch(1, 1);
    layout->addLayout(setup);
    auto* preview = new QLabel(QStringLiteral("Load a profile and a record, then press Start."), &window);
    preview->setWordWrap(true);
    layout->addWidget(preview);
    auto* panel = new QLabel(&window);
    panel->setTextFormat(Qt::RichText);
    panel->setAlignment(Qt::AlignCenter);
    panel->setWordWrap(true);
    QFont big = panel->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    panel->setFont(big);
    panel->setMinimumHeight(260);
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, QColor(0xe0, 0xe0, 0xe0));
    panel->setPalette(p);
    panel->setText(QStringLiteral("<div style=\"font-size:60px\">NOT READY</div>"));
    layout->addWidget(panel, 1);
    for (int i = 0; i < 2; ++i) {
        auto* line = new QLabel(&window);
        line->setWordWrap(true);
        layout->addWidget(line);
    }
    auto* progress = new QProgressBar(&window);
    progress->setRange(0, 4);
    progress->setFormat(QStringLiteral("%v / %m"));
    layout->addWidget(progress);
    layout->addWidget(
        new QLabel(QStringLiteral("0 issued · 0 failed · 0 refused · 0 interrupted · – issued per hour"), &window));
    auto* table = new QTableWidget(0, 5, &window);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Serial"), QStringLiteral("Result"),
                                      QStringLiteral("Numbers"), QStringLiteral("Step")});
    layout->addWidget(table, 2);
    auto* buttons = new QHBoxLayout;
    for (const char* text : {"Start", "Stop", "Export…", "Summary…", "Reprint label…"})
        buttons->addWidget(new QPushButton(QString::fromUtf8(text), &window));
    buttons->addStretch();
    buttons->addWidget(new QCheckBox(QStringLiteral("Sounds"), &window));
    auto* language = new QComboBox(&window);
    language->addItems({QStringLiteral("English"), QStringLiteral("Deutsch")});
    buttons->addWidget(language);
    layout->addLayout(buttons);
    window.resize(720, 640);
    window.show();
    return app.exec();
}
