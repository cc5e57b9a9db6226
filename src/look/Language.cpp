// The windows' language: Qt's translator over the catalogues built into the program.
#include "look/Language.hpp"
#include "text/Speech.hpp"

#include <QFile>

#include <QCoreApplication>
#include <QEvent>
#include <QTranslator>

#include <memory>
#include <optional>

namespace look {

namespace {

// Each catalogue names its language in it: its translation of this word.
constexpr const char* kLanguageName = QT_TRANSLATE_NOOP("look::Language", "English");

using text::Compiled;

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
    QStringList codes;
    for (const std::string& code : text::languages())
        codes << QString::fromStdString(code);
    return codes;
}

QString language()
{
    return QString::fromStdString(text::language());
}

QString languageName(const QString& code)
{
    for (const Compiled& c : text::compiledCatalogues()) {
        QTranslator catalogue;
        if (code == QLatin1String(c.code) && catalogue.load(c.data, static_cast<int>(c.size)))
            return catalogue.translate("look::Language", kLanguageName);
    }
    return QString::fromLatin1(kLanguageName);
}

bool speak(const QString& code)
{
    // The libraries without a toolkit say their texts in the windows' language.
    text::speak(code.toStdString());
    if (code == QLatin1String("en"))
        return use(nullptr);
    for (const Compiled& c : text::compiledCatalogues()) {
        if (code == QLatin1String(c.code)) {
            auto translator = std::make_unique<QTranslator>();
            return translator->load(c.data, static_cast<int>(c.size)) && use(std::move(translator));
        }
    }
    return false;
}

bool speakFrom(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    std::optional<text::Catalogue> words = text::Catalogue::read(
        {reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size())});
    auto translator = std::make_unique<QTranslator>();
    if (!words || !translator->load(path))
        return false;
    text::speakFrom(std::move(*words));
    return use(std::move(translator));
}

std::function<std::string(const char* english)> wordsOf(const char* context)
{
    return [context](const char* english) { return QCoreApplication::translate(context, english).toStdString(); };
}

} // namespace look
