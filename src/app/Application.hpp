// The application object: an exception that escapes an event handler is shown in a message box and the
// event loop goes on; one that escapes start-up is shown the same way and the program ends with exit code 0.
#pragma once

#include <QApplication>
#include <QWidget>

#include <functional>
#include <memory>

class KeravonApplication : public QApplication {
public:
    KeravonApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

inline constexpr const char* kApplicationTitle = "Keravon Manager";

// Shows an exception's message under the application title, with the error icon and an OK button.
void showException(const char* message);

// Creates the main window with `createWindow`, shows it and runs the event loop until it is closed;
// anything thrown on the way is shown. Returns the exit code, always 0.
int runMainWindow(QApplication& app, const std::function<std::unique_ptr<QWidget>()>& createWindow);
