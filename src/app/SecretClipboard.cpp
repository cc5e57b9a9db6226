// Putting a secret on the clipboard and taking it off again.
#include "app/SecretClipboard.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

SecretClipboard::SecretClipboard(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &SecretClipboard::clear);
}

SecretClipboard::~SecretClipboard()
{
    clear();
}

void SecretClipboard::put(const QString& secret)
{
    auto* data = new QMimeData;
    data->setText(secret);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
    m_secret = secret;
    // Restarts a running timer: a second secret gets its full time.
    m_timer.start(m_clearMs);
}

void SecretClipboard::clear()
{
    m_timer.stop();
    // Without this return, a clipboard holding no text, such as an image, would equal the empty
    // secret and be cleared.
    if (m_secret.isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->text() == m_secret)
        clipboard->clear();
    m_secret.fill(QLatin1Char('0'));
    m_secret.clear();
}
