// The record's and the log's words for a step.
#include "provision/Step.hpp"

#include "provision/Record.hpp"

namespace provision {

namespace {

std::string kindWord(const Step& s)
{
    const std::string slot = std::to_string(s.slot);
    switch (s.kind) {
    case StepKind::None:
        return {};
    case StepKind::Record:
        return "record";
    case StepKind::Claim:
        return provision::kClaimStep;
    case StepKind::WaitingForRecord:
        return "while waiting for the record";
    case StepKind::WritingRecord:
        return "while the record was written";
    case StepKind::TheQuestion:
        return "the question";
    case StepKind::RecordingStart:
        return "recording the start";
    case StepKind::ReadMemory:
        return "read memory";
    case StepKind::WriteMemory:
        return "write memory";
    case StepKind::WriteCounters:
        return "write counters";
    case StepKind::WriteKeySlots:
        return "write key slots";
    case StepKind::WriteKeySlot:
        return "write key slot " + slot;
    case StepKind::WriteProductId:
        return "write product ID";
    case StepKind::Verify:
        return "verify";
    case StepKind::VerifyProductId:
        return "verify product ID";
    case StepKind::VerifyMemory:
        return "verify memory";
    case StepKind::VerifyCounters:
        return "verify counters";
    case StepKind::VerifyKeySlot:
        return "verify key slot " + slot;
    }
    return {};
}

} // namespace

std::string stepWord(const Step& step)
{
    // VerifyKeySlot with slot 3 and removedDuring set gives "removed during verify key slot 3".
    return step.removedDuring ? "removed during " + kindWord(step) : kindWord(step);
}

} // namespace provision
