// Keravon Manager's entry point: the application object, the device library bound before the window shows
// (or a message naming what is missing), the one main window, the event loop.
#include "Version.hpp"
#include "app/Application.hpp"
#include "app/MessageBox.hpp"
#include "app/TForm1.hpp"
#include "common/HelpOrVersion.hpp"
#include "device/DeviceLibrary.hpp"
#include "engine/ProcessGuard.hpp"
#include "engine/Trace.hpp"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <string>

namespace {

// The options are objects shared by describe(), which registers them, and main(), which later asks
// the parser for their values through the same objects, so that each name is spelled once.
struct Options {
    QCommandLineOption library{QStringLiteral("library"),
                               QStringLiteral("Binds the device library at <path> instead of ") +
                                   QString::fromStdString(defaultLibraryName()) + QStringLiteral("."),
                               QStringLiteral("path")};
    QCommandLineOption simulated{QStringLiteral("simulated"),
                                 QStringLiteral("Uses the simulated key instead of the device library.")};
    QCommandLineOption trace{QStringLiteral("trace"),
                             QStringLiteral("Appends every device call to <file>, one JSON line each, no key "
                                            "words (else KRV_TRACE)."),
                             QStringLiteral("file")};
};

void describe(QCommandLineParser& parser, const Options& options)
{
    parser.setApplicationDescription(QStringLiteral("Inspects and programs the attached Keravon key.\n"
                                                    "Example: keravon-manager --simulated\n"
                                                    "See keravon-manager(1) (man keravon-manager)."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({options.library, options.simulated, options.trace});
}

} // namespace

int main(int argc, char** argv)
{
    processguard::harden(); // the window handles keys: no core dump, no attaching
    const Options options;
    // Help and version need only a QCoreApplication, so they can be printed where no display is
    // available. The name and version are set before process(), because the version option prints
    // them.
    if (helporversion::asked(argc, argv)) {
        QCoreApplication core(argc, argv);
        core.setApplicationName(QString::fromLatin1(kApplicationTitle));
        core.setApplicationVersion(QString::fromLatin1(krv::kVersion));
        QCommandLineParser parser;
        describe(parser, options);
        parser.process(core); // prints and exits
        return 0;
    }
    KeravonApplication app(argc, argv);
    QCommandLineParser parser;
    describe(parser, options);
    parser.process(app);

    // Filled by the step that fails, whether choosing the library or binding it. Both failures
    // leave device null and so share one message box and exit code 1.
    std::string error;
    const std::optional<std::string> file =
        chooseLibrary(parser.value(options.library).toStdString(), parser.isSet(options.simulated), error);
    std::unique_ptr<DeviceLibrary> device = file ? DeviceLibrary::bind(*file, error) : nullptr;
    if (!device) {
        KrvMessageBox::show(nullptr, QString::fromStdString(error), QString::fromLatin1(kApplicationTitle),
                            KrvMessageBox::Error);
        return 1;
    }
    // With a trace asked for, every call goes through it.
    std::unique_ptr<trace::TracedDevice> traced;
    // An empty path means that no trace was asked for, and the device is then used directly.
    if (const std::string path = trace::traceFile(parser.value(options.trace).toStdString()); !path.empty()) {
        // A trace that was asked for but cannot be opened ends the program, so no call to the key
        // goes unrecorded. The traced device works on top of *device, which is declared earlier
        // and therefore destroyed later.
        traced = trace::TracedDevice::open(*device, path, std::string("keravon-manager ") + krv::kVersion, error);
        if (!traced) {
            KrvMessageBox::show(nullptr, QString::fromStdString(error), QString::fromLatin1(kApplicationTitle),
                                KrvMessageBox::Error);
            return 1;
        }
    }
    // The cast gives both branches the common type KeyDevice&. The reference points into traced or
    // device, and both live until main returns, so the window built below may keep using it.
    KeyDevice& key = traced ? static_cast<KeyDevice&>(*traced) : *device;
    return runMainWindow(app, [&key] { return std::make_unique<TForm1>(key); });
}
