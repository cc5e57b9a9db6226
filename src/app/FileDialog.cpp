// The file-dialog wrapper over QFileDialog.
#include "app/FileDialog.hpp"

#include <QFileDialog>

namespace filedialog {

namespace {
// The script that answers in place of the user, or null while real dialogs are shown. Not owned: a
// Script enters itself here and takes itself out.
Script* g_script = nullptr;

QString next(QStringList& list)
{
    return list.isEmpty() ? QString() : list.takeFirst();
}
} // namespace

Script::Script()
{
    g_script = this;
}

Script::~Script()
{
    // If a later script has taken over, it stays installed; an earlier one is not brought back.
    if (g_script == this)
        g_script = nullptr;
}

QString saveFileName(QWidget* parent, const QString& title, const QString& suggested, const QString& filters,
                     QString* chosenFilter)
{
    if (g_script) {
        g_script->shown.append({true, title, suggested});
        // Taken even when the caller wants no filter, so names and filters stay in step over
        // several saves.
        const QString filter = next(g_script->filters);
        if (chosenFilter)
            *chosenFilter = filter.isEmpty() ? filters.section(QStringLiteral(";;"), 0, 0) : filter;
        return next(g_script->names);
    }
    return QFileDialog::getSaveFileName(parent, title, suggested, filters, chosenFilter);
}

QString openFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filters)
{
    if (g_script) {
        g_script->shown.append({false, title, folder});
        return next(g_script->names);
    }
    return QFileDialog::getOpenFileName(parent, title, folder, filters);
}

} // namespace filedialog
