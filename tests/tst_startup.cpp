// Start-up and the event loop under exceptions: one thrown while the window is created is shown once and the
// program ends with 0; one thrown by a handler is shown and the window goes on serving.
#include "app/Application.hpp"
#include "app/Logo.hpp"
#include "app/MessageBox.hpp"
#include "app/TForm1.hpp"
#include "support/FakeDevice.hpp"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <stdexcept>

namespace {
class Throwing : public QPushButton {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("handler failed");
        return QPushButton::event(e);
    }
};
} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    // The simulated key says so in the status line from the start, in the language chosen.
    // The window's icon is the installed SVG drawn ahead of time, at each size it is shown: a changed SVG
    // whose pictures were not drawn again (tools/render_icon.cpp) is found here.
    void theWindowIconIsTheInstalledOne()
    {
        const QIcon installed(QStringLiteral(INSTALLED_ICON));
        const QIcon shown = keravonIcon();
        for (const int size : {16, 32, 48, 64, 128}) {
            const QImage want = installed.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
            const QImage got = shown.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
            QCOMPARE(got.size(), QSize(size, size));
            int off = 0;
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const QRgb a = want.pixel(x, y);
                    const QRgb b = got.pixel(x, y);
                    off += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                               std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b)) >
                           8;
                }
            }
            QVERIFY2(off == 0, qPrintable(QStringLiteral("%1 pixels differ at %2 px").arg(off).arg(size)));
        }
    }

    void simulatedKeySaysSo()
    {
        FakeDevice device;
        device.playsSimulated = true;
        KrvMessageBox::Script boxes;
        TForm1 form(device);
        QCOMPARE(form.LabelStatus->text(), QStringLiteral("The simulated key is in use."));
        form.ComboBox2->setCurrentIndex(1);
        emit form.ComboBox2->activated(1);
        QCOMPARE(form.LabelStatus->text(), QStringLiteral("Der simulierte Schlüssel wird verwendet."));
    }

    void exceptionWhileCreatingTheWindowIsShownOnce()
    {
        KrvMessageBox::Script boxes;
        const int code = runMainWindow(
            *qApp, []() -> std::unique_ptr<QWidget> { throw std::runtime_error("cannot build the window"); });
        QCOMPARE(code, 0);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Keravon Manager"));
        QCOMPARE(boxes.shown[0].text, QStringLiteral("cannot build the window"));
        QCOMPARE(boxes.shown[0].flags, 16);
    }

    void exceptionInAHandlerIsShownAndTheLoopGoesOn()
    {
        KrvMessageBox::Script boxes;
        Throwing button;
        QEvent failing(QEvent::User);
        QCoreApplication::sendEvent(&button, &failing);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, QStringLiteral("handler failed"));
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Keravon Manager"));
        bool served = false;
        QTimer::singleShot(0, [&] { served = true; });
        QTRY_VERIFY(served);
    }

    void theWindowRunsUntilClosed()
    {
        KrvMessageBox::Script boxes;
        FakeDevice device;
        QTimer::singleShot(0, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<TForm1*>(w))
                    form->close();
        });
        QCOMPARE(runMainWindow(*qApp, [&] { return std::make_unique<TForm1>(device); }), 0);
        QVERIFY(boxes.shown.isEmpty());
        QCOMPARE(QApplication::applicationName(), QStringLiteral("Keravon Manager"));
    }
};

int main(int argc, char** argv)
{
    KeravonApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_startup.moc"
