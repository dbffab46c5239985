/*
 * Turns a JSON parse failure into a "line L, column C: reason" message, or returns "" when the
 * text parses. rapidjson's iterative reader runs with a handler that keeps nothing. When it
 * reports an error, newlines are counted up to the error offset to find the line and column.
 */
#include "core/JsonProblem.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

std::string JsonProblem(const std::string& text)
{
    // Read without building anything and without recursion, so any depth of nesting is safe.
    rapidjson::MemoryStream memory(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> input(memory);
    rapidjson::BaseReaderHandler<> ignore;
    rapidjson::Reader reader;
    const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseIterativeFlag>(input, ignore);
    if (!result.IsError())
        return "";
    const std::size_t offset = result.Offset();
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    std::string why = rapidjson::GetParseError_En(result.Code());
    if (!why.empty() && why.back() == '.')
        why.pop_back();
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1) + ": " + why;
}
