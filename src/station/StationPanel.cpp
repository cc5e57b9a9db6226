// The station window's result panel (its colour, lines and announcement), the counts and the run's table.
#include "station/StationWindow.hpp"

#include "engine/ExitCodes.hpp"

#include <QAccessible>
#include <QDate>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>
#include <cmath>

namespace station {

QColor StationWindow::panelColour(Panel panel, const QPalette& window)
{
    // Each against white text at a contrast of 4.5:1 or more, and no two alike.
    switch (panel) {
    case Panel::Idle:
        break;
    case Panel::Waiting:
        return {0x1f, 0x4e, 0x8c}; // blue
    case Panel::Programming:
        return {0x5b, 0x3f, 0x8c}; // violet
    case Panel::Ok:
        return {0x1b, 0x7f, 0x3a}; // green
    case Panel::Failed:
        return {0xb0, 0x1c, 0x1c}; // red
    case Panel::Refused:
        return {0x8a, 0x5a, 0x00}; // brown
    case Panel::Interrupted:
        return {0x8e, 0x24, 0x70}; // purple
    case Panel::Stopped:
        return {0x3d, 0x3d, 0x3d}; // dark grey
    }
    return window.color(QPalette::Window);
}

StationWindow::PanelLines StationWindow::panelLines(Panel panel) const
{
    QString head;
    QStringList detail;
    // A key's result tells of the run's last row; a key in progress of what the worker last said.
    const KeyRow last = m_rows.isEmpty() ? KeyRow{} : m_rows.last();
    const QString serial = tr("Serial") + " " + QString::number(last.serial);
    const QString step = tr("Step") + ": " + stepText(last.step);
    switch (panel) {
    case Panel::Idle:
        head = m_preview ? tr("READY: PRESS START") : tr("NOT READY");
        break;
    case Panel::Waiting:
        head = QStringLiteral("◌ ") + tr("WAITING FOR A KEY");
        break;
    case Panel::Programming:
        head = QStringLiteral("⟳ ") + tr("PROGRAMMING");
        detail << tr("Serial") + " " + QString::number(m_programmingSerial)
               << (m_recordWaitS ? QString() : libraryText(m_programmingStep)); // "writing memory"
        break;
    case Panel::Ok:
        head = QStringLiteral("✔ ") + tr("OK");
        detail << serial << last.numbers;
        break;
    case Panel::Failed:
        head = QStringLiteral("✖ ") + tr("FAILED");
        detail << serial << step << adviceText(last.advice);
        break;
    case Panel::Refused:
        // Already issued, held by another station, or a key the profile does not fit, or a sequence used up:
        // the reason beneath says.
        head = QStringLiteral("⊘ ") + (last.step.kind == provision::StepKind::Claim ? tr("REFUSED: OTHER STATION")
                                       : last.exitCode == exitcode::kRefused        ? tr("REFUSED: ALREADY ISSUED")
                                                                                    : tr("REFUSED"));
        detail << serial << adviceText(last.advice);
        break;
    case Panel::Interrupted:
        head = QStringLiteral("■ ") + tr("INTERRUPTED");
        detail << serial << step << adviceText(last.advice);
        break;
    case Panel::Stopped:
        head = QStringLiteral("⊡ ") + tr("STOPPED");
        if (m_stopped)
            detail << stopText(*m_stopped);
        // What to do with the last key, when the line stopped on it (a record that did not come back).
        if (!m_rows.isEmpty())
            detail << tr("Last key") + ": " + serial + ", " + outcomeText(last.outcome) << adviceText(last.advice);
        break;
    }
    return {head, detail};
}

// A panel (or only its state) in one line, without its symbol: "FAILED, Serial 9010, Step: write memory, Set the key
// aside".
QString StationWindow::oneLine(const PanelLines& lines, bool withDetail)
{
    QStringList spoken{lines.head.mid(lines.head.indexOf(' ') == 1 ? 2 : 0)}; // without its symbol
    for (QString line : withDetail ? lines.detail : QStringList()) {
        if (line.endsWith('.'))
            line.chop(1); // "Stop was pressed." within the line: the comma ends it
        if (!line.isEmpty())
            spoken << line;
    }
    return spoken.join(QStringLiteral(", "));
}

void StationWindow::showPanel(Panel panel, bool announce)
{
    m_panel = panel;
    m_recordWaitS = recordWaitSeconds();
    // Told in words and a symbol, never by colour alone.
    const PanelLines lines = panelLines(panel);
    const QString& head = lines.head;
    QStringList detail = lines.detail;
    const QColor colour = panelColour(panel, palette());
    if (m_recordWaitS && panel != Panel::Stopped) {
        const bool server = m_preview && m_preview->record.startsWith(QLatin1String("postgresql:"));
        detail << (server ? tr("waiting for the record (server not answering, %1 s)")
                          : tr("waiting for the record (in use elsewhere, %1 s)"))
                      .arg(m_recordWaitS);
    }
    detail.removeAll(QString());
    const QString text = (QStringList{head} + detail).join('\n');
    QPalette p = resultPanel->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::WindowText,
               colour == palette().color(QPalette::Window) ? palette().color(QPalette::WindowText) : QColor(Qt::white));
    resultPanel->setPalette(p);
    m_panelText = text;
    renderPanel();
    // A screen reader hears the state by the name, without the symbol ("Result of the current key: PROGRAMMING"),
    // and a result with all it says ("…: FAILED, Serial 9010, Step: write memory, Set the key aside"); the
    // whole text by the description. A result is spoken once, when it happens: the notification is shown
    // again then, and only then.
    const bool result = panel == Panel::Ok || panel == Panel::Failed || panel == Panel::Refused ||
                        panel == Panel::Interrupted || panel == Panel::Stopped;
    const QString spoken = oneLine(lines, result);
    const QString name = tr("Result of the current key") + ": " + spoken;
    const bool changed = resultPanel->accessibleName() != name;
    resultPanel->setAccessibleName(name);
    if (announce && changed) {
        QAccessibleEvent named(resultPanel, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
    if (result)
        m_lastResult = panel;
    // The last result's line, in the language now; spoken when it is new.
    if (m_lastResult)
        announceResult(result ? spoken : oneLine(panelLines(*m_lastResult), true), result && announce && changed);
    showReason(); // the description: the panel's text and the reason beneath it
}

void StationWindow::announceResult(const QString& result, bool speak)
{
    // The line's stop names its last key itself.
    lastResultLabel->setText(m_lastResult == Panel::Stopped ? result : tr("Last key") + ": " + result);
    lastResultLabel->setAccessibleName(tr("Result") + ": " + result);
    if (speak && lastResultLabel->isVisible()) {
        QAccessibleEvent shown(lastResultLabel, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
}

int StationWindow::headPixels() const
{
    // The panel's font at 100 px tells how high its capitals are for a size; the size is scaled to 12 mm.
    QFont font = resultPanel->font();
    font.setPixelSize(100);
    const double capitalsPer100 = QFontMetricsF(font).capHeight();
    const double wanted = 12.0 / 25.4 * logicalDpiY();
    return static_cast<int>(std::ceil(wanted * 100.0 / std::max(1.0, capitalsPer100)));
}

void StationWindow::renderPanel()
{
    // The first line, the state, can be read from two metres: its capital letters at least 12 mm high, more
    // as the panel grows with the window; the lines under it at the panel's own size.
    const int headPx = std::max(headPixels(), resultPanel->height() / 4);
    const qsizetype end = m_panelText.indexOf('\n');
    const QString head = m_panelText.left(end);
    const QString rest = end < 0 ? QString() : m_panelText.mid(end + 1);
    resultPanel->setText(
        QStringLiteral("<div style=\"font-size:%1px\">%2</div>").arg(headPx).arg(head.toHtmlEscaped()) +
        (rest.isEmpty() ? QString() : "<div>" + rest.toHtmlEscaped().replace('\n', "<br>") + "</div>"));
}

void StationWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    renderPanel();
}

void StationWindow::showCounts()
{
    // Keys issued, over the time the line ran (every run since the window opened, as the counts are; not the
    // time it stood stopped): a line that issues nothing issues 0 an hour, however many keys it saw.
    const qint64 ms = m_ranMs + (m_running && m_clock.isValid() ? m_clock.elapsed() : 0);
    const QString perHour =
        ms > 0 ? QString::number(static_cast<int>(m_tally.issued * 3600000.0 / static_cast<double>(ms)))
               : QStringLiteral("–");
    countsLabel->setText(QStringLiteral("%1 %2 · %3 %4 · %5 %6 · %7 %8 · %9 %10")
                             .arg(m_tally.issued)
                             .arg(outcomeText(provision::Outcome::Issued))
                             .arg(m_tally.failed)
                             .arg(outcomeText(provision::Outcome::Failed))
                             .arg(m_tally.refused)
                             .arg(outcomeText(provision::Outcome::Refused))
                             .arg(m_tally.interrupted)
                             .arg(outcomeText(provision::Outcome::Interrupted))
                             .arg(perHour, tr("issued per hour")));
    countsLabel->setAccessibleDescription(countsLabel->text());
}

void StationWindow::fillRow(int r)
{
    const KeyRow& row = m_rows[r];
    const QString time =
        QDateTime::fromString(row.time, Qt::ISODate).toLocalTime().toString(QStringLiteral("HH:mm:ss"));
    const QStringList cells{time, QString::number(row.serial), outcomeText(row.outcome), row.numbers,
                            stepText(row.step)};
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(r, c, new QTableWidgetItem(cells[c]));
}

} // namespace station
