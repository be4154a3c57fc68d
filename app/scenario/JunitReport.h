#pragma once
// `fpsgame run --junit FILE`: the results as JUnit XML, the format CI servers read. One test
// suite for the run, one test case per script (named by its file); a script with a script error
// has an <error>, one with failed expectations (or none at all) a <failure>, each message naming
// FILE:LINE and the reason, every failure of the script in the element's text.
#include <iosfwd>
#include <string>
#include <vector>

#include "app/scenario/ScenarioRunner.h"

namespace app {

void writeJunit(std::ostream& out, const std::string& suite, const std::vector<ScriptResult>& results);

// Text escaped for XML character data and attribute values (only characters XML 1.0 allows).
std::string xmlEscape(const std::string& text);

} // namespace app
