// A language made of marks, for finding texts the catalogues do not hold: its catalogue gives every text of the
// German one as "[!! text !!]", and a text a window shows with a word outside such marks is not said through
// the catalogues. Made by Qt Linguist's lrelease (KRV_LRELEASE) from translations/keravon_de.ts (KRV_SOURCE_DIR).
#pragma once

#include "support/PseudoCatalogue.hpp"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include <initializer_list>

// The texts of `window`'s visible widgets with a word outside the marks: captions, buttons, tabs, group titles,
// table headers, tips and what a screen reader is told. What the user types (edit fields) is not looked at,
// nor the widgets in `skipped` (a language list names each language in that language).
inline QStringList unmarkedTexts(QWidget& window, std::initializer_list<const QWidget*> skipped = {})
{
    QStringList texts;
    const auto look = [&](const QString& text) { texts << unmarkedIn(text); };
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (std::find(skipped.begin(), skipped.end(), w) != skipped.end() || !w->isVisibleTo(&window) ||
            qobject_cast<QLineEdit*>(w))
            continue;
        look(w->toolTip());
        look(w->accessibleName());
        look(w->accessibleDescription());
        if (auto* label = qobject_cast<QLabel*>(w))
            look(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            look(button->text());
        if (auto* box = qobject_cast<QGroupBox*>(w))
            look(box->title());
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                look(tabs->tabText(i));
        }
        if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int c = 0; c < table->columnCount(); ++c)
                look(table->horizontalHeaderItem(c) ? table->horizontalHeaderItem(c)->text() : QString());
            for (int r = 0; r < table->rowCount(); ++r) {
                for (int c = 0; c < table->columnCount(); ++c)
                    look(table->item(r, c) ? table->item(r, c)->text() : QString());
            }
        }
    }
    texts.removeDuplicates();
    return texts;
}
