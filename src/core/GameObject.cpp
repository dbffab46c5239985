/*
 * Builds game objects from JSON streams, keeps their components and links them to their parents
 * and children. A constructor reads the name, then the children, then each component block,
 * through the maker registered for each slot. ReadOverrides applies a second file over an object
 * already built from its archetype. Children are built by the global GameObjectFactory, and
 * behaviours by name or by the global ObjectFactory. A message goes to the object's own checks,
 * then to each component in slot order, then to the player hook.
 */
#include "core/GameObject.h"

#include <algorithm>

#include "core/Behavior.h"
#include "core/GameObjectFactory.h"
#include "core/GameObjectManager.h"
#include "core/Message.h"
#include "core/ObjectFactory.h"
#include "core/Stream.h"
#include "core/Trace.h"
#include "core/Transform.h"

namespace {

constexpr const char* SOURCE_PATH = "src/GameObject";
// Assertion lines of an unknown "BehaviorType": when building an object, and when applying overrides.
constexpr int UNKNOWN_BEHAVIOR_LINE_BUILD = 425;
constexpr int UNKNOWN_BEHAVIOR_LINE_OVERRIDE = 509;

// These slot numbers are the ComponentType values, so they index the components array directly.
constexpr int SLOT_TRANSFORM = static_cast<int>(ComponentType::Transform);
constexpr int SLOT_SPRITESHEET = static_cast<int>(ComponentType::SpriteSheet);
constexpr int SLOT_COLLIDER = static_cast<int>(ComponentType::Collider);
constexpr int SLOT_BEHAVIOR = static_cast<int>(ComponentType::Behavior);
constexpr int SLOT_PHYSICS = static_cast<int>(ComponentType::Physics);
constexpr int SLOT_AUDIO_LISTENER = static_cast<int>(ComponentType::AudioListener);

// The maker of each slot's component; null while nobody registered one (the block is then skipped).
ComponentMaker ComponentMakers[COMPONENT_TYPE_COUNT] = {};

// The result is null when no maker is registered for the slot; AttachRead and SetComponent then do
// nothing with it.
Component* MakeComponent(ComponentType type, GameObject* owner)
{
    const ComponentMaker make = ComponentMakers[static_cast<int>(type)];
    return make ? make(owner) : nullptr;
}

// Keeps every type used as an index inside components. For example, -1 or COMPONENT_TYPE_COUNT is
// refused.
bool IsValidSlot(int slot)
{
    return slot >= 0 && slot < COMPONENT_TYPE_COUNT;
}

} // namespace

void (*PlayerMessageHook)(GameObject* player, Message* message) = nullptr;

// A type outside the slots is ignored without a message, and registering a slot again replaces its
// maker.
void RegisterComponentMaker(ComponentType type, ComponentMaker make)
{
    const int slot = static_cast<int>(type);
    if (IsValidSlot(slot))
        ComponentMakers[slot] = make;
}

GameObject::GameObject() = default;

// The flag is set in the initialiser list before anything is read. The name is read only from a
// usable file, while ReadChildren and CreateComponents still run, each checking the stream in its
// own way.
GameObject::GameObject(Stream& stream) : unusableFile(!stream.IsValid() || !stream.data.IsObject())
{
    if (!unusableFile)
        name = stream.ReadString("Name");
    ReadChildren(stream);
    CreateComponents(stream);
}

GameObject::GameObject(const GameObject& other)
    : Object(), destroy(other.destroy), unusableFile(other.unusableFile), name(other.name)
{
    for (Component* source : other.components) {
        if (!source)
            continue;
        // A clone that is not a Component, or that SetComponent refuses, is deleted so that
        // nothing leaks.
        Object* cloned = source->Clone();
        Component* copy = dynamic_cast<Component*>(cloned);
        if (!copy) {
            delete cloned;
            continue;
        }
        if (!SetComponent(copy))
            delete copy;
    }
    // Every listed child name is copied, whether or not its child could be built.
    if (other.childNames)
        childNames = new std::vector<std::string>(*other.childNames);
}

GameObject::~GameObject()
{
    // Nobody keeps a link to an object that is gone: the parent forgets it, and the children (which
    // live on as objects of their own) lose their parent.
    if (parent) {
        // The parent's list is cleaned first, so that no list keeps a pointer to this object once
        // it is freed.
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        parent = nullptr;
    }
    for (GameObject* child : children) {
        if (child && child->parent == this)
            child->parent = nullptr;
    }
    children.clear();

    for (Component*& component : components) {
        delete component;
        component = nullptr;
    }
    delete childNames;
    childNames = nullptr;

    // No message is posted while the manager is deleting every object.
    const bool clearingAll =
        gGameObjectManager && gGameObjectManager->GetState() == GameObjectManager::STATE_DELETING;
    if (!clearingAll)
        SendMessage(std::string("Menu Object Delete"), nullptr);
}

void GameObject::SetName(const char* newName)
{
    if (newName)
        name = newName;
}

void GameObject::Init()
{
    // Slots run in ComponentType order, so a lower slot's component runs before a higher one.
    for (int slot = 0; slot < COMPONENT_TYPE_COUNT; ++slot) {
        if (components[slot])
            components[slot]->Init();
    }
}

void GameObject::Update(float dt)
{
    for (int slot = 0; slot < COMPONENT_TYPE_COUNT; ++slot) {
        if (components[slot])
            components[slot]->Update(dt);
    }
}

void GameObject::Draw()
{
    for (int slot = 0; slot < COMPONENT_TYPE_COUNT; ++slot) {
        if (components[slot])
            components[slot]->Draw();
    }
}

GameObject* GameObject::Clone()
{
    GameObject* copy = new GameObject(*this);
    copy->SetName(name);
    // The copy constructor has already copied the child names. SpawnChild builds the children
    // without recording the names again, so the clone's list is not doubled.
    if (childNames) {
        const std::vector<std::string> names = *childNames;
        for (const std::string& childName : names)
            copy->SpawnChild(childName);
    }
    copy->destroy = destroy;
    return copy;
}

void GameObject::HandleMessage(Message* message)
{
    if (!message)
        return;
    if (message->GetTarget() == this && message->IsNamed("Request Return Player"))
        Trace("Found player");
    // Any object that sees "Player Attack" asks for the player and passes its own id.
    if (message->IsNamed("Player Attack"))
        SendMessage(MessageId::RequestPlayer, static_cast<int>(id), nullptr);
    // Only a text message can name an object.
    if (message->Is(MessageId::CloneObject) && message->type == MessageType::String && message->GetString() == name &&
        gGameObjectFactory)
        gGameObjectFactory->CloneAndRegister(this);

    for (int slot = 0; slot < COMPONENT_TYPE_COUNT; ++slot) {
        if (components[slot])
            components[slot]->HandleMessage(message);
    }

    // Hard-wired reactions of the player object.
    Transform* transform = GetTransform();
    // Only an object whose Transform's owner is named "Player" reaches the hook, and an object
    // without a Transform never does.
    if (!transform || !transform->owner || transform->owner->GetName() != "Player")
        return;
    if (PlayerMessageHook)
        PlayerMessageHook(this, message);
}

void GameObject::RequestDestroy()
{
    // The flag is set before the collider is told, so the collider sees an object already marked
    // for deletion.
    destroy = 1;
    if (Component* collider = components[SLOT_COLLIDER])
        collider->OnOwnerDestroyRequested(*this);
    SendMessage(MessageId::RemoveObjectIndex, name.c_str(), nullptr);
}

void GameObject::ReadOverrides(Stream& stream)
{
    // Without "Name" the archetype's name is kept. Children listed here are added to the
    // archetype's children.
    if (stream.HasMember("Name"))
        SetName(stream.ReadString("Name"));
    ReadChildren(stream);

    // A block whose slot is empty creates its component (which reads the file); otherwise the
    // component in place reads the file.
    auto readOrCreate = [&](const char* block, ComponentType type) {
        if (!stream.HasMember(block))
            return;
        const int slot = static_cast<int>(type);
        if (components[slot])
            components[slot]->Read(stream);
        else
            AttachRead(MakeComponent(type, this), stream, false);
    };

    readOrCreate("Transform", ComponentType::Transform);
    readOrCreate("Sprite", ComponentType::Sprite);
    // The Sprite block is read just before this one, so a new sheet can take the Sprite's texture.
    if (stream.HasMember("Animation")) {
        if (components[SLOT_SPRITESHEET])
            components[SLOT_SPRITESHEET]->Read(stream);
        else
            CreateSpriteSheet(stream);
    }
    if (stream.HasMember("Behavior")) {
        if (components[SLOT_BEHAVIOR]) {
            Behavior* behavior = GetBehavior();
            // The behaviour already in the slot is kept. An unknown "BehaviorType" is only traced,
            // and "StateNext" is set before Read.
            ReportUnknownBehaviorType(stream);
            if (stream.HasMember("Behavior", "StateNext"))
                behavior->nextState = stream.ReadInt("Behavior", "StateNext");
            behavior->Read(stream);
        } else {
            CreateBehavior(stream, UNKNOWN_BEHAVIOR_LINE_OVERRIDE);
        }
    }
    readOrCreate("Collider", ComponentType::Collider);
    // Physics is never created here, because every object built from a stream already got one.
    if (stream.HasMember("Physics") && components[SLOT_PHYSICS])
        components[SLOT_PHYSICS]->Read(stream);
    readOrCreate("ParticleEmitter", ComponentType::ParticleEmitter);
    readOrCreate("AudioEventManager", ComponentType::AudioEventManager);
    // The listener reads no data and is made only when the slot is empty.
    if (stream.HasMember("AudioListener") && !components[SLOT_AUDIO_LISTENER])
        SetComponent(MakeComponent(ComponentType::AudioListener, this));
}

Component* GameObject::GetComponent(int componentType) const
{
    return IsValidSlot(componentType) ? components[componentType] : nullptr;
}

bool GameObject::SetComponent(Component* component)
{
    if (!component || !IsValidSlot(component->type))
        return false;
    // Setting the same pointer again keeps it, while a different component that was in the slot is
    // deleted.
    Component*& slot = components[component->type];
    if (slot != component) {
        delete slot;
        slot = component;
    }
    component->owner = this;
    return true;
}

Component* GameObject::RemoveComponent(int componentType)
{
    if (!IsValidSlot(componentType))
        return nullptr;
    Component* component = components[componentType];
    // Ownership passes to the caller, and the slot is left empty.
    components[componentType] = nullptr;
    return component;
}

Transform* GameObject::GetTransform() const
{
    return static_cast<Transform*>(components[SLOT_TRANSFORM]);
}

Behavior* GameObject::GetBehavior() const
{
    return static_cast<Behavior*>(components[SLOT_BEHAVIOR]);
}

std::vector<std::string> GameObject::GetChildNames() const
{
    return childNames ? *childNames : std::vector<std::string>();
}

GameObject* GameObject::FindChild(const std::string& childName) const
{
    for (GameObject* child : children) {
        if (child && child->GetName() == childName)
            return child;
    }
    return nullptr;
}

void GameObject::AddChild(GameObject* child)
{
    // A null child or the object itself is refused. A child already listed is not listed twice,
    // and a child taken from another parent is removed from that parent's list first.
    if (!child || child == this)
        return;
    if (child->parent && child->parent != this)
        child->parent->RemoveChild(child);
    if (std::find(children.begin(), children.end(), child) == children.end())
        children.push_back(child);
    child->parent = this;
}

bool GameObject::RemoveChild(GameObject* child)
{
    auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end())
        return false;
    children.erase(found);
    if (child && child->parent == this)
        child->parent = nullptr;
    return true;
}

void GameObject::ReadChildren(Stream& stream)
{
    if (!stream.HasMember("Children") || !stream.data.IsObject())
        return;
    const rapidjson::Value& list = stream.data["Children"];
    if (!list.IsArray()) {
        Trace("Object %s: \"Children\" is not a list of names; no children", name.c_str());
        return;
    }
    // Entries that are not strings are skipped and the others are still built. GetStringLength
    // keeps any embedded NUL bytes.
    for (const rapidjson::Value& entry : list.GetArray()) {
        if (!entry.IsString()) {
            Trace("Object %s: a child entry is not a name; skipped", name.c_str());
            continue;
        }
        CreateChild(std::string(entry.GetString(), entry.GetStringLength()));
    }
}

void GameObject::CreateChild(const std::string& childName)
{
    if (!childNames)
        childNames = new std::vector<std::string>();
    // The name is recorded even when the factory builds no child, so a clone keeps trying to build
    // that name.
    childNames->push_back(childName);
    SpawnChild(childName);
}

void GameObject::SpawnChild(const std::string& childName)
{
    if (!gGameObjectFactory)
        return;
    if (GameObject* child = gGameObjectFactory->CreateGameObject(childName, true))
        AddChild(child);
}

void GameObject::AttachRead(Component* component, Stream& stream, bool ownerFirst)
{
    if (!component)
        return;
    // ownerFirst matters for a component whose Read looks at its owner. SetComponent sets the
    // owner in both cases.
    if (ownerFirst)
        component->owner = this;
    component->Read(stream);
    if (!SetComponent(component))
        delete component;
}

void GameObject::CreateSpriteSheet(Stream& stream)
{
    // The sheet's maker takes the texture of the object's Sprite.
    AttachRead(MakeComponent(ComponentType::SpriteSheet, this), stream, true);
}

void GameObject::CreateComponents(Stream& stream)
{
    if (stream.HasMember("Transform"))
        AttachRead(MakeComponent(ComponentType::Transform, this), stream, false);
    if (stream.HasMember("Sprite"))
        AttachRead(MakeComponent(ComponentType::Sprite, this), stream, false);
    if (stream.HasMember("Animation"))
        CreateSpriteSheet(stream);
    if (stream.HasMember("Collider"))
        AttachRead(MakeComponent(ComponentType::Collider, this), stream, false);

    // Every object moves through a Physics; the block only changes its defaults.
    if (Component* physics = MakeComponent(ComponentType::Physics, this)) {
        physics->owner = this;
        if (stream.HasMember("Physics"))
            physics->Read(stream);
        if (!SetComponent(physics))
            delete physics;
    }

    if (stream.HasMember("Behavior"))
        CreateBehavior(stream, UNKNOWN_BEHAVIOR_LINE_BUILD);
    if (stream.HasMember("ParticleEmitter"))
        AttachRead(MakeComponent(ComponentType::ParticleEmitter, this), stream, false);
    if (stream.HasMember("AudioEventManager"))
        AttachRead(MakeComponent(ComponentType::AudioEventManager, this), stream, false);
    if (stream.HasMember("AudioListener"))
        SetComponent(MakeComponent(ComponentType::AudioListener, this));
}

void GameObject::ReportUnknownBehaviorType(Stream& stream) const
{
    // The archetype's behaviour reads the file's keys; a type that names no behaviour at all (neither a
    // behaviour class nor an object-type file) is a slip the designer should hear of.
    if (!stream.HasMember("Behavior", "BehaviorType"))
        return;
    const std::string typeName = stream.ReadString("Behavior", "BehaviorType");
    const std::vector<std::string> known = RegisteredBehaviorNames();
    std::string text;
    std::string problem;
    // A type counts as existing when it is a registered behaviour name or a readable data file.
    // For example, "Enemy" is checked against RegisteredBehaviorNames and then against
    // AssetDataPath + "Enemy.json".
    if (std::find(known.begin(), known.end(), typeName) != known.end() ||
        ReadRegularFile(AssetDataPath + typeName + ".json", text, problem))
        return;
    Trace("Object %s: \"BehaviorType\" \"%s\" doesn't exist or is misspelled; the archetype's behaviour is kept",
          name.c_str(), typeName.c_str());
}

void GameObject::CreateBehavior(Stream& stream, int assertionLine)
{
    const std::string typeName = stream.ReadString("Behavior", "BehaviorType");
    Behavior* behavior = CreateBehaviorByName(typeName);
    // When no behaviour has that name, the ObjectFactory is tried. An object it makes that is not
    // a Behavior is deleted.
    if (!behavior && gObjectFactory) {
        Component* made = gObjectFactory->CreateObject(typeName.c_str());
        behavior = dynamic_cast<Behavior*>(made);
        if (made && !behavior)
            delete made;
    }
    if (!behavior) {
        // On failure the object is left without a behaviour, and the caller's line goes into the
        // assertion report.
        AssertionFailed("behavior", SOURCE_PATH, assertionLine,
                        "Behavior" + typeName + " doesn't exist or is misspelled");
        return;
    }
    // The type is forced to the behaviour slot so that SetComponent puts it there, whatever type
    // the factory gave.
    behavior->type = SLOT_BEHAVIOR;
    if (!SetComponent(behavior)) {
        delete behavior;
        return;
    }
    if (stream.HasMember("Behavior", "StateNext"))
        behavior->nextState = stream.ReadInt("Behavior", "StateNext");
    behavior->Read(stream);
}
