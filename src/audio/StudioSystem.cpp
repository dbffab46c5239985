/*
 * Runs the game's audio through the studio API. On construction it creates and initialises the
 * studio system, then reads GUIDs.txt to load banks and fill name-keyed registries of buses and
 * event descriptions. Messages reach HandleMessage, which maps alias names onto Command; Command
 * plays, stops, releases and tunes event instances kept in a fourth registry, or changes bus and
 * global settings. Update advances the studio system each frame, places the listener, sends the
 * master volume and lets PlayerSounds start and end the player's idle, movement and turning loops
 * from its velocities. All of this state lives in file-level globals that every caller shares, and
 * the destructor empties it.
 */
#include "audio/StudioSystem.h"

#include <iterator>

#include "core/GameObject.h"
#include "core/GameObjectManager.h"
#include "core/Message.h"
#include "core/Stream.h"
#include "core/Trace.h"
#include "core/TraceLatch.h"
#include "world/Physics.h"

// Each studio call stores its result in gFmodResult, so after a sequence of calls it holds only
// the last one.
studio::System gFmodStudioSystem;
studio::CoreSystem gFmodCoreSystem;
studio::Result gFmodResult = studio::OK;
bool gLiveUpdate = false;
std::string gLiveUpdatePath;
// The listener placement passed to the studio system on every Update; Init resets it and the
// listener-position message moves it.
studio::Attributes3D gListenerAttributes;
// Registries keyed by the name after the last slash of a GUIDs.txt path; instances are keyed by
// the event name a message used.
std::map<std::string, studio::Bank> gBanks;
std::map<std::string, studio::Bus> gBuses;
std::map<std::string, studio::EventDescription> gEventDescriptions;
std::map<std::string, studio::EventInstance> gEventInstances;

namespace {

constexpr const char* kGuidsPath = "assets/data/audio/GUIDs.txt";
constexpr const char* kBankFolder = "assets/audio/banks/";
// Where a GUIDs line's name starts: after the braced GUID, one blank and the path's prefix.
constexpr std::size_t kBankColumn = 45;
// Each column is the GUID, the blank and the prefix: 38 + 1 + 5 for "bus:/" gives 44, "bank:/"
// gives 45 and "event:/" gives 46.
constexpr std::size_t kBusColumn = 44;
constexpr std::size_t kEventColumn = 46;
// A braced GUID is 36 characters plus two braces, taken from the start of the line.
constexpr std::size_t kGuidLength = 38;

// The first entry, in key order, whose key contains the name; end() when none.
template <typename Handle>
typename std::map<std::string, Handle>::iterator Lookup(std::map<std::string, Handle>& registry, const std::string& name)
{
    // Matches by substring, not by equality, in the map's sorted key order. With the keys
    // "Player_Idle" and "Player_Movement", the name "Player" finds "Player_Idle" and "Movement"
    // finds "Player_Movement".
    for (auto it = registry.begin(); it != registry.end(); ++it) {
        if (it->first.find(name) != std::string::npos)
            return it;
    }
    return registry.end();
}

std::string AfterLastSlash(std::string text)
{
    std::size_t slash;
    // Drops everything up to each slash in turn, so "Player/Player_Idle" becomes "Player_Idle";
    // text without a slash comes back whole.
    while ((slash = text.find('/')) != std::string::npos)
        text = text.substr(slash + 1);
    return text;
}

// Builds attributes at (x, y, 0) facing +y with +z up, the pose used both for the listener and for
// positioned events.
studio::Attributes3D Placed(float x, float y)
{
    studio::Attributes3D attributes;
    attributes.position = {x, y, 0.0f};
    attributes.forward = {0.0f, 1.0f, 0.0f};
    attributes.up = {0.0f, 0.0f, 1.0f};
    return attributes;
}

// Lookups that miss are told when the miss begins and again only after the name was found in between
// (the master bus is looked up every frame, and without "GUIDs.txt" it is never there). Keys: a letter
// for the registry, then the name.
TraceLatch& MissingLines()
{
    static TraceLatch latch;
    return latch;
}
// The key prefixes keep a description, a bus and an instance of the same name apart inside the one
// latch.
const std::string DESCRIPTION_KEY = "d";
const std::string BUS_KEY = "b";
const std::string INSTANCE_KEY = "i";

AudioClip EventParameter(const std::string& event, const std::string& parameter, float value)
{
    AudioClip clip;
    clip.eventName = event;
    clip.paramName = parameter;
    clip.paramValue = value;
    return clip;
}

} // namespace

StudioSystem::StudioSystem()
{
    // A new system starts with no misses told, so a miss already reported by an earlier
    // StudioSystem is reported again.
    MissingLines().Clear();
    gFmodResult = studio::System::create(&gFmodStudioSystem, studio::HEADER_VERSION);
    gFmodResult = gFmodStudioSystem.getCoreSystem(&gFmodCoreSystem);
    // The output format is set before initialize. The live-update settings are also read before
    // it, because the flag chooses the init mode.
    gFmodResult = gFmodCoreSystem.setSoftwareFormat(0, studio::SPEAKERMODE_STEREO, 0);

    Stream settings("audio/AudioSystemSettings", StreamMode_Data, false);
    gLiveUpdate = settings.ReadBool("LiveUpdateToggle");
    gLiveUpdatePath = settings.ReadString("LiveUpdateFilePath");

    gFmodResult = gFmodStudioSystem.initialize(512, gLiveUpdate ? studio::INIT_LIVEUPDATE : studio::INIT_NORMAL,
                                               0, nullptr);
    // GUIDs load last, after initialize, because loading reads bank files and asks the initialised
    // system for buses and events.
    LoadGUIDs();
}

StudioSystem::~StudioSystem()
{
    gFmodResult = gFmodStudioSystem.release();
    // The handles died with the studio system; a later system starts from empty registries.
    gBanks.clear();
    gBuses.clear();
    gEventDescriptions.clear();
    gEventInstances.clear();
}

void StudioSystem::Init()
{
    gListenerAttributes = Placed(0.0f, 0.0f);
    gListenerAttributes.velocity = {0.0f, 0.0f, 0.0f};
}

void StudioSystem::LoadGUIDs()
{
    // With live update on, the GUIDs file and the banks come from the configured folder; otherwise
    // they come from the fixed asset paths.
    const std::string path = gLiveUpdate ? gLiveUpdatePath + "GUIDs.txt" : std::string(kGuidsPath);
    Stream file(path.c_str(), StreamMode_Path, false);
    // Without the file the registries stay empty, so every lookup misses and no event can play.
    if (!file.IsValid()) {
        Trace("Failed to open from file path %s (%s); the game runs silent", path.c_str(),
              file.problem.empty() ? "it is empty" : file.problem.c_str());
        return;
    }
    Trace("Successfully opened from file path %s", path.c_str());

    std::size_t start = 0;
    const std::string& text = file.text;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Strips the carriage return from CRLF line ends so it does not end up inside a key.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();

        std::size_t column = 0;
        // The prefixes are tested in this order, so a line holding more than one is treated as the
        // first that matches. Lines with none, blank lines among them, are skipped.
        if (line.find("bank:/") != std::string::npos)
            column = kBankColumn;
        else if (line.find("bus:/") != std::string::npos)
            column = kBusColumn;
        else if (line.find("event:/") != std::string::npos)
            column = kEventColumn;
        else
            continue;
        // A line shorter than its column would make substr throw, so such lines are skipped with a
        // trace instead.
        if (line.size() < column) {
            Trace("GUIDs line \"%s\" is too short to name anything; skipped", line.c_str());
            continue;
        }
        // Example: if the text after the column is "Player/Player_Idle", the key is "Player_Idle".
        // A later line that yields the same key replaces the earlier entry.
        const std::string key = AfterLastSlash(line.substr(column));
        const std::string guid = line.substr(0, kGuidLength);
        if (column == kBankColumn) {
            const std::string bankPath =
                gLiveUpdate ? gLiveUpdatePath + "Desktop/" + key + ".bank" : kBankFolder + key + ".bank";
            studio::Bank bank;
            gFmodResult = gFmodStudioSystem.loadBankFile(bankPath.c_str(), studio::LOAD_BANK_NORMAL, &bank);
            // The bank handle is stored even when loading failed; only a successful load is
            // traced.
            gBanks[key] = bank;
            if (gFmodResult == studio::OK)
                Trace("%s bank successfully read and added to list of banks!", key.c_str());
        } else if (column == kBusColumn) {
            studio::Bus bus;
            // Buses and events are fetched by their GUID text, not by path, and are stored
            // whatever the result.
            gFmodResult = gFmodStudioSystem.getBus(guid.c_str(), &bus);
            gBuses[key] = bus;
        } else {
            studio::EventDescription description;
            gFmodResult = gFmodStudioSystem.getEvent(guid.c_str(), &description);
            gEventDescriptions[key] = description;
        }
    }
}

studio::EventDescription StudioSystem::FindEventDescription(std::string name)
{
    auto it = Lookup(gEventDescriptions, name);
    if (it != gEventDescriptions.end()) {
        // Checking Empty first skips the Ends call on successful lookups while no miss is
        // outstanding.
        if (!MissingLines().Empty())
            MissingLines().Ends(DESCRIPTION_KEY + name);
        return it->second;
    }
    // Begins is false while this miss is already outstanding, so a name looked up every frame is
    // traced once rather than every frame.
    if (!MissingLines().Begins(DESCRIPTION_KEY + name))
        return {};
    // One line for one problem (the words as ever; they were two lines and a blank one).
    Trace("Couldn't find %s event description. Make sure the event exists in the GUID.txt and that you typed in "
          "the event name correctly.",
          name.c_str());
    return {};
}

studio::EventInstance StudioSystem::FindEventInstance(std::string name)
{
    // Traces nothing: callers treat an empty handle as "no instance yet" and decide for themselves
    // what to do.
    auto it = Lookup(gEventInstances, name);
    return it != gEventInstances.end() ? it->second : studio::EventInstance{};
}

studio::Bus StudioSystem::FindBus(std::string name)
{
    auto it = Lookup(gBuses, name);
    if (it != gBuses.end()) {
        if (!MissingLines().Empty())
            MissingLines().Ends(BUS_KEY + name);
        return it->second;
    }
    if (!MissingLines().Begins(BUS_KEY + name))
        return {};
    Trace("Couldn't find %s bus. Make sure the bus exists in the GUID.txt and that you typed in the bus name "
          "correctly.",
          name.c_str());
    return {};
}

float StudioSystem::GetMixerVolume(std::string busName)
{
    // Reads the global parameters named after the sliders, not the bus volume. Names other than
    // "Music" and "SFX", and failed reads, return 0.
    const char* parameter = busName == "Music" ? "MusicSlider" : busName == "SFX" ? "SFXSlider" : nullptr;
    if (!parameter)
        return 0.0f;
    float value = 0.0f;
    gFmodResult = gFmodStudioSystem.getParameterByName(parameter, &value, nullptr);
    return gFmodResult == studio::OK ? value : 0.0f;
}

void StudioSystem::Update(float dt)
{
    gFmodResult = gFmodStudioSystem.update();
    // The listener is set each frame from gListenerAttributes, which the listener-position message
    // can change between frames.
    gFmodResult = gFmodStudioSystem.setListenerAttributes(0, gListenerAttributes, nullptr);

    AudioClip master;
    master.busName = "";
    // mainVolume is a percentage, so 75 becomes a bus volume of 0.75, sent as a Set_Bus_Volume
    // message.
    master.busVolume = mainVolume / 100.0f;
    SendMessage(std::string("Set_Bus_Volume"), master, nullptr);

    PlayerSounds(dt);
}

void StudioSystem::PlayerSounds(float dt)
{
    // The player is found by name each frame; when it is gone, the remembered velocities are
    // zeroed.
    GameObject* player = gGameObjectManager ? gGameObjectManager->FindGameObject("Player") : nullptr;
    if (!player) {
        // The player's loops ended with it; the next player starts standing still.
        lastVelocityX = lastVelocityY = lastRotationalVelocity = 0.0f;
        return;
    }
    Physics* physics = player->GetPhysics();
    if (!physics)
        return;
    const float vx = physics->VelocityX;
    const float vy = physics->VelocityY;
    const float r = physics->RotationalVelocity;
    // Only linear velocity decides idle versus moving; rotation drives the turning loop separately
    // below.
    const bool still = vx == 0.0f && vy == 0.0f;
    const bool wasStill = lastVelocityX == 0.0f && lastVelocityY == 0.0f;
    // Compared before Set, so the first frame of a different player object is recognised.
    const bool newPlayer = lastPlayer.Get() != player;
    lastPlayer.Set(player);
    // Example: velocity going from (0,0) to (3,0) with dt 0.016 stops and releases Player_Idle,
    // then plays Player_Movement. Going back to (0,0) sets Moving to 1 on Player_Movement,
    // releases it and plays idle again.
    if (still && newPlayer) {
        // A player that starts out standing still hums from its first frame.
        SendMessage(std::string("Event_Play"), "Player_Idle", nullptr);
    } else if (still && !wasStill) {
        SendMessage(std::string("Change_Event_Param"), EventParameter("Player_Movement", "Moving", 1.0f), nullptr);
        SendMessage(std::string("Event_Destroy"), "Player_Movement", nullptr);
        SendMessage(std::string("Event_Play"), "Player_Idle", nullptr);
    } else if (!still && wasStill && dt != 0.0f) {
        SendMessage(std::string("Event_Stop"), "Player_Idle", nullptr);
        SendMessage(std::string("Event_Destroy"), "Player_Idle", nullptr);
        SendMessage(std::string("Event_Play"), "Player_Movement", nullptr);
    }
    if (r == 0.0f && lastRotationalVelocity != 0.0f) {
        SendMessage(std::string("Change_Event_Param"), EventParameter("Player_Turning", "Turning", 1.0f), nullptr);
        SendMessage(std::string("Event_Destroy"), "Player_Turning", nullptr);
    } else if (r != 0.0f && lastRotationalVelocity == 0.0f && dt != 0.0f) {
        SendMessage(std::string("Event_Play"), "Player_Turning", nullptr);
    }
    // Stored every frame, so each branch fires only on the frame the state changes.
    lastVelocityX = vx;
    lastVelocityY = vy;
    lastRotationalVelocity = r;
}

void StudioSystem::HandleMessage(Message* message)
{
    if (!message)
        return;
    // Aliases are folded onto Command's names. "Event_StopDestroy" runs the stop before the
    // destroy, so the instance halts immediately and is then released.
    const std::string& name = message->name;
    // Names some senders use for commands of the table.
    if (name == "Event_Change_Param")
        Command("Change_Event_Param", message);
    else if (name == "Event_Play_!Destroy")
        Command("Event_Play", message);
    else if (name == "Event_StopDestroy") {
        Command("Event_Stop", message);
        Command("Event_Destroy", message);
    } else if (name == "Global_Change_Param")
        Command("Change_Global_Param", message);
    else
        Command(name, message);
}

void StudioSystem::InstanceMade(const std::string& event)
{
    // Instances are found by a part of their name: every told name this one answers to is told again.
    MissingLines().EndIf([&event](const std::string& key) {
        // rfind(INSTANCE_KEY, 0) == 0 tests for the prefix. Example: the told key "iPlayer" is
        // ended when "Player_Idle" is made, so a later miss for "Player" is told again.
        return key.rfind(INSTANCE_KEY, 0) == 0 && event.find(key.substr(1)) != std::string::npos;
    });
}

void StudioSystem::Command(const std::string& name, Message* message)
{
    if (name == "Event_CreateInstance") {
        const std::string event = message->GetString();
        // A second create for a name already present, even as a substring match, only traces and
        // keeps the existing instance.
        if (FindEventInstance(event)) {
            Trace("Event, \"%s\" instance already exists.", event.c_str());
            return;
        }
        studio::EventInstance instance;
        // If the description is missing, the handle stays empty; it is stored anyway, and
        // InstanceMade runs only for a real instance.
        gFmodResult = FindEventDescription(event).createInstance(&instance);
        gEventInstances[event] = instance;
        if (instance)
            InstanceMade(event);
    } else if (name == "Event_Play") {
        const std::string event = message->GetString();
        // An existing instance is restarted, not duplicated. Otherwise one is made, started and
        // kept for a later stop and destroy.
        if (studio::EventInstance instance = FindEventInstance(event)) {
            gFmodResult = instance.start();
            return;
        }
        studio::EventInstance instance;
        gFmodResult = FindEventDescription(event).createInstance(&instance);
        gFmodResult = instance.start();
        gEventInstances[event] = instance;
        if (instance)
            InstanceMade(event);
    } else if (name == "Event_Stop") {
        if (studio::EventInstance instance = FindEventInstance(message->GetString()))
            gFmodResult = instance.stop(studio::STOP_IMMEDIATE);
    } else if (name == "Event_Destroy") {
        // The entry the lookup found is the one released, so it is the one forgotten.
        auto it = Lookup(gEventInstances, message->GetString());
        if (it != gEventInstances.end() && it->second) {
            gFmodResult = it->second.release();
            // Erasing removes the name, so a later Event_Play creates a fresh instance.
            gEventInstances.erase(it);
        }
    } else if (name == "Change_Event_Param") {
        const AudioClip clip = message->GetAudioClip();
        studio::EventInstance instance = FindEventInstance(clip.eventName);
        if (!instance) {
            // Told once, and again only once the instance has existed in between.
            if (MissingLines().Begins(INSTANCE_KEY + clip.eventName))
                Trace("Instance, \"%s\" does not exist.", clip.eventName.c_str());
            return;
        }
        gFmodResult = instance.setParameterByName(clip.paramName.c_str(), clip.paramValue, false);
    } else if (name == "Set_Bus_Volume") {
        const AudioClip clip = message->GetAudioClip();
        if (studio::Bus bus = FindBus(clip.busName))
            gFmodResult = bus.setVolume(clip.busVolume);
    } else if (name == "Set_Bus_Mute") {
        // Each message flips the current state, so two Set_Bus_Mute messages restore it;
        // Set_Bus_Paused below works the same way.
        if (studio::Bus bus = FindBus(message->GetString())) {
            bool mute = false;
            gFmodResult = bus.getMute(&mute);
            gFmodResult = bus.setMute(!mute);
        }
    } else if (name == "Set_Bus_Paused") {
        if (studio::Bus bus = FindBus(message->GetString())) {
            bool paused = false;
            gFmodResult = bus.getPaused(&paused);
            gFmodResult = bus.setPaused(!paused);
        }
    } else if (name == "Force_Pause" || name == "Force_Unpause") {
        // Unlike the toggles, these set both Music and SFX to a fixed state, so repeating one
        // changes nothing.
        const bool paused = name == "Force_Pause";
        for (const char* busName : {"Music", "SFX"}) {
            if (studio::Bus bus = FindBus(busName))
                gFmodResult = bus.setPaused(paused);
        }
    } else if (name == "Change_Global_Param") {
        const AudioClip clip = message->GetAudioClip();
        // Sets a parameter on the studio system itself, where GetMixerVolume reads the slider
        // values back.
        gFmodResult = gFmodStudioSystem.setParameterByName(clip.paramName.c_str(), clip.paramValue, false);
    } else if (name == "Event_Position_Vector") {
        // The x coordinate is negated, as for the listener below, so events and listener share one
        // frame: (2, 5) is placed at (-2, 5, 0).
        const AudioClip clip = message->GetAudioClip();
        if (studio::EventInstance instance = FindEventInstance(clip.eventName))
            gFmodResult = instance.set3DAttributes(Placed(-clip.position[0], clip.position[1]));
    } else if (name == "studioListener_PositionVector") {
        const std::array<float, 4> position = message->GetVector();
        gListenerAttributes.position.x = -position[0];
        gListenerAttributes.position.y = position[1];
    } else if (name == "EnterCreditsAudio") {
        // Uses an exact find, not the substring Lookup. With no Music_Controller instance,
        // savedGameState keeps its earlier value, and that is what the exit restores.
        auto it = gEventInstances.find("Music_Controller");
        if (it != gEventInstances.end())
            gFmodResult = it->second.getParameterByName("GameState", &savedGameState, nullptr);
        SendMessage(std::string("Change_Event_Param"), EventParameter("Music_Controller", "GameState", 4.0f), nullptr);
    } else if (name == "ExitCreditsAudio") {
        // Restores the GameState saved when the credits audio began.
        SendMessage(std::string("Change_Event_Param"), EventParameter("Music_Controller", "GameState", savedGameState),
                    nullptr);
    }
}
