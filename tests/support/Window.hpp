// A main window on the fake device, with scripted message-box answers, and the few ways a user drives it.
#pragma once

#include "app/MessageBox.hpp"
#include "app/TForm1.hpp"
#include "app/Widgets.hpp"
#include "support/FakeDevice.hpp"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

struct Window {
    FakeDevice device;
    KrvMessageBox::Script boxes;
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>(device);

    TForm1& operator*() { return *form; }
    TForm1* operator->() { return form.get(); }

    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
    }
    QString status() const { return form->LabelStatus->text(); }
    QString memoryCell(int row) const { return widgets::cell(form->StringGrid1, 1, row); }
    QString counterCell(int row) const { return widgets::cell(form->StringGrid2, 1, row); }
    void setMemoryCell(int row, const QString& text) { widgets::setCell(form->StringGrid1, 1, row, text); }
    void setCounterCell(int row, const QString& text) { widgets::setCell(form->StringGrid2, 1, row, text); }
    // Picks a language as a user does, from the list.
    void chooseLanguage(int index)
    {
        form->ComboBox2->setCurrentIndex(index);
        emit form->ComboBox2->activated(index);
    }
    void hex() { click(form->RadioButtonRadixHex); }
    void dec() { click(form->RadioButtonRadixDez); }
    void forgetCalls() { device.calls.clear(); }
};
