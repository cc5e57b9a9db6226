// The recorded status in the current language, the status line that shows it, and the
// window's three kinds of message box with their texts in the current language.
#include "app/MessageBox.hpp"
#include "app/TForm1.hpp"
#include "app/Widgets.hpp"
#include "text/TextTables.hpp"

#include <QAccessible>
#include <QLabel>

QString TForm1::statusText(int number) const
{
    return catalogued(*m_statusTable, "texts::Status", number);
}

QString TForm1::errorText(int number) const
{
    return catalogued(*m_errorTable, "texts::Errors", number);
}

QString TForm1::helpText(int number) const
{
    return catalogued(*m_helpTable, "texts::Help", number);
}

void TForm1::InitStatusText()
{
    m_statusTable = &texts::statusTable();
}

void TForm1::InitErrorText()
{
    m_errorTable = &texts::errorTable();
}

void TForm1::KrvSetError(int32_t code)
{
    m_session.recordError(code);
}

void TForm1::KrvSetSuccess(int32_t code)
{
    m_session.recordSuccess(code);
}

QString TForm1::KrvGetStatusStr() const
{
    // A code outside the tables (a library may answer anything) reads as an empty text.
    const session::Entry recorded = m_session.recorded();
    return recorded.error ? errorText(recorded.number) : statusText(recorded.number);
}

void TForm1::showStatus()
{
    setStatusLine(KrvGetStatusStr());
}

void TForm1::setStatusLine(const QString& line)
{
    widgets::setCaption(LabelStatus, line);
    announceStatus(line);
}

// The status line is the only report of a failure: a screen reader hears each change of it. The line is a
// notification named by its text ("Status: Read Error!"); setting the name tells that it changed, and the
// notification shown again is what a screen reader announces for a control that does not have the focus.
void TForm1::announceStatus(const QString& line)
{
    const QString name = helpText(texts::StatusName);
    const QString spoken = line.isEmpty() ? name : name + ": " + line;
    if (LabelStatus->accessibleName() == spoken)
        return;
    LabelStatus->setAccessibleName(spoken);
    if (LabelStatus->isVisible()) {
        QAccessibleEvent shown(LabelStatus, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

void TForm1::showCounterProgress(int statusEntry, uint32_t counter, bool paint)
{
    const QString text = counterProgress(statusEntry, counter);
    if (!paint) {
        // The label holds each counter's text, but between two paints no one sees it: it is fitted to its text
        // and told to a screen reader (one change, not one for every counter) only when a frame is due.
        LabelStatus->setText(text);
        return;
    }
    setStatusLine(text);
    widgets::paintChanges(this);
}

bool TForm1::confirmChange()
{
    return KrvMessageBox::show(this, statusText(texts::ConfirmChange), statusText(texts::QuestionTitle),
                               KrvMessageBox::Question) == KrvMessageBox::Ok;
}

void TForm1::showError(const QString& message)
{
    KrvMessageBox::show(this, message, statusText(texts::ErrorTitle), KrvMessageBox::Error);
}

QString TForm1::counterProgress(int statusEntry, uint32_t counter) const
{
    return statusText(statusEntry) + QString::number(counter) + QStringLiteral(" ...");
}
