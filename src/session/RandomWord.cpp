/*
 * Fills one word through the platform layer, whose non-empty reason for failure becomes the
 * exception's text.
 */
#include "session/RandomWord.hpp"

#include "platform/Platform.hpp"

#include <stdexcept>

uint32_t GetRandomWord()
{
    uint32_t word = 0;
    if (const std::string reason = platform::randomBytes(&word, sizeof word); !reason.empty())
        throw std::runtime_error("no random key word: " + reason);
    return word;
}
