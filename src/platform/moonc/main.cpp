// moonc: compiles one MoonScript file to Lua. The Lua file is written to the output path when one is
// given, else beside the source (its name with the first ".moon" removed, plus ".lua"), through a
// temporary file and a rename, and only after Lua's own parser accepted it. On an error nothing is
// written, "file:line: message" goes to stderr and the exit status is 1 (2 for a bad command line
// or a source that can't be read, 3 for an output that can't be written). The Lua file ends in a line map
// (two comment lines) that names the source and its line for each line of the Lua.
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <lauxlib.h>
#include <lua.h>

#include "platform/moonc/Emitter.h"

namespace {

std::string OutputPath(const std::string& source)
{
    const size_t slash = source.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string out = source;
    const size_t moon = out.find(".moon", nameStart);
    if (moon != std::string::npos)
        out.erase(moon, 5);
    return out + ".lua";
}

// Lua's parser on the output; "" when it loads, its message when not.
std::string CheckLua(const std::string& code, const std::string& name)
{
    lua_State* L = luaL_newstate();
    if (!L)
        return "out of memory";
    std::string error;
    if (luaL_loadbuffer(L, code.data(), code.size(), ("=" + name).c_str()) != LUA_OK) {
        const char* message = lua_tostring(L, -1);
        error = message ? message : "unknown error";
    }
    lua_close(L);
    return error;
}

// Two comment lines ending the Lua file: the source's path, and the source line of each line of the Lua
// above them (0 for none), so that an error at a line of the Lua can be told at the line of the source.
std::string LineMap(std::string source, const std::vector<int>& lines)
{
    for (char& c : source)
        if (c == '\n' || c == '\r')
            c = '?';
    std::string map = "-- moonc source: " + source + "\n-- moonc lines: ";
    for (size_t i = 0; i < lines.size(); ++i)
        map += (i ? "," : "") + std::to_string(lines[i]);
    return map + "\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: moonc <file.moon> [<output.lua>]\n");
        return 2;
    }
    // The compiler ends with the program that started it, even one killed without a chance to say so.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const std::string source = argv[1];
    // Only a regular file is read: a pipe or a device would hold the compiler until written to.
    const int descriptor = open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    if (descriptor < 0 || fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fprintf(stderr, "%s:0: %s\n", source.c_str(),
                     descriptor < 0 ? "cannot read the file" : "cannot read the file: not a regular file");
        if (descriptor >= 0)
            close(descriptor);
        return 2;
    }
    std::string text;
    bool readFailed = false;
    char buffer[65536];
    while (true) {
        const ssize_t got = read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            readFailed = true;
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    close(descriptor);
    // An empty file is valid and compiles to an empty chunk; only a failed read is an error.
    if (readFailed) {
        std::fprintf(stderr, "%s:0: cannot read the file\n", source.c_str());
        return 2;
    }
    std::string lua;
    std::vector<int> lines;
    try {
        lua = moonc::CompileSource(text, &lines);
    } catch (const moonc::CompileError& e) {
        std::fprintf(stderr, "%s:%d: %s\n", source.c_str(), e.line, e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s:0: internal error: %s\n", source.c_str(), e.what());
        return 1;
    }
    const std::string rejected = CheckLua(lua, source);
    if (!rejected.empty()) {
        // Lua's own limits (locals, functions, nesting) are the file's size, not a fault of the compiler.
        const bool limit = rejected.find("overflow") != std::string::npos ||
                           rejected.find("too many") != std::string::npos ||
                           rejected.find("limit") != std::string::npos;
        std::fprintf(stderr, "%s:0: %s: %s\n", source.c_str(),
                     limit ? "the file goes past a limit of Lua" : "internal error: the Lua output does not load",
                     rejected.c_str());
        return 1;
    }
    lua += LineMap(source, lines);
    const std::string out = argc == 3 ? argv[2] : OutputPath(source);
    const std::string temp = out + ".tmp" + std::to_string(getpid());
    FILE* file = std::fopen(temp.c_str(), "wb");
    bool written = file && std::fwrite(lua.data(), 1, lua.size(), file) == lua.size();
    if (file && std::fclose(file) != 0)
        written = false;
    if (!written || std::rename(temp.c_str(), out.c_str()) != 0) {
        std::remove(temp.c_str());
        std::fprintf(stderr, "%s:0: cannot write %s\n", source.c_str(), out.c_str());
        return 3;
    }
    return 0;
}
