// Issuing one key, without any toolkit: the key's checks and plan, the started row, the writes, the read-back
// and the completed row, over the device seam and a record. Before every write step, before the read-back and
// after it, the station looks whether the key is still the one it started with: a key pulled out mid-way is
// failed as removed, and never receives a write meant for it after that; a key put in its place that may
// have received writes meant for the first gets a row of its own ("stray"). The command line's station and
// the station window both run keys through here.
#pragma once

#include "engine/Ed25519.hpp"
#include "engine/Engine.hpp"
#include "engine/KeyLogic.hpp"
#include "engine/Profile.hpp"
#include "provision/Outcome.hpp"
#include "provision/Plan.hpp"
#include "provision/Record.hpp"
#include "provision/Step.hpp"
#include "text/Speech.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace provision {

// What a run holds for every key: the profile and its slots' keys, and how rows name the run.
struct Job {
    profile::Profile profile;
    engine::KeyList keys;      // the profile's slots' keys, in their order
    std::string profilePath;   // as messages name the profile
    std::string profileSha256; // of everything that decides what a key receives (profileDigest)
    std::string stationName;
    std::string operatorName; // the person at the station, recorded in each row ("" when not told)
    std::string lot;          // the lot or work order, recorded in each row ("" when not told)
    std::string jobSha256;    // of the job file the station runs, recorded in each row ("" for none)
    // With the profile's licence: the issuer's signing key (wiped as the slots' keys are) and its public key.
    std::optional<ed25519::Seed> licenceKey;
    std::optional<ed25519::PublicKey> licencePublicKey;
    bool reissue = false; // a key recorded as issued is programmed again
    bool dryRun = false;  // plan and say, write nothing, draw nothing
};

// How the station's face takes part.
struct Hooks {
    // The step a key is at ("writing memory"), 0 to 3 of 4.
    std::function<void(const std::string& step, uint32_t index)> step;
    // Whether a stop was asked for; looked at between steps.
    std::function<bool()> stopAsked;
    // Asks before a key is written, once its checks have passed: 0 to go on, else the exit code (the question
    // has said why). Without it, nothing is written: nobody was asked.
    std::function<int(const std::string& what)> confirm;
    // How serials are written in messages (decimal unless set) and a device code's text (a line: kept in
    // English in the result, said where a person reads it).
    std::function<std::string(uint64_t)> number;
    std::function<text::Line(int32_t)> deviceText;
};

// The digest of everything that decides what a key of the profile receives: the profile file's text, the
// memory words it gives (from an image file too) and the check value of each slot's key (never a key word).
// A changed image or key file changes it, as a changed profile does.
std::string profileDigest(const profile::Profile& profile, const engine::KeyList& keys,
                          const std::optional<ed25519::PublicKey>& licenceKey = std::nullopt);

// Reads the profile at `profilePath` and its slots' key files into `job` (profile, keys, path, digest).
// Returns "" or the message that says what is wrong; the keys read so far stay in `job` for the caller to
// wipe.
std::string loadJob(const std::string& profilePath, Job& job);

// Why a name cannot be an operator's in the record ("" when it can): one line of printable text, at most 100
// bytes, as every face shows it.
std::string operatorProblem(const std::string& name);
// Why a text cannot stand in a row's column ("" when it can), the text called a `noun` ("a lot of at most 100
// bytes").
std::string lineOfTextProblem(const std::string& text, const std::string& noun);

// What to do with the key after a result that is not "issued". GoesOn: a key recorded as issued and presented
// again holds its profile already; it is not scrap.
enum class Advice { None, PutBack, SetAside, CheckProfile, GoesOn };
std::string adviceText(Advice advice);
// The advice as the record keeps it ("put back", "set aside", "check profile", "goes on"; "" for none).
std::string adviceWord(Advice advice);

struct Result {
    int exitCode = 0;
    Outcome outcome = Outcome::Failed; // refused: nothing was written
    uint32_t serial = 0;
    Step step; // where a key that was not issued stopped
    int32_t deviceCode = 0;
    int64_t record = 0;                                    // the key's row, 0 when none was written
    std::vector<std::pair<std::string, uint32_t>> drawn;   // sequence and number (with a dry run: would be drawn)
    std::vector<std::pair<int32_t, uint32_t>> checkValues; // slot and its check value, as read back
    bool removed = false;                                  // the key was pulled out before it was done
    bool stopsTheLine = false;                             // no later key can be issued either (a sequence is used up)
    std::optional<uint32_t> stray; // the serial of a key that may have received writes meant for this one
    int64_t strayRecord = 0;
    std::optional<Plan> plan;
    std::vector<uint32_t> memory; // the words planned for the written blocks (a dry run's plan)
    Advice advice = Advice::None;
    // One line, or none when the question said why: said where a person reads it (`line.said()`), in English
    // (`message()`) where it is kept (the log, the JSON, the export).
    text::Line line;
    std::string message() const { return line.english(); }
    // The key's row as the record holds it (id 0 when none was written: a refusal, a dry run), its columns
    // filled from the key and the job then, for an export of the run.
    provision::Row row;
};

// Programs the key whose properties were just read.
Result programKey(KeyDevice& device, provision::Records& record, const Job& job, const Hooks& hooks,
                  const engine::Properties& key);

// "licence 1000, batch 7": the numbers a key drew (or, with a dry run, would draw).
std::string drawnText(const Result& r);
// Each sequence with the number the next key would draw, "licence 1000", and " (used up)" after a number
// past the last word.
std::vector<std::string> nextNumbersText(const std::vector<provision::Draw>& draws, const std::vector<uint64_t>& next);

// A station's unfinished rows, one line each, with what to do with the key they name: "row 17: the key with
// serial 9001 was being programmed (started ...) when this station stopped; ...".
std::vector<std::string> unfinishedText(const std::vector<provision::Row>& rows,
                                        const std::function<std::string(uint64_t)>& number);

// "1=ABCDEF,2=012345", as rows keep check values.
std::string checkValuesText(const std::vector<std::pair<int32_t, uint32_t>>& checks);
using keylogic::checkValueText;

} // namespace provision
