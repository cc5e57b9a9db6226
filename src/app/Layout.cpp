// The main window's controls: names, kinds, nesting, fixed positions and sizes, initial texts, hints, tab
// order and event bindings. Positions are left, top, width, height within the parent's client area.
#include "app/Logo.hpp"
#include "app/TForm1.hpp"
#include "app/ValueGrid.hpp"
#include "app/Widgets.hpp"
#include "look/Accessible.hpp"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>

#include <limits>

namespace {

constexpr int kClientWidth = 334; // a 342 × 480 window less its frame and title bar
constexpr int kClientHeight = 453;

// Tabs padded like the classic ones (a few pixels around the caption), so that all five fit side by side.
class CompactTabStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 10;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

template <class W>
W* place(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

QLabel* label(QWidget* parent, const char* name, int x, int y, int w, int h, const char* text)
{
    auto* l = place<QLabel>(parent, name, x, y, w, h);
    widgets::setCaption(l, QString::fromUtf8(text));
    return l;
}

QGroupBox* groupBox(QWidget* parent, const char* name, int x, int y, int w, int h, const char* text)
{
    auto* g = place<QGroupBox>(parent, name, x, y, w, h);
    g->setTitle(QString::fromUtf8(text));
    return g;
}

QPushButton* button(QWidget* parent, const char* name, int x, int y, int w, int h, const char* text)
{
    auto* b = place<QPushButton>(parent, name, x, y, w, h);
    b->setText(QString::fromUtf8(text));
    b->setAutoDefault(false);
    return b;
}

// A hint that the user sees as a tooltip, or one kept with the control and never shown.
QLineEdit* edit(QWidget* parent, const char* name, int x, int y, const char* text, const char* hint, bool hintShown,
                int w = 68)
{
    auto* e = place<QLineEdit>(parent, name, x, y, w, 21);
    e->setMaxLength(std::numeric_limits<int>::max()); // a pasted text is read whole, never cut
    e->setText(QString::fromUtf8(text));
    if (hintShown)
        e->setToolTip(QString::fromUtf8(hint));
    else
        e->setProperty(widgets::kHiddenHint, QString::fromUtf8(hint));
    return e;
}

ValueGrid* grid(QWidget* parent, const char* name, int layoutRows, int width0, int width1)
{
    auto* g = place<ValueGrid>(parent, name, 30, 16, 160, 225);
    g->setColumnCount(2);
    widgets::setRowCount(g, layoutRows);
    g->verticalHeader()->hide();
    g->verticalHeader()->setMinimumSectionSize(15);
    g->verticalHeader()->setDefaultSectionSize(15);
    g->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    g->horizontalHeader()->setFixedHeight(17);
    g->horizontalHeader()->setHighlightSections(false);
    g->horizontalHeader()->setSectionsClickable(false);
    g->setColumnWidth(0, width0);
    g->setColumnWidth(1, width1);
    g->setSelectionMode(QAbstractItemView::ContiguousSelection);
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setWordWrap(false);
    return g;
}

QComboBox* combo(QWidget* parent, const char* name, int x, int y, int w, const char* text)
{
    auto* c = place<QComboBox>(parent, name, x, y, w, 21);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setEditText(QString::fromUtf8(text));
    return c;
}

void chainTabOrder(std::initializer_list<QWidget*> order)
{
    QWidget* previous = nullptr;
    for (QWidget* w : order) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

} // namespace

void TForm1::buildLayout()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Keravon Manager"));
    resize(kClientWidth, kClientHeight);
    // The controls sit at fixed places: shrunk below its designed size the window would clip them.
    setMinimumSize(kClientWidth, kClientHeight);
    // The layout was drawn for MS Sans Serif at 8 points; Liberation Sans has the nearest widths on Linux.
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    Image1 = place<QLabel>(this, "Image1", 10, 5, 315, 70);
    Image1->setPixmap(keravonLogo());
    setWindowIcon(keravonIcon());
    PageControl1 = place<QTabWidget>(this, "PageControl1", 8, 82, 318, 329);
    // Tabs as narrow as the classic ones, so that all five captions fit side by side in both languages.
    // Its base is Fusion, like the window's, whatever style a desktop asks for (a proxy without a base would
    // take the style asked for, and its larger tabs would push the last one out of the bar).
    auto* tabStyle = new CompactTabStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    tabStyle->setParent(PageControl1);
    PageControl1->tabBar()->setStyle(tabStyle);
    PageControl1->tabBar()->setUsesScrollButtons(false);
    PageControl1->tabBar()->setElideMode(Qt::ElideNone);
    Bevel1 = place<QFrame>(this, "Bevel1", 8, 418, 318, 25);
    Bevel1->setFrameShape(QFrame::Panel);
    Bevel1->setFrameShadow(QFrame::Raised);
    Label4 = label(this, "Label4", 20, 424, 33, 13, "Status:");
    LabelStatus = label(this, "LabelStatus", 60, 424, 20, 13, "*****");
    // Opaque: a new status text repaints the label alone, not the window behind it.
    LabelStatus->setAutoFillBackground(true);
    // The frame is the status line's panel, not a window's frame; the line is a notification, which a screen
    // reader announces when it shows, focused or not.
    accessible::tellAs(Bevel1, accessible::Told::Panel);
    accessible::tellAs(LabelStatus, accessible::Told::Notification);

    const char* pageNames[] = {"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5"};
    const char* pageCaptions[] = {"Properties", "Memory", "Counter", "Cryptography", "Options"};
    QWidget** pages[] = {&TabSheet1, &TabSheet2, &TabSheet3, &TabSheet4, &TabSheet5};
    for (int i = 0; i < 5; ++i) {
        *pages[i] = new QWidget;
        (*pages[i])->setObjectName(QString::fromLatin1(pageNames[i]));
        PageControl1->addTab(*pages[i], QString::fromLatin1(pageCaptions[i]));
    }
    PageControl1->setCurrentIndex(0);

    // Properties
    GroupBox1 = groupBox(TabSheet1, "GroupBox1", 30, 15, 254, 129, "Modul");
    Label1 = label(GroupBox1, "Label1", 16, 20, 21, 13, "Typ:");
    Label2 = label(GroupBox1, "Label2", 16, 40, 69, 13, "Serial Number:");
    Label3 = label(GroupBox1, "Label3", 16, 60, 54, 13, "Product ID:");
    ModulTyp = label(GroupBox1, "ModulTyp", 120, 20, 20, 13, "*****");
    Serial = label(GroupBox1, "Serial", 120, 40, 20, 13, "*****");
    EditProdId = edit(GroupBox1, "EditProdId", 120, 58, "EditProdId", "Enter new Product ID", false, 100);
    ButtonWriteProdId = button(GroupBox1, "ButtonWriteProdId", 120, 90, 120, 25, "Write Product ID");
    GroupBox2 = groupBox(TabSheet1, "GroupBox2", 30, 160, 254, 89, "Versions");
    Label10 = label(GroupBox2, "Label10", 16, 20, 77, 13, "Modul Software:");
    Label11 = label(GroupBox2, "Label11", 16, 40, 84, 13, "Modul Hardware: ");
    Label6 = label(GroupBox2, "Label6", 16, 60, 45, 13, "API / Lib:");
    SVersion = label(GroupBox2, "SVersion", 120, 20, 20, 13, "*****");
    HVersion = label(GroupBox2, "HVersion", 120, 40, 20, 13, "*****");
    Api = label(GroupBox2, "Api", 120, 60, 20, 13, "*****");
    ButtonGeneralRead = button(TabSheet1, "ButtonGeneralRead", 95, 260, 120, 25, "&Read Properties");
    ButtonGeneralRead->setProperty(widgets::kHiddenHint, QStringLiteral("Read"));

    // Memory and counters
    StringGrid1 = grid(TabSheet2, "StringGrid1", 15, 27, 108);
    ButtonMemRead = button(TabSheet2, "ButtonMemRead", 30, 264, 100, 25, "ButtonMemRead");
    ButtonMemWrite = button(TabSheet2, "ButtonMemWrite", 140, 264, 100, 25, "ButtonMemWrite");
    StringGrid2 = grid(TabSheet3, "StringGrid2", 65, 29, 103);
    ButtonCntRead = button(TabSheet3, "ButtonCntRead", 30, 264, 100, 25, "ButtonCntRead");
    ButtonCntWrite = button(TabSheet3, "ButtonCntWrite", 140, 264, 100, 25, "ButtonCntWrite");

    // Cryptography
    Label7 = label(TabSheet4, "Label7", 16, 16, 83, 13, "Use Key Number:");
    ComboBox1 = combo(TabSheet4, "ComboBox1", 136, 12, 65, "ComboBox1");
    GroupBoxKeys = groupBox(TabSheet4, "GroupBoxKeys", 8, 40, 294, 89, "Key (128 Bit)");
    Edit1 = edit(GroupBoxKeys, "Edit1", 12, 20, "", "Key[Index=0]", true);
    Edit2 = edit(GroupBoxKeys, "Edit2", 80, 20, "", "Key[Index=1]", true);
    Edit3 = edit(GroupBoxKeys, "Edit3", 148, 20, "", "Key[Index=2]", true);
    Edit4 = edit(GroupBoxKeys, "Edit4", 216, 20, "", "Key[Index=3]", true);
    ButtonWriteKey = button(GroupBoxKeys, "ButtonWriteKey", 13, 53, 130, 25, "Write Key");
    ButtonGenRandKey = button(GroupBoxKeys, "ButtonGenRandKey", 153, 53, 130, 25, "Generate randdom Key");
    GroupBoxCrypt = groupBox(TabSheet4, "GroupBoxCrypt", 8, 144, 294, 145, "En- / Decryption");
    LabelInputData = label(GroupBoxCrypt, "LabelInputData", 80, 20, 86, 13, "Input Data (64 Bit)");
    EditInDataCrypt0 = edit(GroupBoxCrypt, "EditInDataCrypt0", 80, 36, " 0", "Data[Index=0]", true);
    EditInDataCrypt1 = edit(GroupBoxCrypt, "EditInDataCrypt1", 148, 36, " 0", "Data[Index=1]", true);
    LabelOutputData = label(GroupBoxCrypt, "LabelOutputData", 80, 68, 94, 13, "Output Data (64 Bit)");
    EditOutDataCrypt0 = edit(GroupBoxCrypt, "EditOutDataCrypt0", 80, 84, " ", "Data[Index=0]", true);
    EditOutDataCrypt1 = edit(GroupBoxCrypt, "EditOutDataCrypt1", 148, 84, " ", "Data[Index=1]", true);
    EditOutDataCrypt0->setReadOnly(true);
    EditOutDataCrypt1->setReadOnly(true);
    ButtonEncrypt = button(GroupBoxCrypt, "ButtonEncrypt", 23, 112, 120, 25, "&Encrypt Data");
    ButtonEncrypt->setProperty(widgets::kHiddenHint, QStringLiteral("Encrypt Data"));
    ButtonDecrypt = button(GroupBoxCrypt, "ButtonDecrypt", 153, 112, 120, 25, "&Decrypt Data");
    ButtonDecrypt->setProperty(widgets::kHiddenHint, QStringLiteral("Decrypt Data"));

    // Options: the radio buttons lie inside the radio group's frame, as its children, so that a screen reader
    // hears them as the group's choices.
    LabelLangSel = label(TabSheet5, "LabelLangSel", 24, 192, 73, 13, "Sprachauswahl");
    ComboBox2 = combo(TabSheet5, "ComboBox2", 24, 208, 97, "ComboBox2");
    RadioGroupNumberRadix = groupBox(TabSheet5, "RadioGroupNumberRadix", 144, 192, 145, 81, "Zahlendarstellung");
    // At 152, 216 and 152, 240 on the page.
    RadioButtonRadixDez = place<QRadioButton>(RadioGroupNumberRadix, "RadioButtonRadixDez", 8, 24, 113, 17);
    RadioButtonRadixDez->setText(QStringLiteral("dezimal"));
    RadioButtonRadixHex = place<QRadioButton>(RadioGroupNumberRadix, "RadioButtonRadixHex", 8, 48, 113, 17);
    RadioButtonRadixHex->setText(QStringLiteral("hexadezimal"));

    // Labels name the control or value beside them, for screen readers and their mnemonics.
    Label1->setBuddy(ModulTyp);
    Label2->setBuddy(Serial);
    Label3->setBuddy(EditProdId);
    Label10->setBuddy(SVersion);
    Label11->setBuddy(HVersion);
    Label6->setBuddy(Api);
    // Not the status line's: the line is named by its caption and text ("Status: Read Error!"), and a screen
    // reader that found it labelled would speak the caption alone.
    LabelInputData->setBuddy(EditInDataCrypt0);
    LabelOutputData->setBuddy(EditOutDataCrypt0);
    Label7->setBuddy(ComboBox1);
    LabelLangSel->setBuddy(ComboBox2);
    chainTabOrder({ButtonWriteProdId, EditProdId, ButtonGeneralRead});
    chainTabOrder({StringGrid1, ButtonMemRead, ButtonMemWrite});
    chainTabOrder({StringGrid2, ButtonCntRead, ButtonCntWrite});
    chainTabOrder({EditInDataCrypt0, EditInDataCrypt1, EditOutDataCrypt0, EditOutDataCrypt1, ButtonEncrypt,
                   ButtonDecrypt, ComboBox1, Edit1, Edit2, Edit3, Edit4, ButtonWriteKey, ButtonGenRandKey});
    chainTabOrder({ComboBox2, RadioButtonRadixDez, RadioButtonRadixHex});

    connect(ButtonGeneralRead, &QPushButton::clicked, this, &TForm1::ButtonGeneralReadClick);
    connect(ButtonMemRead, &QPushButton::clicked, this, &TForm1::ButtonMemReadClick);
    connect(ButtonCntRead, &QPushButton::clicked, this, &TForm1::ButtonCntReadClick);
    connect(ButtonWriteProdId, &QPushButton::clicked, this, &TForm1::ButtonWriteProdIdClick);
    connect(ButtonMemWrite, &QPushButton::clicked, this, &TForm1::ButtonMemWriteClick);
    connect(ButtonCntWrite, &QPushButton::clicked, this, &TForm1::ButtonCntWriteClick);
    connect(ButtonWriteKey, &QPushButton::clicked, this, &TForm1::ButtonWriteKeyClick);
    connect(ButtonGenRandKey, &QPushButton::clicked, this, &TForm1::ButtonGenRandKeyClick);
    connect(ButtonEncrypt, &QPushButton::clicked, this, &TForm1::ButtonEncryptClick);
    connect(ButtonDecrypt, &QPushButton::clicked, this, &TForm1::ButtonDecryptClick);
    // Only a user's choice of an entry changes the language; setting the entry from code does not.
    connect(ComboBox2, &QComboBox::activated, this, &TForm1::ComboBox2Change);
    // Enter after typing over the entry runs the handler too (the typed text selects no language).
    connect(ComboBox2->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (widgets::selectedIndex(ComboBox2) < 0)
            ComboBox2Change();
    });
    // Checking a radio button from code runs its handler too; clicking the checked one changes nothing.
    connect(RadioButtonRadixDez, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButtonRadixDezClick();
    });
    connect(RadioButtonRadixHex, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioButtonRadixHexClick();
    });
}
