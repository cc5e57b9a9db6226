// Running one of the tool's programs as a script does: arguments, optional standard input, and what it
// printed and answered; and writing a test file with the mode it must have.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

#include <sys/stat.h>

struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

inline Run runProgram(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    p.waitForStarted();
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

#ifdef KERAVON_PATH
// keravon on the simulated key.
inline Run keravon(const QStringList& args, const QByteArray& input = {})
{
    return runProgram(QStringLiteral(KERAVON_PATH), QStringList{"--simulated"} + args, input);
}
#endif

inline void writeFile(const QString& path, const QByteArray& text, int mode = 0600)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
}
