#pragma once
// Words for a trace line about a data file that can't be used: why it can't be read, or where its JSON
// goes wrong.
#include <string>

// Why the file at the path can't be read as a regular file ("no such file", "a folder, not a file",
// "a link to nothing", "a link loop", or the system's reason); "" when it can be.
std::string FileProblem(const std::string& path);

// Where and why the text fails to parse as JSON ("line 3, column 7: Missing a comma or '}' after an
// object member."); "" when it parses.
std::string JsonProblem(const std::string& text);
