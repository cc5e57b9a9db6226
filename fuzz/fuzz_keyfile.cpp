// libFuzzer target: a key file's text never crashes the reader, and a refusal never repeats the text (a key
// word typed wrongly must not come back in a message).
#include "engine/KeyFile.hpp"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const keyfile::Read r = keyfile::parse(text);
    if (r.key.has_value() == !r.error.empty())
        std::abort(); // either a key or a reason
    // No eight digits of the text in a row come back in the message (the message's own range aside).
    std::string message = r.error;
    for (size_t at; (at = message.find("4294967295")) != std::string::npos;)
        message.erase(at, 10);
    for (size_t i = 0; !message.empty() && i + 8 <= text.size(); ++i) {
        const std::string piece = text.substr(i, 8);
        bool digits = true;
        for (char c : piece)
            digits = digits && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
        if (digits && message.find(piece) != std::string::npos)
            std::abort();
    }
    return 0;
}
