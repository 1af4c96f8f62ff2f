// The demo's reading of one sign-up run, for a newcomer: what happened in one line, where
// each line of the sign-up file landed, the results that are the module's rules and not
// faults, and the changes grouped by the program they configure. Built from the same
// snapshots as the change report.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "report/changes.h"
#include "report/signup_report.h"

namespace krnh {

// A machine after one run, and what the run did besides.
struct RunResult {
  MachineState after;
  RunOutcome outcome;
};

// "host account, 2 bookmarks in 1 folder, ...; the browser window closed"
std::string RunSummary(const Watch& watch, const MachineState& before, const RunResult& run);

// The lines of a sign-up file as it was sent, line ends dropped.
std::vector<std::string> SignupLines(const std::string& text);

// The same file with one line's value changed so that each of its characters differs
// (letters and digits moved on by one, the rest kept), or the line dropped when its value
// is empty. Running it shows what depends on that line.
std::string VaryLine(const std::vector<std::string>& lines, size_t index);

// The places whose content differs between two runs, named for people ("host record
// REGUSERID", "Navigator POP Name", "dial-up user name"), in report order, each once.
struct Place {
  std::string program;  // "Navigator", "host record", "dial-up"...
  std::string item;     // "POP Name", "REGUSERID", "user name"...
};
std::vector<Place> DifferingPlaces(const Watch& watch, const RunResult& a, const RunResult& b);

// One row per line of the file: the line (a password masked) and the places of the base
// run that changed when only that line was varied (runVaried(i) runs VaryLine(lines, i)
// on the machine as it was before the base run).
std::string LandingTable(const std::vector<std::string>& lines, const Watch& watch, const RunResult& base,
                         const std::function<RunResult(size_t)>& runVaried);

// One line for each result of this run that looks like a fault and is the module's rule.
std::string RuleNotes(const std::vector<std::string>& lines, const Watch& watch, const MachineState& before,
                      const RunResult& run);

// The change report's sections regrouped by the program they configure: the host
// software, Navigator, Internet Explorer, Internet Mail and News, Windows' dial-up
// networking and autodial.
std::string ChangesByProgram(const Watch& watch, const MachineState& before, const RunResult& run);

// Puts the watched places back as they were in a snapshot: keys and values the run made
// removed, changed values, files and folder entries restored.
void RestoreMachine(const Watch& watch, const MachineState& snapshot);

}  // namespace krnh
