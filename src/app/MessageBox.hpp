// The tool's modal message boxes: error (flags 16), question (33), a question whose default is Cancel (289:
// Enter and Escape both answer no) and information (64). One function shows them all and answers 1 for OK,
// 2 for Cancel or the close button. Tests install a script that answers in
// place of the user and records every box.
#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace KrvMessageBox {

enum Flags { Error = 16, Question = 33, QuestionNoByDefault = 289, Information = 64 };
enum Answer { Ok = 1, Cancel = 2 };

int show(QWidget* parent, const QString& text, const QString& title, int flags);

// The language of the boxes' standard buttons (0 English, 1 German), from Qt's own translations; false when
// the German ones are not installed (the buttons then stay English).
bool setButtonLanguage(int language);

struct Shown {
    QString text;
    QString title;
    int flags = 0;
};

// While a Script lives, boxes are not shown: each takes the next scripted answer (OK when none is left).
class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;
    QList<int> answers;
    QList<Shown> shown;
    std::function<void(const Shown&)> during; // runs while a box is shown, before it is answered
};

} // namespace KrvMessageBox
