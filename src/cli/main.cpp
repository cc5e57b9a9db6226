// keravon: the key actions of Keravon Manager as a command line, for scripts and test benches. Every command
// binds the device library first, prints text or one JSON object, and ends with a documented exit code.
#include "cli/Commands.hpp"
#include "engine/ProcessGuard.hpp"

int main(int argc, char** argv)
{
    processguard::harden(); // keravon reads key files: no core dump, no attaching
    return cli::run(argc, argv);
}
