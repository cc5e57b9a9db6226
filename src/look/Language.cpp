// The windows' language: Qt's translator over the catalogues built into the program.
#include "look/Language.hpp"
#include "look/Catalogues.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QTranslator>

#include <memory>

namespace look {

namespace {

// Each catalogue names its language in it: its translation of this word.
constexpr const char* kLanguageName = QT_TRANSLATE_NOOP("look::Language", "English");

std::unique_ptr<QTranslator>& current()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

bool use(std::unique_ptr<QTranslator> next)
{
    if (current())
        QCoreApplication::removeTranslator(current().get());
    current() = std::move(next);
    if (current())
        QCoreApplication::installTranslator(current().get());
    // The change reaches the windows as posted events, the application's first, which it posts on to each
    // window: both are taken now, so that every window speaks the language when this returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    return true;
}

} // namespace

QStringList languages()
{
    QStringList codes{QStringLiteral("en")};
    for (const Catalogue& c : catalogues())
        codes << QString::fromLatin1(c.code);
    return codes;
}

QString languageName(const QString& code)
{
    for (const Catalogue& c : catalogues()) {
        QTranslator catalogue;
        if (code == QLatin1String(c.code) && catalogue.load(c.data, static_cast<int>(c.size)))
            return catalogue.translate("look::Language", kLanguageName);
    }
    return QString::fromLatin1(kLanguageName);
}

bool speak(const QString& code)
{
    if (code == QLatin1String("en"))
        return use(nullptr);
    for (const Catalogue& c : catalogues()) {
        if (code == QLatin1String(c.code)) {
            auto translator = std::make_unique<QTranslator>();
            return translator->load(c.data, static_cast<int>(c.size)) && use(std::move(translator));
        }
    }
    return false;
}

bool speakFrom(const QString& path)
{
    auto translator = std::make_unique<QTranslator>();
    return translator->load(path) && use(std::move(translator));
}

std::function<std::string(const char* english)> wordsOf(const char* context)
{
    return [context](const char* english) { return QCoreApplication::translate(context, english).toStdString(); };
}

} // namespace look
