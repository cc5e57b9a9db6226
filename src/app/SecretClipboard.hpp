// A generated key on the clipboard: marked as a secret for clipboard managers (the x-kde-passwordManagerHint
// convention), and taken off the clipboard again after a while and when the window closes, unless the
// clipboard has changed meanwhile (then it is the user's and is left alone).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class SecretClipboard : public QObject {
    Q_OBJECT

public:
    static constexpr int kDefaultClearMs = 30000;
    explicit SecretClipboard(QObject* parent = nullptr);
    ~SecretClipboard() override;

    void put(const QString& secret);
    // Takes the secret off the clipboard if it is still there; forgets it either way.
    void clear();
    // For tests: how long the secret stays.
    void setClearMs(int ms) { m_clearMs = ms; }
    bool holding() const { return !m_secret.isEmpty(); }

private:
    QString m_secret;
    QTimer m_timer;
    int m_clearMs = kDefaultClearMs;
};
