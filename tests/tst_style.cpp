// The window's style is Fusion whatever -style asks for: its fixed geometry is laid out for Fusion's metrics.
#include "Application.hpp"

#include <QStyle>
#include <QtTest>

class TestStyle : public QObject {
    Q_OBJECT

private slots:
    void fusionWhateverIsAsked()
    {
        QCOMPARE(QApplication::style()->name(), QStringLiteral("fusion"));
    }
};

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char style[] = "-style";
    char windows[] = "Windows";
    args.insert(args.begin() + 1, {style, windows});
    int count = static_cast<int>(args.size());
    KeravonApplication app(count, args.data());
    TestStyle test;
    return QTest::qExec(&test, 1, argv);
}

#include "tst_style.moc"
