#pragma once
// Words for a trace line about a data file whose JSON does not parse: where and why.
#include <string>

// Where and why the text fails to parse as JSON ("line 3, column 7: Missing a comma or '}' after an
// object member."); "" when it parses.
std::string JsonProblem(const std::string& text);
