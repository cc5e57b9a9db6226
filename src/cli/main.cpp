// keravon: the key actions of Keravon Manager as a command line, for scripts and test benches. Every command
// binds the device library first, prints text or one JSON object, and ends with a documented exit code.
#include "cli/Commands.hpp"
#include "engine/ProcessGuard.hpp"

#include <csignal>

int main(int argc, char** argv)
{
    processguard::harden(); // keravon reads key files: no core dump, no attaching
#ifdef SIGPIPE
    // A reader that went away (`keravon memory read | head -c1`) is a write that failed, exit 17, said on
    // stderr; not a death by signal.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    return cli::run(argc, argv);
}
