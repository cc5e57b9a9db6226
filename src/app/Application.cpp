// Start-up's exception handling and the event loop's.
#include "app/Application.hpp"
#include "Version.hpp"

#include "app/MessageBox.hpp"
#include "look/Look.hpp"

#include <QStyleFactory>

#include <exception>

KeravonApplication::KeravonApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QString::fromLatin1(kApplicationTitle));
    setApplicationVersion(QString::fromLatin1(krv::kVersion));
    // The window's geometry is fixed: it is laid out for Fusion's metrics, whatever -style or the platform's
    // theme asks for; a user who asks for a dark look gets Fusion's dark colours.
    setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    look::applyAskedLook(*this);
}

bool KeravonApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showException(e.what());
    } catch (...) {
        showException("Unknown exception");
    }
    return false;
}

void showException(const char* message)
{
    KrvMessageBox::show(nullptr, QString::fromLocal8Bit(message), QString::fromLatin1(kApplicationTitle),
                        KrvMessageBox::Error);
}

int runMainWindow(QApplication& app, const std::function<std::unique_ptr<QWidget>()>& createWindow)
{
    try {
        const std::unique_ptr<QWidget> window = createWindow();
        window->show();
        app.exec();
    } catch (const std::exception& e) {
        showException(e.what());
    } catch (...) {
        showException("Unknown exception");
    }
    return 0;
}
