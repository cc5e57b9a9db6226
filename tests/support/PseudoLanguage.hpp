// A language made of marks, for finding texts the catalogues do not hold: its catalogue gives every text of the
// German one as "[!! text !!]", and a text a window shows with a word outside such marks is not said through
// the catalogues. Made by Qt Linguist's lrelease (KRV_LRELEASE) from translations/keravon_de.ts (KRV_SOURCE_DIR).
#pragma once

#include "support/Run.hpp"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QWidget>

#include <initializer_list>

// The pseudo-language's compiled catalogue, made in `dir`; "" when the German catalogue holds a text not
// translated yet or lrelease failed.
inline QString pseudoCatalogue(const QString& dir)
{
    QFile german(QStringLiteral(KRV_SOURCE_DIR "/translations/keravon_de.ts"));
    if (!german.open(QIODevice::ReadOnly))
        return {};
    QString pseudo = QString::fromUtf8(german.readAll());
    if (pseudo.contains(QStringLiteral("type=\"unfinished\"")))
        return {};
    static const QRegularExpression kMessage(
        QStringLiteral("<source>(.*?)</source>(\\s*)<translation[^>]*>.*?</translation>"),
        QRegularExpression::DotMatchesEverythingOption);
    pseudo.replace(kMessage, QStringLiteral("<source>\\1</source>\\2<translation>[!! \\1 !!]</translation>"));
    pseudo.replace(QStringLiteral("language=\"de\""), QStringLiteral("language=\"eo\""));
    const QString ts = dir + "/keravon_pseudo.ts";
    const QString qm = dir + "/keravon_pseudo.qm";
    writeFile(ts, pseudo.toUtf8(), 0644);
    return runProgram(QStringLiteral(KRV_LRELEASE), {"-silent", ts, "-qm", qm}).exitCode == 0 ? qm : QString();
}

// The lines of `text` with a word outside the marks, once what is data is taken out: markup, paths, file names,
// numbers, and names (the profile "Product W" and its sequence "licence" of the test benches, the programs'
// names "Keravon Station" and "Keravon Manager", the keys' models "Keravon Standard", …).
inline QStringList unmarkedIn(const QString& text)
{
    static const QRegularExpression kMarked(QStringLiteral("\\[!! .*? !!\\]"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression kData(
        QStringLiteral("<[^>]*>|\\S*[/.\\d]\\S*|Product W|licence|Keravon (Station|Manager|Lite|Standard|Pro|Max|X)"));
    static const QRegularExpression kWord(QStringLiteral("[A-Za-z]{2,}"));
    QStringList texts;
    for (const QString& line : text.split('\n')) {
        QString rest = line;
        rest.remove(kMarked).remove(kData);
        if (rest.contains(kWord))
            texts << line.trimmed();
    }
    return texts;
}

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
