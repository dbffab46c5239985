/*
 * Runs the player's per-frame state machine. OnUpdate first sends the listener position and the
 * laser-hum distance, reveals the fog, handles the SPACE ping and the invincibility countdown,
 * then acts on currentState and sets nextState. The battery is a BehaviorTimer reached through the
 * timerObject handle. It is requested with AskForTimer until HandleMessage accepts a ReturnTimer
 * addressed to this behaviour, and OnUpdate stops after that request until then. Messages set the
 * flags (stunned, onStairs, bufferFrozen) that the next update reads, and change the battery value
 * directly for damage and charging. LaserHumDistance and TimerInvincible are file-wide globals
 * shared by every player behaviour.
 */
#include "game/BehaviorPlayer.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>

#include "core/GameObject.h"
#include "core/Message.h"
#include "core/Stream.h"
#include "core/Trace.h"
#include "core/Transform.h"
#include "game/BehaviorFields.h"
#include "game/BehaviorTimer.h"
#include "game/TreasureManager.h"
#include "graphics/InputManager.h"
#include "graphics/LightingSystem.h"
#include "graphics/Sprite.h"
#include "graphics/Window.h"
#include "world/Collider.h"
#include "world/Physics.h"

// Written by any "LaserDistance" message and pushed to the hum each update, so the last report
// holds until the next one arrives.
float LaserHumDistance = 0.0f;
// Toggled in this file only by the debug key in DebugKeys; every constructor here clears it again.
bool TimerInvincible = false;

void ResetPlayerGlobals()
{
    LaserHumDistance = 0.0f;
    TimerInvincible = false;
}

namespace {
// Charging stops once the battery is this far above its maximum.
constexpr float CHARGE_OVERSHOOT = 0.08f;
// The ping: how long the room count shows, how long it fades, how strong it starts.
constexpr float PING_HOLD = 1.0f;
constexpr float PING_FADE = 1.5f;
constexpr float PING_STRENGTH = 0.75f;
} // namespace

BehaviorPlayer::BehaviorPlayer()
{
    TimerInvincible = false;
}

// Member-wise copy used by Clone. exposed starts at zero in the copy instead of being copied, and
// the shared switch is cleared as in the default constructor.
BehaviorPlayer::BehaviorPlayer(const BehaviorPlayer& other) : Behavior(other)
{
    playerId = other.playerId;
    rotationSpeed = other.rotationSpeed;
    stunned = other.stunned;
    onStairs = other.onStairs;
    stairsDirection = other.stairsDirection;
    timerObject = other.timerObject;
    baseSpeed = other.baseSpeed;
    stairsSpeed = other.stairsSpeed;
    speedDecreaseRate = other.speedDecreaseRate;
    storedPoints = other.storedPoints;
    bufferFrozen = other.bufferFrozen;
    charged = other.charged;
    damageSound = other.damageSound;
    slipSound = other.slipSound;
    mediumBatterySound = other.mediumBatterySound;
    lowBatterySound = other.lowBatterySound;
    finishChargeSound = other.finishChargeSound;
    invincible = other.invincible;
    invincibleTimer = other.invincibleTimer;
    invincibleTime = other.invincibleTime;
    exposed = 0;
    TimerInvincible = false;
}

BehaviorPlayer::~BehaviorPlayer()
{
    // The editor's labels go with the behaviour; the editor keeps no list of its own yet.
    exposed = 0;
}

Object* BehaviorPlayer::Clone()
{
    return new BehaviorPlayer(*this);
}

const std::vector<std::string>& BehaviorPlayer::EditorLabels()
{
    // Fifteen labels, built once on the first call and shared by every caller after that.
    static const std::vector<std::string> labels = {
        "Player Id", "Rotation Speed", "Stunned", "Base Speed", "Speed Decrease Rate", "Stored Points",
        "Timer Frozen", "Player Damage SFX", "Player Slip SFX", "Player Medium Battery SFX",
        "Player Low Battery SFX", "Player Finish Charge SFX", "Invincibility", "Invi Timer", "Invi Timer Max"};
    return labels;
}

void BehaviorPlayer::ExposeFields()
{
    Behavior::ExposeFields();
}

void BehaviorPlayer::Read(Stream& stream)
{
    // One "PlayerSpeed" key sets both the driving and the stairs speed, so stairs carry the player
    // exactly as fast as driving does.
    baseSpeed = stairsSpeed = stream.ReadFloat("Behavior", "PlayerSpeed");
    speedDecreaseRate = stream.ReadFloat("Behavior", "PlayerSpeedDecreaseRate");
    rotationSpeed = stream.ReadFloat("Behavior", "RotationSpeed");
    // This is the full length of a post-hit invincibility. invincibleTimer is refilled from it
    // when a period ends and whenever a state is entered.
    invincibleTime = stream.ReadFloat("Behavior", "InvincibleTimer");
    using behaviorfields::OptionalString;
    // The sound names are read under the same labels the editor shows, not under a "Behavior"
    // section key like the numbers above.
    OptionalString(stream, "Player Damage SFX", damageSound);
    OptionalString(stream, "Player Slip SFX", slipSound);
    OptionalString(stream, "Player Medium Battery SFX", mediumBatterySound);
    OptionalString(stream, "Player Low Battery SFX", lowBatterySound);
    OptionalString(stream, "Player Finish Charge SFX", finishChargeSound);
}

BehaviorTimer* BehaviorPlayer::GetTimer() const
{
    GameObject* object = timerObject.Get();
    // dynamic_cast yields null when the object's behaviour is not a BehaviorTimer, so callers
    // treat a wrong object exactly like a missing one.
    return object ? dynamic_cast<BehaviorTimer*>(object->GetBehavior()) : nullptr;
}

bool BehaviorPlayer::ActionDown(int action) const
{
    // Without an input manager, or without bindings for this playerId, every action reads as
    // released, so the player never leaves idle.
    if (!InputManagerInstance)
        return false;
    const ActionBindings* bindings = InputManagerInstance->GetBindings(playerId);
    return bindings && InputManager::IsActionDown(*bindings, action);
}

void BehaviorPlayer::OnExit()
{
    // Only the stunned state sets a spin. Leaving any other state keeps whatever rotation Turn
    // last set.
    if (currentState != STATE_STUNNED)
        return;
    if (Physics* physics = owner ? owner->GetPhysics() : nullptr)
        physics->RotationalVelocity = 0.0f;
}

void BehaviorPlayer::OnEnter()
{
    // First entry: the machine has not started, so idle is chosen and the battery is requested.
    // The invincibility reset below is skipped this one time.
    if (currentState == NO_STATE) {
        nextState = STATE_IDLE;
        SendMessage(MessageId::AskForTimer);
        return;
    }
    // Coming back to idle with an empty handle asks for the battery again, as OnUpdate would.
    if (currentState == STATE_IDLE && !GetTimer())
        SendMessage(MessageId::AskForTimer);
    // A state change cuts a hit short; the countdown that the hit held back runs again, as it does
    // when the invincibility runs out by itself.
    if (invincible) {
        if (BehaviorTimer* battery = GetTimer())
            SendMessage(MessageId::SetCountdown, 1, battery);
    }
    // Refilled on every entry, so the next hit always gets the full invincibleTime.
    invincibleTimer = invincibleTime;
    invincible = false;
}

void BehaviorPlayer::OnUpdate(float dt)
{
    Transform* transform = owner ? owner->GetTransform() : nullptr;
    // Sent before the battery check, so the listener follows the player even on frames spent
    // waiting for the battery.
    if (transform)
        SendMessage(std::string("studioListener_PositionVector"), transform->TranslationX, transform->TranslationY,
                    0.0f, 0.0f, nullptr);

    BehaviorTimer* battery = GetTimer();
    if (!battery) {
        // Not known yet, or its object is gone: ask (again).
        timerObject.Reset();
        SendMessage(MessageId::AskForTimer);
        return;
    }

    AudioClip hum;
    hum.eventName = "Obstacle_LaserHum";
    hum.paramName = "Distance";
    hum.paramValue = LaserHumDistance;
    // The hum parameter is pushed every frame whether or not the distance changed.
    SendMessage(std::string("Event_Change_Param"), hum, nullptr);

    if (transform && LightingSystemInstance)
        LightingSystemInstance->RevealCircle(transform->TranslationX, transform->TranslationY,
                                             LightingSystemInstance->playerWalkRadius);

    // SPACE is tested as triggered, so holding it pings once. The manager ignores the ping outside
    // the living room scene, but the sound below still plays.
    if (InputManagerInstance && InputManagerInstance->IsKeyTriggered(KEY_SPACE)) {
        if (gTreasureManager)
            gTreasureManager->PingTreasure(PING_HOLD, PING_FADE, PING_STRENGTH);
        // The ping's sound, as a one-shot.
        SendMessage(MessageId::EventPlay, "Player_Ping", nullptr);
        SendMessage(std::string("Event_Destroy"), "Player_Ping", nullptr);
    }

    // This runs before the state switch, so a hit taken since the last frame already holds the
    // countdown while the state acts.
    Invincibility(dt, battery);
    // The invincibility step may have posted nothing that removes the battery; it is still valid.

    Physics* physics = owner ? owner->GetPhysics() : nullptr;
    switch (currentState) {
    case NO_STATE:
        return;
    case STATE_IDLE:
        // Any action starts moving; BatteryCheck below may then turn that choice into its
        // low-battery form.
        if (ActionDown(ACTION_ANY))
            nextState = STATE_MOVING;
        BatteryCheck(*battery);
        break;
    case STATE_MOVING:
        Turn();
        Drive(baseSpeed);
        if (!ActionDown(ACTION_ANY))
            nextState = STATE_IDLE;
        // Later checks win when several hold in one frame: stairs beat a stun, and both beat going
        // idle.
        if (stunned)
            nextState = STATE_STUNNED;
        if (onStairs)
            nextState = STATE_STAIRS;
        BatteryCheck(*battery);
        // The surface reading is switched on with 1 while driving and off with 0 while stunned.
        SendMessage(std::string("TileSurfaceReading"), 1, nullptr);
        break;
    case STATE_IDLE_LOW:
        // Moving off with a low battery goes to the low-battery moving state, as idle goes to moving.
        if (ActionDown(ACTION_ANY))
            nextState = STATE_MOVING_LOW;
        BatteryCheck(*battery);
        break;
    case STATE_MOVING_LOW: {
        Turn();
        // A zero maximum reads as an empty battery. Example: value 10 of maximum 100 gives ratio
        // 0.1; with lowBattery 0.2 the speed is baseSpeed * 0.1 / 0.2, half the normal speed,
        // falling to zero as the battery empties.
        const float ratio = battery->maximum > 0.0f ? battery->value / battery->maximum : 0.0f;
        const float threshold = battery->lowBattery;
        Drive(threshold > 0.0f ? baseSpeed * ratio / threshold : 0.0f);
        BatteryCheck(*battery);
        break;
    }
    case STATE_STUNNED:
        SendMessage(std::string("TileSurfaceReading"), 0, nullptr);
        if (physics) {
            // Spins four times faster than steering and asks physics to keep its velocity, so the
            // player slides on while spinning.
            physics->RotationalVelocity = 4.0f * rotationSpeed;
            physics->SetKeepVelocity(true);
        }
        // stunned is set by "StunPlayer" and cleared here each frame, so the stun lasts until a
        // frame passes without a new "StunPlayer" message.
        if (!stunned)
            nextState = STATE_IDLE;
        stunned = false;
        break;
    case STATE_STAIRS:
        // The velocity is zeroed so only the stairs step moves the player. Example: dt 0.016 with
        // stairsSpeed 2 moves it 0.032 units a frame.
        if (physics)
            physics->SetVelocity(0.0f, 0.0f);
        if (transform) {
            const float step = dt * stairsSpeed;
            float x = transform->TranslationX;
            float y = transform->TranslationY;
            switch (stairsDirection) {
            case 0: y -= step; break;
            case 1: y += step; break;
            case 2: x += step; break;
            case 3: x -= step; break;
            default: break;
            }
            // Any stairsDirection other than 0..3 leaves x and y unchanged, so the transform is
            // not written.
            if (x != transform->TranslationX || y != transform->TranslationY)
                transform->SetTranslation(x, y);
        }
        // onStairs is cleared at the end of every update, so the stairs state lasts only while
        // "StairsActive" keeps arriving each frame.
        if (!onStairs)
            nextState = STATE_IDLE;
        break;
    default:
        break;
    }

    DebugKeys();
    // Cleared only after the state switch has read it, so a message received between updates is
    // seen exactly once.
    onStairs = false;
    PlaceEyes();
}

// While invincible, SetCountdown 0 goes to the battery every frame to hold its countdown, and 1
// when the period ends. While not invincible, the sprite is reset to opaque white every frame,
// which undoes the red tint.
void BehaviorPlayer::Invincibility(float dt, BehaviorTimer* battery)
{
    Sprite* sprite = owner ? owner->GetSprite() : nullptr;
    if (!invincible) {
        if (sprite) {
            sprite->color[0] = sprite->color[1] = sprite->color[2] = 1.0f;
            sprite->color[3] = 1.0f;
        }
        return;
    }
    SendMessage(MessageId::SetCountdown, 0, battery);
    if (invincibleTimer > 0.0f)
        invincibleTimer -= dt;
    // Checked after the decrement, so a period ending this frame releases the countdown at once. A
    // zero invincibleTime ends a hit on its first frame.
    if (invincibleTimer <= 0.0f) {
        invincibleTimer = invincibleTime;
        invincible = false;
        SendMessage(MessageId::SetCountdown, 1, battery);
    }
    if (!sprite)
        return;
    sprite->color[0] = 1.0f;
    sprite->color[1] = 0.0f;
    sprite->color[2] = 0.0f;
    // Two blinks a second over the fractional part of the time left.
    const float f = invincibleTimer - std::trunc(invincibleTimer);
    if (f >= 0.75f)
        sprite->color[3] = 0.5f;
    else if (f >= 0.5f)
        sprite->color[3] = 1.0f;
    else if (f >= 0.25f)
        sprite->color[3] = 0.5f;
    else if (f >= 0.0f)
        sprite->color[3] = 1.0f;
}

void BehaviorPlayer::Turn()
{
    Physics* physics = owner ? owner->GetPhysics() : nullptr;
    if (!physics)
        return;
    // Right is tested first and wins when both are held; turning right is the negative direction.
    if (ActionDown(ACTION_RIGHT))
        physics->RotationalVelocity = -rotationSpeed;
    else if (ActionDown(ACTION_LEFT))
        physics->RotationalVelocity = rotationSpeed;
    else
        physics->RotationalVelocity = 0.0f;
}

void BehaviorPlayer::Drive(float speed)
{
    Physics* physics = owner ? owner->GetPhysics() : nullptr;
    Transform* transform = owner ? owner->GetTransform() : nullptr;
    if (!physics || !transform)
        return;
    // Up wins over down. With neither held the velocity is zero, so turning in place is possible
    // and releasing forward stops the player at once.
    const float direction = ActionDown(ACTION_UP) ? 1.0f : (ActionDown(ACTION_DOWN) ? -1.0f : 0.0f);
    const float r = transform->Rotation;
    // cos and sin take radians. Example: rotation 0, speed 2 and UP held give velocity (2, 0).
    physics->SetVelocity(std::cos(r) * speed * direction, std::sin(r) * speed * direction);
}

void BehaviorPlayer::BatteryCheck(BehaviorTimer& battery)
{
    // A zero maximum gives ratio 0, which counts as low for any non-negative threshold.
    const float ratio = battery.maximum > 0.0f ? battery.value / battery.maximum : 0.0f;
    const float threshold = battery.lowBattery;
    if (currentState == STATE_IDLE || currentState == STATE_MOVING) {
        if (ratio <= threshold && !bufferFrozen) {
            // This keeps the choice already made this update. A nextState of MOVING becomes
            // MOVING_LOW; anything else, a stunned or stairs choice included, becomes IDLE_LOW.
            nextState = nextState == STATE_MOVING ? STATE_MOVING_LOW : STATE_IDLE_LOW;
            // The low-battery sound starts on the switch to a low state. It is stopped every frame
            // the ratio sits above the threshold.
            SendMessage(std::string("Event_Play_!Destroy"), lowBatterySound.c_str(), nullptr);
        } else if (ratio > threshold) {
            SendMessage(std::string("Event_StopDestroy"), lowBatterySound.c_str(), nullptr);
        }
    } else if (currentState == STATE_IDLE_LOW || currentState == STATE_MOVING_LOW) {
        // A frozen buffer lifts the low state as well as a recharge does, mirroring the check
        // above that keeps a frozen player out of it.
        if (ratio > threshold || bufferFrozen)
            nextState = nextState == STATE_MOVING_LOW ? STATE_MOVING : STATE_IDLE;
    }
}

void BehaviorPlayer::DebugKeys()
{
    InputManager* input = InputManagerInstance;
    // Debug keys act only while DebugModifierKey is held.
    if (!input || !input->IsKeyDown(DebugModifierKey))
        return;
    if (input->IsKeyTriggered(InputManager::KeyIndexFromGlfw(GLFW_KEY_Q))) {
        TimerInvincible = !TimerInvincible;
        // Only turning the switch off is traced.
        if (!TimerInvincible)
            Trace("Turned off timer invincibility");
    }
    if (input->IsKeyTriggered(InputManager::KeyIndexFromGlfw(GLFW_KEY_M))) {
        Transform* transform = owner ? owner->GetTransform() : nullptr;
        // The cursor is converted to world space to compare with the player's translation.
        const Vector4f mouse = ScreenToWorld(Vector4f(input->cursorX, input->cursorY, 0.0f, 1.0f));
        Trace("%f %f, versus actual %f %f", transform ? static_cast<double>(transform->TranslationX) : 0.0,
              transform ? static_cast<double>(transform->TranslationY) : 0.0, static_cast<double>(mouse.x),
              static_cast<double>(mouse.y));
    }
}

void BehaviorPlayer::PlaceEyes()
{
    // The eyes' translation is turned by the player's rotation when their transform is composed with
    // the player's, so the offset is stored along the unturned x axis.
    GameObject* eyes = behaviorfields::FindChildByBase(owner, "PlayerEyes");
    Transform* transform = eyes ? eyes->GetTransform() : nullptr;
    if (!transform)
        return;
    // Written only when the eyes have drifted, so an unchanged transform is left untouched.
    if (transform->TranslationX != EYES_OFFSET || transform->TranslationY != 0.0f)
        transform->SetTranslation(EYES_OFFSET, 0.0f);
}

void BehaviorPlayer::RearmMediumWarning(BehaviorTimer& battery, float amount)
{
    // Only a negative amount (a charge) re-arms the warning. Example: a charge lifting the battery
    // to 60 of 100 gives 0.6 > 0.5, so mediumWarningGiven is cleared.
    if (amount < 0.0f && battery.mediumWarningGiven && battery.maximum > 0.0f &&
        battery.value / battery.maximum > 0.5f)
        battery.mediumWarningGiven = false;
}

void BehaviorPlayer::HandleMessage(Message* message)
{
    // Messages addressed to another object are dropped; untargeted broadcasts pass on to the
    // checks below.
    if (!message || (message->target && message->target != this))
        return;

    if (message->Is(MessageId::ReturnTimer)) {
        // A timer's reply counts only when addressed to this behaviour; a broadcast ReturnTimer is
        // ignored.
        if (message->target != this)
            return;
        GameObject* timerOwner = behaviorfields::OwnerOfBehavior(message->sender);
        // The handle is taken only when the sender's owner really carries a timer behaviour.
        if (timerOwner && dynamic_cast<BehaviorTimer*>(timerOwner->GetBehavior())) {
            timerObject.Set(timerOwner);
            SendMessage(MessageId::Serialize, timerOwner->GetBehavior());
        }
        return;
    }
    if (message->Is(MessageId::AddPlayerPoints)) {
        // The number is truncated toward zero: 2.9 adds 2 points.
        storedPoints += static_cast<int>(behaviorfields::NumberOf(message));
        return;
    }
    if (message->Is(MessageId::ClearPlayerPoints)) {
        storedPoints = 0;
        return;
    }
    if (message->Is(MessageId::SetPlayerBufferFreeze))
        bufferFrozen = behaviorfields::NumberOf(message) != 0.0f;
    if (message->IsNamed("StunPlayer")) {
        stunned = true;
        return;
    }
    if (message->IsNamed("LaserDistance")) {
        // Example: a distance of 22.5 gives 0.5, and anything from 45 up gives 1.
        LaserHumDistance = std::clamp(behaviorfields::NumberOf(message) / 45.0f, 0.0f, 1.0f);
        return;
    }
    if (message->Is(MessageId::PlayerDecreaseTime)) {
        BehaviorTimer* battery = GetTimer();
        // A hit during invincibility, or before the battery is known, costs nothing and shakes
        // nothing.
        if (invincible || !battery)
            return;
        const float amount = behaviorfields::NumberOf(message);
        if (owner) {
            owner->SendMessage(MessageId::ZeroBuffer);
            owner->SendMessage(MessageId::ShakeCamera, 0.1f, 0.1f, 0.0f, 0.0f, nullptr);
        }
        // The value is lowered without a floor here, and invincible then holds the countdown from
        // the next update on.
        battery->value -= amount;
        RearmMediumWarning(*battery, amount);
        invincible = true;
        return;
    }
    if (message->Is(MessageId::PlayerIncreaseTime)) {
        BehaviorTimer* battery = GetTimer();
        // Charging stops just past full. Example: with maximum 100, a value of 100.05 still
        // charges while 100.15 does not.
        if (!battery || battery->value > battery->maximum + CHARGE_OVERSHOOT)
            return;
        const float amount = behaviorfields::NumberOf(message);
        // The amount is subtracted, so a charge raises the value only when the message carries a
        // negative number.
        battery->value -= amount;
        RearmMediumWarning(*battery, amount);
        // charged is set once on reaching the maximum and stays set until OnCollisionExit leaves a
        // "Charging Station".
        if (!charged && battery->value >= battery->maximum)
            charged = true;
        return;
    }
    if (message->Is(MessageId::StairsActive)) {
        onStairs = true;
        // The number is truncated to a direction index 0..3, as the stairs switch in OnUpdate
        // reads it.
        stairsDirection = static_cast<int>(behaviorfields::NumberOf(message));
    }
}

void BehaviorPlayer::OnCollisionExit(Collider* other)
{
    if (behaviorfields::OtherNamed(other, "Charging Station"))
        charged = false;
}
