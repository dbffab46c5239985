/*
 * Emulates a studio-style audio API over in-memory tables: each handle holds only an id, and each
 * API call looks that id up in a global map and answers ERR_INVALID_HANDLE once the entry is gone.
 * Loading a bank parses a JSON file into bus and event records and loads their sound files through
 * the system's Output. Starting an instance gives it a voice on that Output. System::update
 * advances the output, recomputes the master limiter, frees released instances that have stopped,
 * switches variations and pushes each instance's mix to its voice, while bus and parameter setters
 * push changes at once. A system must be created and then initialized, which opens its Output,
 * before banks load or update runs; the inspect functions read the same tables and a log of calls.
 */
#include "platform/studio/Studio.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <utility>

#include "core/Stream.h"
#include "core/Trace.h"
#include "platform/studio/StudioOutput.h"

namespace studio {

namespace {

// A parameter that shapes the level or the pitch of an instance (or a bus) along a piecewise-linear curve.
struct Effect {
    // Looked up in the instance's parameters and then the globals for an event, and only in the
    // globals for a bus.
    std::string parameter;
    // Set when the bank's "target" is "pitch"; any other target, or none, makes the curve scale
    // the gain.
    bool pitch = false;
    std::vector<std::pair<float, float>> curve;   // (parameter value, factor), ascending values
};

// A bus read from a bank, found by its guid or its path and linked to its parent through
// parentGuid.
struct BusData {
    // The owning system's id; every lookup by guid or path matches only within that system.
    std::uint64_t system = 0;
    std::uint64_t bank = 0;
    std::string guid;
    std::string path;
    std::string parentGuid;
    float gain = 1.0f;     // the bank's fixed mix level, beneath the volume set at run time
    // Set by Bus::setVolume and multiplied with gain and the effects in BusOwnVolume.
    float volume = 1.0f;
    // Mute and pause reach every bus below this one, because MixOf and BusState walk the whole
    // parent chain.
    bool mute = false;
    bool paused = false;
    std::vector<Effect> effects;   // on global parameters
};

// An event read from a bank, with its sounds already loaded into the system's Output.
struct EventData {
    std::uint64_t system = 0;
    std::uint64_t bank = 0;
    std::string guid;
    std::string path;
    std::string busGuid;
    bool loop = false;
    bool spatial = false;
    // Copied into each new instance; EventInstance::setParameterByName accepts only names listed
    // here.
    std::map<std::string, float> parameters;   // defaults
    std::vector<Effect> effects;
    std::string variationParameter;             // empty: always sounds[0]
    std::string endLoopParameter;               // the loop ends while this is at or above endLoopAt
    float endLoopAt = 0.0f;
    std::vector<int> sounds;                    // output sound ids (0: unreadable)
};

// One playing or idle copy of an event, owned by the system and event whose ids it holds.
struct InstanceData {
    std::uint64_t system = 0;
    std::uint64_t event = 0;
    std::map<std::string, float> parameters;
    Attributes3D attributes;
    // The Output's voice id, 0 until the first start; it is kept and reused when the instance
    // starts again.
    int voice = 0;
    int sound = 0;          // the variation last played
    bool placed = false;    // a 3D position was given; until then the sound plays at the listener
    // A released instance is freed by System::update once its voice is no longer playing.
    bool released = false;
    // The number of successful start calls, reported by inspect::Instances.
    int starts = 0;
};

// Its path is compared with each new load's path to report a bank that is already loaded.
struct BankData {
    std::uint64_t system = 0;
    std::string path;
};

struct SystemData {
    // Set by the first initialize, which also opens output; until then output is null and bank
    // loads and updates are refused.
    bool initialized = false;
    float limiter = 1.0f;   // the master limiter's gain, applied to every voice
    std::uint64_t core = 0;
    std::unique_ptr<Output> output;
    Attributes3D listener;
    // Global parameters: bank defaults are added only when a name is new, and
    // System::setParameterByName sets or adds.
    std::map<std::string, float> globals;
};

// The tables. Ids come from one counter and are never reused.
std::uint64_t gNextId = 0;
std::map<std::uint64_t, SystemData> gSystems;
std::map<std::uint64_t, std::uint64_t> gCores;   // core id -> system id
std::map<std::uint64_t, BankData> gBanks;
std::map<std::uint64_t, BusData> gBusTable;
std::map<std::uint64_t, EventData> gEvents;
std::map<std::uint64_t, InstanceData> gInstances;
// Entries are added by the API calls that log themselves and kept until ClearCallLog.
std::vector<std::string> gCallLog;

// The first id is 1, so an id of 0 means no handle in every table and every out-parameter.
std::uint64_t NewId()
{
    return ++gNextId;
}

// The pointer points into the map's node, so it stays valid until that entry is erased, even while
// other entries are added.
template <typename T>
T* Find(std::map<std::uint64_t, T>& table, std::uint64_t id)
{
    auto it = table.find(id);
    return it == table.end() ? nullptr : &it->second;
}

void Log(const std::string& entry)
{
    gCallLog.push_back(entry);
}

// Uses default stream formatting, with six significant digits: 0.5 gives "0.5" and 1.0 gives "1".
std::string Format(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Interpolates linearly between the two points around x, and holds the end factors outside the
// curve. With {(0,1),(10,0)} and x = 2.5 the loop stops at i = 1 and gives 1 + (0 - 1) * 2.5 / 10
// = 0.75; x = -3 gives 1 and x = 20 gives 0. An empty curve gives 1, which leaves the value
// unchanged.
float Evaluate(const std::vector<std::pair<float, float>>& curve, float x)
{
    if (curve.empty())
        return 1.0f;
    if (x <= curve.front().first)
        return curve.front().second;
    for (std::size_t i = 1; i < curve.size(); ++i) {
        if (x <= curve[i].first) {
            const auto& [x0, y0] = curve[i - 1];
            const auto& [x1, y1] = curve[i];
            // Two points with the same value can pass the sorted check; the step then takes the
            // later factor instead of dividing by zero.
            return x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
        }
    }
    return curve.back().second;
}

// ---- Bank reading -----------------------------------------------------------------------------------------

std::string StringMember(const rapidjson::Value& object, const char* key)
{
    // Gives an empty string when the key is missing or not a string; the explicit length keeps any
    // embedded NUL characters.
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString(), it->value.GetStringLength())
                                                             : std::string();
}

bool BoolMember(const rapidjson::Value& object, const char* key)
{
    auto it = object.FindMember(key);
    // Gives false when the key is missing or is not a boolean.
    return it != object.MemberEnd() && it->value.IsBool() && it->value.GetBool();
}

// Reads the owner's "effects" list. A point that is not a pair of numbers is dropped quietly, and
// an effect is kept only with a parameter and at least one point in non-descending order; a list
// entry that is not an object yields an empty effect and is skipped with a trace.
std::vector<Effect> ReadEffects(const rapidjson::Value& object, const std::string& owner)
{
    std::vector<Effect> effects;
    auto it = object.FindMember("effects");
    if (it == object.MemberEnd())
        return effects;
    if (!it->value.IsArray()) {
        Trace("Studio: %s: \"effects\" is not a list; none used", owner.c_str());
        return effects;
    }
    for (const rapidjson::Value& entry : it->value.GetArray()) {
        Effect effect;
        if (entry.IsObject()) {
            effect.parameter = StringMember(entry, "parameter");
            effect.pitch = StringMember(entry, "target") == "pitch";
            auto curve = entry.FindMember("curve");
            if (curve != entry.MemberEnd() && curve->value.IsArray()) {
                for (const rapidjson::Value& point : curve->value.GetArray()) {
                    if (point.IsArray() && point.Size() == 2 && point[0].IsNumber() && point[1].IsNumber())
                        effect.curve.emplace_back(point[0].GetFloat(), point[1].GetFloat());
                }
            }
        }
        // The comparator makes is_sorted accept equal neighbours, so only a falling value rejects
        // the curve.
        const bool sorted = std::is_sorted(effect.curve.begin(), effect.curve.end(),
                                           [](const auto& a, const auto& b) { return a.first < b.first; });
        if (effect.parameter.empty() || effect.curve.empty() || !sorted) {
            Trace("Studio: %s: an effect without a parameter or an ascending curve is skipped", owner.c_str());
            continue;
        }
        effects.push_back(std::move(effect));
    }
    return effects;
}

int LoadSoundFile(SystemData& system, const std::string& file, const std::string& eventPath)
{
    float seconds = 0.0f;
    // loadBankFile checks that the system is initialized before reading events, so output exists
    // here. Sound id 0 marks a missing or unreadable file and keeps its place in the list.
    const int sound = file.empty() ? 0 : system.output->LoadSound(file, &seconds);
    if (!sound)
        Trace("Studio: %s: sound file \"%s\" can't be read; the event is silent", eventPath.c_str(), file.c_str());
    return sound;
}

// Builds one event from a bank entry and stores it under a new id. A second event with the same
// guid or path also gets stored, but FindByKey returns the lower id, so the one loaded first wins.
void ReadEvent(std::uint64_t systemId, std::uint64_t bankId, SystemData& system, const rapidjson::Value& entry)
{
    EventData event;
    event.system = systemId;
    event.bank = bankId;
    if (entry.IsObject()) {
        event.guid = StringMember(entry, "guid");
        event.path = StringMember(entry, "path");
    }
    if (event.guid.empty() || event.path.empty()) {
        Trace("Studio: an event without \"guid\" or \"path\" is skipped");
        return;
    }
    event.busGuid = StringMember(entry, "bus");
    event.loop = BoolMember(entry, "loop");
    event.spatial = BoolMember(entry, "spatial");
    auto parameters = entry.FindMember("parameters");
    if (parameters != entry.MemberEnd() && parameters->value.IsObject()) {
        for (auto p = parameters->value.MemberBegin(); p != parameters->value.MemberEnd(); ++p) {
            // Non-numeric defaults are ignored, and a repeated name keeps its last value.
            if (p->value.IsNumber())
                event.parameters[p->name.GetString()] = p->value.GetFloat();
        }
    }
    event.effects = ReadEffects(entry, event.path);
    auto endLoop = entry.FindMember("endLoop");
    if (endLoop != entry.MemberEnd() && endLoop->value.IsObject()) {
        event.endLoopParameter = StringMember(endLoop->value, "parameter");
        auto at = endLoop->value.FindMember("atLeast");
        // A missing or non-numeric "atLeast" gives 0, so any parameter value of 0 or more ends the
        // loop.
        event.endLoopAt = at != endLoop->value.MemberEnd() && at->value.IsNumber() ? at->value.GetFloat() : 0.0f;
    }
    auto variations = entry.FindMember("variations");
    if (variations != entry.MemberEnd() && variations->value.IsObject()) {
        event.variationParameter = StringMember(variations->value, "parameter");
        auto sounds = variations->value.FindMember("sounds");
        if (sounds != variations->value.MemberEnd() && sounds->value.IsArray()) {
            // A non-string entry loads as sound 0 so that the indices of the sounds after it still
            // match their variation values.
            for (const rapidjson::Value& file : sounds->value.GetArray())
                event.sounds.push_back(LoadSoundFile(system, file.IsString() ? file.GetString() : "", event.path));
        }
    }
    // Without a usable variations list the single "sound" is used, so an event has at least one
    // sound id, though it may be 0.
    if (event.sounds.empty())
        event.sounds.push_back(LoadSoundFile(system, StringMember(entry, "sound"), event.path));
    gEvents[NewId()] = std::move(event);
}

// Builds one bus from a bank entry; the parent is kept as a guid and resolved only when a chain is
// walked, so it may name a bus that appears later.
void ReadBus(std::uint64_t systemId, std::uint64_t bankId, const rapidjson::Value& entry)
{
    BusData bus;
    bus.system = systemId;
    bus.bank = bankId;
    if (entry.IsObject()) {
        bus.guid = StringMember(entry, "guid");
        bus.path = StringMember(entry, "path");
    }
    if (bus.guid.empty() || bus.path.empty()) {
        Trace("Studio: a bus without \"guid\" or \"path\" is skipped");
        return;
    }
    bus.parentGuid = StringMember(entry, "parent");
    auto gain = entry.FindMember("gain");
    if (gain != entry.MemberEnd()) {
        // A negative, infinite, NaN or non-numeric gain is replaced by 1 with a trace.
        if (gain->value.IsNumber() && std::isfinite(gain->value.GetFloat()) && gain->value.GetFloat() >= 0.0f)
            bus.gain = gain->value.GetFloat();
        else
            Trace("Studio: %s: \"gain\" is not a number of 0 or more; 1 used", bus.path.c_str());
    }
    bus.effects = ReadEffects(entry, bus.path);
    gBusTable[NewId()] = std::move(bus);
}

// ---- Lookups ------------------------------------------------------------------------------------------------

template <typename T>
std::uint64_t FindByKey(std::map<std::uint64_t, T>& table, std::uint64_t system, const std::string& key)
{
    // Scans in ascending id order and returns the first entry of the system whose guid or path
    // equals the key, or 0 when none does.
    for (auto& [id, entry] : table) {
        if (entry.system == system && (entry.guid == key || entry.path == key))
            return id;
    }
    return 0;
}

// The bus and its parents, nearest first (a loop in the parent links ends the chain).
std::vector<BusData*> Chain(std::uint64_t system, const std::string& guid)
{
    // Stops at a missing parent, at a bus already in the chain or after 32 buses. With A's parent
    // B and B's parent A, the chain is [A, B] and the walk stops when A comes up again.
    std::vector<BusData*> chain;
    std::string next = guid;
    while (!next.empty() && chain.size() < 32) {
        BusData* bus = Find(gBusTable, FindByKey(gBusTable, system, next));
        if (!bus || std::find(chain.begin(), chain.end(), bus) != chain.end())
            break;
        chain.push_back(bus);
        next = bus->parentGuid;
    }
    return chain;
}

float GlobalValue(const SystemData& system, const std::string& name, float missing)
{
    auto it = system.globals.find(name);
    return it == system.globals.end() ? missing : it->second;
}

// Multiplies the bank gain, the set volume and each gain effect whose global parameter is set;
// pitch effects have no effect on a bus. Gain 0.5, volume 0.8 and an effect factor of 0.5 give
// 0.2.
float BusOwnVolume(const SystemData& system, const BusData& bus)
{
    float volume = bus.gain * bus.volume;
    for (const Effect& effect : bus.effects) {
        auto it = system.globals.find(effect.parameter);
        if (it != system.globals.end() && !effect.pitch)
            volume *= Evaluate(effect.curve, it->second);
    }
    return volume;
}

struct Mix {
    float gain = 1.0f;
    float pitch = 1.0f;
    bool paused = false;
};

// Returns the instance's gain and pitch before the limiter. Gain is the product over the bus
// chain, where a muted bus gives 0, times the event's gain effects; a pause anywhere in the chain
// pauses it.
Mix MixOf(const SystemData& system, const EventData& event, const InstanceData& instance)
{
    Mix mix;
    for (BusData* bus : Chain(instance.system, event.busGuid)) {
        mix.gain *= bus->mute ? 0.0f : BusOwnVolume(system, *bus);
        mix.paused = mix.paused || bus->paused;
    }
    for (const Effect& effect : event.effects) {
        // An instance value comes before a global of the same name; an effect whose parameter is
        // set in neither place is skipped, leaving its factor at 1.
        auto local = instance.parameters.find(effect.parameter);
        float value = 0.0f;
        if (local != instance.parameters.end())
            value = local->second;
        else if (system.globals.count(effect.parameter))
            value = GlobalValue(system, effect.parameter, 0.0f);
        else
            continue;
        (effect.pitch ? mix.pitch : mix.gain) *= Evaluate(effect.curve, value);
    }
    return mix;
}

int Variation(const EventData& event, const InstanceData& instance, const SystemData& system)
{
    // One sound, or no variation parameter, always gives the first sound, and an empty list gives
    // 0.
    if (event.sounds.size() <= 1 || event.variationParameter.empty())
        return event.sounds.empty() ? 0 : event.sounds[0];
    auto local = instance.parameters.find(event.variationParameter);
    const float value = local != instance.parameters.end() ? local->second
                                                          : GlobalValue(system, event.variationParameter, 0.0f);
    // The value is rounded and clamped to the list: with three sounds, 1.6 gives index 2, -4 gives
    // 0 and 7 gives 2.
    long index = std::lround(value);
    index = std::clamp(index, 0L, static_cast<long>(event.sounds.size()) - 1);
    return event.sounds[static_cast<std::size_t>(index)];
}

void ApplyVoice(SystemData& system, const EventData& event, const InstanceData& instance)
{
    // An instance that was never started has no voice, so there is nothing to update.
    if (!instance.voice)
        return;
    const Mix mix = MixOf(system, event, instance);
    // The limiter scales every voice; the voice is placed in 3D only when the event is spatial and
    // a position has been given.
    system.output->SetVoice(instance.voice, mix.gain * system.limiter, mix.pitch, event.spatial && instance.placed,
                            instance.attributes.position);
    system.output->SetPaused(instance.voice, mix.paused);
    // Looping stays on while the parameter is below endLoopAt: with endLoopAt 1, a value of 0
    // keeps it looping and 1 lets the sound run to its end.
    if (event.loop && !event.endLoopParameter.empty()) {
        auto it = instance.parameters.find(event.endLoopParameter);
        const float value = it != instance.parameters.end() ? it->second
                                                            : GlobalValue(system, event.endLoopParameter, 0.0f);
        system.output->SetLooping(instance.voice, value < event.endLoopAt);
    }
}

// The master limiter. Every sound's peaks are known ahead, so the highest sample the mix can reach
// soon is at most the sum over the playing voices of gain times peak; when that would pass the
// ceiling, all voices are turned down at once just enough, and come back up slowly once it is past.
constexpr float kLimiterCeiling = 0.89f;      // -1 dB below full scale
constexpr float kLimiterLookAhead = 0.12f;    // seconds: beyond the next few updates
constexpr float kLimiterRelease = 1.015f;     // per update: about 8 dB a second at 60 updates

// Sums, over the system's instances that have a voice and an event, the mix gain times the voice's
// peak over the next kLimiterLookAhead seconds. A reach of 1.78 gives a target of 0.5, taken at
// once; if the reach then drops below the ceiling, the limiter rises from 0.5 to 0.5075 and so on,
// by 1.5 percent per update, until it is back at 1.
void UpdateLimiter(std::uint64_t systemId, SystemData& system)
{
    float reach = 0.0f;
    for (auto& [id, instance] : gInstances) {
        EventData* event = instance.system == systemId && instance.voice ? Find(gEvents, instance.event) : nullptr;
        if (event)
            reach += MixOf(system, *event, instance).gain * system.output->PeakAhead(instance.voice, kLimiterLookAhead);
    }
    const float target = reach > kLimiterCeiling ? kLimiterCeiling / reach : 1.0f;
    // Turns down at once, and rises again only by the release step, never past the target.
    system.limiter = target < system.limiter ? target : std::min(target, system.limiter * kLimiterRelease);
}

// Takes an iterator that it erases, so callers must step past it first; the voice is destroyed
// only while its system still exists.
void FreeInstance(std::map<std::uint64_t, InstanceData>::iterator it)
{
    if (SystemData* system = Find(gSystems, it->second.system); system && it->second.voice)
        system->output->DestroyVoice(it->second.voice);
    gInstances.erase(it);
}

// The instance's system, event and own data, or null when any of them is gone.
struct Resolved {
    InstanceData* instance = nullptr;
    EventData* event = nullptr;
    SystemData* system = nullptr;
};

// Gives all-null fields when the instance, its event or its system is gone, so callers need to
// check only the instance pointer.
Resolved ResolveInstance(std::uint64_t id)
{
    Resolved r;
    r.instance = Find(gInstances, id);
    if (r.instance) {
        r.event = Find(gEvents, r.instance->event);
        r.system = Find(gSystems, r.instance->system);
    }
    if (!r.event || !r.system)
        return Resolved{};
    return r;
}

// A regular file's text (a pipe or a device is never waited on).
std::string ReadWholeFile(const std::string& path, bool* found)
{
    // found is false on any failure of ReadRegularFile, and its problem text is dropped, so
    // loadBankFile reports each such failure as a file not found.
    std::string text, problem;
    *found = ReadRegularFile(path, text, problem);
    return text;
}

} // namespace

// ---- System --------------------------------------------------------------------------------------------------

Result System::create(System* system, unsigned headerVersion)
{
    if (!system)
        return ERR_INVALID_PARAM;
    // Cleared first so that a header mismatch leaves a null handle.
    system->id = 0;
    if (headerVersion != HEADER_VERSION)
        return ERR_HEADER_MISMATCH;
    const std::uint64_t id = NewId();
    // Creates a default entry: not initialized and without an output.
    gSystems[id];
    // The core id comes from the same counter, one above the system's id.
    gCores[NewId()] = id;
    system->id = id;
    Log("System::create");
    return OK;
}

Result System::getCoreSystem(CoreSystem* core) const
{
    if (!core)
        return ERR_INVALID_PARAM;
    core->id = 0;
    if (!Find(gSystems, id))
        return ERR_INVALID_HANDLE;
    // Scans the whole map, because the core id is stored only as a key of gCores.
    for (const auto& [coreId, systemId] : gCores) {
        if (systemId == id)
            core->id = coreId;
    }
    Log("System::getCoreSystem");
    return OK;
}

// Checks the handle and the arguments but stores nothing; only stereo is accepted.
Result CoreSystem::setSoftwareFormat(int sampleRate, int speakerMode, int rawSpeakers) const
{
    auto it = gCores.find(id);
    if (it == gCores.end() || !Find(gSystems, it->second))
        return ERR_INVALID_HANDLE;
    if (sampleRate < 0 || speakerMode != SPEAKERMODE_STEREO || rawSpeakers < 0)
        return ERR_INVALID_PARAM;
    Log("CoreSystem::setSoftwareFormat");
    return OK;
}

Result System::initialize(int maxChannels, unsigned studioFlags, unsigned, void*) const
{
    SystemData* system = Find(gSystems, id);
    if (!system)
        return ERR_INVALID_HANDLE;
    if (maxChannels <= 0)
        return ERR_INVALID_PARAM;
    // A later call keeps the open output and only logs again.
    if (!system->initialized) {
        system->output = OpenOutput();
        system->initialized = true;
    }
    Log(std::string("System::initialize") + ((studioFlags & INIT_LIVEUPDATE) ? " liveupdate" : ""));
    return OK;
}

Result System::loadBankFile(const char* path, unsigned, Bank* bank) const
{
    // Cleared first so that every failure leaves a null handle.
    if (bank)
        bank->id = 0;
    SystemData* system = Find(gSystems, id);
    if (!system)
        return ERR_INVALID_HANDLE;
    if (!system->initialized)
        return ERR_NOT_INITIALIZED;
    if (!path || !bank)
        return ERR_INVALID_PARAM;
    // Matches the exact path string and returns the existing bank's id with ERR_ALREADY_LOADED;
    // the same file under another spelling of its path is loaded again.
    for (const auto& [bankId, data] : gBanks) {
        if (data.system == id && data.path == path) {
            bank->id = bankId;
            return ERR_ALREADY_LOADED;
        }
    }
    bool found = false;
    const std::string text = ReadWholeFile(path, &found);
    if (!found) {
        Trace("Studio: bank file \"%s\" not found", path);
        return ERR_FILE_NOT_FOUND;
    }
    rapidjson::Document document;
    // Iterative parsing keeps the call stack flat however deeply the JSON nests.
    document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsObject()) {
        Trace("Studio: bank file \"%s\" is not a bank (JSON object); not loaded", path);
        return ERR_FILE_BAD;
    }
    // The bank takes its id before its contents, so its buses and then its events get higher ids
    // in file order.
    const std::uint64_t bankId = NewId();
    gBanks[bankId] = BankData{id, path};
    auto list = [&](const char* key) -> const rapidjson::Value* {
        auto it = document.FindMember(key);
        if (it == document.MemberEnd())
            return nullptr;
        if (!it->value.IsArray()) {
            Trace("Studio: bank \"%s\": \"%s\" is not a list; ignored", path, key);
            return nullptr;
        }
        return &it->value;
    };
    if (const rapidjson::Value* buses = list("buses")) {
        for (const rapidjson::Value& entry : buses->GetArray())
            ReadBus(id, bankId, entry);
    }
    if (const rapidjson::Value* events = list("events")) {
        for (const rapidjson::Value& entry : events->GetArray())
            ReadEvent(id, bankId, *system, entry);
    }
    // emplace adds only new names: if one bank sets "rain" to 0.3 and a later bank sets it to 0.8,
    // it stays 0.3, and a value already set by setParameterByName is kept.
    auto globals = document.FindMember("parameters");
    if (globals != document.MemberEnd() && globals->value.IsObject()) {
        for (auto p = globals->value.MemberBegin(); p != globals->value.MemberEnd(); ++p) {
            if (p->value.IsNumber())
                system->globals.emplace(p->name.GetString(), p->value.GetFloat());
        }
    }
    bank->id = bankId;
    Log(std::string("System::loadBankFile ") + path);
    return OK;
}

Result System::getEvent(const char* pathOrGuid, EventDescription* description) const
{
    if (description)
        description->id = 0;
    if (!Find(gSystems, id))
        return ERR_INVALID_HANDLE;
    if (!pathOrGuid || !description)
        return ERR_INVALID_PARAM;
    // The first match in ascending id order, so the event loaded first wins among events sharing a
    // guid or path.
    description->id = FindByKey(gEvents, id, pathOrGuid);
    return description->id ? OK : ERR_NOT_FOUND;
}

Result System::getBus(const char* pathOrGuid, Bus* bus) const
{
    if (bus)
        bus->id = 0;
    if (!Find(gSystems, id))
        return ERR_INVALID_HANDLE;
    if (!pathOrGuid || !bus)
        return ERR_INVALID_PARAM;
    bus->id = FindByKey(gBusTable, id, pathOrGuid);
    return bus->id ? OK : ERR_NOT_FOUND;
}

Result System::update() const
{
    SystemData* system = Find(gSystems, id);
    if (!system)
        return ERR_INVALID_HANDLE;
    if (!system->initialized)
        return ERR_NOT_INITIALIZED;
    // The output is advanced and the listener set before the limiter reads the peaks ahead and
    // before the voices get their new mix.
    system->output->Update();
    system->output->SetListener(system->listener);
    UpdateLimiter(id, *system);
    for (auto it = gInstances.begin(); it != gInstances.end();) {
        InstanceData& instance = it->second;
        EventData* event = Find(gEvents, instance.event);
        // Instances of other systems, and those whose event is gone, are left as they are.
        if (instance.system != id || !event) {
            ++it;
            continue;
        }
        const bool playing = instance.voice && system->output->IsPlaying(instance.voice);
        // A released instance stays until its sound ends; a stopped instance that was not released
        // is kept and can start again.
        if (instance.released && !playing) {
            // The iterator is advanced before FreeInstance erases the entry it points to.
            auto gone = it++;
            FreeInstance(gone);
            continue;
        }
        // A change of the variation parameter switches a playing instance to its new sound.
        const int sound = Variation(*event, instance, *system);
        // Only a playing instance switches; a stopped one picks its variation at its next start.
        if (playing && sound != instance.sound) {
            instance.sound = sound;
            system->output->Play(instance.voice, sound, event->loop);
        }
        ApplyVoice(*system, *event, instance);
        ++it;
    }
    return OK;
}

Result System::setListenerAttributes(int listener, const Attributes3D& attributes, const Vector*) const
{
    SystemData* system = Find(gSystems, id);
    if (!system)
        return ERR_INVALID_HANDLE;
    // Only listener 0 exists; the third argument is ignored.
    if (listener != 0)
        return ERR_INVALID_PARAM;
    system->listener = attributes;
    return OK;
}

Result System::getListenerAttributes(int listener, Attributes3D* attributes) const
{
    SystemData* system = Find(gSystems, id);
    if (!system)
        return ERR_INVALID_HANDLE;
    if (listener != 0 || !attributes)
        return ERR_INVALID_PARAM;
    *attributes = system->listener;
    return OK;
}

Result System::getParameterByName(const char* name, float* value, float* finalValue) const
{
    SystemData* system = Find(gSystems, id);
    if (!system)
        return ERR_INVALID_HANDLE;
    if (!name)
        return ERR_INVALID_PARAM;
    auto it = system->globals.find(name);
    if (it == system->globals.end())
        return ERR_NOT_FOUND;
    if (value)
        *value = it->second;
    // No separate final value is kept, so both outputs receive the same stored value.
    if (finalValue)
        *finalValue = it->second;
    return OK;
}

Result System::setParameterByName(const char* name, float value, bool) const
{
    SystemData* system = Find(gSystems, id);
    if (!system)
        return ERR_INVALID_HANDLE;
    if (!name || !std::isfinite(value))
        return ERR_INVALID_PARAM;
    // Adds the name when it is new; voices hear the new value only at the next update, because
    // nothing here calls ApplyVoice.
    system->globals[name] = value;
    Log(std::string("System::setParameterByName ") + name + " " + Format(value));
    return OK;
}

Result System::release() const
{
    auto found = gSystems.find(id);
    if (found == gSystems.end())
        return ERR_INVALID_HANDLE;
    // Each instance is freed while the system and its output still exist, so FreeInstance can
    // destroy its voice; the next iterator is taken before the current one is erased.
    for (auto it = gInstances.begin(); it != gInstances.end();) {
        auto next = std::next(it);
        if (it->second.system == id)
            FreeInstance(it);
        it = next;
    }
    std::erase_if(gEvents, [&](const auto& entry) { return entry.second.system == id; });
    std::erase_if(gBusTable, [&](const auto& entry) { return entry.second.system == id; });
    std::erase_if(gBanks, [&](const auto& entry) { return entry.second.system == id; });
    std::erase_if(gCores, [&](const auto& entry) { return entry.second == id; });
    // The system is erased last, which destroys its output after every voice on it is gone.
    gSystems.erase(found);
    Log("System::release");
    return OK;
}

// ---- Event description and instance ---------------------------------------------------------------------------

namespace {

// Applies a bus change at once to the instances it reaches.
void ApplyAll(std::uint64_t systemId)
{
    // Reapplies the mix to every voiced instance of the system, not just those routed through the
    // bus that changed.
    SystemData* system = Find(gSystems, systemId);
    if (!system)
        return;
    for (auto& [instanceId, instance] : gInstances) {
        EventData* event = Find(gEvents, instance.event);
        if (instance.system == systemId && event)
            ApplyVoice(*system, *event, instance);
    }
}

} // namespace

Result EventDescription::createInstance(EventInstance* instance) const
{
    if (instance)
        instance->id = 0;
    EventData* event = Find(gEvents, id);
    if (!event)
        return ERR_INVALID_HANDLE;
    if (!instance)
        return ERR_INVALID_PARAM;
    // The new instance starts with the event's default parameters and no voice; released is false.
    InstanceData data;
    data.system = event->system;
    data.event = id;
    data.parameters = event->parameters;
    instance->id = NewId();
    gInstances[instance->id] = std::move(data);
    Log("EventDescription::createInstance " + event->path);
    return OK;
}

Result EventInstance::start() const
{
    Resolved r = ResolveInstance(id);
    // A released instance can't be started again.
    if (!r.instance || r.instance->released)
        return ERR_INVALID_HANDLE;
    if (!r.instance->voice)
        r.instance->voice = r.system->output->CreateVoice();
    // The variation is picked at each start from the parameters at that moment.
    r.instance->sound = Variation(*r.event, *r.instance, *r.system);
    // Applied before Play so the voice has its gain, pitch, position and pause state when the
    // sound begins.
    ApplyVoice(*r.system, *r.event, *r.instance);
    r.system->output->Play(r.instance->voice, r.instance->sound, r.event->loop);
    // A paused bus holds the new sound too. The new sound counts for the limiter at once.
    const float limiter = r.system->limiter;
    UpdateLimiter(r.instance->system, *r.system);
    // A lower limiter must reach every voice of the system, so all are reapplied; otherwise only
    // this voice needs its mix.
    if (r.system->limiter < limiter)
        ApplyAll(r.instance->system);
    else
        ApplyVoice(*r.system, *r.event, *r.instance);
    ++r.instance->starts;
    Log("EventInstance::start " + r.event->path);
    return OK;
}

Result EventInstance::stop(int mode) const
{
    Resolved r = ResolveInstance(id);
    if (!r.instance)
        return ERR_INVALID_HANDLE;
    // Both modes end the sound at once through Output::Stop; the instance stays and can start
    // again.
    if (mode != STOP_IMMEDIATE && mode != STOP_ALLOWFADEOUT)
        return ERR_INVALID_PARAM;
    if (r.instance->voice)
        r.system->output->Stop(r.instance->voice);
    Log("EventInstance::stop " + r.event->path);
    return OK;
}

Result EventInstance::release() const
{
    Resolved r = ResolveInstance(id);
    if (!r.instance || r.instance->released)
        return ERR_INVALID_HANDLE;
    // Only marks the instance; System::update frees it once it is not playing, and a second
    // release returns ERR_INVALID_HANDLE.
    r.instance->released = true;
    Log("EventInstance::release " + r.event->path);
    return OK;
}

Result EventInstance::set3DAttributes(const Attributes3D& attributes) const
{
    Resolved r = ResolveInstance(id);
    if (!r.instance)
        return ERR_INVALID_HANDLE;
    r.instance->attributes = attributes;
    // From now on a spatial event plays at this position instead of at the listener.
    r.instance->placed = true;
    ApplyVoice(*r.system, *r.event, *r.instance);
    return OK;
}

Result EventInstance::getParameterByName(const char* name, float* value, float* finalValue) const
{
    Resolved r = ResolveInstance(id);
    if (!r.instance)
        return ERR_INVALID_HANDLE;
    if (!name)
        return ERR_INVALID_PARAM;
    // Only the instance's own parameters are searched; globals are not consulted.
    auto it = r.instance->parameters.find(name);
    if (it == r.instance->parameters.end())
        return ERR_NOT_FOUND;
    if (value)
        *value = it->second;
    if (finalValue)
        *finalValue = it->second;
    return OK;
}

Result EventInstance::setParameterByName(const char* name, float value, bool) const
{
    Resolved r = ResolveInstance(id);
    if (!r.instance)
        return ERR_INVALID_HANDLE;
    if (!name || !std::isfinite(value))
        return ERR_INVALID_PARAM;
    auto it = r.instance->parameters.find(name);
    // Only parameters the event declared can be set; a variation change takes effect at the next
    // update.
    if (it == r.instance->parameters.end())
        return ERR_NOT_FOUND;
    it->second = value;
    ApplyVoice(*r.system, *r.event, *r.instance);
    Log("EventInstance::setParameterByName " + r.event->path + " " + name + " " + Format(value));
    return OK;
}

Result EventInstance::getPlaybackState(PlaybackState* state) const
{
    Resolved r = ResolveInstance(id);
    if (!r.instance)
        return ERR_INVALID_HANDLE;
    if (!state)
        return ERR_INVALID_PARAM;
    *state = r.instance->voice && r.system->output->IsPlaying(r.instance->voice) ? PLAYBACK_PLAYING : PLAYBACK_STOPPED;
    return OK;
}

// ---- Bus ---------------------------------------------------------------------------------------------------------

Result Bus::setVolume(float volume) const
{
    // Volume must be finite and not negative; ApplyAll then reapplies the mix to every voiced
    // instance of the bus's system.
    BusData* bus = Find(gBusTable, id);
    if (!bus)
        return ERR_INVALID_HANDLE;
    if (!std::isfinite(volume) || volume < 0.0f)
        return ERR_INVALID_PARAM;
    bus->volume = volume;
    ApplyAll(bus->system);
    return OK;
}

Result Bus::getVolume(float* volume) const
{
    BusData* bus = Find(gBusTable, id);
    if (!bus)
        return ERR_INVALID_HANDLE;
    // A null pointer is accepted and the call still succeeds; the other getters do the same.
    if (volume)
        *volume = bus->volume;
    return OK;
}

Result Bus::setMute(bool mute) const
{
    // Muting zeroes this bus's factor in MixOf, so every bus below it in a chain is silent too.
    BusData* bus = Find(gBusTable, id);
    if (!bus)
        return ERR_INVALID_HANDLE;
    bus->mute = mute;
    ApplyAll(bus->system);
    Log("Bus::setMute " + bus->path + (mute ? " true" : " false"));
    return OK;
}

Result Bus::getMute(bool* mute) const
{
    BusData* bus = Find(gBusTable, id);
    if (!bus)
        return ERR_INVALID_HANDLE;
    if (mute)
        *mute = bus->mute;
    return OK;
}

Result Bus::setPaused(bool paused) const
{
    // Pausing reaches the voices of every bus below this one through the chain walk in MixOf.
    BusData* bus = Find(gBusTable, id);
    if (!bus)
        return ERR_INVALID_HANDLE;
    bus->paused = paused;
    ApplyAll(bus->system);
    Log("Bus::setPaused " + bus->path + (paused ? " true" : " false"));
    return OK;
}

Result Bus::getPaused(bool* paused) const
{
    BusData* bus = Find(gBusTable, id);
    if (!bus)
        return ERR_INVALID_HANDLE;
    if (paused)
        *paused = bus->paused;
    return OK;
}

// ---- Inspection ------------------------------------------------------------------------------------------------

namespace inspect {

// Lists each instance whose event and system still exist, in ascending id order.
std::vector<InstanceInfo> Instances()
{
    std::vector<InstanceInfo> list;
    for (auto& [id, instance] : gInstances) {
        Resolved r = ResolveInstance(id);
        if (!r.instance)
            continue;
        InstanceInfo info;
        info.id = id;
        info.eventPath = r.event->path;
        info.playing = instance.voice && r.system->output->IsPlaying(instance.voice);
        info.released = instance.released;
        info.starts = instance.starts;
        const auto& sounds = r.event->sounds;
        // The index of the first matching sound id: with sounds {4, 7, 7} and sound 7 it is 1;
        // when the sound is not in the list, as with an instance never started, it equals the
        // list's size.
        info.variation = static_cast<int>(std::find(sounds.begin(), sounds.end(), instance.sound) - sounds.begin());
        info.parameters = instance.parameters;
        info.attributes = instance.attributes;
        list.push_back(std::move(info));
    }
    return list;
}

// Matches the whole event path or its last part after the final slash, so "rain" finds an event
// with the path "amb/rain".
std::vector<InstanceInfo> InstancesOf(const std::string& eventName)
{
    std::vector<InstanceInfo> list;
    for (InstanceInfo& info : Instances()) {
        const std::size_t slash = info.eventPath.rfind('/');
        const std::string last = slash == std::string::npos ? info.eventPath : info.eventPath.substr(slash + 1);
        if (info.eventPath == eventName || last == eventName)
            list.push_back(std::move(info));
    }
    return list;
}

// Reports the first bus in ascending id order whose path or guid matches and whose system exists;
// the chain values include the bus itself and all its parents.
BusInfo BusState(const std::string& busPath)
{
    BusInfo info;
    for (auto& [id, bus] : gBusTable) {
        if (bus.path != busPath && bus.guid != busPath)
            continue;
        SystemData* system = Find(gSystems, bus.system);
        if (!system)
            continue;
        info.found = true;
        info.volume = bus.volume;
        info.mute = bus.mute;
        info.paused = bus.paused;
        for (BusData* link : Chain(bus.system, bus.guid)) {
            info.chainVolume *= BusOwnVolume(*system, *link);
            info.chainMute = info.chainMute || link->mute;
            info.chainPaused = info.chainPaused || link->paused;
        }
        break;
    }
    return info;
}

float GlobalParameter(const std::string& name, float missing)
{
    // Reads only the system with the lowest id.
    return gSystems.empty() ? missing : GlobalValue(gSystems.begin()->second, name, missing);
}

Attributes3D Listener()
{
    // Like GlobalParameter, reads only the system with the lowest id, and a default value when
    // there is none.
    return gSystems.empty() ? Attributes3D{} : gSystems.begin()->second.listener;
}

const std::vector<std::string>& CallLog()
{
    return gCallLog;
}

int CountCalls(const std::string& entry)
{
    // Counts entries equal to the whole text, such as "Bus::setMute amb true".
    return static_cast<int>(std::count(gCallLog.begin(), gCallLog.end(), entry));
}

void ClearCallLog()
{
    gCallLog.clear();
}

bool HasDevice()
{
    // An output is only present after initialize, so systems not yet initialized are passed over.
    for (auto& [id, system] : gSystems) {
        if (system.output && system.output->IsDevice())
            return true;
    }
    return false;
}

void SetSilentClockStep(float seconds)
{
    SetSilentStep(seconds);
}

} // namespace inspect

} // namespace studio
