// keravon-station's entry point: the device library bound as the other two programs bind it (--library,
// KRV_LIBRARY, --simulated, else by name), or a box naming what is missing; then the station window.
#include "Version.hpp"
#include "common/HelpOrVersion.hpp"
#include "device/DeviceLibrary.hpp"
#include "engine/ProcessGuard.hpp"
#include "engine/Trace.hpp"
#include "look/Look.hpp"
#include "station/StationWindow.hpp"

#include <QApplication>
#include <QCommandLineParser>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>
#include <memory>

namespace {

// The job of --job, read and checked; false (said on stderr) when it cannot be run, or when one of `itsOwn`
// is given besides it.
bool readJob(const QCommandLineParser& parser, const QCommandLineOption& job,
             std::initializer_list<const QCommandLineOption*> itsOwn, std::optional<provision::JobFile>& jobFile)
{
    for (const QCommandLineOption* given : itsOwn) {
        if (parser.isSet(*given)) {
            std::fprintf(stderr, "keravon-station: --%s is the job's to give: leave it out with --job\n",
                         qPrintable(given->names().constFirst()));
            return false;
        }
    }
    jobFile.emplace();
    if (const std::string failed = provision::readJobFile(parser.value(job).toStdString(), *jobFile); !failed.empty()) {
        std::fprintf(stderr, "keravon-station: %s\n", failed.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    processguard::harden(); // the station holds the profile's keys: no core dump, no attaching
    // Asked only for its help or its version, it needs no display.
    const std::unique_ptr<QCoreApplication> application = helporversion::asked(argc, argv)
                                                              ? std::make_unique<QCoreApplication>(argc, argv)
                                                              : std::make_unique<QApplication>(argc, argv);
    QCoreApplication& app = *application;
    app.setOrganizationName(QStringLiteral("Keravon"));
    app.setApplicationName(QStringLiteral("keravon-station"));
    // What a screen reader calls the program (the window's title is the same, so Qt appends nothing to it).
    if (auto* gui = qobject_cast<QGuiApplication*>(&app))
        gui->setApplicationDisplayName(QStringLiteral("Keravon Station"));
    app.setApplicationVersion(QString::fromLatin1(krv::kVersion));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Programs Keravon keys at a production bench.\n"
                       "Example: keravon-station --simulated --profile product-a.json --records issued.sqlite\n"
                       "See keravon-station(1) (man keravon-station)."));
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
    const QCommandLineOption station{QStringLiteral("station"),
                                     QStringLiteral("This station's name in the record (default: the host name)."),
                                     QStringLiteral("name")};
    const QCommandLineOption operatorName{QStringLiteral("operator"),
                                          QStringLiteral("The person at the station, recorded in each row."),
                                          QStringLiteral("name")};
    const QCommandLineOption job{
        QStringLiteral("job"),
        QStringLiteral("Runs the job in <file> (profile, record, station, count, lot, alarms); the window then "
                       "offers no way to change them."),
        QStringLiteral("file")};
    const QCommandLineOption count{QStringLiteral("count"), QStringLiteral("Stops a run after <n> keys."),
                                   QStringLiteral("n")};
    const QCommandLineOption stopAfterFailures{
        QStringLiteral("stop-after-failures"),
        QStringLiteral("Stops the line when <n> keys failed one after the other (default 3, 0: never)."),
        QStringLiteral("n")};
    const QCommandLineOption minYield{
        QStringLiteral("min-yield"),
        QStringLiteral("Stops the line when fewer than <percent> of the last --yield-over keys were issued (0: never, "
                       "the default)."),
        QStringLiteral("percent")};
    const QCommandLineOption yieldOver{
        QStringLiteral("yield-over"),
        QStringLiteral("With --min-yield: the yield of the last <m> keys issued or failed (default 20)."),
        QStringLiteral("m")};
    const QCommandLineOption settle{QStringLiteral("settle"),
                                    QStringLiteral("A new key is touched after it has stayed <ms> (default: the "
                                                   "last one given, at first 500); remembered."),
                                    QStringLiteral("ms")};
    const QCommandLineOption poll{QStringLiteral("poll"),
                                  QStringLiteral("Looks at an empty place every <ms> (default: the last one "
                                                 "given, at first 50); remembered."),
                                  QStringLiteral("ms")};
    const QCommandLineOption onResult{
        QStringLiteral("on-result"),
        QStringLiteral("Runs <command> (by /bin/sh) after each key, its result as JSON on its standard input."),
        QStringLiteral("command")};
    const QCommandLineOption resultTimeout{
        QStringLiteral("on-result-timeout"),
        QStringLiteral("Ends the --on-result command after <s> seconds (default 10)."), QStringLiteral("s")};
    const QCommandLineOption resultRequired{QStringLiteral("on-result-required"),
                                            QStringLiteral("Stops the line when the --on-result command fails.")};
    const QCommandLineOption traceOption{
        QStringLiteral("trace"),
        QStringLiteral("Appends every device call to <file>, one JSON line each, no key words (else KRV_TRACE)."),
        QStringLiteral("file")};
    parser.addOptions({library, simulated, job, profile, records, log, station, operatorName, count, stopAfterFailures,
                       minYield, yieldOver, settle, poll, onResult, resultTimeout, resultRequired, traceOption});
    parser.process(app);
    // Named as the person sees it once it runs (its window's class, what a screen reader calls it); its help
    // and version above name the command.
    app.setApplicationName(QStringLiteral("Keravon Station"));
    // The numbers as keravon provision takes them: whole numbers in its ranges, else nothing starts.
    const auto number = [&](const QCommandLineOption& option, int least, int most, int fallback, int& value) {
        if (!parser.isSet(option)) {
            value = fallback;
            return true;
        }
        bool ok = false;
        value = parser.value(option).toInt(&ok);
        if (ok && value >= least && value <= most)
            return true;
        std::fprintf(stderr, "keravon-station: --%s takes a whole number from %d to %d\n",
                     qPrintable(option.names().constFirst()), least, most);
        return false;
    };
    station::Setup settings;
    int settleMs = 0;
    int pollMs = 0;
    if (!number(count, 1, 1000000, 0, settings.count) ||
        !number(stopAfterFailures, 0, 1000000, provision::kFailuresInARow, settings.alarms.failuresInARow) ||
        !number(minYield, 0, 100, 0, settings.alarms.minYield) ||
        !number(yieldOver, 1, 100000, provision::kYieldOver, settings.alarms.yieldOver) ||
        !number(settle, 0, 60000, 0, settleMs) || !number(poll, 1, 60000, 0, pollMs) ||
        !number(resultTimeout, 1, 600, settings.resultSeconds, settings.resultSeconds))
        return 2;
    // Given ones are remembered for the next window; else the ones given last.
    settings.timing = station::StationWindow::lineTiming(parser.isSet(settle) ? std::optional(settleMs) : std::nullopt,
                                                         parser.isSet(poll) ? std::optional(pollMs) : std::nullopt);
    settings.log = parser.value(log);
    settings.stationName = parser.value(station);
    settings.onResult = parser.value(onResult);
    settings.resultRequired = parser.isSet(resultRequired);
    // A job gives the run's profile, record, station, count and alarms: none of them besides it.
    std::optional<provision::JobFile> jobFile;
    if (parser.isSet(job) &&
        !readJob(parser, job, {&profile, &records, &station, &count, &stopAfterFailures, &minYield, &yieldOver},
                 jobFile))
        return 2;
    std::string error;
    const std::optional<std::string> file =
        chooseLibrary(parser.value(library).toStdString(), parser.isSet(simulated), error);
    std::unique_ptr<DeviceLibrary> device = file ? DeviceLibrary::bind(*file, error) : nullptr;
    if (!device) {
        QMessageBox::critical(nullptr, QStringLiteral("Keravon Station"), QString::fromStdString(error));
        return 1;
    }
    // With a trace asked for, every call goes through it.
    std::unique_ptr<trace::TracedDevice> traced;
    if (const std::string path = trace::traceFile(parser.value(traceOption).toStdString()); !path.empty()) {
        traced = trace::TracedDevice::open(*device, path, std::string("keravon-station ") + krv::kVersion, error);
        if (!traced) {
            QMessageBox::critical(nullptr, QStringLiteral("Keravon Station"), QString::fromStdString(error));
            return 1;
        }
    }
    // A user who asks for a dark look gets it, on Fusion too.
    look::applyAskedLook(static_cast<QApplication&>(app));
    station::StationWindow window(traced ? static_cast<KeyDevice&>(*traced) : *device);
    // Given ones first; else the last ones loaded, as the window offers them.
    if (parser.isSet(profile))
        window.profileEdit->setText(parser.value(profile));
    if (parser.isSet(records))
        window.recordEdit->setText(parser.value(records));
    window.operatorEdit->setText(parser.value(operatorName));
    window.settings = settings;
    window.resize(station::StationWindow::openingSize(window.screen()->availableGeometry().size()));
    window.show();
    if (jobFile)
        window.setJob(*jobFile);
    return app.exec();
}
