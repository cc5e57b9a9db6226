// The language the windows speak. Every text of theirs is English in the source, marked with tr() (or
// QT_TRANSLATE_NOOP), and each other language is one catalogue of Qt Linguist's, translations/keravon_<code>.ts,
// built into the programs; adding a language is adding its catalogue and its code to KRV_LANGUAGES.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace look {

// The codes of the languages the windows speak, English first.
QStringList languages();
// The code of the language spoken ("en" before any other was asked for).
QString language();
// A language's name in that language ("English", "Deutsch").
QString languageName(const QString& code);
// Speaks `code` from now on: its catalogue takes the place of the last one (English needs none), and every
// window is told (QEvent::LanguageChange) before it returns. False, and nothing changed, for a language without
// a catalogue.
bool speak(const QString& code);
// The same with the catalogue (.qm) at `path`: a language the programs were not built with.
bool speakFrom(const QString& path);
// The words of `context` in the language spoken: what the catalogue gives each text marked there (the
// provisioning library's labels, "provision::Words").
std::function<std::string(const char* english)> wordsOf(const char* context);

} // namespace look
