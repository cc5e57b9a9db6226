// The command line's commands over the device seam: parsing (CLI11), binding the library, dispatch.
#pragma once

namespace cli {

int run(int argc, char** argv);

} // namespace cli
