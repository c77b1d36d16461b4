// program_state.h — every program-wide value as text, subsystem by subsystem,
// so that two moments of the program (or two processes) can be compared.
#pragma once

#include <string>
#include <vector>

struct StateRow {
    const char* subsystem;                 // the header that declares the values
    std::vector<const char*> names;        // every value it declares
    std::string (*describe)();             // those values as text
};

// One row per header that declares program-wide state.
const std::vector<StateRow>& ProgramStateTable();
// The whole table's text, one "subsystem: values" line per row.
std::string DescribeProgramState();
// The state right after the test program started and reset it once.
extern std::string FreshProgramState;
