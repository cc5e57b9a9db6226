// keravon-station's entry point: the device library bound as the other two programs bind it (--library,
// KRV_LIBRARY, --simulated, else by name), or a box naming what is missing; then the station window.
#include "Version.hpp"
#include "device/DeviceLibrary.hpp"
#include "engine/ProcessGuard.hpp"
#include "station/StationWindow.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QMessageBox>

int main(int argc, char** argv)
{
    processguard::harden(); // the station holds the profile's keys: no core dump, no attaching
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Keravon"));
    app.setApplicationName(QStringLiteral("keravon-station"));
    app.setApplicationVersion(QString::fromLatin1(krv::kVersion));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Programs Keravon keys at a production bench."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption library{QStringLiteral("library"), QStringLiteral("Binds the device library at <path>."),
                                     QStringLiteral("path")};
    const QCommandLineOption simulated{QStringLiteral("simulated"), QStringLiteral("Uses the simulated key.")};
    const QCommandLineOption profile{QStringLiteral("profile"), QStringLiteral("The profile to load."),
                                     QStringLiteral("file")};
    const QCommandLineOption records{QStringLiteral("records"), QStringLiteral("The record to use."),
                                     QStringLiteral("file or postgresql://...")};
    const QCommandLineOption log{
        QStringLiteral("log"),
        QStringLiteral("Appends one JSON line for every key to <file>, as keravon provision --log."),
        QStringLiteral("file")};
    parser.addOptions({library, simulated, profile, records, log});
    parser.process(app);

    std::string error;
    const std::optional<std::string> file =
        chooseLibrary(parser.value(library).toStdString(), parser.isSet(simulated), error);
    std::unique_ptr<DeviceLibrary> device = file ? DeviceLibrary::bind(*file, error) : nullptr;
    if (!device) {
        QMessageBox::critical(nullptr, QStringLiteral("Keravon Station"), QString::fromStdString(error));
        return 1;
    }
    station::StationWindow window(*device);
    // Given ones first; else the last ones loaded, as the window offers them.
    if (parser.isSet(profile))
        window.profileEdit->setText(parser.value(profile));
    if (parser.isSet(records))
        window.recordEdit->setText(parser.value(records));
    window.logFile = parser.value(log);
    window.resize(720, 640);
    window.show();
    return app.exec();
}
