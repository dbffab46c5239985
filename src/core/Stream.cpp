/*
 * Loads a file chosen by mode and name into a Stream: raw text for the Text and Path modes, a
 * parsed rapidjson document for the others. The constructor resolves the path with GetPath and
 * reads it with ReadRegularFile. For some modes it then creates a missing file, and finally Parse
 * fills data, which is left null when the JSON is invalid or nested too deep. Most readers trace a
 * message and return a fallback when a field is missing or has the wrong type; tileset and tilemap
 * lookups can throw std::out_of_range. Writers change data in place through WriteValue and persist
 * it with Save, and StreamData is the tagged value passed to them.
 */
#include "core/Stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <system_error>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "core/AtomicFile.h"
#include "core/Trace.h"
#include "core/TraceLatch.h"

using rapidjson::Value;

// An assertion site in this file: reports with the line of the check and closes the trace log.
#define STREAM_ASSERT(expression, message) AssertionFailed(expression, "src/Stream", __LINE__, message)

// Uses the first non-empty of APPDATA, XDG_DATA_HOME, or HOME plus "/.local/share", then appends
// the fixed suffix. With none of them set it returns "", which GetPath treats as no path.
std::string GetSaveDirectory()
{
    static const char* const kSuffix = "/Quorvex/PemmetsDustrun";
    const char* appData = std::getenv("APPDATA");
    if (appData && *appData)
        return std::string(appData) + kSuffix;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg)
        return std::string(xdg) + kSuffix;
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::string(home) + "/.local/share" + kSuffix;
    return "";
}

namespace {

// A function-local static, so the reference it returns stays valid for the whole program when a
// Value& lookup finds nothing.
const Value& NullValue()
{
    static const Value null;
    return null;
}

// Maps a null C string to "", so names from callers can go straight into lookups and printf-style
// traces.
const char* Str(const char* s)
{
    return s ? s : "";
}

// Text and Path modes keep the file as raw text and are never parsed.
bool IsTextMode(int mode)
{
    return mode == StreamMode_Text || mode == StreamMode_Path;
}

// Data and SaveDir hold plain JSON, read by key without any tileset or tilemap rules.
bool IsPlainJsonMode(int mode)
{
    return mode == StreamMode_Data || mode == StreamMode_SaveDir;
}

// The member of an object value, or null when the value is not an object or lacks it.
const Value* Member(const Value& object, const char* key)
{
    if (!object.IsObject())
        return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Returns null for a null pointer, a non-array or an index past the end, so calls can nest without
// checks between them, as ReadTreasure does.
const Value* Element(const Value* array, uint32_t index)
{
    if (!array || !array->IsArray() || index >= array->Size())
        return nullptr;
    return &(*array)[index];
}

// Whichever numeric form rapidjson holds is converted to float; any non-number reads as 0.
float ToFloat(const Value& v)
{
    if (v.IsDouble())
        return static_cast<float>(v.GetDouble());
    if (v.IsInt())
        return static_cast<float>(v.GetInt());
    if (v.IsUint())
        return static_cast<float>(v.GetUint());
    if (v.IsInt64())
        return static_cast<float>(v.GetInt64());
    if (v.IsUint64())
        return static_cast<float>(v.GetUint64());
    return 0.0f;
}

// A JSON integer as itself; another number truncated when it fits in 32 bits; anything else 0.
int32_t ToInt(const Value& v)
{
    if (v.IsInt())
        return v.GetInt();
    if (v.IsNumber()) {
        const double d = v.GetDouble();
        // The range check guards the cast, because converting an out-of-range double to int is
        // undefined. For example, 3.9 gives 3, and 5e9 fails the check and gives 0.
        if (d >= std::numeric_limits<int32_t>::min() && d <= std::numeric_limits<int32_t>::max())
            return static_cast<int32_t>(d);
    }
    return 0;
}

std::string ToString(const Value& v)
{
    return v.IsString() ? std::string(v.GetString(), v.GetStringLength()) : std::string();
}

// A bool value, or an integer above 0.
bool ToBoolLoose(const Value& v)
{
    // Every signed integer passes IsInt64, so -1 is false and 1 is true. Only unsigned values
    // above the int64 range reach the second test, and a double such as 1.5 is false.
    if (v.IsInt64())
        return v.GetInt64() > 0;
    if (v.IsUint64())
        return v.GetUint64() > 0;
    return v.IsTrue();
}

void TraceNoField(const char* name)
{
    Trace("Error! No field exists with name '%s'", Str(name));
}

// Every element of a JSON array, converted one by one.
template <typename T, typename Convert>
std::vector<T> ConvertElements(const Value& array, Convert convert)
{
    std::vector<T> result;
    result.reserve(array.Size());
    // GetArray requires an array, so every caller checks IsArray before converting.
    for (const Value& element : array.GetArray())
        result.push_back(convert(element));
    return result;
}

void ReplaceBackslashes(std::string& path)
{
    // Turns backslashes into slashes, because the constructor and Made split a folder from its
    // file at the last '/'.
    for (char& c : path)
        if (c == '\\')
            c = '/';
}

// Save files that could not be made, and folders that could not be made with the cause: a script may
// ask for one every frame, so each is told when the condition begins, and again only after that file
// was opened in between.
TraceLatch& Unmade()
{
    // One latch, built on first use and shared by every Stream.
    static TraceLatch latch;
    return latch;
}

std::string StreamKey(const std::string& path)
{
    return "stream:" + path;
}

// The NUL ends the folder name before TraceUnableToCreateFolder appends the reason. A prefix match
// on "folder:a/b\0" therefore catches every reason for "a/b" but never one for "a/bc".
std::string FolderKey(const std::string& folder)
{
    return std::string("folder:") + folder + '\0';
}

void PrintUnableToCreate(const std::string& path)
{
    // Begins decides whether this failure is new; fflush makes the line appear at once even when
    // stdout is buffered.
    if (!Unmade().Begins(StreamKey(path)))
        return;
    std::printf("Unable to create stream\n");
    std::fflush(stdout);
}

void TraceUnableToCreateFolder(const std::string& folder, const std::string& why)
{
    if (Unmade().Begins(FolderKey(folder) + why))
        Trace("Unable to create folder %s: %s", folder.c_str(), why.c_str());
}

// The save file at path was opened: its lines (and its folder's) are told again when it next fails.
void Made(const std::string& path)
{
    TraceLatch& latch = Unmade();
    // Skips building keys and scanning in the usual case where nothing has failed.
    if (latch.Empty())
        return;
    latch.Ends(StreamKey(path));
    // Example: opening "/h/s/game.json" ends "stream:/h/s/game.json" and every key beginning
    // "folder:/h/s\0", whatever reason follows.
    const std::string folder = FolderKey(path.substr(0, path.find_last_of('/')));
    latch.EndIf([&](const std::string& key) { return key.compare(0, folder.size(), folder) == 0; });
}

// Creates a missing file holding an empty JSON object, durably (see AtomicFile). A file that is there
// but could not be read is never replaced, and a missing folder is not created here.
bool WriteNewObjectFile(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path target(AtomicFile::ResolveLinks(path));
    // An error from exists() counts as the file being there, so a path that cannot be checked is
    // never written.
    if (std::filesystem::exists(target, ec) || ec)
        return false;
    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
        return false;
    return AtomicFile::Write(path, "{\n}");
}

// How deeply a JSON text may nest arrays and objects.
constexpr int MAX_NESTING = 256;

// The deepest nesting of arrays and objects in a JSON text (brackets inside strings do not count).
int NestingDepth(const std::string& json)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            // Example: {"a":[1,"]"]} reaches depth 2, because the "]" inside the string is
            // ignored.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

// ---- Construction, paths and saving ------------------------------------------------------------------

Stream::Stream(const char* name_, int mode_, bool createIfMissing_)
    : name(Str(name_)), createIfMissing(createIfMissing_), mode(mode_)
{
    const std::string path = GetPath();
    if (path.empty())
        return;  // an unknown mode, or mode 4 without a save directory

    // Outside SaveDir, only Data with createIfMissing makes a missing file. JSON modes then parse
    // whether or not the read worked, and a failed parse leaves data null.
    if (mode != StreamMode_SaveDir) {
        bool opened = ReadFile(path);
        if (!opened && mode == StreamMode_Data && createIfMissing) {
            // The folder is not created here: when it is missing, the stream stays invalid.
            if (WriteNewObjectFile(path))
                ReadFile(path);
            else
                NotMade();
        }
        if (!IsTextMode(mode))
            Parse();
        return;
    }

    // A successful read ends any latched failure lines for this file and its folder, so a later
    // failure is told again.
    if (ReadFile(path)) {
        Made(path);
        Parse();
        return;
    }
    // Without createIfMissing, a missing save file only prints the failure line, once per episode.
    if (!createIfMissing) {
        PrintUnableToCreate(path);
        return;
    }
    const std::string folder = path.substr(0, path.find_last_of('/'));
    std::error_code ec;
    // The error_code overload reports failure instead of throwing, and an existing folder is not
    // an error.
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        TraceUnableToCreateFolder(folder, ec.message());
        PrintUnableToCreate(path);
        NotMade();
        return;
    }
    // When the new file was written but cannot be read back, problem keeps ReadFile's reason and
    // the failure line is printed.
    if (!WriteNewObjectFile(path)) {
        NotMade();
    } else if (ReadFile(path)) {
        Made(path);
        Parse();
        return;
    }
    PrintUnableToCreate(path);
}

void Stream::NotMade()
{
    // A file that is there but can't be read keeps its own reason.
    if (problem == "it does not exist")
        problem = "it does not exist and could not be made";
}

// Example: name "maps\\one" in TileMap mode gives AssetDataPath + "tilemaps/maps/one.json" with
// every backslash, including any in the prefix, turned to '/'. An unknown mode gives "", which the
// constructor and Save treat as no file.
std::string Stream::GetPath() const
{
    std::string path;
    switch (mode) {
    case StreamMode_Data: path = AssetDataPath + name + ".json"; break;
    case StreamMode_Text: path = AssetDataPath + name; break;
    case StreamMode_Tileset: path = AssetDataPath + "tilesets/" + name + ".json"; break;
    case StreamMode_TileMap: path = AssetDataPath + "tilemaps/" + name + ".json"; break;
    case StreamMode_SaveDir: {
        const std::string saveDir = GetSaveDirectory();
        if (saveDir.empty())
            return "";  // never a path at the filesystem root
        path = saveDir + "/" + name + ".json";
        break;
    }
    case StreamMode_Path: path = name; break;
    default: return "";
    }
    ReplaceBackslashes(path);
    return path;
}

namespace {

// Why a path that stat refused (with error) names no file to read.
std::string WhyNotThere(const std::string& path, int error)
{
    struct stat info {};
    // An ENOENT from stat can also come from a link whose target is missing; lstat on the link
    // itself tells that case apart from an absent name.
    if (error == ENOENT && ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
        return "it is a link to nothing";
    if (error == ENOENT)
        return "it does not exist";
    if (error == ELOOP)
        return "it is a loop of links";
    return std::strerror(error);
}

} // namespace

// Clears problem first, so it is empty on success, and assigns text only after a complete read.
// O_NONBLOCK keeps the open from waiting on a pipe that appears after the stat check.
bool ReadRegularFile(const std::string& path, std::string& text, std::string& problem)
{
    // Only a regular file is read: a pipe or a device could keep the game waiting for ever.
    problem.clear();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        problem = WhyNotThere(path, errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
        return false;
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        problem = WhyNotThere(path, errno);
        return false;
    }
    // The name may have been given to something else between the look and the open.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        problem = "it is not a regular file";
        return false;
    }
    std::string content;
    char buffer[65536];
    // Reads to end of file, retrying on EINTR. Any other read error returns false and leaves text
    // as it was.
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got > 0) {
            content.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            problem = std::strerror(errno);
            ::close(descriptor);
            return false;
        }
    }
    ::close(descriptor);
    text = std::move(content);
    return true;
}

// True only when stat succeeds and the path is something other than a regular file; a missing path
// gives false.
bool IsNotRegularFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
}

// Fills the members text and problem.
bool Stream::ReadFile(const std::string& path)
{
    return ReadRegularFile(path, text, problem);
}

void Stream::Parse()
{
    // The parser and the writer recurse once per level: a file nested deeper than any data needs
    // would exhaust the stack, so it is refused like any other invalid JSON.
    if (NestingDepth(text) > MAX_NESTING) {
        Trace("Stream %s is nested more than %d levels deep; it is not read", name.c_str(), MAX_NESTING);
        data.SetNull();
        return;
    }
    data.Parse(text.c_str(), text.size());
    // A null data has no members, so every reader falls back and Save refuses to write.
    if (data.HasParseError())
        data.SetNull();
}

bool Stream::Save()
{
    // Only a JSON object is written: a file that held invalid JSON stays as it was.
    if (!data.IsObject())
        return false;
    const std::string path = GetPath();
    if (path.empty())
        return false;
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    if (!data.Accept(writer)) {
        Trace("Stream %s was not saved: it holds a number that JSON cannot store", name.c_str());
        return false;
    }
    // Written whole or not at all: a full disk or a missing folder leaves the old file as it was.
    return AtomicFile::Write(path, buffer.GetString(), buffer.GetSize());
}

// ---- Lookups ------------------------------------------------------------------------------------------

const Value* Stream::Root(const char* fieldName) const
{
    // Null when data is not an object (for example after a failed parse) or lacks the key, so all
    // readers degrade to their fallback values.
    return Member(data, Str(fieldName));
}

// Example: ("items", 2, "cost") gives data.items[2].cost, or null at the first step that is
// missing.
const Value* Stream::ElementField(const char* arrayName, uint32_t index, const char* fieldName) const
{
    const Value* element = Element(Root(arrayName), index);
    return element ? Member(*element, Str(fieldName)) : nullptr;
}

void Stream::CheckTilesArray()
{
    // Only traces; the lookup goes on.
    const Value* tiles = Root(TS_Tiles.c_str());
    if (!tiles || !tiles->IsArray())
        Trace("Tiles is not an array");
}

const Value& Stream::TilesetLookup(const char* arrayName, uint32_t id, const char* fieldName,
                                   uint32_t propertyIndex)
{
    static const char* const kFail = "Contains no index at id ";
    const std::string array = Str(arrayName);
    const char* field = Str(fieldName);

    CheckTilesArray();
    // "columns" returns the root member, whatever id, field and property index were given.
    if (array == "columns") {
        const Value* columns = Root("columns");
        return columns ? *columns : NullValue();
    }
    const Value* tiles = Root(TS_Tiles.c_str());
    if (!tiles || !tiles->IsArray() || tiles->Empty())
        throw std::out_of_range(kFail);

    for (const Value& element : tiles->GetArray()) {
        const Value* elementId = Member(element, TS_TilesID.c_str());
        if (!elementId) {
            Trace("STREAM::TILESET::ERROR::Missing element id in tiles array");
            continue;
        }
        // The id must be stored as an integer: 7 matches id 7, but 7.0 is stored as a double and
        // never matches.
        if (!elementId->IsInt64() || elementId->GetInt64() != static_cast<int64_t>(id))
            continue;
        if (array == TS_Objects) {
            const Value* objects = nullptr;
            if (const Value* group = Member(element, TS_ObjectGroup.c_str()))
                objects = Member(*group, TS_Objects.c_str());
            // A matching tile without objectgroup.objects is skipped, so a later tile with the
            // same id can still answer.
            if (!objects)
                continue;
            if (const Value* first = Element(objects, 0))
                if (const Value* value = Member(*first, field))
                    return *value;
            Trace("ERROR: FieldName %s does not exist ", field);
            throw std::out_of_range(kFail);
        }
        if (array == TS_Properties) {
            if (const Value* property = Element(Member(element, TS_Properties.c_str()), propertyIndex))
                if (const Value* value = Member(*property, field))
                    return *value;
            Trace("ERROR: FieldName %s does not exist ", field);
            throw std::out_of_range(kFail);
        }
    }
    // Also reached when no tile has the id, or when the array name is neither the objects nor the
    // properties name.
    throw std::out_of_range(kFail);
}

const Value& Stream::TileMapLookup(const char* arrayName, uint32_t index, const char* fieldName)
{
    const std::string array = Str(arrayName);
    const char* field = Str(fieldName);

    if (!HasMember("layers"))
        Trace("Stream could not find fieldName \"layers \" when reading TileMap.");

    // These four names are read straight from the root and ignore index and field.
    if (array == "tileheight" || array == "tilewidth" || array == "width" || array == "height") {
        const Value* value = Root(array.c_str());
        return value ? *value : NullValue();
    }
    if (array == "tilesets") {
        const Value* tilesets = Root("tilesets");
        const uint32_t count = tilesets && tilesets->IsArray() ? tilesets->Size() : 0;
        if (index >= count)
            throw std::out_of_range("The object index is out of bounds");
        // index < count implies count > 0, so tilesets is a non-null array here.
        const Value* value = Member((*tilesets)[index], field);
        return value ? *value : NullValue();
    }
    if (array == "layers") {
        const Value* layers = Root("layers");
        const uint32_t count = layers && layers->IsArray() ? layers->Size() : 0;
        for (uint32_t i = 0; i < count; ++i) {
            const Value& layer = (*layers)[i];
            // Layers up to and including index must carry the id member. A layer without it goes
            // to STREAM_ASSERT and is skipped, even when it is the one asked for, and then the
            // throw after the loop follows. Layers after index are never visited.
            if (!Member(layer, TS_TilesID.c_str())) {
                STREAM_ASSERT("layersArray[i].HasMember(TS_TilesID.c_str())",
                              std::to_string(i) + "<- Missing tile id at index. File name: " + name);
                continue;
            }
            if (i != index)
                continue;
            if (const Value* value = Member(layer, field))
                return *value;
            Trace("Layers index %i does not have fieldName %s", static_cast<int>(index), field);
            STREAM_ASSERT("layersArray[i].HasMember(fieldName)", "");
            return NullValue();
        }
        throw std::out_of_range("The fieldName " + array + " does not exist at given index.");
    }
    throw std::out_of_range("The objectName " + array + " does not exist.");
}

bool Stream::HasMember(const char* fieldName) const
{
    return Root(fieldName) != nullptr;
}

// Looks one level deep; a root member that is not an object counts as having no fields.
bool Stream::HasMember(const char* objectName, const char* fieldName) const
{
    const Value* object = Root(objectName);
    return object && Member(*object, Str(fieldName));
}

bool Stream::HasValue(const char* objectName, const char* fieldName, ValueKind kind) const
{
    const Value* object = Root(objectName);
    const Value* value = object ? Member(*object, Str(fieldName)) : nullptr;
    if (!value)
        return false;
    // Int needs a 32-bit integer, so 2.5 or 5e9 passes Number but fails Int. A missing value
    // returns false without a trace.
    const bool fits = (kind == ValueKind::Number && value->IsNumber()) || (kind == ValueKind::Int && value->IsInt()) ||
                      (kind == ValueKind::String && value->IsString()) || (kind == ValueKind::Bool && value->IsBool());
    if (!fits)
        Trace("%s: \"%s\" has the wrong type and is ignored", Str(objectName), Str(fieldName));
    return fits;
}

bool Stream::AssertField(const char* fieldName)
{
    if (HasMember(fieldName))
        return true;
    TraceNoField(fieldName);
    return false;
}

bool Stream::AssertField(const char* objectName, const char* objectField)
{
    const Value* object = Root(objectName);
    // An array or scalar under objectName fails the same way as a missing one.
    if (!object || !object->IsObject()) {
        Trace("Error! No object exists with name '%s'", Str(objectName));
        return false;
    }
    if (!Member(*object, Str(objectField))) {
        Trace("Error! Object has no field with name '%s'", Str(objectField));
        return false;
    }
    return true;
}

// ---- Integer readers ------------------------------------------------------------------------------------

int32_t Stream::ReadInt(const char* fieldName)
{
    // Plain modes and Tileset need a root number, so a string such as "5" traces and reads 0.
    // TileMap accepts any type through AssertField, and ToInt turns a non-number into 0.
    if (IsPlainJsonMode(mode) || mode == StreamMode_Tileset) {
        const Value* value = Root(fieldName);
        if (!value || !value->IsNumber()) {
            TraceNoField(fieldName);
            return 0;
        }
        return ToInt(*value);
    }
    if (mode == StreamMode_TileMap) {
        if (!AssertField(fieldName)) {
            STREAM_ASSERT("AssertField(fieldName)", "");
            return 0;
        }
        return ToInt(*Root(fieldName));
    }
    return 0;
}

int32_t Stream::ReadInt(const char* objectName, const char* fieldName)
{
    if (IsPlainJsonMode(mode)) {
        const Value* object = Root(objectName);
        if (!object || !object->IsObject()) {
            Trace("ERROR! No object exists with name '%s'", Str(objectName));
            return 0;
        }
        const Value* value = Member(*object, Str(fieldName));
        if (!value || !value->IsNumber()) {
            Trace("ERROR! Object has no field exists with name '%s'", Str(fieldName));
            return 0;
        }
        return ToInt(*value);
    }
    // In Tileset mode objectName is the tile array name and the tile id is 0. In TileMap mode the
    // lookup may throw after the assertion.
    if (mode == StreamMode_Tileset)
        return ToInt(TilesetLookup(objectName, 0, fieldName, 0));
    if (mode == StreamMode_TileMap) {
        if (!AssertField(objectName, fieldName))
            STREAM_ASSERT("AssertField(objectName, objectField)", "");
        return ToInt(TileMapLookup(objectName, 0, fieldName));
    }
    return 0;
}

// Returns -1 for modes with no rule, but 0 for a missing field. In Tileset mode, index is a tile
// id, not a position.
int32_t Stream::ReadInt(const char* arrayName, uint32_t index, const char* fieldName)
{
    if (IsPlainJsonMode(mode)) {
        const Value* value = ElementField(arrayName, index, fieldName);
        return value ? ToInt(*value) : 0;
    }
    if (mode == StreamMode_Tileset) {
        CheckTilesArray();
        return ToInt(TilesetLookup(arrayName, index, fieldName, 0));
    }
    if (mode == StreamMode_TileMap)
        return ToInt(TileMapLookup(arrayName, index, fieldName));
    return -1;
}

// ---- Float readers --------------------------------------------------------------------------------------

float Stream::ReadFloat(const char* fieldName)
{
    // TileMap, Text and Path give 0 here; there is no TileMap rule for floats.
    if (IsPlainJsonMode(mode) || mode == StreamMode_Tileset) {
        const Value* value = Root(fieldName);
        if (!value || !value->IsNumber()) {
            TraceNoField(fieldName);
            return 0.0f;
        }
        return ToFloat(*value);
    }
    return 0.0f;
}

float Stream::ReadFloat(const char* objectName, const char* fieldName)
{
    if (IsPlainJsonMode(mode)) {
        const Value* object = Root(objectName);
        if (!object || !object->IsObject()) {
            TraceNoField(objectName);
            return 0.0f;
        }
        const Value* value = Member(*object, Str(fieldName));
        if (!value || !value->IsNumber()) {
            Trace("Error!  Object has no field with name '%s'", Str(fieldName));
            return 0.0f;
        }
        return ToFloat(*value);
    }
    // Forwards to the indexed overload with tile id 0.
    if (mode == StreamMode_Tileset)
        return ReadFloat(objectName, 0u, fieldName);
    return 0.0f;
}

float Stream::ReadFloat(const char* arrayName, uint32_t index, const char* fieldName)
{
    if (IsPlainJsonMode(mode)) {
        const Value* value = ElementField(arrayName, index, fieldName);
        return value ? ToFloat(*value) : 0.0f;
    }
    if (mode == StreamMode_Tileset) {
        CheckTilesArray();
        return ToFloat(TilesetLookup(arrayName, index, fieldName, 0));
    }
    // -1 for TileMap, Text and Path modes.
    return -1.0f;
}

// Example: ("Light", "Dir", 1) reads Light.Dir[1]. The result is -1 outside plain modes and 0 when
// any step is missing.
float Stream::ReadFloatAt(const char* objectName, const char* fieldName, uint32_t index)
{
    if (!IsPlainJsonMode(mode))
        return -1.0f;
    const Value* object = Root(objectName);
    const Value* value = object ? Element(Member(*object, Str(fieldName)), index) : nullptr;
    return value ? ToFloat(*value) : 0.0f;
}

// Reads FogColor[index], or 0 when the array or element is missing.
float Stream::ReadFogColor(uint32_t index)
{
    if (!IsPlainJsonMode(mode))
        return 0.0f;
    const Value* value = Element(Root("FogColor"), index);
    return value ? ToFloat(*value) : 0.0f;
}

// Reads Treasure[i][j]; the nested Element calls turn a missing row or column into 0.
float Stream::ReadTreasure(uint32_t i, uint32_t j)
{
    if (!IsPlainJsonMode(mode))
        return -1.0f;
    const Value* value = Element(Element(Root("Treasure"), i), j);
    return value ? ToFloat(*value) : 0.0f;
}

// ---- String readers -------------------------------------------------------------------------------------

std::string Stream::ReadString(const char* fieldName)
{
    if (IsPlainJsonMode(mode) || mode == StreamMode_Tileset) {
        const Value* value = Root(fieldName);
        if (!value || !value->IsString()) {
            TraceNoField(fieldName);
            return "";
        }
        return ToString(*value);
    }
    // Any member type passes, but ToString gives "" for a non-string.
    if (mode == StreamMode_TileMap) {
        const Value* value = Root(fieldName);
        if (!value) {
            STREAM_ASSERT("data.HasMember(fieldName)", "No fieldname found with given name ");
            return "";
        }
        return ToString(*value);
    }
    // Text and Path modes return the whole file, whatever fieldName is.
    return IsTextMode(mode) ? text : "";
}

std::string Stream::ReadString(const char* objectName, const char* fieldName)
{
    if (IsPlainJsonMode(mode)) {
        const Value* object = Root(objectName);
        if (!object || !object->IsObject()) {
            Trace("Error! No object exists with name '%s'", Str(objectName));
            return "";
        }
        const Value* value = Member(*object, Str(fieldName));
        if (!value || !value->IsString()) {
            Trace("Error! Object %s has no field with name '%s'", Str(objectName), Str(fieldName));
            return "";
        }
        return ToString(*value);
    }
    // Forwards with index 0. After this, Text mode returns the file text, but Path mode returns ""
    // here, unlike the single-name overload.
    if (mode == StreamMode_Tileset || mode == StreamMode_TileMap)
        return ReadString(objectName, 0u, fieldName);
    return mode == StreamMode_Text ? text : "";
}

std::string Stream::ReadString(const char* arrayName, uint32_t index, const char* fieldName, uint32_t subIndex)
{
    // All ones means the field itself is the string; any other value treats the field as an array
    // and picks that element. Example: ("Items", 1, "tags", 0) reads Items[1].tags[0]. In Tileset
    // mode subIndex becomes the property index, with the no-subindex value meaning property 0.
    constexpr uint32_t kNoSubIndex = 0xFFFFFFFFu;
    if (IsPlainJsonMode(mode)) {
        const Value* value = ElementField(arrayName, index, fieldName);
        if (value && subIndex != kNoSubIndex)
            value = Element(value, subIndex);
        return value ? ToString(*value) : "";
    }
    if (mode == StreamMode_Tileset)
        return ToString(TilesetLookup(arrayName, index, fieldName, subIndex == kNoSubIndex ? 0 : subIndex));
    if (mode == StreamMode_TileMap)
        return ToString(TileMapLookup(arrayName, index, fieldName));
    return IsTextMode(mode) ? text : "";
}

// ---- Bool readers ---------------------------------------------------------------------------------------

bool Stream::ReadBool(const char* fieldName)
{
    // Plain modes and Tileset need a real bool, so 1 traces and reads false.
    if (IsPlainJsonMode(mode) || mode == StreamMode_Tileset) {
        const Value* value = Root(fieldName);
        if (!value || !value->IsBool()) {
            TraceNoField(fieldName);
            return false;
        }
        return value->IsTrue();
    }
    // TileMap accepts any member type, but only true reads as true.
    if (mode == StreamMode_TileMap) {
        const Value* value = Root(fieldName);
        if (!value) {
            STREAM_ASSERT("data.HasMember(fieldName)", "Field name not found");
            return false;
        }
        return value->IsTrue();
    }
    return false;
}

bool Stream::ReadBool(const char* objectName, const char* fieldName)
{
    if (IsPlainJsonMode(mode)) {
        const Value* object = Root(objectName);
        if (!object || !object->IsObject()) {
            Trace("Error! No object exists with name '%s'", Str(objectName));
            return false;
        }
        const Value* value = Member(*object, Str(fieldName));
        if (!value || !value->IsBool()) {
            Trace("Error! Object has no field with name '%s'", Str(fieldName));
            return false;
        }
        return value->IsTrue();
    }
    // Forwards with index 0 to the indexed overload.
    if (mode == StreamMode_Tileset || mode == StreamMode_TileMap)
        return ReadBool(objectName, 0u, fieldName);
    return false;
}

bool Stream::ReadBool(const char* arrayName, uint32_t index, const char* fieldName)
{
    if (IsPlainJsonMode(mode)) {
        const Value* value = ElementField(arrayName, index, fieldName);
        if (!value) {
            TraceNoField(fieldName);
            return false;
        }
        // Looser than the other bool readers here: an integer above 0 also counts as true.
        return ToBoolLoose(*value);
    }
    if (mode == StreamMode_Tileset)
        return ToBoolLoose(TilesetLookup(arrayName, index, fieldName, 0));
    if (mode == StreamMode_TileMap)
        return TileMapLookup(arrayName, index, fieldName).IsTrue();
    return false;
}

// ---- Array readers --------------------------------------------------------------------------------------

std::vector<int32_t> Stream::ReadIntArray(const char* fieldName)
{
    // Data mode only, not SaveDir. Non-number elements become 0 and keep their positions.
    if (mode != StreamMode_Data)
        return {};
    const Value* array = Root(fieldName);
    if (!array || !array->IsArray()) {
        TraceNoField(fieldName);
        return {};
    }
    return ConvertElements<int32_t>(*array, ToInt);
}

// Data mode only; non-number elements become 0.
std::vector<float> Stream::ReadFloatArray(const char* fieldName)
{
    if (mode != StreamMode_Data)
        return {};
    const Value* array = Root(fieldName);
    if (!array || !array->IsArray()) {
        TraceNoField(fieldName);
        return {};
    }
    return ConvertElements<float>(*array, ToFloat);
}

// Both plain modes; non-string elements become "".
std::vector<std::string> Stream::ReadStringArray(const char* fieldName)
{
    if (!IsPlainJsonMode(mode))
        return {};
    const Value* array = Root(fieldName);
    if (!array || !array->IsArray()) {
        STREAM_ASSERT("false", std::string("Error! No field exists with name '") + Str(fieldName) + "'");
        return {};
    }
    return ConvertElements<std::string>(*array, ToString);
}

std::vector<Vector4f> Stream::ReadVector4fArray(const char* fieldName)
{
    if (!IsPlainJsonMode(mode))
        return {};
    const Value* array = Root(fieldName);
    if (!array || !array->IsArray()) {
        STREAM_ASSERT("false", std::string("Error! No field exists with name '") + Str(fieldName) + "'");
        return {};
    }
    // Each element is read as [x, y]; a missing or non-array element gives 0 for the parts it
    // lacks.
    return ConvertElements<Vector4f>(*array, [](const Value& element) {
        const Value* x = Element(&element, 0);
        const Value* y = Element(&element, 1);
        return Vector4f(x ? ToFloat(*x) : 0.0f, y ? ToFloat(*y) : 0.0f);
    });
}

// Works in any JSON mode, since it only uses Root. A 32-bit integer gives Int and a double within
// the largest finite float gives Float. A missing field, a wider integer, a larger double, an
// array, an object or null gives the default Int 0.
Stream::StreamData Stream::ReadData(const char* fieldName)
{
    const Value* value = Root(fieldName);
    if (!value)
        return StreamData();
    if (value->IsInt())
        return StreamData(static_cast<int32_t>(value->GetInt()));
    if (value->IsDouble() && std::fabs(value->GetDouble()) <= 3.4028234e38)
        return StreamData(static_cast<float>(value->GetDouble()));
    if (value->IsBool())
        return StreamData(value->GetBool());
    if (value->IsString())
        return StreamData(ToString(*value));
    return StreamData();
}

// ---- Writers --------------------------------------------------------------------------------------------

namespace {

using Allocator = rapidjson::Document::AllocatorType;

// An existing key is replaced in place, keeping member order. A new key is copied into the
// allocator, and AddMember moves value out.
void SetMember(Value& object, const char* key, Value&& value, Allocator& allocator)
{
    auto it = object.FindMember(key);
    if (it != object.MemberEnd())
        it->value = std::move(value);
    else
        object.AddMember(Value(key, allocator), value, allocator);
}

// Copies with an explicit length, so embedded NULs survive, and into the document allocator, so
// the value outlives s.
Value CopyString(const std::string& s, Allocator& allocator)
{
    return Value(s.c_str(), static_cast<rapidjson::SizeType>(s.size()), allocator);
}

// Sets the audio-event members of an object value (keeping any other members it has).
void WriteAudioEvent(Value& target, const AudioEvent& event, Allocator& allocator)
{
    // A non-object target loses its old value and becomes an empty object.
    if (!target.IsObject())
        target.SetObject();
    SetMember(target, "audioEventType", CopyString(event.GetTypeName(), allocator), allocator);
    SetMember(target, "audioEventID", CopyString(event.audioEventID, allocator), allocator);
    SetMember(target, "loopedEvent", Value(event.loopedEvent), allocator);
    SetMember(target, "eventStartTrigger", CopyString(event.GetStartTriggerName(), allocator), allocator);
    SetMember(target, "eventStopTrigger", CopyString(event.GetStopTriggerName(), allocator), allocator);
    SetMember(target, "spatializedEvent", Value(event.spatializedEvent), allocator);
    SetMember(target, "parameterValue", Value(static_cast<double>(event.parameterValue)), allocator);
    SetMember(target, "audioParameterID", CopyString(event.audioParameterID, allocator), allocator);
}

// Writes components 0 to 3, widened to double.
Value Vector4fArray(const Vector4f& v, Allocator& allocator)
{
    Value array(rapidjson::kArrayType);
    for (int i = 0; i < 4; ++i)
        array.PushBack(Value(static_cast<double>(v[i])), allocator);
    return array;
}

} // namespace

// Overwrites target with the JSON form of value, allocating from data, so target must live in data
// or be moved into it.
void Stream::WriteValue(Value& target, const StreamData& value)
{
    Allocator& allocator = data.GetAllocator();
    switch (value.GetType()) {
    case StreamDataType::Int: target.SetInt(value.GetInt()); break;
    case StreamDataType::Float: target.SetDouble(static_cast<double>(value.GetFloat())); break;
    case StreamDataType::Bool: target.SetBool(value.GetBool()); break;
    case StreamDataType::Vector4f: target = Vector4fArray(value.GetVector4f(), allocator); break;
    case StreamDataType::String: target = CopyString(value.GetString(), allocator); break;
    case StreamDataType::IntList:
        target.SetArray();
        for (int32_t i : value.GetIntArray())
            target.PushBack(Value(i), allocator);
        break;
    // Same int32 source as IntList, stored as rapidjson int64 values; when written out, both print
    // the same digits.
    case StreamDataType::IntList64:
        target.SetArray();
        for (int32_t i : value.GetIntArray())
            target.PushBack(Value(static_cast<int64_t>(i)), allocator);
        break;
    case StreamDataType::FloatList:
        target.SetArray();
        for (float f : value.GetFloatArray())
            target.PushBack(Value(static_cast<double>(f)), allocator);
        break;
    case StreamDataType::Vector4fList:
        target.SetArray();
        for (const Vector4f& v : value.GetVector4fArray())
            target.PushBack(Vector4fArray(v, allocator), allocator);
        break;
    case StreamDataType::StringList:
        target.SetArray();
        for (const std::string& s : value.GetStringArray())
            target.PushBack(CopyString(s, allocator), allocator);
        break;
    case StreamDataType::AudioEvent: WriteAudioEvent(target, value.GetAudioEvent(), allocator); break;
    case StreamDataType::AudioEventList:
        target.SetArray();
        // Null entries are skipped, so the array can be shorter than the list.
        for (const AudioEvent* event : value.GetAudioEventArray()) {
            if (!event)
                continue;
            Value object(rapidjson::kObjectType);
            WriteAudioEvent(object, *event, allocator);
            target.PushBack(object, allocator);
        }
        break;
    }
}

void Stream::WriteData(const char* fieldName, StreamData value)
{
    // Checked before writing: adding a missing member goes through AddField, which already saves,
    // so only an in-place change needs this Save. A missing member with createIfMissing off
    // changes nothing and saves nothing.
    const bool existed = HasMember(fieldName);
    WriteMember(std::move(value), Str(fieldName), "");
    if (existed)
        Save();
}

void Stream::WriteMember(StreamData value, std::string memberName, std::string field)
{
    if (!data.IsObject())
        return;
    auto it = data.FindMember(memberName.c_str());
    // An empty field means the root member itself. In-place writes here do not save.
    if (field.empty()) {
        if (it != data.MemberEnd())
            WriteValue(it->value, value);
        else if (createIfMissing)
            AddField(memberName.c_str(), std::move(value));
        return;
    }
    // A missing member or a missing field both fall through to AddObjectField when createIfMissing
    // is set.
    if (it != data.MemberEnd()) {
        if (!it->value.IsObject())
            return;  // not an object: there is no field to write into, and it is not replaced
        auto fieldIt = it->value.FindMember(field.c_str());
        if (fieldIt != it->value.MemberEnd()) {
            WriteValue(fieldIt->value, value);
            return;
        }
    }
    if (createIfMissing)
        AddObjectField(memberName.c_str(), field.c_str(), std::move(value));
}

// WriteMember reaches this only after FindMember found no such key, because AddMember appends
// without searching. The change is saved at once.
void Stream::AddField(const char* fieldName, StreamData value)
{
    if (!data.IsObject())
        return;
    Value member;
    WriteValue(member, value);
    data.AddMember(Value(Str(fieldName), data.GetAllocator()), member, data.GetAllocator());
    Save();
}

void Stream::AddObjectField(const char* objectName, const char* fieldName, StreamData value)
{
    if (!data.IsObject())
        return;
    // Searched again after adding, because AddMember can reallocate the member storage and
    // invalidate earlier iterators.
    auto it = data.FindMember(Str(objectName));
    if (it == data.MemberEnd()) {
        data.AddMember(Value(Str(objectName), data.GetAllocator()), Value(rapidjson::kObjectType),
                       data.GetAllocator());
        it = data.FindMember(Str(objectName));
    }
    if (!it->value.IsObject())
        return;
    Value member;
    WriteValue(member, value);
    it->value.AddMember(Value(Str(fieldName), data.GetAllocator()), member, data.GetAllocator());
    Save();
}

// Only replaces an existing field of MenuObjects[index], and only for Float and String values;
// every other type is ignored, and nothing is saved.
void Stream::WriteMenuObjectField(unsigned index, const char* fieldName, StreamData value)
{
    if (!data.IsObject())
        return;
    auto menuObjects = data.FindMember("MenuObjects");
    if (menuObjects == data.MemberEnd() || !menuObjects->value.IsArray() || index >= menuObjects->value.Size())
        return;
    Value& element = menuObjects->value[index];
    if (!element.IsObject())
        return;
    auto it = element.FindMember(Str(fieldName));
    if (it == element.MemberEnd())
        return;
    if (value.GetType() == StreamDataType::Float)
        it->value.SetDouble(static_cast<double>(value.GetFloat()));
    else if (value.GetType() == StreamDataType::String)
        it->value = CopyString(value.GetString(), data.GetAllocator());
}

// ---- StreamData -----------------------------------------------------------------------------------------

using StreamData = Stream::StreamData;
using StreamDataType = Stream::StreamDataType;

// The pointer member is cleared first so the whole payload starts at zero, then i is set.
StreamData::StreamData() : type(StreamDataType::Int)
{
    payload.p = nullptr;
    payload.i = 0;
}

StreamData::StreamData(int32_t value) : StreamData()
{
    payload.i = value;
}

StreamData::StreamData(float value) : StreamData()
{
    type = StreamDataType::Float;
    payload.f = value;
}

StreamData::StreamData(bool value) : StreamData()
{
    type = StreamDataType::Bool;
    payload.b = value;
}

// Heap payloads belong to this StreamData and are freed by Release according to the tag.
StreamData::StreamData(const ::Vector4f& value) : type(StreamDataType::Vector4f)
{
    payload.p = new ::Vector4f(value);
}

StreamData::StreamData(const std::string& value) : type(StreamDataType::String)
{
    payload.p = new std::string(value);
}

StreamData::StreamData(const char* value) : StreamData(std::string(Str(value))) {}

// The clear leaves the caller's vector empty, whatever state the move left it in.
StreamData::StreamData(std::vector<int32_t>&& values) : type(StreamDataType::IntList)
{
    payload.p = new std::vector<int32_t>(std::move(values));
    values.clear();
}

StreamData::StreamData(std::vector<::Vector4f>&& values) : type(StreamDataType::Vector4fList)
{
    payload.p = new std::vector<::Vector4f>(std::move(values));
    values.clear();
}

StreamData::StreamData(std::vector<float> values) : type(StreamDataType::FloatList)
{
    payload.p = new std::vector<float>(std::move(values));
}

StreamData::StreamData(std::vector<std::string> values) : type(StreamDataType::StringList)
{
    payload.p = new std::vector<std::string>(std::move(values));
}

StreamData::StreamData(const ::AudioEvent& event) : type(StreamDataType::AudioEvent)
{
    payload.p = new ::AudioEvent(event);
}

StreamData::StreamData(std::vector<::AudioEvent*> events) : type(StreamDataType::AudioEventList)
{
    payload.p = new std::vector<::AudioEvent*>(std::move(events));
}

// Built as IntList and then retagged; Release, CopyFrom and GetIntArray treat both tags as
// vector<int32_t>.
StreamData StreamData::IntList64(std::vector<int32_t> values)
{
    StreamData result(std::move(values));
    result.type = StreamDataType::IntList64;
    return result;
}

// Starts as Int 0, so CopyFrom's SetType has nothing to free.
StreamData::StreamData(const StreamData& other) : StreamData()
{
    CopyFrom(other);
}

// Takes the payload pointer and resets the source to Int 0, so its destructor frees nothing.
StreamData::StreamData(StreamData&& other) noexcept : payload(other.payload), type(other.type)
{
    other.type = StreamDataType::Int;
    other.payload.p = nullptr;
    other.payload.i = 0;
}

// The self check matters: CopyFrom reuses existing storage when the tags match.
StreamData& StreamData::operator=(const StreamData& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

StreamData& StreamData::operator=(StreamData&& other) noexcept
{
    if (this != &other) {
        // The old payload is freed before this one takes over the other's.
        Release();
        payload = other.payload;
        type = other.type;
        other.type = StreamDataType::Int;
        other.payload.p = nullptr;
        other.payload.i = 0;
    }
    return *this;
}

StreamData::~StreamData()
{
    Release();
}

// Deleting the event list frees only the vector; the AudioEvent objects it points to are not
// deleted.
void StreamData::Release()
{
    switch (type) {
    case StreamDataType::Vector4f: delete static_cast<::Vector4f*>(payload.p); break;
    case StreamDataType::String: delete static_cast<std::string*>(payload.p); break;
    case StreamDataType::IntList:
    case StreamDataType::IntList64: delete static_cast<std::vector<int32_t>*>(payload.p); break;
    case StreamDataType::FloatList: delete static_cast<std::vector<float>*>(payload.p); break;
    case StreamDataType::Vector4fList: delete static_cast<std::vector<::Vector4f>*>(payload.p); break;
    case StreamDataType::StringList: delete static_cast<std::vector<std::string>*>(payload.p); break;
    case StreamDataType::AudioEvent: delete static_cast<::AudioEvent*>(payload.p); break;
    case StreamDataType::AudioEventList: delete static_cast<std::vector<::AudioEvent*>*>(payload.p); break;
    default: break;
    }
    type = StreamDataType::Int;
    payload.p = nullptr;
    payload.i = 0;
}

// Pointer types get a fresh empty payload; scalars get zero.
void StreamData::SetType(StreamDataType newType)
{
    Release();
    switch (newType) {
    case StreamDataType::Int: break;
    case StreamDataType::Float: payload.f = 0.0f; break;
    case StreamDataType::Bool: payload.b = false; break;
    case StreamDataType::Vector4f: payload.p = new ::Vector4f(); break;
    case StreamDataType::String: payload.p = new std::string(); break;
    case StreamDataType::IntList:
    case StreamDataType::IntList64: payload.p = new std::vector<int32_t>(); break;
    case StreamDataType::FloatList: payload.p = new std::vector<float>(); break;
    case StreamDataType::Vector4fList: payload.p = new std::vector<::Vector4f>(); break;
    case StreamDataType::StringList: payload.p = new std::vector<std::string>(); break;
    case StreamDataType::AudioEvent: payload.p = new ::AudioEvent(); break;
    case StreamDataType::AudioEventList: payload.p = new std::vector<::AudioEvent*>(); break;
    default: return;  // an unknown tag leaves int 0
    }
    type = newType;
}

namespace {

// Assigns the value one payload pointer points at to the one another points at.
template <typename T>
void AssignPointee(void* to, const void* from)
{
    *static_cast<T*>(to) = *static_cast<const T*>(from);
}

} // namespace

void StreamData::CopyFrom(const StreamData& other)
{
    // A tag change first allocates an empty payload, then pointee-to-pointee assignment reuses
    // that storage. An AudioEventList copy copies the pointers, so both values point at the same
    // events.
    if (type != other.type)
        SetType(other.type);
    switch (other.type) {
    case StreamDataType::Int: payload.i = other.payload.i; break;
    case StreamDataType::Float: payload.f = other.payload.f; break;
    case StreamDataType::Bool: payload.b = other.payload.b; break;
    case StreamDataType::Vector4f: AssignPointee<::Vector4f>(payload.p, other.payload.p); break;
    case StreamDataType::String: AssignPointee<std::string>(payload.p, other.payload.p); break;
    case StreamDataType::IntList:
    case StreamDataType::IntList64: AssignPointee<std::vector<int32_t>>(payload.p, other.payload.p); break;
    case StreamDataType::FloatList: AssignPointee<std::vector<float>>(payload.p, other.payload.p); break;
    case StreamDataType::Vector4fList: AssignPointee<std::vector<::Vector4f>>(payload.p, other.payload.p); break;
    case StreamDataType::StringList: AssignPointee<std::vector<std::string>>(payload.p, other.payload.p); break;
    case StreamDataType::AudioEvent: AssignPointee<::AudioEvent>(payload.p, other.payload.p); break;
    case StreamDataType::AudioEventList:
        AssignPointee<std::vector<::AudioEvent*>>(payload.p, other.payload.p);
        break;
    }
}

// A getter on the wrong type returns a default value instead of reading the union as another type.
int32_t StreamData::GetInt() const
{
    return type == StreamDataType::Int ? payload.i : 0;
}

float StreamData::GetFloat() const
{
    return type == StreamDataType::Float ? payload.f : 0.0f;
}

bool StreamData::GetBool() const
{
    return type == StreamDataType::Bool ? payload.b : false;
}

std::string StreamData::GetString() const
{
    return type == StreamDataType::String ? *static_cast<const std::string*>(payload.p) : std::string();
}

::Vector4f StreamData::GetVector4f() const
{
    return type == StreamDataType::Vector4f ? *static_cast<const ::Vector4f*>(payload.p) : ::Vector4f();
}

// Both int list tags share one vector type.
std::vector<int32_t> StreamData::GetIntArray() const
{
    if (type == StreamDataType::IntList || type == StreamDataType::IntList64)
        return *static_cast<const std::vector<int32_t>*>(payload.p);
    return {};
}

std::vector<float> StreamData::GetFloatArray() const
{
    return type == StreamDataType::FloatList ? *static_cast<const std::vector<float>*>(payload.p)
                                             : std::vector<float>();
}

std::vector<::Vector4f> StreamData::GetVector4fArray() const
{
    return type == StreamDataType::Vector4fList ? *static_cast<const std::vector<::Vector4f>*>(payload.p)
                                                : std::vector<::Vector4f>();
}

std::vector<std::string> StreamData::GetStringArray() const
{
    return type == StreamDataType::StringList ? *static_cast<const std::vector<std::string>*>(payload.p)
                                              : std::vector<std::string>();
}

::AudioEvent StreamData::GetAudioEvent() const
{
    return type == StreamDataType::AudioEvent ? *static_cast<const ::AudioEvent*>(payload.p) : ::AudioEvent();
}

std::vector<::AudioEvent*> StreamData::GetAudioEventArray() const
{
    return type == StreamDataType::AudioEventList ? *static_cast<const std::vector<::AudioEvent*>*>(payload.p)
                                                  : std::vector<::AudioEvent*>();
}

// Int, Float and Bool compare their values (a NaN float never equals itself). Every other type
// compares GetString, which is "" except for String, so two lists with the same tag always compare
// equal.
bool Stream::StreamData::SameValue(const StreamData& other) const
{
    if (type != other.type)
        return false;
    switch (type) {
    case StreamDataType::Int: return GetInt() == other.GetInt();
    case StreamDataType::Float: return GetFloat() == other.GetFloat();
    case StreamDataType::Bool: return GetBool() == other.GetBool();
    default: return GetString() == other.GetString();
    }
}
