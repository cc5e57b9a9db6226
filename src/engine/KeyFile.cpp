// Reading, generating and writing key files.
#include "engine/KeyFile.hpp"

#include "engine/ProcessGuard.hpp"
#include "numbers/NumberFormat.hpp"
#include "platform/FileIO.hpp"
#include "platform/Platform.hpp"
#include "text/Speech.hpp"

namespace keyfile {

using text::say;

namespace {

// Moves a key between its text form and an engine::Key. A file or an open descriptor is read into
// a local string with this limit, and parseRead hands that string to parse, wipes it and puts the
// source's name before the error. In the other direction, writeNewFile builds a text of one
// comment line and four words, a form parse accepts, and wipes it after the write. No state is
// kept between calls.
constexpr size_t kMaxBytes = 4096;

// The text read parsed; the text itself does not outlive the parse.
Read parseRead(std::string& text, bool tooLarge, const std::string& name)
{
    if (tooLarge) {
        processguard::wipe(text.data(), text.size());
        return {std::nullopt, say(KRV_TEXT("keravon", "%1: larger than 4 KiB, not a key file"), {name})};
    }
    Read r = parse(text);
    processguard::wipe(text.data(), text.size());
    if (!r.key)
        r.error = say(KRV_TEXT("keravon", "%1: %2"), {name, r.error});
    return r;
}

} // namespace

Read parse(std::string_view text)
{
    engine::Key key{};
    size_t words = 0;
    size_t line = 1;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            while (i < text.size() && text[i] != '\n')
                ++i;
        } else {
            size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' && text[end] != '\n')
                ++end;
            if (words == 4)
                return {std::nullopt,
                        say(KRV_TEXT("keravon", "line %1: more than four words"), {std::to_string(line)})};
            const auto value = numbers::scanValue(text.substr(i, end - i), 0xFFFFFFFFull);
            if (!value)
                return {std::nullopt,
                        say(KRV_TEXT("keravon", "line %1: word %2 is not a whole number from 0 to 4294967295"),
                            {std::to_string(line), std::to_string(words + 1)})};
            key[words++] = static_cast<uint32_t>(*value);
            i = end;
        }
    }
    if (words != 4)
        return {std::nullopt, say(KRV_TEXT("keravon", "holds %1 words, a key is four"), {std::to_string(words)})};
    return {key, {}};
}

Read readFile(const std::string& path)
{
    std::string text;
    bool tooLarge = false;
    if (std::string error = platform::readFile(path, kMaxBytes, text, tooLarge, platform::Reader::YouOnly);
        !error.empty()) {
        processguard::wipe(text.data(), text.size());
        return {std::nullopt, error};
    }
    return parseRead(text, tooLarge, path);
}

Read readStream(int fd)
{
    std::string text;
    bool tooLarge = false;
    if (const std::string reason = fileio::readAll(fd, kMaxBytes, text, tooLarge); !reason.empty())
        return {std::nullopt, say(KRV_TEXT("keravon", "standard input: cannot be read: %1"), {reason})};
    return parseRead(text, tooLarge, say(KRV_TEXT("keravon", "standard input")));
}

std::optional<engine::Key> generate(std::string& error)
{
    engine::Key key{};
    if (const std::string reason = platform::randomBytes(key.data(), sizeof key); !reason.empty()) {
        error = say(KRV_TEXT("keravon", "the system's random numbers cannot be read: %1"), {reason});
        return std::nullopt;
    }
    return key;
}

std::string writeNewFile(const std::string& path, const engine::Key& key)
{
    std::string text = "# Keravon key: four 32-bit words. Keep this file to yourself (mode 0600).\n";
    for (size_t i = 0; i < key.size(); ++i)
        text += numbers::formatNumber(key[i], numbers::kTenDigits) + (i + 1 < key.size() ? " " : "\n");
    // The result is held back so that the text is wiped after a failed write too.
    const std::string error = platform::writeNewPrivateFile(path, text);
    processguard::wipe(text.data(), text.size());
    return error;
}

} // namespace keyfile
