#include "script/LuaAPI_System.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <vector>

#include "core/Stream.h"
#include "core/Trace.h"
#include "script/LuaAPI.h"
#include "script/Safe_GameObject.h"
#include "script/ScriptVariables.h"

void (*StartupScriptHook)(const char* code) = nullptr;

LuaAPI_System* gLuaAPI = nullptr;

namespace {

// Empties the static script variables of the last run. A file of zero length is left alone, and so is
// one that does not hold a JSON object (a file is never lost).
void ClearStaticVariables()
{
    Stream stream("scripts/variables/StaticVars", StreamMode_SaveDir, true);
    if (!stream.IsValid())
        return;
    if (!stream.data.IsObject()) {
        Trace("[LuaAPI]: Static Variables file is not a JSON object; it was left as it is");
        return;
    }
    stream.data.SetObject();
    stream.Save();
    Trace("[LuaAPI]: Static Variables Cleared");
}

// The folder of compiled scripts, made only inside an existing "<save>/scripts".
void MakeScriptFolder()
{
    const std::string saveDir = GetSaveDirectory();
    if (saveDir.empty())
        return;
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(saveDir + "/scripts", ec))
        return;
    const std::string folder = saveDir + "/scripts/lua";
    fs::create_directories(folder, ec);
    if (ec)
        Trace("[LuaAPI]: Folder %s could not be created: %s", folder.c_str(), ec.message().c_str());
}

void RunStartupScript(const char* code)
{
    LuaAPI_System::RunString(code ? code : "");
}

void ReportScriptError(const std::string& message)
{
    AssertionFailed("false", "src/LuaAPI_System", 200, message);
}

// The line map moonc ends its Lua files with: the MoonScript source and the source line of each Lua line.
struct LineMap {
    std::filesystem::file_time_type written;
    std::string source;
    std::vector<int> lines;
};

// The map of a Lua file (read again when the file changed); no source when the file has none.
const LineMap& LineMapOf(const std::string& path)
{
    namespace fs = std::filesystem;
    static std::map<std::string, LineMap> maps;
    static const LineMap none;
    std::error_code error;
    const fs::file_time_type written = fs::last_write_time(path, error);
    if (error || !fs::is_regular_file(path, error) || fs::file_size(path, error) > (64u << 20) || error)
        return none;
    auto known = maps.find(path);
    if (known != maps.end() && known->second.written == written)
        return known->second;
    if (maps.size() > 256)
        maps.clear();
    LineMap& map = maps[path];
    map = LineMap{written, "", {}};
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string sourceMark = "\n-- moonc source: ", linesMark = "\n-- moonc lines: ";
    const size_t at = text.rfind(sourceMark);
    const size_t listAt = at == std::string::npos ? at : text.find(linesMark, at);
    if (listAt == std::string::npos)
        return map;
    map.source = text.substr(at + sourceMark.size(), listAt - at - sourceMark.size());
    for (size_t i = listAt + linesMark.size(); i < text.size() && text[i] != '\n';) {
        long value = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000000)
            value = value * 10 + (text[i++] - '0');
        map.lines.push_back(static_cast<int>(value));
        while (i < text.size() && text[i] != ',' && text[i] != '\n')
            ++i; // anything else in an entry is skipped
        if (i < text.size() && text[i] == ',')
            ++i;
    }
    return map;
}

// A Lua error of a file moonc wrote ("<lua>:<line>: message", the file as Lua names it, shortened to
// "...<end of the path>" when long) told at the MoonScript source's line: "<moon>:<line> (<lua>:<line>):
// message". Other messages are returned unchanged.
std::string AtSourceLine(const std::string& path, const std::string& message)
{
    for (size_t colon = message.find(':'); colon != std::string::npos; colon = message.find(':', colon + 1)) {
        size_t end = colon + 1;
        while (end < message.size() && std::isdigit(static_cast<unsigned char>(message[end])))
            ++end;
        if (end == colon + 1 || end >= message.size() || message[end] != ':' || end - colon > 9)
            continue;
        const std::string name = message.substr(0, colon);
        const bool named = name == path || (name.compare(0, 3, "...") == 0 && name.size() > 3 &&
                                            path.size() >= name.size() - 3 &&
                                            path.compare(path.size() - (name.size() - 3), name.size() - 3, name, 3) == 0);
        if (!named)
            return message;
        const LineMap& map = LineMapOf(path);
        const int luaLine = std::atoi(message.c_str() + colon + 1);
        if (map.source.empty() || luaLine < 1 || static_cast<size_t>(luaLine) > map.lines.size() ||
            map.lines[static_cast<size_t>(luaLine) - 1] < 1)
            return message;
        std::string rest = message.substr(end + 1);
        if (!rest.empty() && rest[0] == ' ')
            rest.erase(0, 1);
        return map.source + ":" + std::to_string(map.lines[static_cast<size_t>(luaLine) - 1]) + " (" +
               message.substr(0, end) + "): " + rest;
    }
    return message;
}

} // namespace

int LuaExceptionHandler(lua_State* L, const std::exception* error, const char* description)
{
    const std::string text = error ? error->what() : (description ? description : "");
    Trace("[LuaAPI] An Exception Occured: %s", text.c_str());
    lua_pushstring(L, description ? description : text.c_str());
    return 1;
}

LuaAPI_System::LuaAPI_System()
{
    if (gLuaAPI)
        return;
    gLuaAPI = this;
    StartupScriptHook = &RunStartupScript;
    // Each run of the scripting system reads the variable files afresh.
    ScriptVariables::ForgetCache();
    Safe_GameObject::ForgetToldMissing();
    ClearStaticVariables();
    MakeScriptFolder();
}

LuaAPI_System::~LuaAPI_System()
{
    if (gLuaAPI == this) {
        gLuaAPI = nullptr;
        if (StartupScriptHook == &RunStartupScript)
            StartupScriptHook = nullptr;
        ScriptVariables::ForgetCache();
    }
    state.Close();
}

void LuaAPI_System::Update(float)
{
    if (gLuaAPI == this)
        ScriptVariables::ForgetCache();
}

void LuaAPI_System::Init()
{
    state.OpenLibraries();
    state.SetExceptionHandler(&LuaExceptionHandler);
    if (state.IsOpen())
        RegisterLuaAPI(state);
    Trace("[LuaAPI]: Initialization Complete");
    if (gLuaAPI == this)
        ClearStaticVariables();
}

std::string LuaAPI_System::RunScriptFile(const std::string& path, const lua::Environment* environment)
{
    if (!gLuaAPI) {
        Trace("[LuaAPI]: No Lua state; script %s was not run", path.c_str());
        return "";
    }
    std::string error;
    if (!gLuaAPI->state.RunFile(path, environment, error))
        ReportScriptError(AtSourceLine(path, error));
    return "";
}

std::string LuaAPI_System::RunString(const std::string& code)
{
    if (!gLuaAPI) {
        Trace("[LuaAPI]: No Lua state; the code was not run");
        return "";
    }
    std::string error;
    if (!gLuaAPI->state.RunString(code, nullptr, error))
        ReportScriptError(error);
    return "";
}

std::shared_ptr<lua::Environment> LuaAPI_System::NewEnvironment()
{
    return gLuaAPI ? gLuaAPI->state.NewEnvironment() : nullptr;
}
