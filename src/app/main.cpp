// Keravon Manager's entry point: the application object, the device library bound before the window shows
// (or a message naming what is missing), the one main window, the event loop.
#include "Application.hpp"
#include "DeviceLibrary.hpp"
#include "MessageBox.hpp"
#include "TForm1.hpp"

#include <QCommandLineParser>

int main(int argc, char** argv)
{
    KeravonApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Inspects and programs the attached Keravon key."));
    parser.addHelpOption();
    const QCommandLineOption library(QStringLiteral("library"),
                                     QStringLiteral("Binds the device library at <path> instead of ") +
                                         QString::fromStdString(defaultLibraryName()) + QStringLiteral("."),
                                     QStringLiteral("path"));
    const QCommandLineOption simulated(QStringLiteral("simulated"),
                                       QStringLiteral("Uses the simulated key instead of the device library."));
    parser.addOptions({library, simulated});
    parser.process(app);

    std::string error;
    const std::optional<std::string> file =
        chooseLibrary(parser.value(library).toStdString(), parser.isSet(simulated), error);
    std::unique_ptr<DeviceLibrary> device = file ? DeviceLibrary::bind(*file, error) : nullptr;
    if (!device) {
        KrvMessageBox::show(nullptr, QString::fromStdString(error), QString::fromLatin1(kApplicationTitle),
                            KrvMessageBox::Error);
        return 1;
    }
    return runMainWindow(app, [&device] { return std::make_unique<TForm1>(*device); });
}
