#pragma once
// Turns a parsed file into Lua source.
#include <string>
#include <vector>

#include "platform/moonc/Ast.h"

namespace moonc {

// Throws CompileError for constructs that parse but can't be compiled (super outside a method, ...).
// lines (when given) gets the source line of each line of the output, in order (0 before the first).
std::string Emit(const Block& file, std::vector<int>* lines = nullptr);

// Source text to Lua text: Lex, Parse, Emit.
std::string CompileSource(const std::string& source, std::vector<int>* lines = nullptr);

} // namespace moonc
