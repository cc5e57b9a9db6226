// The station window's words in its language: a key's result, step, advice and reason, and why the line stopped.
#include "station/StationWindow.hpp"

#include "engine/ExitCodes.hpp"
#include "look/Language.hpp"
#include "provision/Words.hpp"

#include <QAccessible>
#include <QCoreApplication>
#include <QLabel>

namespace station {

namespace {

// The provisioning library's words that the window shows, for the catalogues: what to do with a key, the steps
// of a key and why an operator's name is refused. The window says them through libraryText().
[[maybe_unused]] constexpr const char* kLibraryWords[] = {
    QT_TRANSLATE_NOOP("station::StationWindow", "a name of at most 100 bytes"),
    QT_TRANSLATE_NOOP("station::StationWindow", "a name of one line without control characters"),
    QT_TRANSLATE_NOOP("station::StationWindow", "put the key back to program it again"),
    QT_TRANSLATE_NOOP("station::StationWindow", "set the key aside"),
    QT_TRANSLATE_NOOP("station::StationWindow", "the key is programmed already: it can go on"),
    QT_TRANSLATE_NOOP("station::StationWindow",
                      "set the key aside and check the profile's key files before the next key"),
    QT_TRANSLATE_NOOP("station::StationWindow", "starting"),
    QT_TRANSLATE_NOOP("station::StationWindow", "reading memory"),
    QT_TRANSLATE_NOOP("station::StationWindow", "writing memory"),
    QT_TRANSLATE_NOOP("station::StationWindow", "writing counters"),
    QT_TRANSLATE_NOOP("station::StationWindow", "writing keys"),
    QT_TRANSLATE_NOOP("station::StationWindow", "writing the product ID"),
    QT_TRANSLATE_NOOP("station::StationWindow", "verifying"),
};

} // namespace

QString StationWindow::libraryText(const std::string& words) const
{
    return tr(words.c_str());
}

QString StationWindow::outcomeText(provision::Outcome outcome) const
{
    return QString::fromStdString(
        provision::resultLabel(provision::outcomeWord(outcome), look::wordsOf("provision::Words")));
}

QString StationWindow::adviceText(provision::Advice advice) const
{
    // The library's words, translated, as a line of their own.
    QString text = libraryText(provision::adviceText(advice));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

QString StationWindow::stepText(const provision::Step& step) const
{
    return QString::fromStdString(provision::stepLabel(provision::stepWord(step), look::wordsOf("provision::Words")));
}

QString StationWindow::reasonText(const KeyRow& row) const
{
    if (row.outcome == provision::Outcome::Issued)
        return {};
    // Another station holds the serial: the library's message names the station and its row.
    if (row.step.kind == provision::StepKind::Claim)
        return row.line.saidWhole()
                   ? QString::fromStdString(row.line.said())
                   : tr("Another station is issuing a key with this serial, or has just issued it; nothing was "
                        "written to this key.");
    if (row.outcome == provision::Outcome::Refused && row.exitCode == exitcode::kRefused)
        return tr("The key is recorded as issued from this profile; it is not programmed again.");
    // The key's own answer in the window's language, as the key manager says it.
    if (const QString answer = row.deviceCode != 0 ? deviceAnswer(row.deviceCode) : QString(); !answer.isEmpty())
        return tr("Reason") + ": " + answer;
    // The library's message says it all where the language spoken has all its words (English always does);
    // else its kind is told in the window's own words (the message, as the log and the export keep it, is
    // English).
    if (row.line.saidWhole())
        return QString::fromStdString(row.line.said());
    if (row.removed && row.step.removedDuring)
        return tr("The key was removed during the step %1; it is not issued.").arg(stepText(row.step.removed(false)));
    if (row.exitCode == exitcode::kVerifyMismatch)
        return tr("What was read back from the key differs from what was written (%1).").arg(stepText(row.step));
    if (row.exitCode == exitcode::kRecordsFailed && row.record.id != 0)
        return tr("The key is programmed and verified, but the record could not complete its row %1, which stays "
                  "started; the station lists it when it starts.")
            .arg(row.record.id);
    if (row.exitCode == exitcode::kRecordsFailed)
        return tr("The record cannot be written; nothing more is written to the key.");
    if (row.outcome == provision::Outcome::Interrupted)
        return tr("Stopped before the step %1; the key is not issued.").arg(stepText(row.step));
    return QString::fromStdString(row.line.said());
}

void StationWindow::showReason()
{
    // Under the panel: why the key it tells of did not get issued, then why the line stopped, if it did.
    QStringList lines;
    const bool keyShown = m_panel != Panel::Idle && m_panel != Panel::Waiting && m_panel != Panel::Programming;
    if (keyShown && !m_rows.isEmpty())
        lines << reasonText(m_rows.last());
    if (m_stopped && m_panel != Panel::Stopped) // the panel says it then
        lines << stopText(*m_stopped);
    if (m_stopped)
        lines << trayText();
    if (m_resultFailed)
        lines << tr("The result command failed for the key with serial %1: %2")
                     .arg(m_resultFailed->first)
                     .arg(m_resultFailed->second);
    lines.removeAll(QString());
    setReason(lines.join('\n'));
}

void StationWindow::setReason(const QString& text)
{
    reasonLabel->setText(text);
    // A screen reader hears the reason with the panel: the panel's description holds both, and the reason's
    // own description changes with an event.
    reasonLabel->setAccessibleDescription(text);
    const QString panel = m_panelText;
    resultPanel->setAccessibleDescription(text.isEmpty() ? panel : panel + "\n" + text);
    for (QWidget* w : {static_cast<QWidget*>(reasonLabel), static_cast<QWidget*>(resultPanel)}) {
        QAccessibleEvent changed(w, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

QString StationWindow::trayText() const
{
    if (m_tray == 0)
        return {};
    std::vector<provision::TrayKey> keys;
    for (qsizetype i = m_runStart; i < m_rows.size(); ++i)
        keys.push_back({m_rows[i].serial, m_rows[i].outcome, m_rows[i].advice});
    const provision::TrayCount t = provision::trayCount(m_tray, keys);
    const auto serials = [](const std::vector<uint32_t>& list) {
        QStringList s;
        for (const uint32_t serial : list)
            s << QString::number(serial);
        return s.join(QStringLiteral(", "));
    };
    QStringList lines{tr("Tray of %1 keys: %2 seen, %3 issued, %4 failed, %5 to set aside, %6 to put back.")
                          .arg(t.putIn)
                          .arg(t.seen)
                          .arg(t.issued)
                          .arg(t.failed)
                          .arg(t.setAside.size())
                          .arg(t.putBack.size())};
    if (t.notSeen() > 0)
        lines << tr("%1 keys of the tray were not seen: count the tray again.").arg(t.notSeen());
    else if (t.notSeen() < 0)
        lines << tr("%1 keys more were seen than put in: count the tray again.").arg(-t.notSeen());
    if (!t.setAside.empty())
        lines << tr("Set aside: %1").arg(serials(t.setAside));
    if (!t.putBack.empty())
        lines << tr("Put back: %1").arg(serials(t.putBack));
    return lines.join('\n');
}

QString StationWindow::stopText(StopReason why) const
{
    switch (why) {
    case StopReason::UsedUp:
        return tr("The station stopped: no key can be issued from this profile any more.");
    case StopReason::RecordFailed:
        return tr("The station stopped: the record cannot be written.");
    case StopReason::LogFailed:
        return tr("The station stopped: the log cannot be written.") + " (" + settings.log + ")";
    case StopReason::ResultCommandFailed:
        return tr("The station stopped: the result command failed.");
    case StopReason::Counted:
        return tr("The station stopped after %1 keys, as it was asked to.").arg(m_loading.count);
    case StopReason::Failures:
        return tr("The station stopped: %1 keys failed one after the other. Look at the profile, its key files and "
                  "the reader before the next key.")
            .arg(m_loading.alarms.failuresInARow);
    case StopReason::LowYield:
        return tr("The station stopped: fewer than %1% of the last %2 keys issued or failed were issued. Look at the "
                  "profile, its key files and the reader before the next key.")
            .arg(m_loading.alarms.minYield)
            .arg(m_loading.alarms.yieldOver);
    case StopReason::Asked:
        return tr("Stop was pressed.");
    case StopReason::NotPrepared:
        return tr("The line stopped before it began.");
    }
    return {};
}

} // namespace station
