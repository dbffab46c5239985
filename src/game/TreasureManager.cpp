/*
 * Tracks the treasure of the living room scene room by room. A spawn message loads points from a
 * data file, assigns each to the room whose boundary object contains it, spawns a collectable
 * there and counts it in remaining. Pick-ups destroy a hidden collectable, move one count from
 * remaining to collected, and extend an audio "chain" whose global parameter Update posts as it
 * changes. A ping shows the current room's collected/total counts on display objects, optionally
 * reveals that room's collectables through the fog, holds, then fades. The end screen lays out the
 * elapsed time and the total collected. The constructor installs scene hooks that forward to
 * whichever manager gTreasureManager holds.
 */
#include "game/TreasureManager.h"

#include <algorithm>
#include <cmath>

#include "core/GameObject.h"
#include "core/GameObjectFactory.h"
#include "core/GameObjectManager.h"
#include "core/Stream.h"
#include "core/Trace.h"
#include "core/Transform.h"
#include "core/Vector2f.h"
#include "graphics/GraphicsLibrary.h"
#include "graphics/LightingSystem.h"
#include "graphics/ParticleEmitter.h"
#include "graphics/ParticlePool.h"
#include "graphics/Sprite.h"
#include "graphics/SpriteSheet.h"
#include "graphics/Texture.h"
#include "graphics/Window.h"
#include "world/Scene.h"
#include "world/SceneSystem.h"


// Points at the most recently constructed manager; its destructor clears it only if it is still
// that one.
TreasureManager* gTreasureManager = nullptr;
// Filled by the constructor with "Room1", "Room2", and so on. Each name also prefixes the room's
// boundary object and names the texture shown in a ping.
std::string gRoomNames[TreasureManager::MAX_ROOMS];
// Seconds the chain window stays open after a pick-up, while the chain is shorter than CHAIN_MAX;
// changed by "NormalChainLengthSet".
float NormalChainLength = 1.0f;
// Window used from the CHAIN_MAX-th pick-up on; changed by "ShortChainLengthSet".
float ShortChainLength = 0.5f;
// Pick-ups in the current chain, capped at CHAIN_MAX by UpdateChain before it is posted.
float gChainCount = 0.0f;
float gChainWindowLeft = 0.0f;
// The chain value posted last frame, so a new value is posted only when the count changes.
float gChainLastSent = 0.0f;

void ResetTreasureSwitches()
{
    NormalChainLength = 1.0f;
    ShortChainLength = 0.5f;
    gChainCount = 0.0f;
    gChainWindowLeft = 0.0f;
    gChainLastSent = 0.0f;
}

namespace {

constexpr int MSG_SPAWN_TREASURE = 7;
constexpr int MSG_TREASURE_PICK_UP = 24;
constexpr int MSG_RESET_TREASURE = 25;
constexpr int MSG_CREATE_TREASURE_DISPLAY = 26;
// Once a pick-up brings the chain to 11, the window shrinks to ShortChainLength: the 10th pick-up
// opens a 1 s window, the 11th a 0.5 s one with the defaults.
constexpr float CHAIN_MAX = 11.0f;
// Posted instead of the chain while the player stands in an emptied room; it lies above the
// chain's own cap.
constexpr float CLEARED_ROOM_CHAIN = 12.0f;
// Green channel used to tint a cleared room's counts and name.
constexpr float CLEARED_GREEN = 0.3f;
const char* const LIVING_ROOM = "LivingRoomScene";

bool ValidRoom(int room)
{
    // Guards the per-room arrays only; rooms from NumRooms up to MAX_ROOMS still pass.
    return room >= 0 && room < TreasureManager::MAX_ROOMS;
}

GameObject* FindObject(const std::string& name)
{
    return gGameObjectManager ? gGameObjectManager->FindGameObject(name) : nullptr;
}

GameObject* Create(const std::string& name)
{
    return gGameObjectFactory ? gGameObjectFactory->CreateGameObject(name, true) : nullptr;
}

// A count as two characters, "00".."99"; larger counts show as 99.
std::string TwoDigits(int value)
{
    // Example: 7 gives "07", 120 gives "99", and -3 gives "00".
    value = std::clamp(value, 0, 99);
    std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

void SetPosition(GameObject* object, float x, float y)
{
    if (Transform* transform = object ? object->GetTransform() : nullptr)
        transform->SetTranslation(x, y);
}

void SetColour(GameObject* object, float r, float g, float b)
{
    if (Sprite* sprite = object ? object->GetSprite() : nullptr) {
        sprite->color[0] = r;
        sprite->color[1] = g;
        sprite->color[2] = b;
    }
}

void SetAlpha(GameObject* object, float alpha)
{
    if (Sprite* sprite = object ? object->GetSprite() : nullptr)
        sprite->color[3] = alpha;
}

void SetTexture(GameObject* object, const std::string& textureName)
{
    Sprite* sprite = object ? object->GetSprite() : nullptr;
    if (!sprite || !GraphicsLibraryInstance)
        return;
    sprite->texture = GraphicsLibrary::GetTexture(textureName, -1);
    // A texture that cannot be found leaves the sprite with no texture and index -1.
    sprite->textureIndex = sprite->texture ? GraphicsLibrary::GetTextureIndex(sprite->texture->name) : -1;
}

// The object shows the "Number" sheet stopped at the digit's frame.
void ShowDigit(GameObject* object, char digit)
{
    SpriteSheet* sheet = object ? object->GetSpriteSheet() : nullptr;
    if (!sheet || digit < '0' || digit > '9')
        return;
    // Without a graphics library the sheet is stopped by hand, so the frame can still be set.
    if (GraphicsLibraryInstance) {
        sheet->PlayAnimation("Number", false, "Number");
        sheet->StopAnimation();
    } else {
        sheet->playing = 0;
    }
    sheet->SetCurrentFrame(digit - '0');
}

void SwitchParticlesOff(GameObject* object)
{
    // The object must not be null; each caller passes a freshly created or checked object.
    if (ParticleEmitter* emitter = object->GetParticleEmitter())
        emitter->active = 0;
}

void SetParticleAlpha(GameObject* object, float alpha)
{
    ParticleEmitter* emitter = object->GetParticleEmitter();
    if (!emitter)
        return;
    ParticlePool& pool = emitter->GetPool();
    // Only active particle slots take the new alpha; slots that spawn later keep their own.
    for (int i = 0; i < pool.End(); ++i) {
        if (pool.Slot(i).active)
            pool.Slot(i).color[3] = alpha;
    }
}

void PostChain(Object* sender, float value)
{
    AudioClip clip;
    clip.paramName = "PickUp_Chain";
    clip.paramValue = value;
    // Posts the chain as the global "PickUp_Chain" parameter rather than an event parameter.
    sender->SendMessage(std::string("Change_Global_Param"), clip, nullptr);
}

void PostOneShot(Object* sender, const char* eventName)
{
    // Play followed at once by destroy makes the event a one-shot.
    sender->SendMessage(std::string("Event_Play"), eventName, nullptr);
    sender->SendMessage(std::string("Event_Destroy"), eventName, nullptr);
}

// ---- Seams of the scene code -------------------------------------------------------------------------

TreasureManager* Cast(ISystem* system)
{
    // Null when the engine's system is not a treasure manager, so each seam then does nothing or
    // returns its default.
    return dynamic_cast<TreasureManager*>(system);
}

void SeamSetRoomCount(ISystem* system, int numRooms)
{
    // Counts above MAX_ROOMS are cut to MAX_ROOMS and negative ones to 0, so NumRooms never
    // indexes past the arrays.
    if (TreasureManager* treasure = Cast(system))
        treasure->NumRooms = std::clamp(numRooms, 0, TreasureManager::MAX_ROOMS);
}

void SeamForget(ISystem* system)
{
    if (TreasureManager* treasure = Cast(system))
        treasure->ForgetSceneObjects();
}

void SeamReset(ISystem* system)
{
    if (TreasureManager* treasure = Cast(system))
        treasure->Reset();
}

void SeamPingRoom(ISystem* system, float hold, float fadeTime, float strength)
{
    if (TreasureManager* treasure = Cast(system))
        treasure->PingRoom(hold, fadeTime, strength);
}

int SeamRoomNum(ISystem* system, float x, float y)
{
    TreasureManager* treasure = Cast(system);
    // -1 is GetRoomNum's own "outside every room" answer.
    return treasure ? treasure->GetRoomNum(x, y) : -1;
}

int SeamRemaining(ISystem* system, int room)
{
    TreasureManager* treasure = Cast(system);
    return treasure ? treasure->GetRemaining(room) : 0;
}

std::vector<GameObjectHandle> SeamRoomObjects(ISystem* system, int room)
{
    std::vector<GameObjectHandle> handles;
    if (TreasureManager* treasure = Cast(system)) {
        // Handles may wrap objects already gone, since the room lists keep reset handles in place.
        for (GameObject* object : treasure->GetRoomObjects(room))
            handles.emplace_back(object);
    }
    return handles;
}

void SeamCollect(ISystem* system)
{
    if (TreasureManager* treasure = Cast(system))
        treasure->CollectTreasure();
}

void SeamCloseRoom(ISystem* system, int room)
{
    if (TreasureManager* treasure = Cast(system))
        treasure->CloseRoom(room);
}

template <typename Hook, typename Fn>
void Install(Hook& hook, Fn fn)
{
    // Overwrites whatever hook was there, so the newest manager's seams serve the scene.
    hook = fn;
}

template <typename Hook, typename Fn>
void Uninstall(Hook& hook, Fn fn)
{
    // A hook pointing at some other function is left alone.
    if (hook == fn)
        hook = nullptr;
}

} // namespace

// Names the rooms, takes over gTreasureManager, empties every count, then installs the scene
// hooks.
TreasureManager::TreasureManager()
{
    for (int i = 0; i < MAX_ROOMS; ++i)
        gRoomNames[i] = "Room" + std::to_string(i + 1);
    gTreasureManager = this;
    Reset();

    Install(SceneSetRoomCountHook, SeamSetRoomCount);
    Install(SceneClearTreasureDisplayHook, SeamForget);
    Install(SceneResetTreasureHook, SeamReset);
    Install(ScenePingRoomHook, SeamPingRoom);
    Install(SceneRoomNumHook, SeamRoomNum);
    Install(SceneRoomRemainingHook, SeamRemaining);
    Install(SceneRoomObjectsHook, SeamRoomObjects);
    Install(SceneCollectTreasureHook, SeamCollect);
    Install(SceneCloseRoomHook, SeamCloseRoom);
}

TreasureManager::~TreasureManager()
{
    // The seams serve whichever treasure manager the engine holds; they go with the last one.
    if (gTreasureManager == this) {
        gTreasureManager = nullptr;
        Uninstall(SceneSetRoomCountHook, SeamSetRoomCount);
        Uninstall(SceneClearTreasureDisplayHook, SeamForget);
        Uninstall(SceneResetTreasureHook, SeamReset);
        Uninstall(ScenePingRoomHook, SeamPingRoom);
        Uninstall(SceneRoomNumHook, SeamRoomNum);
        Uninstall(SceneRoomRemainingHook, SeamRemaining);
        Uninstall(SceneRoomObjectsHook, SeamRoomObjects);
        Uninstall(SceneCollectTreasureHook, SeamCollect);
        Uninstall(SceneCloseRoomHook, SeamCloseRoom);
    }
}

void TreasureManager::Init()
{
    // treasureLoaded stays false until the next spawn message, which keeps UpdateClearedRoom quiet
    // until then.
    treasureLoaded = false;
}

void TreasureManager::OnDisable()
{
    treasureLoaded = false;
}

void TreasureManager::Reset()
{
    // The collectables have no editor entries to withdraw in this build.
    // Every room is emptied: rooms at or above NumRooms never hold anything but the counts moved there
    // by closing a room.
    for (int room = 0; room < MAX_ROOMS; ++room) {
        roomObjects[room].clear();
        roomPositions[room].clear();
        remaining[room] = 0;
        collected[room] = 0;
    }
    treasureLoaded = false;
    clock = 0.0f;
    NumRooms = 0;
    pingedRoom = -1;
    totalRemaining = 0;
    countsOnly = true;
    pingHold = 0.0f;
    pingFadeTime = 0.0f;
    pingStrength = 0.0f;
    // Display handles are dropped without destroying their objects.
    for (GameObjectHandle& handle : display)
        handle.Reset();
}

void TreasureManager::ForgetSceneObjects()
{
    // Only the handles are dropped; the counts survive, so KeepLivingRoomTreasure later sees a
    // deficit and spawns replacements.
    for (auto& list : roomObjects) {
        for (GameObjectHandle& handle : list)
            handle.Reset();
    }
    for (GameObjectHandle& handle : display)
        handle.Reset();
}

void TreasureManager::HandleMessage(Message* message)
{
    if (!message)
        return;
    if (message->Is(MSG_SPAWN_TREASURE)) {
        if (message->type != MessageType::String) {
            Trace("TreasureManager: \"Spawn Treasure\" carries no file name; no treasure");
            return;
        }
        LoadTreasureData(message->text);
    } else if (message->Is(MSG_TREASURE_PICK_UP)) {
        CollectTreasure();
        gChainCount += 1.0f;
        // Each pick-up reopens the window in full. Example: the count going from 10 to 11 sets a
        // 0.5 s window with the defaults.
        gChainWindowLeft = gChainCount < CHAIN_MAX ? NormalChainLength : ShortChainLength;
    } else if (message->Is(MSG_RESET_TREASURE)) {
        // Withdraws the collectables' editor entries; there are none in this build.
    } else if (message->Is(MSG_CREATE_TREASURE_DISPLAY)) {
        CreateTreasureDisplay();
    } else if (message->IsNamed("NormalChainLengthSet") || message->IsNamed("ShortChainLengthSet")) {
        if (message->type != MessageType::Float) {
            Trace("TreasureManager: \"%s\" carries no number; ignored", message->name.c_str());
            return;
        }
        (message->IsNamed("NormalChainLengthSet") ? NormalChainLength : ShortChainLength) = message->number.f;
    }
}

void TreasureManager::LoadTreasureData(const std::string& name)
{
    // An inactive manager ignores spawn requests entirely, leaving treasureLoaded and fileName
    // untouched.
    if (!active)
        return;
    treasureLoaded = true;
    fileName = name;

    Stream stream(name.c_str(), StreamMode_Data, false);
    if (!stream.IsValid()) {
        Trace("TreasureManager: File \"%s.json\" not found!", name.c_str());
        return;
    }
    Trace("Loading treasure data from file \"%s.json\"...", name.c_str());
    // numTreasure caps how many entries of the "Treasure" array are read.
    const int wanted = stream.ReadInt("numTreasure");

    const rapidjson::Value* points = nullptr;
    if (stream.data.IsObject()) {
        auto it = stream.data.FindMember("Treasure");
        if (it != stream.data.MemberEnd() && it->value.IsArray())
            points = &it->value;
    }
    const int available = points ? static_cast<int>(points->Size()) : 0;
    if (wanted > available) {
        Trace("TreasureManager: \"%s.json\" promises %d points but lists %d; %d are read", name.c_str(), wanted,
              available, available);
    }
    // Example: numTreasure 5 with 3 listed points reads 3, after the trace above. A negative
    // numTreasure reads none.
    const int count = std::min(wanted, available);
    for (int i = 0; i < count; ++i) {
        const rapidjson::Value& point = (*points)[static_cast<rapidjson::SizeType>(i)];
        // Each point must be an array whose first two entries are finite numbers; other entries
        // are skipped with a trace.
        if (!point.IsArray() || point.Size() < 2 || !point[0].IsNumber() || !point[1].IsNumber() ||
            !std::isfinite(point[0].GetDouble()) || !std::isfinite(point[1].GetDouble())) {
            Trace("TreasureManager: point %d of \"%s.json\" is not a pair of numbers; skipped", i, name.c_str());
            continue;
        }
        const float x = static_cast<float>(point[0].GetDouble());
        const float y = static_cast<float>(point[1].GetDouble());
        const int room = GetRoomNum(x, y);
        // Points outside every room boundary are dropped without a trace.
        if (room == -1)
            continue;
        if (SpawnCollectable(room, x, y)) {
            // Counted only when the spawn succeeded, so remaining always matches what was actually
            // placed.
            remaining[room] += 1;
            totalRemaining += 1;
        }
    }
}

int TreasureManager::GetRoomNum(float x, float y)
{
    // Rooms are tried in order and the first boundary that holds the point wins, so overlapping
    // boundaries favour the lower room.
    for (int room = 0; room < NumRooms && room < MAX_ROOMS; ++room) {
        GameObject* boundary = FindObject(gRoomNames[room] + "Boundary");
        Transform* transform = boundary ? boundary->GetTransform() : nullptr;
        if (!transform)
            continue;
        const float halfW = transform->ScaleX / 2.0f;
        const float halfH = transform->ScaleY / 2.0f;
        const float cx = transform->TranslationX;
        const float cy = transform->TranslationY;
        // The boundary's scale is its full size and the edges are inclusive. Example: centre (10,
        // 5) with scale (4, 2) holds x 8..12 and y 4..6.
        if (x >= cx - halfW && x <= cx + halfW && y >= cy - halfH && y <= cy + halfH)
            return room;
    }
    return -1;
}

bool TreasureManager::SpawnCollectable(int room, float x, float y)
{
    if (!ValidRoom(room) || !gGameObjectFactory)
        return false;
    // k is the collectable's index within its room, used only for the trace and the assertion
    // text.
    const int k = static_cast<int>(roomObjects[room].size());
    GameObject* object = gGameObjectFactory->CreateFromArchetype("Collectable", "CollectableCommon");
    if (!object)
        return false;
    Transform* transform = object->GetTransform();
    if (!transform) {
        AssertionFailed("transform", "src/TreasureManager", 262,
                        "Collectable" + gRoomNames[room] + " #" + std::to_string(k) +
                            "'s Transform component does not exist");
        // A collectable without a transform is destroyed and reported as a failed spawn.
        object->RequestDestroy();
        return false;
    }
    transform->SetTranslation(x, y);
    roomObjects[room].emplace_back(object);
    // Positions are kept parallel to roomObjects, index for index, for KeepLivingRoomTreasure.
    roomPositions[room].push_back({x, y, 0.0f, 1.0f});
    // Particles start switched off.
    SwitchParticlesOff(object);
    Trace("   Collectable%s #%i spawned at <%f, %f>", gRoomNames[room].c_str(), k, static_cast<double>(x),
          static_cast<double>(y));
    return true;
}

void TreasureManager::CollectTreasure()
{
    for (int room = 0; room < NumRooms && room < MAX_ROOMS; ++room) {
        for (GameObjectHandle& handle : roomObjects[room]) {
            GameObject* object = handle.Get();
            Sprite* sprite = object ? object->GetSprite() : nullptr;
            // Only a collectable whose sprite alpha is exactly 0 is taken, the hidden state of one
            // picked up and waiting for this message.
            if (!sprite || sprite->color[3] != 0.0f)
                continue;
            object->RequestDestroy();
            handle.Reset();
            remaining[room] -= 1;
            totalRemaining -= 1;
            collected[room] += 1;
            // The on-screen count is refreshed only while a ping is showing.
            if (pingStrength > 0.0f)
                ShowRoomCount(room);
            SendMessage(std::string("Collect"));
            // One collectable per call: the scan stops at the first hidden one found.
            return;
        }
    }
    Trace("TreasureManager: No treasure was deleted!");
}

void TreasureManager::CloseRoom(int room)
{
    if (!ValidRoom(room))
        return;
    // Example: 3 remaining and 2 collected become 0 remaining and 5 collected, and totalRemaining
    // drops by 3.
    collected[room] += remaining[room];
    totalRemaining -= remaining[room];
    remaining[room] = 0;
}

int TreasureManager::GetRemaining(int room) const
{
    return ValidRoom(room) ? remaining[room] : 0;
}

int TreasureManager::GetCollected(int room) const
{
    return ValidRoom(room) ? collected[room] : 0;
}

int TreasureManager::GetTotalCollected() const
{
    int total = 0;
    // Sums all MAX_ROOMS slots, so counts in rooms at or above NumRooms are included.
    for (int room = 0; room < MAX_ROOMS; ++room)
        total += collected[room];
    return total;
}

std::vector<GameObject*> TreasureManager::GetRoomObjects(int room) const
{
    std::vector<GameObject*> objects;
    if (!ValidRoom(room))
        return objects;
    for (const GameObjectHandle& handle : roomObjects[room])
        objects.push_back(handle.Get());
    return objects;
}

GameObject* TreasureManager::GetDisplay(int index) const
{
    return index >= 0 && index < DISPLAY_COUNT ? display[index].Get() : nullptr;
}

// ---- Update ------------------------------------------------------------------------------------------

void TreasureManager::Update(float dt)
{
    // A zero dt leaves the chain window and count untouched.
    if (dt != 0.0f)
        UpdateChain(dt);
    UpdateClearedRoom();
    clock += dt;
    UpdatePing(dt);
    // Collectables are pinned to their recorded places only in the living room scene.
    if (SceneSystem::GetCurrentScene() == LIVING_ROOM)
        KeepLivingRoomTreasure();
}

void TreasureManager::UpdateChain(float dt)
{
    // The window has run out: the chain ends and 0 is posted once, since the count is then zero.
    if (gChainWindowLeft == 0.0f && gChainCount != 0.0f) {
        gChainCount = 0.0f;
        PostChain(this, 0.0f);
    } else if (gChainWindowLeft != 0.0f && gChainCount != gChainLastSent) {
        // The cap is applied just before posting, so 11 is the largest value the parameter ever
        // receives.
        gChainCount = std::min(gChainCount, CHAIN_MAX);
        PostChain(this, gChainCount);
        // The reactions fire only when the posted count is exactly 5 or 10.
        const char* reaction = gChainCount == 5.0f ? "Player_Content" : gChainCount == 10.0f ? "Player_Happy" : nullptr;
        if (reaction) {
            PostOneShot(this, reaction);
            GameObject* eyes = FindObject("PlayerEyes");
            SpriteSheet* sheet = eyes ? eyes->GetSpriteSheet() : nullptr;
            if (sheet && GraphicsLibraryInstance)
                sheet->PlayAnimation("EyesHappy", false, "");
        }
    }
    // Decremented after the checks, so a window opened by a pick-up this frame is seen at full
    // length first. Example: a pick-up sets count 1 and window 1.0; the next update posts 1; about
    // a second later the window reaches 0 and the following update posts 0.
    gChainWindowLeft = std::max(0.0f, gChainWindowLeft - dt);
    gChainLastSent = gChainCount;
}

void TreasureManager::UpdateClearedRoom()
{
    GameObject* player = FindObject("Player");
    Transform* transform = player ? player->GetTransform() : nullptr;
    if (!transform || !treasureLoaded)
        return;
    const int room = GetRoomNum(transform->TranslationX, transform->TranslationY);
    // Posted every frame the player stands there. A room that never held treasure also has
    // remaining 0, so it reads as cleared as well.
    if (room >= 0 && room < NumRooms && remaining[room] == 0)
        PostChain(this, CLEARED_ROOM_CHAIN);
}

void TreasureManager::UpdatePing(float dt)
{
    // A non-positive strength means no ping is running; the value is normalised to 0.
    if (pingStrength <= 0.0f) {
        pingStrength = 0.0f;
        return;
    }

    if (!countsOnly && ValidRoom(pingedRoom) && LightingSystemInstance) {
        const LightingSystem& fog = *LightingSystemInstance;
        for (const GameObjectHandle& handle : roomObjects[pingedRoom]) {
            GameObject* object = handle.Get();
            Transform* transform = object ? object->GetTransform() : nullptr;
            Sprite* sprite = object ? object->GetSprite() : nullptr;
            // A picked-up collectable waiting for its message stays hidden.
            if (!transform || !sprite || sprite->color[3] == 0.0f)
                continue;
            const auto low = fog.WorldToCell(transform->TranslationX - transform->ScaleX / 2.0f,
                                             transform->TranslationY - transform->ScaleY / 2.0f);
            const auto high = fog.WorldToCell(transform->TranslationX + transform->ScaleX / 2.0f,
                                              transform->TranslationY + transform->ScaleY / 2.0f);
            bool revealed = false;
            // The collectable's bounding box is mapped to fog cells, and any set cell under it
            // counts as revealed.
            for (int row = static_cast<int>(std::min(low.Y, high.Y)); !revealed && row <= static_cast<int>(std::max(low.Y, high.Y)); ++row) {
                for (int column = static_cast<int>(std::min(low.X, high.X)); column <= static_cast<int>(std::max(low.X, high.X)); ++column) {
                    if (fog.GetCell(column, row)) {
                        revealed = true;
                        break;
                    }
                }
            }
            // Only collectables still under fog are drawn through it at the ping's strength;
            // revealed ones keep their own alpha.
            if (!revealed) {
                sprite->drawThroughFog = 1;
                sprite->color[3] = pingStrength;
                SetParticleAlpha(object, pingStrength);
            }
        }
    }

    for (const GameObjectHandle& handle : display)
        SetAlpha(handle.Get(), pingStrength);

    // The strength holds for pingHold seconds, then falls by dt / pingFadeTime. Example: 0.75 with
    // a 1.5 s fade drops 0.667 a second and reaches 0 after 1.125 s.
    if (pingHold > 0.0f) {
        pingHold -= dt;
        return;
    }
    // A zero fade time ends the ping at once when the hold runs out.
    pingStrength = pingFadeTime > 0.0f ? pingStrength - dt / pingFadeTime : 0.0f;
    if (pingStrength > 0.0f)
        return;
    pingStrength = 0.0f;
    // After a full ping, every collectable that is not a hidden pick-up goes back to opaque and
    // fog-bound.
    if (!countsOnly) {
        for (int room = 0; room < MAX_ROOMS; ++room) {
            for (const GameObjectHandle& handle : roomObjects[room]) {
                GameObject* object = handle.Get();
                Sprite* sprite = object ? object->GetSprite() : nullptr;
                // A picked-up collectable waiting for its message stays hidden.
                if (!sprite || sprite->color[3] == 0.0f)
                    continue;
                sprite->color[3] = 1.0f;
                sprite->drawThroughFog = 0;
                SetParticleAlpha(object, 1.0f);
            }
        }
    }
    // The count objects stay but turn fully transparent until the next ping.
    for (const GameObjectHandle& handle : display)
        SetAlpha(handle.Get(), 0.0f);
}

void TreasureManager::KeepLivingRoomTreasure()
{
    int listed = 0;
    for (const auto& list : roomObjects) {
        for (const GameObjectHandle& handle : list)
            listed += handle.Get() ? 1 : 0;
    }
    // At most the deficit of attempts per frame; a failed spawn ends the top-up.
    for (int deficit = totalRemaining - listed; deficit > 0; --deficit) {
        if (!SpawnCollectable(0, 0.0f, 0.0f))
            break;
    }
    for (int room = 0; room < MAX_ROOMS; ++room) {
        // Each listed object is put back at its recorded position, index by index, every frame.
        for (std::size_t i = 0; i < roomObjects[room].size() && i < roomPositions[room].size(); ++i)
            SetPosition(roomObjects[room][i].Get(), roomPositions[room][i][0], roomPositions[room][i][1]);
    }
}

// ---- Ping display ------------------------------------------------------------------------------------

GameObject* TreasureManager::DisplayObject(int index, bool throughFogHidden)
{
    // An object that still exists is reused, so repeated pings do not create new display objects.
    if (GameObject* existing = display[index].Get())
        return existing;
    GameObject* object = Create("EndScreenDisplay");
    display[index].Set(object);
    // The count lies on the interface layer under the menus' one, so a menu opened before a ping (the
    // pause menu) stays over it.
    if (Sprite* sprite = object ? object->GetSprite() : nullptr)
        sprite->layer = DRAW_LAYER_1;
    // Ping displays start invisible and drawn through fog; UpdatePing sets their alpha from the
    // ping strength.
    if (object && throughFogHidden) {
        if (Sprite* sprite = object->GetSprite()) {
            sprite->drawThroughFog = 1;
            sprite->color[3] = 0.0f;
        }
    }
    return object;
}

void TreasureManager::RemoveDisplay(int index)
{
    if (GameObject* object = display[index].Get())
        object->RequestDestroy();
    // The slot is emptied whether or not its object still existed.
    display[index].Reset();
}

void TreasureManager::PingTreasure(float hold, float fadeTime, float strength)
{
    if (SceneSystem::GetCurrentScene() != LIVING_ROOM)
        return;
    PingRoom(hold, fadeTime, strength);
    // Set after PingRoom has set it true, so the ping also reveals the room's collectables rather
    // than only the counts.
    countsOnly = false;
}

void TreasureManager::PingRoom(float hold, float fadeTime, float strength)
{
    if (SceneSystem::GetCurrentScene() != LIVING_ROOM)
        return;
    // A ping outside any room, or without a player, still switches the ping to counts only but
    // shows nothing.
    countsOnly = true;
    GameObject* player = FindObject("Player");
    Transform* transform = player ? player->GetTransform() : nullptr;
    const int room = transform ? GetRoomNum(transform->TranslationX, transform->TranslationY) : -1;
    if (room == -1)
        return;

    pingHold = hold;
    pingFadeTime = fadeTime;
    pingStrength = strength;
    pingedRoom = room;
    Trace("Pinging Room %i", room);

    // Example: 3 remaining and 4 collected give "07". The leading zero drops, the first total slot
    // is removed, and '7' sits at x 0.2.
    const std::string total = TwoDigits(remaining[room] + collected[room]);
    // A room cleared of at least one treasure is tinted green; an empty room is not.
    const bool cleared = remaining[room] + collected[room] > 0 && remaining[room] == 0;
    const float green = cleared ? CLEARED_GREEN : 1.0f;
    ShowRoomCount(room);
    Trace("Treasure total: \"%s\"", total.c_str());

    // The total starts next to the slash: without its leading zero, its one digit takes the first place
    // (as the count's one digit takes the place nearest the slash on the other side).
    const int dropped = total[0] == '0' ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
        const int slot = TOTAL_0 + i;
        if (i < dropped) {
            RemoveDisplay(slot);
            continue;
        }
        GameObject* digit = DisplayObject(slot, true);
        // Digits stand 0.15 apart to the right of the slash at x 0.
        SetPosition(digit, 0.2f + 0.15f * static_cast<float>(i - dropped), 0.8f);
        ShowDigit(digit, total[static_cast<std::size_t>(i)]);
        SetColour(digit, 1.0f, green, 1.0f);
    }

    GameObject* slash = DisplayObject(SLASH, true);
    SetPosition(slash, 0.0f, 0.79f);
    SetTexture(slash, "slash_character");
    SetColour(slash, 1.0f, green, 1.0f);

    GameObject* roomName = DisplayObject(ROOM_NAME, true);
    SetPosition(roomName, 0.0f, 0.55f);
    if (Transform* nameTransform = roomName ? roomName->GetTransform() : nullptr)
        nameTransform->SetScale(2.0f * nameTransform->ScaleY, nameTransform->ScaleY);
    SetTexture(roomName, gRoomNames[room]);
    SetColour(roomName, 1.0f, green, 1.0f);
}

void TreasureManager::ShowRoomCount(int room)
{
    if (!ValidRoom(room))
        return;
    const std::string count = TwoDigits(collected[room]);
    // The same cleared test as PingRoom, so a pick-up that empties the room recolours the total,
    // slash and name too.
    const bool cleared = remaining[room] + collected[room] > 0 && remaining[room] == 0;
    const float green = cleared ? CLEARED_GREEN : 1.0f;
    if (cleared) {
        for (int slot : {TOTAL_0, TOTAL_1, SLASH, ROOM_NAME})
            SetColour(display[slot].Get(), 1.0f, CLEARED_GREEN, 1.0f);
    }
    const float length = static_cast<float>(count.size());
    for (std::size_t i = 0; i < count.size(); ++i) {
        const int slot = COLLECTED_0 + static_cast<int>(i);
        if (i == 0 && count[0] == '0') {
            RemoveDisplay(slot);
            continue;
        }
        GameObject* digit = DisplayObject(slot, true);
        if (!digit)
            continue;
        // The ones digit always lands at x -0.2, just left of the slash. Example: "12" puts '1' at
        // -0.35 and '2' at -0.2, while "04" drops the '0' and puts '4' at -0.2.
        SetPosition(digit, -0.05f - 0.15f * length + 0.15f * static_cast<float>(i), 0.8f);
        ShowDigit(digit, count[i]);
        SetColour(digit, 1.0f, green, 1.0f);
    }
}

// ---- End screen --------------------------------------------------------------------------------------

void TreasureManager::CreateTreasureDisplay()
{
    // Whole seconds since the manager was reset. Example: 125.7 s gives minutes "2" and seconds
    // "05".
    const int seconds = clock > 0.0f ? static_cast<int>(clock) : 0;
    const std::string minutesText = std::to_string(seconds / 60);
    std::string secondsText = std::to_string(seconds % 60);
    if (secondsText.size() < 2)
        secondsText = "0" + secondsText;

    GameObject* colon = Create("EndScreenTimer");
    Transform* colonTransform = colon ? colon->GetTransform() : nullptr;
    if (!colonTransform) {
        Trace("TreasureManager: \"EndScreenTimer\" has no Transform; no time is shown");
    } else {
        const float x0 = colonTransform->TranslationX;
        const float y0 = colonTransform->TranslationY;
        // The first "EndScreenTimer" object becomes the colon, nudged right of its archetype
        // position, which serves as the anchor for the digits.
        colonTransform->SetTranslation(x0 + 0.1125f, y0 - 0.01f);
        SetTexture(colon, "colon_character");

        const int n = static_cast<int>(minutesText.size());
        for (int j = 0; j < n; ++j) {
            GameObject* digit = Create("EndScreenTimer");
            // Minutes are right-aligned: the last minute digit sits at the anchor and earlier ones
            // stand 0.125 further left each.
            SetPosition(digit, x0 - 0.125f * static_cast<float>(n - 1 - j), y0);
            ShowDigit(digit, minutesText[static_cast<std::size_t>(j)]);
        }
        // The seconds' digits stand as close as the ping's: one and a half digit scales apart (wider,
        // "0:10" would read "0:1 0").
        for (std::size_t j = 0; j < secondsText.size(); ++j) {
            GameObject* digit = Create("EndScreenTimer");
            const Transform* digitTransform = digit ? digit->GetTransform() : nullptr;
            // A digit without a transform cannot be placed; the fallback step only keeps the
            // arithmetic defined.
            const float step = digitTransform ? 1.5f * digitTransform->ScaleX : 0.1875f;
            SetPosition(digit, x0 + 0.2375f + step * static_cast<float>(j), y0);
            ShowDigit(digit, secondsText[j]);
        }
    }

    GameObject* pickup = Create("EndScreenDisplay");
    Transform* pickupTransform = pickup ? pickup->GetTransform() : nullptr;
    if (!pickupTransform) {
        Trace("TreasureManager: \"EndScreenDisplay\" has no Transform; no pickup count is shown");
        return;
    }
    SetTexture(pickup, "Pickup");
    // The pickup icon keeps its width and is cut to two-thirds of its height.
    pickupTransform->SetScale(pickupTransform->ScaleX, pickupTransform->ScaleY / 1.5f);
    const float x1 = pickupTransform->TranslationX;
    const float y1 = pickupTransform->TranslationY;
    // Uses the total over all room slots, cleared rooms included.
    const std::string total = std::to_string(GetTotalCollected());
    // The first digit 0.25 right of the icon, the next ones one and a half digit scales apart, as the
    // ping's and the time's (0.25 apart, "13" would read "1 3").
    for (std::size_t j = 0; j < total.size(); ++j) {
        GameObject* digit = Create("EndScreenDisplay");
        const Transform* digitTransform = digit ? digit->GetTransform() : nullptr;
        const float step = digitTransform ? 1.5f * digitTransform->ScaleX : 0.15f;
        SetPosition(digit, x1 + 0.25f + step * static_cast<float>(j), y1);
        ShowDigit(digit, total[j]);
    }
}
