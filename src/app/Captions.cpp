// The captions of the window in English and German, and the language switch on the Options page.
#include "app/MessageBox.hpp"
#include "app/TForm1.hpp"
#include "app/ValueGrid.hpp"
#include "app/Widgets.hpp"
#include "look/Language.hpp"
#include "text/TextTables.hpp"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <utility>

// The tables are constant data: the window binds its captions and help texts, then its status and error texts.
void TForm1::InitLabelText()
{
    m_captionTable = &texts::captionTable();
    m_helpTable = &texts::helpTable();
}

std::vector<QAbstractButton*> TForm1::buttonsWithTips() const
{
    return {ButtonWriteProdId, ButtonGeneralRead, ButtonMemRead,    ButtonMemWrite, ButtonCntRead,
            ButtonCntWrite,    ButtonWriteKey,    ButtonGenRandKey, ButtonEncrypt,  ButtonDecrypt};
}

QString TForm1::catalogued(const texts::Table& table, const char* context, int number)
{
    const std::string english = texts::entry(table, 0, number);
    return english.empty() ? QString() : QCoreApplication::translate(context, english.c_str());
}

void TForm1::setHelpTexts()
{
    const auto help = [this](int number) { return catalogued(*m_helpTable, "texts::Help", number); };
    EditProdId->setAccessibleName(help(texts::ProductIdName));
    EditProdId->setAccessibleDescription(help(texts::ProductIdDescription));
    // The edits' tooltips are their fixed hints; a screen reader reads a description in the language instead.
    QLineEdit* keyWords[] = {Edit1, Edit2, Edit3, Edit4};
    for (int i = 0; i < 4; ++i) {
        keyWords[i]->setAccessibleName(help(texts::KeyWordName).arg(i + 1));
        keyWords[i]->setAccessibleDescription(help(texts::KeyWordDescription).arg(i + 1));
    }
    QLineEdit* inputs[] = {EditInDataCrypt0, EditInDataCrypt1};
    QLineEdit* results[] = {EditOutDataCrypt0, EditOutDataCrypt1};
    for (int i = 0; i < 2; ++i) {
        inputs[i]->setAccessibleName(help(texts::InputWordName).arg(i));
        inputs[i]->setAccessibleDescription(help(texts::InputWordDescription).arg(i));
        results[i]->setAccessibleName(help(texts::ResultWordName).arg(i));
        results[i]->setAccessibleDescription(help(texts::ResultWordDescription).arg(i));
    }
    // On Linux a screen reader names a combo box by the label it is the buddy of; the name is for the rest,
    // and for the edit field inside the box.
    ComboBox1->setAccessibleName(help(texts::KeySlotName));
    ComboBox1->lineEdit()->setAccessibleName(help(texts::KeySlotName));
    ComboBox1->view()->setAccessibleName(help(texts::KeySlotName));
    ComboBox2->setAccessibleName(help(texts::LanguageName));
    ComboBox2->lineEdit()->setAccessibleName(help(texts::LanguageName));
    ComboBox2->view()->setAccessibleName(help(texts::LanguageName));
    StringGrid1->setAccessibleName(help(texts::MemoryName));
    StringGrid2->setAccessibleName(help(texts::CountersName));
    for (const auto& [grid, cell] :
         {std::pair{StringGrid1, texts::WordCellName}, {StringGrid2, texts::CounterCellName}}) {
        grid->setCellName(help(cell));
    }
    RadioGroupNumberRadix->setAccessibleName(help(texts::RadixName));
    ComboBox1->setAccessibleDescription(help(texts::KeySlotDescription));
    ComboBox2->setAccessibleDescription(help(texts::LanguageDescription));
    RadioButtonRadixDez->setAccessibleDescription(help(texts::DecimalDescription));
    RadioButtonRadixHex->setAccessibleDescription(help(texts::HexadecimalDescription));
    // A tab's description is its tooltip: a sighted user gets the same sentence over the tab.
    for (int page = 0; page < PageControl1->count(); ++page)
        PageControl1->setTabToolTip(page, help(texts::FirstPageDescription + page));
    // The status line's name is its caption and text, told once a change by the status itself; the caption alone
    // names it until the first status.
    if (LabelStatus->accessibleName().isEmpty())
        LabelStatus->setAccessibleName(help(texts::StatusName));
    Bevel1->setAccessibleName(help(texts::StatusName)); // the frame around the status line
    PageControl1->setAccessibleName(help(texts::PagesName));
    if (auto* stack = PageControl1->findChild<QStackedWidget*>())
        stack->setAccessibleName(help(texts::PagesName));
    // Qt's tab bar lists its two scroll buttons even while they are hidden: they are named in the language.
    const QList<QToolButton*> scrollButtons = PageControl1->tabBar()->findChildren<QToolButton*>();
    for (int i = 0; i < scrollButtons.size() && i < 2; ++i)
        scrollButtons[i]->setAccessibleName(help(i == 0 ? texts::ScrollTabsLeftName : texts::ScrollTabsRightName));
    widgets::describeCellsWithoutInput(StringGrid1, help(texts::NoInputCellDescription));
    Image1->setAccessibleName(help(texts::LogoName));
    const std::vector<QAbstractButton*> buttons = buttonsWithTips();
    for (size_t i = 0; i < buttons.size(); ++i)
        buttons[i]->setToolTip(help(texts::FirstButtonTip + static_cast<int>(i)));
}

void TForm1::SetLabelText(int32_t language)
{
    m_settingLanguage = true;
    look::speak(look::languages().value(language, QStringLiteral("en")));
    m_settingLanguage = false;
    showLabelTexts();
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange && !m_settingLanguage && m_captionTable) {
        showLabelTexts();
        showStatus();
    }
    QWidget::changeEvent(event);
}

void TForm1::showLabelTexts()
{
    const auto caption = [this](int number) { return catalogued(*m_captionTable, "texts::Captions", number); };
    for (int page = texts::PropertiesPage; page <= texts::OptionsPage; ++page) {
        PageControl1->setTabText(page, caption(page));
        PageControl1->widget(page)->setAccessibleName(caption(page));
    }
    GroupBox1->setTitle(caption(texts::ModuleGroup));
    widgets::setCaption(Label1, caption(texts::TypeCaption));
    widgets::setCaption(Label2, caption(texts::SerialNumberCaption));
    widgets::setCaption(Label3, caption(texts::ProductIdCaption));
    GroupBox2->setTitle(caption(texts::VersionsGroup));
    widgets::setCaption(Label10, caption(texts::ModuleSoftwareCaption));
    widgets::setCaption(Label11, caption(texts::ModuleHardwareCaption));
    widgets::setCaption(Label6, caption(texts::LibraryCaption));
    ButtonWriteProdId->setText(caption(texts::WriteProductIdButton));
    ButtonGeneralRead->setText(caption(texts::ReadPropertiesButton));
    ButtonMemRead->setText(caption(texts::ReadMemoryButton));
    ButtonMemWrite->setText(caption(texts::WriteMemoryButton));
    ButtonCntRead->setText(caption(texts::ReadCounterButton));
    ButtonCntWrite->setText(caption(texts::WriteCounterButton));
    widgets::setCaption(Label7, caption(texts::UseKeyCaption));
    GroupBoxKeys->setTitle(caption(texts::KeyGroup));
    ButtonWriteKey->setText(caption(texts::WriteKeyButton));
    GroupBoxCrypt->setTitle(caption(texts::CipherGroup));
    ButtonEncrypt->setText(caption(texts::EncryptButton));
    ButtonDecrypt->setText(caption(texts::DecryptButton));
    widgets::setCaption(LabelLangSel, caption(texts::LanguageCaption));
    RadioGroupNumberRadix->setTitle(caption(texts::RadixGroup));
    RadioButtonRadixDez->setText(caption(texts::DecimalCaption));
    RadioButtonRadixHex->setText(caption(texts::HexadecimalCaption));
    widgets::setCell(StringGrid1, 0, 0, caption(texts::AddressHeader));
    widgets::setCell(StringGrid1, 1, 0, caption(texts::MemoryValueHeader));
    widgets::setCell(StringGrid2, 0, 0, caption(texts::CounterNumberHeader));
    widgets::setCell(StringGrid2, 1, 0, caption(texts::CounterValueHeader));
    widgets::setCaption(LabelInputData, caption(texts::InputDataCaption));
    widgets::setCaption(LabelOutputData, caption(texts::ResultDataCaption));
    ButtonGenRandKey->setText(caption(texts::GenerateKeyButton));
    setHelpTexts();
    const std::pair<const std::array<QAction*, 2>*, int> menu[] = {{&m_copyActions, texts::CopyCaption},
                                                                   {&m_pasteActions, texts::PasteCaption},
                                                                   {&m_exportActions, texts::ExportCaption},
                                                                   {&m_importActions, texts::ImportCaption}};
    for (const auto& [actions, number] : menu) {
        for (QAction* action : *actions)
            action->setText(caption(number));
    }
}

void TForm1::ComboBox2Change()
{
    // Text typed over the entry selects none: the language stays as it is.
    const int selected = widgets::selectedIndex(ComboBox2);
    if (selected == 0 || selected == 1)
        m_languageIndex = selected;
    KrvMessageBox::setButtonLanguage(m_languageIndex);
    SetLabelText(m_languageIndex);
    showStatus();
}
