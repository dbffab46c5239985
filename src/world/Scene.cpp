/*
 * Loads one scene description from "scenes/<name>" and sets the engine up for that scene. The
 * constructor reads the values kept for the scene's life (tile map, pausable flag, background
 * colour, spawn point) and reports wrong types in keys that are read later. The scene system calls
 * SetUpSystems, or Restart on a reload, and then Init. Init loads the menu, fog, rooms and
 * treasure display, creates and places the listed objects, and sends the tile map, treasure, spawn
 * and background messages. Menu and treasure work goes through function-pointer hooks, and every
 * call site skips a hook that is still null.
 */
#include "world/Scene.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "core/Engine.h"
#include "core/GameObject.h"
#include "core/GameObjectFactory.h"
#include "core/GameObjectManager.h"
#include "core/Stream.h"
#include "core/Trace.h"
#include "core/Transform.h"
#include "core/Vector4f.h"
#include "graphics/LightingSystem.h"
#include "graphics/Window.h"
#include "world/LevelSystem.h"

// Null until assigned elsewhere; every call below checks the pointer first, so an unset hook
// silently skips that step.
void (*SceneLoadMenuHook)(ISystem*, const std::string&) = nullptr;
void (*SceneSetRoomCountHook)(ISystem*, int) = nullptr;
void (*SceneClearTreasureDisplayHook)(ISystem*) = nullptr;
void (*SceneResetTreasureHook)(ISystem*) = nullptr;

namespace {

using rapidjson::Value;

// Converts the whole-degree "Scene Rotation" entries into the radians stored in
// Transform::Rotation.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
// A "NumRooms" above this is refused before any room is touched.
constexpr int MAX_ROOMS = 8;
// Upper bound for each of "GridWidth" and "GridHeight".
constexpr int MAX_FOG_CELLS = 4096;
// These three systems are added, switched on and switched off together by SetUpSystems,
// SwitchGameplaySystems and Restart.
const char* const GAMEPLAY_SYSTEMS[] = {"PlayerManager", "ScoreManager", "TileMapSystem"};

// The root member of that name, or null (also when the root is not an object).
const Value* Member(const Stream* stream, const char* key)
{
    if (!stream || !stream->data.IsObject())
        return nullptr;
    auto it = stream->data.FindMember(key);
    return it == stream->data.MemberEnd() ? nullptr : &it->value;
}

const Value* Member(const Value* object, const char* key)
{
    if (!object || !object->IsObject())
        return nullptr;
    auto it = object->FindMember(key);
    return it == object->MemberEnd() ? nullptr : &it->value;
}

bool IsFiniteNumber(const Value* value)
{
    // GetDouble also reads integer JSON values, so whole numbers pass as well.
    return value && value->IsNumber() && std::isfinite(value->GetDouble());
}

// A number that fits a float; anything else is not.
bool ReadFloat(const Value* value, float& out)
{
    // Magnitudes above 3.4e38 are refused so the cast to float cannot overflow to infinity; 1e39,
    // for example, returns false.
    if (!IsFiniteNumber(value) || std::fabs(value->GetDouble()) > 3.4e38)
        return false;
    out = static_cast<float>(value->GetDouble());
    return true;
}

bool ReadInt(const Value* value, int& out)
{
    // Only JSON integers that fit an int pass: 2.0 written with a decimal point is a double and is
    // refused.
    if (!value || !value->IsInt())
        return false;
    out = value->GetInt();
    return true;
}

// Elements 0 and 1 of an array of numbers.
bool ReadPair(const Value* value, float& x, float& y)
{
    // Extra elements are ignored. On a false return x may already hold element 0, so callers use
    // neither value.
    if (!value || !value->IsArray() || value->Size() < 2)
        return false;
    return ReadFloat(&(*value)[0], x) && ReadFloat(&(*value)[1], y);
}

std::string String(const Value& value)
{
    // Uses the stored length, so the copy does not stop at an embedded NUL.
    return std::string(value.GetString(), value.GetStringLength());
}

// Stores a transform value only when it differs, marking the transform changed.
void Store(Transform* transform, float& field, float value)
{
    if (field != value) {
        field = value;
        transform->dirty = true;
    }
}

GameObject* Create(const std::string& objectName)
{
    // Without a factory every creation fails with a trace, and callers treat the null like any
    // failed creation.
    if (!gGameObjectFactory) {
        Trace("Scene: no GameObjectFactory; \"%s\" was not created", objectName.c_str());
        return nullptr;
    }
    return gGameObjectFactory->CreateGameObject(objectName, true);
}

} // namespace

ISystem* Scene::FindSystem(const std::string& systemName)
{
    if (!gEngine)
        return nullptr;
    // Returns the first system whose name matches and skips null entries; with no engine nothing
    // is found.
    for (ISystem* system : gEngine->GetSystems()) {
        if (system && system->GetName() == systemName)
            return system;
    }
    return nullptr;
}

Scene::Scene(std::string sceneName) : name(std::move(sceneName))
{
    dataStream = new Stream(("scenes/" + name).c_str(), StreamMode_Data, false);

    // A missing or non-string name leaves tileMapName empty, which makes Init switch the
    // TileMapSystem off for a gameplay scene.
    const Value* tileMap = Member(dataStream, "Tilemap Name");
    if (tileMap && tileMap->IsString())
        tileMapName = String(*tileMap);
    else
        Trace("ERROR: No Tilemap id given for the scene: %s", name.c_str());

    if (const Value* value = Member(dataStream, "Pausable")) {
        if (value->IsBool())
            pausable = value->GetBool();
        else
            Trace("Scene %s: \"Pausable\" is not true or false; the scene is not pausable", name.c_str());
    }

    if (const Value* colour = Member(dataStream, "Background")) {
        // Order matters: the values fill background[0..3] as red, green, blue and alpha.
        static const char* const keys[4] = {"ColorR", "ColorG", "ColorB", "Alpha"};
        if (!colour->IsObject()) {
            Trace("Scene %s: \"Background\" is not an object; the default colour is used", name.c_str());
        } else {
            for (int i = 0; i < 4; ++i) {
                float component = 0.0f;
                // Each missing component becomes 0, so {"ColorR": 1} gives the colour (1, 0, 0,
                // 0).
                if (!ReadFloat(Member(colour, keys[i]), component))
                    Trace("Scene %s: \"Background\" has no number \"%s\"; 0 is used", name.c_str(), keys[i]);
                background[i] = component;
            }
        }
    }

    if (const Value* point = Member(dataStream, "Player Spawn Position")) {
        // Only a valid pair is stored. Init sends the spawn only when neither coordinate is -1, so
        // a file pair such as [-1, 5] sends no spawn.
        float x = -1.0f;
        float y = -1.0f;
        if (ReadPair(point, x, y)) {
            spawn[0] = x;
            spawn[1] = y;
        } else {
            Trace("Scene %s: \"Player Spawn Position\" is not a pair of numbers; no spawn point", name.c_str());
        }
    }

    // Keys read later, each time the scene is set up: a wrong type is told once, here.
    if (const Value* type = Member(dataStream, "Scene Type"); type && !type->IsString())
        Trace("Scene %s: \"Scene Type\" is not a name; the scene is not a gameplay scene", name.c_str());
    if (const Value* level = Member(dataStream, "Level"); level && !level->IsInt())
        Trace("Scene %s: \"Level\" is not a whole number; a reload keeps the level's fog", name.c_str());
    if (const Value* shown = Member(dataStream, "Scene Name"); shown && !shown->IsString())
        Trace("Scene %s: \"Scene Name\" is not a name; it is not the win screen", name.c_str());
    if (const Value* rooms = Member(dataStream, "RoomSystem"); rooms && !rooms->IsObject())
        Trace("Scene %s: \"RoomSystem\" is not an object; the rooms are left as they were", name.c_str());

    // "InitialScene" is excepted because it only names the first scene to load, as
    // SceneSystem::Init reads it.
    if (!dataStream->IsValid())
        AssertionFailed("dataStream->IsValid()", "src/Scene", 107, "Unable to find scene with name " + name + ".");
    else if (name != "InitialScene" && !Member(dataStream, "Menu") && !Member(dataStream, "Scene GameObjects") &&
             !Member(dataStream, "Init GameObjects") && !Member(dataStream, "Tilemap Name"))
        Trace("Scene %s: the file holds no \"Menu\", \"Scene GameObjects\", \"Init GameObjects\" or \"Tilemap Name\"; "
              "the scene shows nothing", name.c_str());
}

Scene::~Scene()
{
    // The scene owns its stream, and every value lookup above points into it.
    delete dataStream;
}

std::string Scene::GetSceneType() const
{
    const Value* type = Member(dataStream, "Scene Type");
    // Missing or non-string values give an empty name.
    return type && type->IsString() ? String(*type) : std::string();
}

void Scene::Init()
{
    // A scene gets its owner when SceneSystem queues it; an unowned scene sets up nothing.
    if (!owner)
        return;

    // 1. The menu.
    if (const Value* menu = Member(dataStream, "Menu")) {
        if (!menu->IsString()) {
            Trace("Scene %s: \"Menu\" is not a name; no menu", name.c_str());
        } else if (ISystem* menus = FindSystem("MenuSystem")) {
            // Without the hook, or without a MenuSystem, the menu name is read but no menu is
            // loaded.
            if (SceneLoadMenuHook)
                SceneLoadMenuHook(menus, String(*menu));
        }
    }

    // 2. The fog of war, 3. the rooms, 4. the treasure display.
    SetUpFog();
    SetUpRooms();
    if (ISystem* treasure = FindSystem("TreasureManager")) {
        if (SceneClearTreasureDisplayHook)
            SceneClearTreasureDisplayHook(treasure);
    }

    // 5. The objects.
    CreateSceneObjects();

    // 6. Treasure, tile map and spawn point of a gameplay scene.
    if (IsGameplay()) {
        if (const Value* list = Member(dataStream, "CollectibleList")) {
            if (list->IsString())
                SendMessage(MessageId::SpawnTreasure, String(*list).c_str(), nullptr);
            else
                Trace("Scene %s: \"CollectibleList\" is not a name; no treasure", name.c_str());
        }
        // With no tile map name the TileMapSystem is deactivated and disabled rather than left
        // showing an earlier map.
        if (!tileMapName.empty()) {
            SendMessage(std::string("LoadTileMap"), tileMapName.c_str(), nullptr);
            SendMessage(std::string("DisplayTileMap"), tileMapName.c_str(), nullptr);
        } else if (gEngine) {
            if (ISystem* tiles = gEngine->GetSystem("TileMapSystem")) {
                tiles->SetActive(false);
                tiles->OnDisable();
            }
        }
        if (spawn[0] != -1.0f && spawn[1] != -1.0f)
            SendMessage(MessageId::SetPlayerSpawn, spawn[0], spawn[1], 0.0f, 0.0f, nullptr);
    }

    // 7. The background colour, for every scene.
    SendMessage(std::string("SetBGColor"), background[0], background[1], background[2], background[3], nullptr);
}

void Scene::SetUpFog()
{
    // Null when no system has that name or it is not a LightingSystem; the fog settings are then
    // parsed and reported but not applied.
    auto* lighting = dynamic_cast<LightingSystem*>(FindSystem("LightingSystem"));
    const Value* block = Member(dataStream, "LightingSystem");
    // A non-object block is treated like a missing one: the fog is switched off.
    if (block && !block->IsObject()) {
        Trace("Scene %s: \"LightingSystem\" is not an object; the fog is off", name.c_str());
        block = nullptr;
    }
    if (!block) {
        if (lighting)
            lighting->enabled = 0;
        return;
    }

    if (const Value* position = Member(block, "GridPosition")) {
        float x = 0.0f;
        float y = 0.0f;
        if (!ReadPair(position, x, y)) {
            Trace("Scene %s: \"GridPosition\" is not a pair of numbers; the grid stays where it is", name.c_str());
        } else if (lighting) {
            lighting->originX = x;
            lighting->originY = y;
        }
    }

    const Value* widthValue = Member(block, "GridWidth");
    const Value* heightValue = Member(block, "GridHeight");
    // Both keys are needed; one alone is ignored without a trace.
    if (widthValue && heightValue) {
        int width = 0;
        int height = 0;
        // For example, a width of 0, a height of 5000 or a width of 2.5 is refused, and the
        // current grid stays.
        if (!ReadInt(widthValue, width) || !ReadInt(heightValue, height) || width < 1 || height < 1 ||
            width > MAX_FOG_CELLS || height > MAX_FOG_CELLS) {
            Trace("Scene %s: the fog grid size must be two whole numbers from 1 to %d; the grid is kept",
                  name.c_str(), MAX_FOG_CELLS);
        } else if (lighting && lighting->ResizeGrid(width, height)) {
            // The new, unrevealed grid becomes the current level's grid as well.
            if (auto* levels = dynamic_cast<LevelSystem*>(FindSystem("LevelSystem")))
                levels->CopyFromLighting(*lighting);
        }
    }

    // The fog is switched on whenever the block is an object, even if its grid keys were refused.
    if (lighting)
        lighting->enabled = 1;
}

void Scene::SetUpRooms()
{
    const Value* block = Member(dataStream, "RoomSystem");
    // Member returns null for a null or non-object block, so a missing "RoomSystem" or one of the
    // wrong type ends here quietly; the constructor already reported the wrong type.
    const Value* countValue = Member(block, "NumRooms");
    if (!countValue)
        return;
    int numRooms = 0;
    if (!ReadInt(countValue, numRooms)) {
        Trace("Scene %s: \"NumRooms\" is not a whole number; the rooms are left as they were", name.c_str());
        return;
    }
    // The upper bound is checked before the lower one, and both refusals leave the treasure
    // manager's room count unchanged.
    if (numRooms > MAX_ROOMS) {
        Trace("TreasureManager ERROR: Too many rooms!! Max is 8");
        return;
    }
    if (numRooms < 0) {
        Trace("Scene %s: \"NumRooms\" is below 0; the rooms are left as they were", name.c_str());
        return;
    }
    if (ISystem* treasure = FindSystem("TreasureManager")) {
        if (SceneSetRoomCountHook)
            SceneSetRoomCountHook(treasure, numRooms);
    }
    // Rooms are numbered from 1: with 3 rooms, "archetypes/Room1Boundary" to
    // "archetypes/Room3Boundary" are created. A boundary that already exists is skipped, so a
    // repeated Init does not duplicate it.
    for (int i = 1; i <= numRooms; ++i) {
        const std::string boundary = "Room" + std::to_string(i) + "Boundary";
        if (gGameObjectManager && gGameObjectManager->FindGameObject(boundary))
            continue;
        Create("archetypes/" + boundary);
    }
}

void Scene::CreateSceneObjects()
{
    // 1. Objects created as they are.
    if (const Value* list = Member(dataStream, "Init GameObjects")) {
        if (!list->IsArray()) {
            Trace("Scene %s: \"Init GameObjects\" is not a list; none created", name.c_str());
        } else {
            // Invalid entries are skipped one by one, so the remaining names are still created.
            for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
                const Value& entry = (*list)[i];
                if (entry.IsString())
                    Create(String(entry));
                else
                    Trace("Scene %s: \"Init GameObjects\" entry %u is not a name; skipped", name.c_str(), i);
            }
        }
    }

    // 2. Placed objects need both their names and their positions.
    const Value* names = Member(dataStream, "Scene GameObjects");
    const Value* positions = Member(dataStream, "Scene Positions");
    // Without either list no object is placed, and no trace is written.
    if (!names || !positions)
        return;
    if (!names->IsArray() || !positions->IsArray()) {
        Trace("Scene %s: \"Scene GameObjects\" and \"Scene Positions\" must be lists; no objects placed", name.c_str());
        return;
    }

    // 3.-5. Missing scales and rotations are written back, one default per position.
    const rapidjson::SizeType count = positions->Size();
    if (!Member(dataStream, "Scene Scales")) {
        std::vector<Vector4f> scales(count, Vector4f(1.0f, 1.0f, 1.0f, 0.0f));
        // Defaults are written into the scene's own stream, so later Inits of this scene find them
        // and do not add them again.
        dataStream->AddField("Scene Scales", Stream::StreamData(std::move(scales)));
    }
    if (!Member(dataStream, "Scene Rotation")) {
        std::vector<int32_t> rotations(count, 0);
        dataStream->AddField("Scene Rotation", Stream::StreamData(std::move(rotations)));
    }

    // 6. The arrays as they are now (AddField may have moved members: look them up again).
    names = Member(dataStream, "Scene GameObjects");
    positions = Member(dataStream, "Scene Positions");
    const Value* scales = Member(dataStream, "Scene Scales");
    const Value* rotations = Member(dataStream, "Scene Rotation");
    if (scales && !scales->IsArray()) {
        Trace("Scene %s: \"Scene Scales\" is not a list; the archetypes' scales are kept", name.c_str());
        scales = nullptr;
    }
    if (rotations && !rotations->IsArray()) {
        Trace("Scene %s: \"Scene Rotation\" is not a list; the archetypes' rotations are kept", name.c_str());
        rotations = nullptr;
    }

    // The names list sets the loop count. Shorter position, scale or rotation lists are reported
    // below, and extra entries are ignored.
    const rapidjson::SizeType objects = names->Size();
    auto reportShort = [&](const Value* list, const char* key) {
        if (list && list->Size() < objects)
            Trace("Scene %s: \"%s\" holds %u entries for %u objects; the others keep their archetype's values",
                  name.c_str(), key, list->Size(), objects);
    };
    reportShort(positions, "Scene Positions");
    reportShort(scales, "Scene Scales");
    reportShort(rotations, "Scene Rotation");

    // 7. Create, place, scale and rotate.
    for (rapidjson::SizeType i = 0; i < objects; ++i) {
        const Value& entry = (*names)[i];
        if (!entry.IsString()) {
            Trace("Scene %s: \"Scene GameObjects\" entry %u is not a name; skipped", name.c_str(), i);
            continue;
        }
        const std::string objectName = String(entry);
        // A failed creation has already been traced by Create or by the factory.
        GameObject* object = Create(objectName);
        if (!object)
            continue;
        const std::string shown = object->GetName();
        Transform* transform = object->GetTransform();
        if (!transform) {
            // Objects flagged by FromUnusableFile get no extra trace here.
            if (!object->FromUnusableFile())
                Trace("Scene %s: object \"%s\" has no Transform; it is not placed", name.c_str(), shown.c_str());
            continue;
        }
        float x = 0.0f;
        float y = 0.0f;
        // x and y are reused for the scale below; ReadPair overwrites them before each use.
        if (i < positions->Size()) {
            if (ReadPair(&(*positions)[i], x, y)) {
                Store(transform, transform->TranslationX, x);
                Store(transform, transform->TranslationY, y);
            } else {
                Trace("Scene %s: position %u is not a pair of numbers; \"%s\" keeps its own", name.c_str(), i,
                      shown.c_str());
            }
        }
        if (scales && i < scales->Size()) {
            if (ReadPair(&(*scales)[i], x, y)) {
                Store(transform, transform->ScaleX, x);
                Store(transform, transform->ScaleY, y);
            } else {
                Trace("Scene %s: scale %u is not a pair of numbers; \"%s\" keeps its own", name.c_str(), i,
                      shown.c_str());
            }
        }
        if (rotations && i < rotations->Size()) {
            const Value& degrees = (*rotations)[i];
            float value = 0.0f;
            // The 1e9 bound keeps the int conversion in range. Integers are used directly and
            // other numbers are truncated: 45.7 becomes 45 degrees, about 0.785 radians.
            if (ReadFloat(&degrees, value) && std::fabs(value) < 1.0e9f) {
                const int whole = degrees.IsInt() ? degrees.GetInt() : static_cast<int>(value);
                Store(transform, transform->Rotation, static_cast<float>(whole) * DEGREES_TO_RADIANS);
            } else {
                Trace("Scene %s: rotation %u is not a number; \"%s\" keeps its own", name.c_str(), i,
                      shown.c_str());
            }
        }
    }
}

void Scene::SwitchGameplaySystems(bool on)
{
    // Missing systems are skipped; each found one is marked active or inactive and then told
    // through OnEnable or OnDisable.
    for (const char* systemName : GAMEPLAY_SYSTEMS) {
        ISystem* system = FindSystem(systemName);
        if (!system)
            continue;
        system->SetActive(on);
        if (on)
            system->OnEnable();
        else
            system->OnDisable();
    }
}

void Scene::SetUpSystems()
{
    if (!gEngine)
        return;
    if (IsGameplay()) {
        // A present PlayerManager is taken as the sign that the gameplay systems were added
        // earlier, so they are only switched on.
        if (gEngine->GetSystem("PlayerManager")) {
            SwitchGameplaySystems(true);
            if (ISystem* treasure = FindSystem("TreasureManager")) {
                if (SceneResetTreasureHook)
                    SceneResetTreasureHook(treasure);
            }
        } else {
            // The first gameplay scene brings the gameplay systems in. One that is already there
            // (added by an earlier scene while the player manager is missing) is switched on instead
            // of being added a second time.
            for (const char* systemName : GAMEPLAY_SYSTEMS) {
                if (ISystem* present = FindSystem(systemName)) {
                    present->SetActive(true);
                    present->OnEnable();
                } else if (ISystem* system = gEngine->AddSystem(std::string(systemName))) {
                    system->Init();
                }
            }
            // The level's clock starts with the level, not with the program (the treasure manager
            // has been counting through the menus since it was made).
            if (ISystem* treasure = FindSystem("TreasureManager")) {
                if (SceneResetTreasureHook)
                    SceneResetTreasureHook(treasure);
            }
        }
        return;
    }

    // A menu screen's objects are placed around the world's origin: camera 0 goes back there (a level
    // leaves it wherever it last followed the player).
    if (!CameraList.empty()) {
        Camera& camera = CameraList[0];
        camera.x = 0.0f;
        camera.y = 0.0f;
        // A default-constructed Camera supplies the starting matrix copied into camera 0.
        const Camera start;
        std::copy(std::begin(start.matrix), std::end(start.matrix), std::begin(camera.matrix));
    }

    const Value* sceneName = Member(dataStream, "Scene Name");
    // Reaching the "Win" scene asks the engine for the treasure display.
    if (sceneName && sceneName->IsString() && String(*sceneName) == "Win")
        gEngine->SendMessage(MessageId::CreateTreasureDisplay);
    // Leaving gameplay for a menu switches the gameplay systems off, but only when they were
    // added.
    if (FindSystem("PlayerManager"))
        SwitchGameplaySystems(false);
}

void Scene::Restart()
{
    // For a gameplay reload the systems go off, the treasure count is reset, and then they come
    // back on through OnEnable.
    if (IsGameplay() && FindSystem("PlayerManager")) {
        SwitchGameplaySystems(false);
        if (ISystem* treasure = FindSystem("TreasureManager")) {
            if (SceneResetTreasureHook)
                SceneResetTreasureHook(treasure);
        }
        SwitchGameplaySystems(true);
    }
    int level = 0;
    // Only levels 1 to 3 clear their fog grid: "Level" 0, 4 or a non-integer leaves it as it is.
    if (ReadInt(Member(dataStream, "Level"), level) && level >= 1 && level <= 3) {
        if (auto* levels = dynamic_cast<LevelSystem*>(FindSystem("LevelSystem")))
            levels->ClearCurrentGrid();
    }
}
