/*
 * Turns a path or a piece of text into a short reason it can't be used, or "" when it can.
 * FileProblem checks the path's kind before it tries to open it. JsonProblem parses the text
 * without building a document and turns the error offset into a line and a column.
 */
#include "core/FileProblem.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <system_error>

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

namespace fs = std::filesystem;

std::string FileProblem(const std::string& path)
{
    std::error_code ec;
    // The link's own status is read first, so a missing path reads as "no such file" and not as a
    // broken link.
    const fs::file_status link = fs::symlink_status(path, ec);
    if (ec || !fs::exists(link))
        return "no such file";
    const fs::file_status target = fs::status(path, ec);
    // Following a dangling link either fails with ENOENT or succeeds with "not found", so both of
    // those cases end here.
    if (!fs::exists(target) && (!ec || ec.value() == ENOENT))
        return "a link to nothing";
    if (ec)
        return ec.value() == ELOOP ? "a link loop" : ec.message();
    if (fs::is_directory(target))
        return "a folder, not a file";
    if (!fs::is_regular_file(target))
        return "not a regular file";
    // errno is cleared so that a failed open reports its own cause and not an older one.
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return errno ? std::strerror(errno) : "it can't be opened";
    return "";
}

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
