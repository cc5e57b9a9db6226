// keravon-sim run on a test's own state file, for the tests that are given the program's path
// (KERAVON_SIM_PATH, set by CMake).
#pragma once

#include "support/Run.hpp"
#include "support/TempState.hpp"

#ifndef KERAVON_SIM_PATH
#error "KERAVON_SIM_PATH must name the keravon-sim program"
#endif

// On the state file the environment names (KRV_SIM_STATE).
inline Run runSim(const QStringList& args)
{
    return runProgram(QStringLiteral(KERAVON_SIM_PATH), args);
}

inline Run runSim(const TempState& state, const QStringList& args)
{
    return runProgram(QStringLiteral(KERAVON_SIM_PATH),
                      QStringList{"--state", QString::fromStdString(state.path())} + args);
}
