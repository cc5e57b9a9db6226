// The record module's entry: its functions, and Qt's application object and messages.
#include "cli/RecordModule.hpp"
#include "text/Speech.hpp"

#include <QCoreApplication>

#include <iostream>
#include <memory>
#include <mutex>
#include <set>

namespace cli {

namespace {

// Qt's own messages (the SQL drivers' warnings when a server goes away: "Unable to free statement: no
// connection to the server", once for every statement) go through keravon: each once, as a keravon line on
// stderr; under --json never, so that stderr stays the one JSON object of the error, which says what failed.
bool g_jsonErrors = false;

void qtMessage(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (g_jsonErrors || type == QtDebugMsg || type == QtInfoMsg)
        return;
    static std::mutex lock;
    static std::set<std::string> said;
    const std::string text = message.toStdString();
    const std::lock_guard<std::mutex> held(lock); // the record's watchdog thread may speak too
    if (said.insert(text).second)
        std::cerr << "keravon: " << text << '\n' << std::flush;
}

QCoreApplication* g_qt = nullptr;

void startQt(bool json, const char* language)
{
    text::speak(language);
    g_jsonErrors = json;
    qInstallMessageHandler(qtMessage);
    static int qtArgc = 1;
    static char qtName[] = "keravon";
    static char* qtArgv[] = {qtName, nullptr};
    if (!g_qt)
        g_qt = new QCoreApplication(qtArgc, qtArgv);
}

void endQt()
{
    delete g_qt;
    g_qt = nullptr;
}

const RecordModule kModule = {startQt,       endQt,        provision,        recordsList, recordsInit,
                              recordsReport, recordsCheck, recordsIntegrity, updateMake,  recordsReceipt};

} // namespace

} // namespace cli

extern "C" __attribute__((visibility("default"))) const cli::RecordModule* keravonRecordModule()
{
    return &cli::kModule;
}
