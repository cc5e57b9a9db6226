// Results, errors, progress and questions of `keravon`.
#include "cli/Output.hpp"

#include "engine/ExitCodes.hpp"
#include "numbers/NumberFormat.hpp"
#include "text/Speech.hpp"
#include "text/TextTables.hpp"

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <unistd.h>

namespace cli {

namespace {

using nlohmann::json;
using text::say;

} // namespace

std::string counted(std::size_t n, const char* one, const char* more)
{
    return say(n == 1 ? one : more, {std::to_string(n)});
}

Output::Output(const Global& g) : m_global(g), m_start(std::chrono::steady_clock::now()) {}

std::string Output::number(uint64_t value) const
{
    return numbers::formatNumber(static_cast<int64_t>(value), m_global.hex ? numbers::kHexWord : numbers::kDecimal);
}

std::optional<uint64_t> Output::scanNumber(std::string_view text, uint64_t maximum) const
{
    if (!m_global.hex)
        return numbers::scanValue(text, maximum);
    // With --hex the prefix is optional, so it is taken off when there and put back for the
    // scanner: "1F" and "0x1F" both go on as "0x1F", which is 31.
    const size_t start = text.find_first_not_of(" \t");
    std::string_view digits = start == std::string_view::npos ? std::string_view() : text.substr(start);
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    // This stops a sign or a blank from slipping in behind the prefix added below, as in "-5" or
    // "0x 5".
    if (digits.empty() || !std::isxdigit(static_cast<unsigned char>(digits.front())))
        return std::nullopt;
    return numbers::scanValue("0x" + std::string(digits), maximum);
}

std::optional<uint64_t> Output::scanSerial(std::string_view text) const
{
    return numbers::scanValue(text, keylogic::kMaxWord);
}

// keravon's own lines are said in the language spoken, English where its catalogue has no translation yet; a
// text of the key's (the window's, in the language chosen) stands in them in quotes, so that a line that reads
// in two languages shows where one ends.
text::Line Output::deviceLine(int32_t code)
{
    using text::Line;
    const std::string english = texts::entry(texts::errorTable(), 0, code);
    return english.empty() ? Line(KRV_TEXT("keravon", "device error %1"), {Line(std::to_string(code))})
                           : Line(KRV_TEXT("keravon", "\"%1\""), {Line::word("texts::Errors", english.c_str())});
}

std::string Output::statusText(int entry) const
{
    return "\"" + texts::said(texts::statusTable(), entry) + "\"";
}

bool Output::result(const json& object, const std::string& text) const
{
    done();
    if (m_global.json)
        std::cout << object.dump() << '\n';
    else
        std::cout << text;
    // Flushed before the stream is tested, since a full disk or a closed pipe may show only once
    // the buffer is really written.
    std::cout.flush();
    return static_cast<bool>(std::cout);
}

int Output::error(int exitCode, const std::string& message, json detail) const
{
    done();
    if (m_global.json) {
        detail["error"] = message;
        detail["exitCode"] = exitCode;
        std::cerr << detail.dump() << '\n';
    } else {
        std::cerr << say(KRV_TEXT("keravon", "keravon: %1"), {message}) << '\n';
    }
    return exitCode;
}

int Output::otherThanExpected(uint32_t serial) const
{
    if (!m_global.expectedSerial || *m_global.expectedSerial == serial)
        return 0;
    return error(exitcode::kRefused,
                 say(KRV_TEXT("keravon", "the attached key has serial %1, not %2; nothing was read from it or "
                                         "written to it"),
                     {this->serial(serial), this->serial(*m_global.expectedSerial)}),
                 json{{"serial", serial}, {"expectedSerial", *m_global.expectedSerial}});
}

int Output::deviceError(int32_t code, const std::string& during) const
{
    return error(exitcode::fromDevice(code), say(KRV_TEXT("keravon", "%1: %2"), {during, deviceText(code)}),
                 json{{"deviceCode", code}});
}

int Output::finish(const json& object, const std::string& text, int exitCode) const
{
    if (!result(object, text))
        return error(exitcode::kOutputFailed, say(KRV_TEXT("keravon", "cannot write the output")));
    return exitCode;
}

void Output::progress(const std::string& what, uint32_t step, uint32_t total) const
{
    if (m_global.json || !::isatty(STDERR_FILENO))
        return;
    if (!m_progressShown && std::chrono::steady_clock::now() - m_start < std::chrono::milliseconds(300))
        return;
    m_progressShown = true;
    std::cerr << "\r\033[K"
              << say(KRV_TEXT("keravon", "%1 %2 of %3"), {what, std::to_string(step + 1), std::to_string(total)})
              << std::flush;
}

void Output::status(const std::string& text) const
{
    if (m_global.json || !::isatty(STDERR_FILENO) || (m_progressShown && text == m_status))
        return;
    m_progressShown = true;
    m_status = text;
    std::cerr << "\r\033[K" << text << std::flush;
}

void Output::done() const
{
    if (m_progressShown)
        std::cerr << "\r\033[K" << std::flush;
    m_progressShown = false;
    m_status.clear();
}

int Output::confirm(const std::string& what, bool stdinTaken) const
{
    if (m_global.yes)
        return 0;
    if (stdinTaken || !::isatty(STDIN_FILENO) || !::isatty(STDERR_FILENO))
        return error(exitcode::kRefused,
                     say(KRV_TEXT("keravon", "%1: not confirmed; give --yes to write without a question"), {what}));
    // The window's question stands on a line of its own, in the language chosen.
    std::cerr << texts::said(texts::statusTable(), texts::ConfirmChange) << "\n"
              << say(KRV_TEXT("keravon", "%1 [y/N] "), {what}) << std::flush;
    std::string answer;
    if (!std::getline(std::cin, answer) ||
        (answer != "y" && answer != "Y" && answer != "yes" && answer != "j" && answer != "J"))
        return error(exitcode::kRefused, say(KRV_TEXT("keravon", "%1: not confirmed, nothing written"), {what}));
    return 0;
}

} // namespace cli
