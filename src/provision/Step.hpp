// Where a key's programming stood when it ended, as one type from the station out to every face: the record
// and the key log keep its words ("write key slot 3", "removed during verify"), the window words it in its
// language by kind, the slot's number kept.
#pragma once

#include <cstdint>
#include <string>

namespace provision {

enum class StepKind {
    None,
    Record,           // the record could not be written or completed
    Claim,            // another row holds the key's serial
    WaitingForRecord, // stopped while the record kept the station waiting
    WritingRecord,    // stopped while the record was written
    TheQuestion,
    RecordingStart,
    ReadMemory,
    WriteMemory,
    WriteCounters,
    WriteKeySlots,
    WriteKeySlot,
    WriteProductId,
    Verify,
    VerifyProductId,
    VerifyMemory,
    VerifyCounters,
    VerifyKeySlot,
};

struct Step {
    StepKind kind = StepKind::None;
    int32_t slot = -1;          // WriteKeySlot, VerifyKeySlot
    bool removedDuring = false; // the key was removed during this step
    // The same step, with the key removed during it, or not.
    Step removed(bool during = true) const
    {
        Step s = *this;
        s.removedDuring = during;
        return s;
    }
    bool operator==(const Step&) const = default;
};

// The words files and peers know a step by: "" for none, "write key slot 3", "removed during write memory".
std::string stepWord(const Step& step);

} // namespace provision
