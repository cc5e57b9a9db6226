// The main window's construction: layout, captions and texts, grid sizes, the decimal radix, the two combo
// boxes, blank key values and the device library's version. It does not touch the key.
#include "app/TForm1.hpp"
#include "look/Accessible.hpp"

#include "app/Widgets.hpp"
#include "engine/KeyLogic.hpp"
#include "text/TextTables.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

namespace {
constexpr int kAddressWidth = 35;
constexpr int kValueWidth = 103;
constexpr int kDefaultSlots = 16;
// The window's title is fixed, whatever the tool's version (krv::kVersion, shown by --version).
constexpr const char* kWindowTitle = "Keravon Manager Ver 1.15";

} // namespace

TForm1::TForm1(KeyDevice& device, QWidget* parent) : QWidget(parent), m_device(device), m_session(device)
{
    accessible::install();
    buildLayout();
    buildGridMenus();
    watchChangedCells();
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    m_languageIndex = 0;

    InitLabelText();
    InitStatusText();
    InitErrorText();
    SetLabelText(m_languageIndex);

    for (QTableWidget* grid : {StringGrid1, StringGrid2}) {
        grid->setColumnWidth(0, kAddressWidth);
        grid->setColumnWidth(1, kValueWidth);
    }
    // These header texts stay until the first language switch writes the caption table's.
    widgets::setCell(StringGrid1, 0, 0, QStringLiteral(" Adr."));
    widgets::setCell(StringGrid1, 1, 0, QStringLiteral(" Value"));
    widgets::setRowCount(StringGrid1, keylogic::kMemoryRows);
    widgets::setCell(StringGrid2, 0, 0, QStringLiteral(" No."));
    widgets::setCell(StringGrid2, 1, 0, QStringLiteral(" Value"));
    widgets::setRowCount(StringGrid2, keylogic::kCounterRows);

    RadioButtonRadixDez->setChecked(true); // runs RadioButtonRadixDezClick

    ComboBox1->setMaxVisibleItems(kDefaultSlots);
    for (int i = 0; i < kDefaultSlots; ++i)
        ComboBox1->addItem(QString::number(i));
    ComboBox1->setCurrentIndex(0);

    ComboBox2->setMaxVisibleItems(2);
    ComboBox2->addItems({QStringLiteral("English"), QStringLiteral("Deutsch")});
    ComboBox2->setCurrentIndex(0);

    ClearScreenValues();
    widgets::setCaption(Api, QString::fromStdString(m_device.fileVersion()));
    // The first key press after start lands on the page's first control, not on the tab bar.
    EditProdId->setFocus(Qt::OtherFocusReason);
    // Nothing that is written reaches a real key: the user must see that at once.
    if (m_device.simulated()) {
        m_session.recordSuccess(texts::SimulatedKeyInUse);
        showStatus();
    }
}

TForm1::~TForm1()
{
    for (QTableWidget* grid : {StringGrid1, StringGrid2})
        disconnect(grid, nullptr, this, nullptr);
}
