/*
 * Builds and runs a dropdown widget. A head reads its menu entry and creates one option object per
 * listed text, each carrying its own Dropdown whose head handle points back at the head's object;
 * the head keeps the options as handles in display order, with the selection at index 0. OnUpdate
 * moves each Dropdown between states 0, 1 and 2 from the cursor and mouse. OnEnter paints the
 * hover and click tints for states 1 and 2, and a press on an option calls the head's SetSelected.
 * SetSelected rotates the chosen handle to the front, lays the options out again, shows or hides
 * them through sprite alpha and writes "selected" back to the menu file. Handles to objects that
 * are gone are skipped or dropped wherever the list is read.
 */
#include "ui/Dropdown.h"

#include <algorithm>

#include "core/GameObject.h"
#include "core/GameObjectFactory.h"
#include "core/GameObjectManager.h"
#include "core/Stream.h"
#include "core/Trace.h"
#include "core/Transform.h"
#include "graphics/GraphicsLibrary.h"
#include "graphics/Sprite.h"
#include "graphics/Texture.h"
#include "ui/MenuEntry.h"
#include "ui/MenuSystem.h"
#include "ui/WidgetInput.h"

// ownsOptions is not copied and so stays false: destroying a clone never destroys the options the
// original made, and traced starts empty.
Dropdown::Dropdown(const Dropdown& other)
    : Behavior(other), interactType(other.interactType), isOption(other.isOption), open(other.open),
      options(other.options), head(other.head), script(other.script)
{
    std::copy(other.hoverTint, other.hoverTint + 4, hoverTint);
    std::copy(other.clickTint, other.clickTint + 4, clickTint);
}

Dropdown::~Dropdown()
{
    // Only a head that made its options acts. Nothing is requested while the manager is absent or
    // in STATE_DELETING, and handles whose object is already gone give null and are skipped.
    if (!ownsOptions || !gGameObjectManager || gGameObjectManager->GetState() == GameObjectManager::STATE_DELETING)
        return;
    for (const GameObjectHandle& option : options) {
        if (GameObject* object = option.Get())
            object->RequestDestroy();
    }
    options.clear();
}

void Dropdown::ReadMenuObject(Stream& stream, int index)
{
    MenuEntry entry(stream, index);
    std::string text;
    if (entry.GetString("lua", text))
        script.SetScriptName(text);
    // Keys map in R, G, B, A order onto tint slots 0 to 3, and the options made below copy these
    // tints.
    const char* const hoverKeys[] = {"HoverTintR", "HoverTintG", "HoverTintB", "HoverTintA"};
    const char* const clickKeys[] = {"ClickTintR", "ClickTintG", "ClickTintB", "ClickTintA"};
    for (int i = 0; i < 4; ++i)
        entry.GetFloat(hoverKeys[i], hoverTint[i]);
    for (int i = 0; i < 4; ++i)
        entry.GetFloat(clickKeys[i], clickTint[i]);
    int count = 0;
    // Without "numOptions" isOption stays true, so this Dropdown acts as an option: it never
    // places options, and SetSelected does nothing on it.
    if (!entry.GetInt("numOptions", count))
        return;
    isOption = false;
    const rapidjson::Value* list = entry.GetArray("options");
    const int available = list ? static_cast<int>(list->Size()) : 0;
    // The count is clamped to the array's length. For example, numOptions 5 with three texts
    // builds three options, and a missing "options" array builds none, so list is only
    // dereferenced when it is non-null.
    if (count > available) {
        Trace("Menu \"%s\" entry %d: numOptions is %d but \"options\" holds %d; using %d", entry.menuName.c_str(),
              index, count, available, available);
        count = available;
    }
    for (int j = 0; j < count; ++j) {
        const rapidjson::Value& element = (*list)[static_cast<rapidjson::SizeType>(j)];
        if (!element.IsString()) {
            Trace("Menu \"%s\" entry %d: option %d is not a text; skipped", entry.menuName.c_str(), index, j);
            continue;
        }
        const std::string optionText(element.GetString(), element.GetStringLength());
        // An option whose object can't be built is skipped without a trace, so the list can hold
        // fewer options than count.
        GameObject* object = widget::MakeFromArchetype("Dropdown");
        if (!object)
            continue;
        object->SetName("Dropdown_" + optionText);
        if (Sprite* sprite = object->GetSprite()) {
            sprite->texture = GraphicsLibrary::GetTexture(optionText, -1);
            sprite->textureIndex = sprite->texture ? GraphicsLibrary::GetTextureIndex(sprite->texture->name) : -1;
            // options is still empty only for the first option built, so only that one starts
            // visible (alpha 1) and the rest start hidden.
            sprite->color[3] = options.empty() ? 1.0f : 0.0f;
        }
        auto* option = new Dropdown();
        // owner is the head's object, set by its creator before this read, and it is what GetHead
        // on the option later resolves.
        option->head.Set(owner);
        std::copy(hoverTint, hoverTint + 4, option->hoverTint);
        std::copy(clickTint, clickTint + 4, option->clickTint);
        // When the object refuses the component it is deleted here, but the object is still listed
        // as an option and is then known only by its texture or name.
        if (!object->SetComponent(option))
            delete option;
        options.push_back(GameObjectHandle(object));
    }
    // This is set even when no option was built, so the destructor may later walk an empty list.
    ownsOptions = true;
    // A selection kept by an earlier run comes to the front, the list still closed.
    std::string selected;
    // std::rotate moves one option to the front and keeps the rest in order. For example, [a, b,
    // c] with "c" selected gives at 2, and rotating over [0, 3) with 2 as the new first gives [c,
    // a, b].
    if (entry.GetString("selected", selected)) {
        std::size_t at = 0;
        while (at < options.size() && TextOf(options[at].Get()) != selected)
            ++at;
        if (at == options.size())
            Trace("Menu \"%s\" entry %d: \"selected\" is \"%s\", which no option names; the first option is shown",
                  entry.menuName.c_str(), index, selected.c_str());
        else if (at > 0)
            std::rotate(options.begin(), options.begin() + static_cast<std::ptrdiff_t>(at),
                        options.begin() + static_cast<std::ptrdiff_t>(at) + 1);
        // Alpha is reset so that only the new front option shows. Without a "selected" key, the
        // alpha set at build time stands.
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (Sprite* sprite = options[i].Get() ? options[i].Get()->GetSprite() : nullptr)
                sprite->color[3] = i == 0 ? 1.0f : 0.0f;
        }
    }
}

std::vector<GameObject*> Dropdown::GetOptions() const
{
    std::vector<GameObject*> live;
    for (const GameObjectHandle& option : options) {
        if (GameObject* object = option.Get())
            live.push_back(object);
    }
    return live;
}

Dropdown* Dropdown::GetHead() const
{
    GameObject* object = head.Get();
    // This is null when the head object is gone or its behaviour is not a Dropdown.
    return object ? dynamic_cast<Dropdown*>(object->GetBehavior()) : nullptr;
}

std::string Dropdown::TextOf(GameObject* option)
{
    Sprite* sprite = option ? option->GetSprite() : nullptr;
    // The texture name is the option's text. Without a texture, a name like "Dropdown_Easy" gives
    // "Easy" (the nine-character prefix removed), and a name without that prefix gives "".
    if (sprite && sprite->texture)
        return sprite->texture->name;
    // An option without a texture is still known by the text in its name.
    const std::string name = option ? option->GetName() : std::string();
    return name.rfind("Dropdown_", 0) == 0 ? name.substr(9) : std::string();
}

std::string Dropdown::GetSelectedText() const
{
    const std::vector<GameObject*> live = GetOptions();
    return live.empty() ? std::string() : TextOf(live.front());
}

// Option i sits at the head's X and at head Y minus 2·ScaleY·i, with the head's scale. For
// example, with head Y 100 and ScaleY 20, options 0, 1 and 2 go to Y 100, 60 and 20.
void Dropdown::PlaceOptions()
{
    Transform* transform = owner ? owner->GetTransform() : nullptr;
    if (!transform)
        return;
    const std::vector<GameObject*> live = GetOptions();
    for (std::size_t i = 0; i < live.size(); ++i) {
        Transform* optionTransform = live[i]->GetTransform();
        if (!optionTransform)
            continue;
        widget::SetIfChanged(optionTransform, optionTransform->TranslationX, transform->TranslationX);
        widget::SetIfChanged(optionTransform, optionTransform->TranslationY,
                             transform->TranslationY - 2.0f * transform->ScaleY * static_cast<float>(i));
        widget::SetIfChanged(optionTransform, optionTransform->ScaleX, transform->ScaleX);
        widget::SetIfChanged(optionTransform, optionTransform->ScaleY, transform->ScaleY);
    }
}

void Dropdown::SetSelected(const std::string& text)
{
    // Only a head holds a list to reorder.
    if (isOption)
        return;
    // Options that are gone drop out first.
    options.erase(std::remove_if(options.begin(), options.end(), [](const GameObjectHandle& h) { return !h.Get(); }),
                  options.end());
    // k stays at size() when no live option shows that text.
    std::size_t k = options.size();
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (TextOf(options[i].Get()) == text) {
            k = i;
            break;
        }
    }
    // There is no rotation, layout or write-back when the text is not found or is already at the
    // front.
    const bool moved = k > 0 && k < options.size();
    if (moved) {
        std::rotate(options.begin(), options.begin() + static_cast<std::ptrdiff_t>(k),
                    options.begin() + static_cast<std::ptrdiff_t>(k) + 1);
        PlaceOptions();
    }
    const bool wasOpen = open;
    // Every call toggles open, whether or not the text matched, so one click both selects and
    // closes.
    open = !open;
    const std::vector<GameObject*> live = GetOptions();
    for (std::size_t i = 0; i < live.size(); ++i) {
        Sprite* sprite = live[i]->GetSprite();
        if (!sprite)
            continue;
        // Opening shows every option. Closing hides all but index 0: with three options, alphas go
        // from 1,1,1 to 1,0,0.
        if (!wasOpen)
            sprite->color[3] = 1.0f;
        else if (i > 0)
            sprite->color[3] = 0.0f;
    }
    // The menu file is written only when the selection actually changed.
    if (moved && owner) {
        // The selection is kept in the menu entry as "selected"; "options" is left as written.
        MenuSystem::WriteMenuValue(owner->GetName(), "selected", Stream::StreamData(GetSelectedText()));
    }
}

void Dropdown::LoadScript()
{
    script.Load(owner, owner ? owner->GetName() : std::string());
}

void Dropdown::OnEnter()
{
    Sprite* sprite = owner ? owner->GetSprite() : nullptr;
    if (sprite) {
        sprite->SetLayer("UI");
        sprite->ui = 1;
    }
    switch (currentState) {
    // On the first entry, a head lays out its options and loads its script if a path was read,
    // then the state moves straight to 0.
    case NO_STATE:
        if (!isOption)
            PlaceOptions();
        if (!script.GetPath().empty())
            LoadScript();
        SetNextState(0);
        break;
    // RGB goes back to white. Only a head's alpha is forced to 1, because an option's alpha tracks
    // whether the list is open.
    case 0:
        if (sprite) {
            sprite->color[0] = sprite->color[1] = sprite->color[2] = 1.0f;
            if (!isOption)
                sprite->color[3] = 1.0f;
        }
        break;
    case 1:
    // State 1 takes the hover tint and state 2 the click tint, with the same alpha rule as state
    // 0.
    case 2: {
        const float* tint = currentState == 1 ? hoverTint : clickTint;
        if (sprite) {
            std::copy(tint, tint + 3, sprite->color);
            if (!isOption)
                sprite->color[3] = tint[3];
        }
        // An option reports its selection on entering the pressed state, not on release.
        if (currentState == 2 && isOption) {
            if (Dropdown* headDropdown = GetHead())
                headDropdown->SetSelected(TextOf(owner));
        }
        break;
    }
    default:
        break;
    }
}

void Dropdown::OnUpdate(float)
{
    if (!owner)
        return;
    const widget::Cursor cursor = widget::CursorInInterface();
    const bool over = widget::InsideBox(owner->GetTransform(), cursor.x, cursor.y);
    switch (currentState) {
    // From idle, a press in the same frame the cursor arrives goes straight to state 2.
    case 0:
        // A press made as the cursor arrives counts (see Button).
        if (over)
            SetNextState(widget::MousePressed() ? 2 : 1);
        break;
    case 1:
        if (!over)
            SetNextState(0);
        else if (widget::MousePressed())
            SetNextState(2);
        break;
    // Leaving the box while pressed cancels without running the script. A release inside runs it
    // once and returns to hover.
    case 2:
        if (!over) {
            SetNextState(0);
        } else if (widget::MouseReleased()) {
            script.Run(owner);
            SetNextState(1);
        }
        break;
    default:
        break;
    }
}
