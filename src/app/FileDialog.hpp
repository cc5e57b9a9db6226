// The window's file dialogs: a file to save to and a file to open. Tests install a script that answers in
// place of the user and records every dialog, with the name it offered.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace filedialog {

// The file chosen to save to, or empty when the user cancelled; `suggested` is the name (and folder) offered.
// `chosenFilter` receives the filter the user picked.
QString saveFileName(QWidget* parent, const QString& title, const QString& suggested, const QString& filters,
                     QString* chosenFilter);
QString openFileName(QWidget* parent, const QString& title, const QString& folder, const QString& filters);

struct Shown {
    bool save = false;
    QString title;
    QString suggested; // the name offered to save to, or the folder a file is opened from
};

// While a Script lives, no dialog is shown: each takes the next scripted name (empty when none is left, as
// a cancelled dialog) and, to save, the next scripted filter (the first filter when none is left).
class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    QStringList names;
    QStringList filters;
    QList<Shown> shown;
};

} // namespace filedialog
