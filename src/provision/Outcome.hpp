// How a key's programming ended, as one type from the station out to every face: the record and the key log
// keep its word ("issued", ...), the command line marks it, the window words it in its language.
#pragma once

namespace provision {

enum class Outcome { Issued, Failed, Refused, Interrupted, DryRun };

// The word files and peers know it by: "issued", "failed", "refused", "interrupted", "dry run".
constexpr const char* outcomeWord(Outcome o)
{
    switch (o) {
    case Outcome::Issued:
        return "issued";
    case Outcome::Failed:
        return "failed";
    case Outcome::Refused:
        return "refused";
    case Outcome::Interrupted:
        return "interrupted";
    case Outcome::DryRun:
        return "dry run";
    }
    return "failed";
}

} // namespace provision
