// A language made of marks, for finding texts the catalogues do not hold: its catalogue gives every text of the
// German one as "[!! text !!]", and a text shown with a word outside such marks is not said through the
// catalogues. Made by Qt Linguist's lrelease (KRV_LRELEASE) from translations/keravon_de.ts (KRV_SOURCE_DIR).
#pragma once

#include "support/Run.hpp"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QSysInfo>

// The pseudo-language's compiled catalogue, made in `dir` (every text of the German catalogue, translated or
// not yet); "" when lrelease failed.
inline QString pseudoCatalogue(const QString& dir)
{
    QFile german(QStringLiteral(KRV_SOURCE_DIR "/translations/keravon_de.ts"));
    if (!german.open(QIODevice::ReadOnly))
        return {};
    const QString catalogue = QString::fromUtf8(german.readAll());
    static const QRegularExpression kMessage(
        QStringLiteral("<source>(.*?)</source>(\\s*(?:<extracomment>.*?</extracomment>\\s*)?)<translation[^>]*>.*?"
                       "</translation>"),
        QRegularExpression::DotMatchesEverythingOption);
    // The words between a text's values are marked, its values (%1, %2, …) left outside the marks: a value
    // that is a text of its own, not said through the catalogues, shows as words outside every mark.
    static const QRegularExpression kValue(QStringLiteral("%\\d"));
    const auto marked = [](const QString& source) {
        QString out;
        qsizetype at = 0;
        const auto piece = [&out](const QString& words) {
            out += words.trimmed().isEmpty() ? words : "[!! " + words + " !!]";
        };
        for (const QRegularExpressionMatch& m : kValue.globalMatch(source)) {
            piece(source.mid(at, m.capturedStart() - at));
            out += m.captured();
            at = m.capturedEnd();
        }
        piece(source.mid(at));
        return out;
    };
    QString pseudo;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& m : kMessage.globalMatch(catalogue)) {
        pseudo += catalogue.mid(at, m.capturedStart() - at) + "<source>" + m.captured(1) + "</source>" + m.captured(2) +
                  "<translation>" + marked(m.captured(1)) + "</translation>";
        at = m.capturedEnd();
    }
    pseudo += catalogue.mid(at);
    pseudo.replace(QStringLiteral("language=\"de\""), QStringLiteral("language=\"eo\""));
    const QString ts = dir + "/keravon_pseudo.ts";
    const QString qm = dir + "/keravon_pseudo.qm";
    writeFile(ts, pseudo.toUtf8(), 0644);
    return runProgram(QStringLiteral(KRV_LRELEASE), {"-silent", ts, "-qm", qm}).exitCode == 0 ? qm : QString();
}

// The lines of `text` with a word outside the marks, once what is data is taken out: markup, paths, file names,
// numbers, and names (the profile "Product W", its sequence "licence" and the station "bench" of the test
// benches, this machine's name, the programs' names "Keravon Station", "Keravon Manager", the keys' models
// "Keravon Standard", …, the languages' codes, the file formats, the image file's member "words"), the options
// a line names (--yes) and a command line it shows (keravon and what follows it up to a mark).
inline QStringList unmarkedIn(const QString& text)
{
    // The innermost marks first: a text said with another inside it is marked around it.
    static const QRegularExpression kMarked(QStringLiteral("\\[!! (?:(?!\\[!! ).)*? !!\\]"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression kData(
        QStringLiteral("<[^>]*>|\\S*[/.\\d]\\S*|--[a-z-]+|\\bkeravon\\b[^[]*|Product W|licence|bench|\\b(en|de)\\b|"
                       "\\b(csv|json|hex)\\b|\\bwords\\b|\\b%1\\b|Keravon (Station|Manager|Lite|Standard|Pro|Max|X)")
            .arg(QRegularExpression::escape(QSysInfo::machineHostName())));
    static const QRegularExpression kWord(QStringLiteral("[A-Za-z]{2,}"));
    QStringList texts;
    for (const QString& line : text.split('\n')) {
        QString rest = line;
        for (qsizetype before = -1; before != rest.size();) {
            before = rest.size();
            rest.replace(kMarked, QStringLiteral(" ")); // a mark ends the word before it
        }
        rest.remove(kData);
        if (rest.contains(kWord))
            texts << line.trimmed();
    }
    return texts;
}
