// A build without Qt SQL has no record: provision and records are not commands of it.
#include "cli/RecordCommands.hpp"

namespace cli {

std::unique_ptr<RecordCommands> addRecordCommands(CLI::App&)
{
    return nullptr;
}

} // namespace cli
