// The message-box wrapper over QMessageBox.
#include "app/MessageBox.hpp"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace KrvMessageBox {

namespace {
// The live script, or null when real boxes are shown. It is not owned: the constructor sets it and
// the destructor takes it back.
Script* g_script = nullptr;
}

Script::Script()
{
    g_script = this;
}

Script::~Script()
{
    // A script replaced by a newer one must not unregister its successor when it is destroyed.
    if (g_script == this)
        g_script = nullptr;
}

int show(QWidget* parent, const QString& text, const QString& title, int flags)
{
    if (g_script) {
        g_script->shown.append({text, title, flags});
        // Runs before the answer is taken, so the callback can still add the answer for this very
        // box.
        if (g_script->during)
            g_script->during(g_script->shown.last());
        return g_script->answers.isEmpty() ? Ok : g_script->answers.takeFirst();
    }
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    switch (flags) {
    case Question:
    case QuestionNoByDefault:
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(flags == QuestionNoByDefault ? QMessageBox::Cancel : QMessageBox::Ok);
        break;
    case Information:
        box.setIcon(QMessageBox::Information);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    // Error and every unlisted flags value end here, with OK as the only button.
    default:
        box.setIcon(QMessageBox::Critical);
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    box.setEscapeButton(flags == Question || flags == QuestionNoByDefault ? QMessageBox::Cancel : QMessageBox::Ok);
    box.exec();
    // Closing a question box with its close button counts as Cancel.
    return box.clickedButton() == box.button(QMessageBox::Ok) ? Ok : Cancel;
}

bool setButtonLanguage(int language)
{
    // Static, because the application keeps only a pointer to an installed translator. Removing it
    // first means that repeated calls with 1 never install it twice.
    static QTranslator german;
    QCoreApplication::removeTranslator(&german);
    if (language != 1)
        return true;
    // Loaded once, on the first switch to German; a failed load leaves it empty, so the next call
    // tries again.
    if (german.isEmpty() &&
        !german.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    return QCoreApplication::installTranslator(&german);
}

} // namespace KrvMessageBox
