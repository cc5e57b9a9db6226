// A language made of marks, for finding texts the catalogues do not hold: its catalogue gives every text of the
// German one as "[!! text !!]", and a text shown with a word outside such marks is not said through the
// catalogues. Made by Qt Linguist's lrelease (KRV_LRELEASE) from translations/keravon_de.ts (KRV_SOURCE_DIR).
#pragma once

#include "support/Run.hpp"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

// The pseudo-language's compiled catalogue, made in `dir` (every text of the German catalogue, translated or
// not yet); "" when lrelease failed.
inline QString pseudoCatalogue(const QString& dir)
{
    QFile german(QStringLiteral(KRV_SOURCE_DIR "/translations/keravon_de.ts"));
    if (!german.open(QIODevice::ReadOnly))
        return {};
    QString pseudo = QString::fromUtf8(german.readAll());
    static const QRegularExpression kMessage(
        QStringLiteral("<source>(.*?)</source>(\\s*(?:<extracomment>.*?</extracomment>\\s*)?)<translation[^>]*>.*?"
                       "</translation>"),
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
// names "Keravon Station", "Keravon Manager" and keravon, the keys' models "Keravon Standard", …), and the
// options a line names (--yes).
inline QStringList unmarkedIn(const QString& text)
{
    // The innermost marks first: a text said with another inside it is marked around it.
    static const QRegularExpression kMarked(QStringLiteral("\\[!! (?:(?!\\[!! ).)*? !!\\]"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression kData(
        QStringLiteral("<[^>]*>|\\S*[/.\\d]\\S*|--[a-z-]+|\\bkeravon\\b|Product W|licence|"
                       "Keravon (Station|Manager|Lite|Standard|Pro|Max|X)"));
    static const QRegularExpression kWord(QStringLiteral("[A-Za-z]{2,}"));
    QStringList texts;
    for (const QString& line : text.split('\n')) {
        QString rest = line;
        for (qsizetype before = -1; before != rest.size();) {
            before = rest.size();
            rest.remove(kMarked);
        }
        rest.remove(kData);
        if (rest.contains(kWord))
            texts << line.trimmed();
    }
    return texts;
}
