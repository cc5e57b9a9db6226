// The command line's commands over the device seam: parsing (CLI11), binding the library, dispatch.
#pragma once

#include "cli/Completion.hpp"
#include "cli/DeviceCommands.hpp"
#include "cli/KeyCommands.hpp"
#include "cli/LicenceCommands.hpp"
#include "cli/Output.hpp"
#include "cli/RecordCommands.hpp"
#include "cli/UpdateApply.hpp"

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {

// keravon's options and every command, defined with their help in the language spoken (text::speak), and
// what each group of commands takes from the command line once it is parsed.
struct CommandLine {
    CLI::App app;
    Global global;
    CLI::Option* expectOption = nullptr;
    std::unique_ptr<DeviceCommands> device;
    std::unique_ptr<KeyCommandLine> key;
    std::unique_ptr<CompletionCommand> completion;
    std::unique_ptr<UpdateCommands> update;
    std::unique_ptr<LicenceCommands> licence;
    std::unique_ptr<RecordCommands> records; // none in a build without the record

    CommandLine();
};

// The language a command line asks for with --lang, else the environment's: a code of text::languages().
std::string languageAsked(int argc, char** argv);

int run(int argc, char** argv);

} // namespace cli
