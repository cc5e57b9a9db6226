// What every command of `keravon` shares: the global options, and Output, through which results, errors,
// progress and questions go (text for people; one JSON object with --json, errors as JSON on stderr).
#pragma once

#include "engine/KeyLogic.hpp"
#include "text/Speech.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

struct Global {
    bool json = false;
    bool hex = false;
    std::string lang;
    std::string library;
    bool simulated = false;
    std::string trace; // --trace FILE: every device call appended to it
    // For writes.
    bool yes = false;
    bool dryRun = false;
    bool noVerify = false;
    std::string expectSerial;               // the serial the attached key must have, as given
    std::optional<uint32_t> expectedSerial; // the same, read; none when --expect-serial was not given
};

using keylogic::checkValueText;

// A count of things in a line of keravon's own: `one` ("%1 block") for one, else `more` ("%1 blocks"), each
// marked with KRV_TEXT("keravon", …).
std::string counted(std::size_t n, const char* one, const char* more);

class Output {
public:
    explicit Output(const Global& g);

    const Global& global() const { return m_global; }
    std::string number(uint64_t value) const;
    // A value typed on the command line (a word, counter value, product ID or serial), read as `number`
    // prints it: with --hex hexadecimal with or without 0x, else decimal or 0x hexadecimal; nothing when it
    // is not wholly one number from 0 to `maximum`.
    std::optional<uint64_t> scanNumber(std::string_view text, uint64_t maximum) const;
    // A serial number is an identity: printed as `keravon info` and the key's label show it, in decimal, and
    // read in decimal or with 0x as hexadecimal, whatever --hex says.
    std::string serial(uint64_t value) const { return std::to_string(value); }
    std::optional<uint64_t> scanSerial(std::string_view text) const;
    // The window's texts, in the language chosen, in quotes: a device code's and a status entry's.
    std::string deviceText(int32_t code) const { return deviceLine(code).said(); }
    // The same as a line that a key's result keeps (in English) and says.
    static text::Line deviceLine(int32_t code);
    std::string statusText(int entry) const;

    // Prints the result; returns false when stdout could not take it (a closed pipe, a full disk).
    bool result(const nlohmann::json& object, const std::string& text) const;
    int error(int exitCode, const std::string& message, nlohmann::json detail = nlohmann::json::object()) const;
    // The same for a line made elsewhere (the record's errors), said in the language spoken.
    int error(int exitCode, const text::Line& message, nlohmann::json detail = nlohmann::json::object()) const
    {
        return error(exitCode, message.said(), std::move(detail));
    }
    // A device code as an exit code (1 to 8 as themselves, others one code of their own) with its text.
    int deviceError(int32_t code, const std::string& during) const;
    int finish(const nlohmann::json& object, const std::string& text, int exitCode = 0) const;

    // A progress line on stderr, only on a terminal, without --json, and once an action has taken longer
    // than a moment; done() clears it.
    void progress(const std::string& what, uint32_t step, uint32_t total) const;
    // A status line on stderr at once, on a terminal and without --json (a station's running count).
    void status(const std::string& text) const;
    void done() const;

    // Whether the key with `serial` is the one --expect-serial names: 0, or 13 with the error said.
    int otherThanExpected(uint32_t serial) const;

    // Asks before a write: --yes answers for the user; otherwise the question goes to a terminal, and a write
    // that cannot be asked (no terminal, or standard input holds data) is refused. Returns 0 to go on, else
    // the exit code.
    int confirm(const std::string& what, bool stdinTaken = false) const;

private:
    const Global& m_global;
    std::chrono::steady_clock::time_point m_start;
    mutable bool m_progressShown = false;
    mutable std::string m_status;
};

} // namespace cli
