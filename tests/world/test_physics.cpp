// Physics and the collision step: enter / stay / exit, contacts, blocking with side bits and records,
// the next frame's velocity clamp, the slow-speed threshold, keep-velocity, turning and the registry.
#include <gtest/gtest.h>

#include <string>

#include "TestObjects.h"
#include "core/Trace.h"
#include "test_physics_world.h"

using namespace physics_test;
using testsupport::CaptureConsole;

namespace {
// Counts every match of what in text, including ones that overlap, so the traces below can be
// checked for how many times they appear and not just whether they appear.
int Occurrences(const std::string& text, const std::string& what)
{
    int n = 0;
    // Each search restarts one character past the last hit, not past its end, so "aa" counts twice
    // in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
}  // namespace

// ---- Enter, stay, exit -----------------------------------------------------------------------------------------

TEST(CollisionEvents, EnterOnceStayWhileTouchingExitOnFirstFrameApart)
{
    // A static trigger pad and a dynamic mover overlap by half a unit (both 1 wide, centres 0.5
    // apart), so they touch from the very first frame.
    World world;
    GameObject* pad = world.Add("Pad", 0, 0);
    World::AddSquare(pad, 1, 1, false, true);   // a static trigger
    RecordingBehavior* padEvents = World::AddBehavior(pad);
    GameObject* mover = world.Add("Mover", 0.5f, 0);
    Collider* moverCollider = World::AddSquare(mover, 1, 1, true);
    RecordingBehavior* moverEvents = World::AddBehavior(mover);

    // The first frame yields exactly one enter on each side and no stay yet.
    world.Frame();
    EXPECT_EQ(padEvents->events, (std::vector<std::string>{"enter:Mover"}));
    EXPECT_EQ(moverEvents->events, (std::vector<std::string>{"enter:Pad"}));
    // While they keep overlapping, each frame adds one stay and no second enter, which gives the
    // three-entry list checked next.
    world.Frame();
    world.Frame();
    EXPECT_EQ(padEvents->events, (std::vector<std::string>{"enter:Mover", "stay:Mover", "stay:Mover"}));
    EXPECT_EQ(moverEvents->Count("stay:Pad"), 2);

    // At x = 5 the 1-wide squares are 4.5 units apart, so the next frame is the first one apart
    // and must report exit.
    mover->GetTransform()->TranslationX = 5.0f;
    world.Frame();
    EXPECT_EQ(padEvents->events.back(), "exit:Mover");
    EXPECT_EQ(moverEvents->events.back(), "exit:Pad");
    // A second frame apart must add no further exit, and both contact sets must already be empty.
    world.Frame();
    EXPECT_EQ(padEvents->Count("exit:Mover"), 1);
    EXPECT_EQ(moverEvents->Count("exit:Pad"), 1);
    EXPECT_TRUE(moverCollider->contacts.empty());
    EXPECT_TRUE(pad->GetCollider()->contacts.empty());

    // Coming back is a new enter.
    mover->GetTransform()->TranslationX = 0.0f;
    // Contacts were fully cleared on exit, so overlapping again counts as a fresh enter on both
    // sides.
    world.Frame();
    EXPECT_EQ(padEvents->Count("enter:Mover"), 2);
    EXPECT_EQ(moverEvents->Count("enter:Pad"), 2);
    // The trigger never blocked the mover.
    EXPECT_EQ(mover->GetPhysics()->GetLastSideBits(), 0);
    EXPECT_EQ(mover->GetPhysics()->GetSideBits(), 0);
}

TEST(CollisionEvents, StaticPairsProduceNothingEvenWhenOverlapping)
{
    // Two static squares overlap by 1.5 units, yet a pair with no dynamic member is skipped
    // entirely.
    World world;
    GameObject* a = world.Add("A", 0, 0);
    World::AddSquare(a, 2, 2, false);
    RecordingBehavior* aEvents = World::AddBehavior(a);
    GameObject* b = world.Add("B", 0.5f, 0);
    World::AddSquare(b, 2, 2, false);
    RecordingBehavior* bEvents = World::AddBehavior(b);
    // The console is captured so the test can prove the static/dynamic trace is never printed for
    // this pair.
    const std::string out = CaptureConsole([&] {
        world.Frame();
        world.Frame();
    });
    EXPECT_TRUE(aEvents->events.empty());
    EXPECT_TRUE(bEvents->events.empty());
    EXPECT_TRUE(a->GetCollider()->contacts.empty());
    EXPECT_EQ(out.find("Static NonStatic Collision"), std::string::npos);
}

TEST(CollisionEvents, ContactsOnlyOnObjectsWithABehaviourOrAudioEvents)
{
    // The mover is 1.5 wide, so its edges at ±0.75 reach past the near edges of the wall and the
    // bell at ±0.5; it overlaps both by 0.25.
    World world;
    GameObject* wall = world.Add("Wall", 1, 0);
    Collider* wallCollider = World::AddSquare(wall, 1, 1, false);
    GameObject* bell = world.Add("Bell", -1, 0);
    Collider* bellCollider = World::AddSquare(bell, 1, 1, false);
    // The slot component only gives the bell an audio-event component of that type, which is
    // enough to make its collider keep contacts.
    bell->SetComponent(new SlotComponent(ComponentType::AudioEventManager));
    GameObject* mover = world.Add("Mover", 0, 0);
    Collider* moverCollider = World::AddSquare(mover, 1.5f, 1, true);
    RecordingBehavior* moverEvents = World::AddBehavior(mover);

    CaptureConsole([&] { world.Frame(); });
    // The wall has neither a behaviour nor an audio slot, so its own contact set stays empty even
    // though the mover's set lists it.
    EXPECT_TRUE(wallCollider->contacts.empty());                 // no behaviour, no audio events
    EXPECT_TRUE(bellCollider->HasContact(moverCollider->GetID()));  // audio events keep contacts
    EXPECT_TRUE(moverCollider->HasContact(wallCollider->GetID()));
    EXPECT_EQ(moverEvents->Count("enter:Wall"), 1);
    EXPECT_EQ(moverEvents->Count("enter:Bell"), 1);
    // The wall still blocks: it lies to the mover's right.
    EXPECT_TRUE(mover->GetPhysics()->GetLastSideBits() == 0);
    EXPECT_NE(mover->GetPhysics()->records.size(), 0u);
}

TEST(CollisionEvents, LeavingOneContactDoesNotDisturbOthersTouchingTheSameCollider)
{
    // Three dynamic trigger circles of radius 1: the stayer and the leaver each sit 0.5 from the
    // post, so both overlap it, and each other, on the first frame.
    World world;
    GameObject* post = world.Add("Post", 0, 0);
    Collider* postCollider = World::AddCircle(post, 1.0f, true, true);
    GameObject* stayer = world.Add("Stayer", 0.5f, 0);
    World::AddCircle(stayer, 1.0f, true, true);
    RecordingBehavior* stayerEvents = World::AddBehavior(stayer);
    GameObject* leaver = world.Add("Leaver", -0.5f, 0);
    World::AddCircle(leaver, 1.0f, true, true);
    RecordingBehavior* leaverEvents = World::AddBehavior(leaver);

    CaptureConsole([&] { world.Frame(); });
    EXPECT_EQ(stayerEvents->Count("enter:Post"), 1);
    EXPECT_EQ(leaverEvents->Count("enter:Post"), 1);

    // Moving only the leaver far away ends the leaver's contact with the post; the stayer's
    // contact with the same post collider must survive that removal.
    leaver->GetTransform()->TranslationX = -10.0f;
    CaptureConsole([&] {
        world.Frame();
        world.Frame();
    });
    EXPECT_EQ(leaverEvents->Count("exit:Post"), 1);
    // An exit by one contact must not make the remaining one look new, so there is still exactly
    // one enter and no exit.
    EXPECT_EQ(stayerEvents->Count("enter:Post"), 1);   // no second enter
    EXPECT_EQ(stayerEvents->Count("exit:Post"), 0);
    EXPECT_GE(stayerEvents->Count("stay:Post"), 2);
    EXPECT_TRUE(stayer->GetCollider()->HasContact(postCollider->GetID()));
}

TEST(CollisionEvents, DestroyedObjectEndsItsContacts)
{
    World world;
    // A static trigger keeper and a dynamic trigger coin 0.2 apart overlap at once; both have
    // behaviours so both keep contacts.
    GameObject* keeper = world.Add("Keeper", 0, 0);
    Collider* keeperCollider = World::AddCircle(keeper, 1.0f, false, true);
    RecordingBehavior* keeperEvents = World::AddBehavior(keeper);
    GameObject* coin = world.Add("Coin", 0.2f, 0);
    World::AddCircle(coin, 1.0f, true, true);
    World::AddBehavior(coin);

    CaptureConsole([&] { world.Frame(); });
    ASSERT_EQ(keeperEvents->Count("enter:Coin"), 1);
    // Destruction is only requested here; the exit is checked after delivery and before the frames
    // that delete the object.
    coin->RequestDestroy();
    CaptureConsole([&] { world.Deliver(); });   // "CollisionRemove" while the coin still exists
    EXPECT_EQ(keeperEvents->Count("exit:Coin"), 1);
    EXPECT_TRUE(keeperCollider->contacts.empty());
    // Once the coin is gone, later frames must neither repeat the exit nor produce a new enter
    // from a stale contact.
    CaptureConsole([&] {
        world.Frame();   // the coin is deleted
        world.Frame();
    });
    EXPECT_EQ(world.objects.size(), 1u);
    EXPECT_EQ(keeperEvents->Count("exit:Coin"), 1);
    EXPECT_EQ(keeperEvents->Count("enter:Coin"), 1);
}

TEST(CollisionEvents, AudioHookFiresOnEnterAndExit)
{
    // The hook is a captureless lambda, so its results go into a function-local static, which a
    // lambda may use without capturing.
    static std::vector<int> fired;
    fired.clear();
    // The hook is process-wide state, so it is reset after the inner block to keep it from leaking
    // into later tests.
    Collider::AudioTriggerHook = [](Component*, int trigger) { fired.push_back(trigger); };
    {
        World world;
        GameObject* bell = world.Add("Bell", 0, 0);
        World::AddCircle(bell, 1.0f, false, true);
        bell->SetComponent(new SlotComponent(ComponentType::AudioEventManager));
        GameObject* mover = world.Add("Mover", 0.5f, 0);
        World::AddCircle(mover, 1.0f, true);
        CaptureConsole([&] {
            world.Frame();
            world.Frame();
        });
        // Two overlapping frames produce a single hook call carrying 2: only the enter fires it,
        // the stay frame does not.
        EXPECT_EQ(fired, (std::vector<int>{2}));
        mover->GetTransform()->TranslationX = 9.0f;
        CaptureConsole([&] { world.Frame(); });
        // The first frame apart adds one call carrying 3, the exit.
        EXPECT_EQ(fired, (std::vector<int>{2, 3}));
    }
    Collider::AudioTriggerHook = nullptr;
}

TEST(CollisionEvents, PlayerParticlePatternFollowsWhatItTouches)
{
    // Same pattern as the audio test: a static vector filled by a captureless hook, cleared first
    // because statics persist across runs.
    static std::vector<int> patterns;
    patterns.clear();
    Collider::ParticlePatternHook = [](Component*, int pattern) { patterns.push_back(pattern); };
    {
        World world;
        GameObject* player = world.Add("Player", 0, 0);
        World::AddSquare(player, 1, 1, true, true);
        World::AddBehavior(player);
        // The particle emitter slot is what lets the player's collider call the pattern hook at
        // all.
        player->SetComponent(new SlotComponent(ComponentType::ParticleEmitter));
        GameObject* rug = world.Add("LivingRoomRug(Clone 2)", 0.2f, 0);
        World::AddSquare(rug, 1, 1, false, true);
        CaptureConsole([&] {
            world.Frame();
            world.Frame();
        });
        // Unlike the audio hook, this one fires on every overlapping frame, enter and stay alike,
        // both times with 14 for this rug name.
        EXPECT_EQ(patterns, (std::vector<int>{14, 14}));   // every overlapping frame
        // Renaming the touched object switches the pattern the next frame reports, so the choice
        // depends on the other object's current name.
        rug->SetName("Table");
        CaptureConsole([&] { world.Frame(); });
        EXPECT_EQ(patterns.back(), 13);
        // An object named otherwise gets no pattern.
        player->SetName("NotPlayer");
        const std::size_t before = patterns.size();
        CaptureConsole([&] { world.Frame(); });
        EXPECT_EQ(patterns.size(), before);
    }
    Collider::ParticlePatternHook = nullptr;
}

// ---- Blocking -----------------------------------------------------------------------------------------------------

TEST(CollisionBlocking, DynamicSquareAgainstStaticSquareOnItsRight)
{
    // Two 1-wide squares 0.9 apart overlap by 0.1; the wall lies on the mover's right.
    World world;
    GameObject* mover = world.Add("Mover", 0, 0);
    World::AddSquare(mover, 1, 1, true);
    GameObject* wall = world.Add("Wall", 0.9f, 0);
    World::AddSquare(wall, 1, 1, false);

    // Only the collision pass runs, so the bits and records inspected next are exactly what
    // blocking wrote, with no update yet to consume them.
    const std::string out = CaptureConsole([&] { world.CollisionPass(); });
    Physics* physics = mover->GetPhysics();
    EXPECT_EQ(physics->GetSideBits(), BLOCKED_RIGHT);
    ASSERT_EQ(physics->records.size(), 1u);
    EXPECT_EQ(physics->records[0].other, "Wall");
    // Against this static wall the record value and the push value are both 10000 and the velocity
    // 0, not the wall's own mass and velocity; the dynamic crate test below shows what a moving
    // body reports instead.
    EXPECT_FLOAT_EQ(physics->records[0].value, 10000.0f);
    EXPECT_FLOAT_EQ(physics->records[0].velocity, 0.0f);
    EXPECT_EQ(physics->records[0].side, 3u);
    EXPECT_FLOAT_EQ(physics->pushValue, 10000.0f);
    // The same record also reaches the physics system's registry, filed under the mover's name.
    const std::vector<CollisionRecord>* registered = world.physicsSystem->GetRecords("Mover");
    ASSERT_NE(registered, nullptr);
    ASSERT_EQ(registered->size(), 1u);
    EXPECT_FLOAT_EQ((*registered)[0].value, 10000.0f);
    EXPECT_EQ((*registered)[0].side, 3u);
    EXPECT_EQ(wall->GetPhysics()->GetSideBits(), 0);   // a static collider is never pushed

    // The next physics update clamps motion to the right and lets motion to the left through.
    physics->VelocityX = 2.0f;
    physics->VelocityY = 1.0f;
    physics->SetKeepVelocity(true);
    // The 10000 push value makes this update print the hard-hit trace, which the 4-mass push below
    // does not.
    const std::string hit = CaptureConsole([&] { physics->Update(0.5f); });
    EXPECT_NE(hit.find("Hit Dynamic object"), std::string::npos);
    // The right bit zeroes only the rightward x motion; y moves 1 × 0.5 = 0.5 untouched.
    EXPECT_FLOAT_EQ(mover->GetTransform()->TranslationX, 0.0f);
    EXPECT_FLOAT_EQ(mover->GetTransform()->TranslationY, 0.5f);
    // The update moves this frame's side bits into the last bits and then clears the current bits,
    // records and push value, so each blocking result is used by exactly one update.
    EXPECT_EQ(physics->GetLastSideBits(), BLOCKED_RIGHT);
    EXPECT_EQ(physics->GetSideBits(), 0);
    EXPECT_TRUE(physics->records.empty());
    EXPECT_EQ(physics->pushValue, 0.0f);

    // A fresh pass sets the right bit again, and moving left at −2 for 0.5 s still travels the
    // full −1, since only motion into the wall is clamped.
    CaptureConsole([&] { world.CollisionPass(); });
    physics->VelocityX = -2.0f;
    physics->Update(0.5f);
    EXPECT_FLOAT_EQ(mover->GetTransform()->TranslationX, -1.0f);
}

TEST(CollisionBlocking, EachSideOfASquare)
{
    // Each case places a 1-wide block 0.9 away on one side and gives the bit and the record's side
    // index that side must produce; positive y counts as above.
    struct Case {
        float x, y;
        std::uint8_t bit;
        std::uint32_t side;
    } cases[] = {
        {0.9f, 0.0f, BLOCKED_RIGHT, 3},
        {-0.9f, 0.0f, BLOCKED_LEFT, 2},
        {0.0f, 0.9f, BLOCKED_ABOVE, 0},
        {0.0f, -0.9f, BLOCKED_BELOW, 1},
    };
    for (const Case& k : cases) {
        World world;
        GameObject* mover = world.Add("Mover", 0, 0);
        World::AddSquare(mover, 1, 1, true);
        GameObject* block = world.Add("Block", k.x, k.y);
        World::AddSquare(block, 1, 1, false);
        CaptureConsole([&] { world.CollisionPass(); });
        Physics* physics = mover->GetPhysics();
        EXPECT_EQ(physics->GetSideBits(), k.bit) << k.x << "," << k.y;
        ASSERT_EQ(physics->records.size(), 1u);
        EXPECT_EQ(physics->records[0].side, k.side);
    }
}

// Both squares are dynamic, so each blocks the other in the same pass.
TEST(CollisionBlocking, PushAgainstAnotherDynamicSquareUsesItsMassAndVelocity)
{
    World world;
    GameObject* mover = world.Add("Mover", 0, 0);
    World::AddSquare(mover, 1, 1, true);
    GameObject* crate = world.Add("Crate", 0.9f, 0);
    World::AddSquare(crate, 1, 1, true);
    crate->GetPhysics()->Mass = 4.0f;
    crate->GetPhysics()->VelocityX = -1.5f;
    CaptureConsole([&] { world.CollisionPass(); });
    Physics* physics = mover->GetPhysics();
    ASSERT_EQ(physics->records.size(), 1u);
    // Against a dynamic body the record holds the other's mass 4 and velocity −1.5, and the push
    // value follows that mass.
    EXPECT_FLOAT_EQ(physics->records[0].value, 4.0f);
    EXPECT_FLOAT_EQ(physics->records[0].velocity, -1.5f);
    EXPECT_FLOAT_EQ(physics->pushValue, 4.0f);
    // The crate is blocked on its left by the mover (mass 1, still).
    Physics* cratePhysics = crate->GetPhysics();
    EXPECT_EQ(cratePhysics->GetSideBits(), BLOCKED_LEFT);
    ASSERT_EQ(cratePhysics->records.size(), 1u);
    // The crate's own record carries the mover's default mass 1.
    EXPECT_FLOAT_EQ(cratePhysics->records[0].value, 1.0f);
    // The next update does not report a hard hit for a light push.
    const std::string out = CaptureConsole([&] { physics->Update(0.0f); });
    EXPECT_EQ(out.find("Hit Dynamic object"), std::string::npos);
}

TEST(CollisionBlocking, SquareAgainstCircle)
{
    // The square's half-width 0.5 plus the ball's radius 1 is 1.5, more than the centre distance
    // 1.3, so they overlap by 0.2 on the mover's right.
    World world;
    GameObject* mover = world.Add("Mover", 0, 0);
    World::AddSquare(mover, 1, 1, true);
    GameObject* ball = world.Add("Ball", 1.3f, 0);
    World::AddCircle(ball, 1.0f, false);
    CaptureConsole([&] { world.CollisionPass(); });
    Physics* physics = mover->GetPhysics();
    EXPECT_EQ(physics->GetSideBits(), BLOCKED_RIGHT);
    ASSERT_EQ(physics->records.size(), 1u);
    // A static circle gives a record value of 1000, unlike the 10000 of a static square in the
    // test above.
    EXPECT_FLOAT_EQ(physics->records[0].value, 1000.0f);
    EXPECT_FLOAT_EQ(physics->records[0].velocity, 0.0f);
    EXPECT_EQ(physics->records[0].side, 3u);

    // A ball no taller than the box, level with it, also holds it above and below.
    World level;
    GameObject* box = level.Add("Box", 0, 0);
    World::AddSquare(box, 1, 1, true);
    World::AddCircle(level.Add("Ball", 0.8f, 0), 0.5f, false);
    CaptureConsole([&] { level.CollisionPass(); });
    EXPECT_EQ(box->GetPhysics()->GetSideBits(), BLOCKED_RIGHT | BLOCKED_ABOVE | BLOCKED_BELOW);
    EXPECT_EQ(box->GetPhysics()->records.size(), 3u);
}

TEST(CollisionBlocking, CircleMoverAgainstSquareIsOnlyBlockedAbove)
{
    World world;
    GameObject* mover = world.Add("Mover", 0, 0);
    // A circle mover of radius 0.5 overlaps a square whose left edge is at 0.3.
    World::AddCircle(mover, 0.5f, true);
    GameObject* block = world.Add("Block", 0.8f, 0);
    World::AddSquare(block, 1, 1, false);
    CaptureConsole([&] { world.CollisionPass(); });
    // For this shape pair only the above bit is set and no record is written, unlike the square
    // mover cases.
    EXPECT_EQ(mover->GetPhysics()->GetSideBits(), BLOCKED_ABOVE);
    EXPECT_TRUE(mover->GetPhysics()->records.empty());
}

TEST(CollisionBlocking, TriggersNeverBlockInEitherOrder)
{
    // The world's object order decides which collider of a pair is handled first, so both orders
    // are run to show the trigger blocks in neither.
    for (int order = 0; order < 2; ++order) {
        World world;
        GameObject* trigger = nullptr;
        GameObject* mover = nullptr;
        if (order == 0) {
            trigger = world.Add("Trigger", 0.9f, 0);
            World::AddSquare(trigger, 1, 1, false, true);
            mover = world.Add("Mover", 0, 0);
            World::AddSquare(mover, 1, 1, true);
        } else {
            mover = world.Add("Mover", 0, 0);
            World::AddSquare(mover, 1, 1, true);
            trigger = world.Add("Trigger", 0.9f, 0);
            World::AddSquare(trigger, 1, 1, false, true);
        }
        CaptureConsole([&] { world.CollisionPass(); });
        EXPECT_EQ(mover->GetPhysics()->GetSideBits(), 0) << "order " << order;
        EXPECT_TRUE(mover->GetPhysics()->records.empty()) << "order " << order;
    }
    // A dynamic trigger is never pushed either.
    World world;
    GameObject* ghost = world.Add("Ghost", 0, 0);
    World::AddSquare(ghost, 1, 1, true, true);
    GameObject* wall = world.Add("Wall", 0.9f, 0);
    World::AddSquare(wall, 1, 1, false);
    // PushApart is called directly with the dynamic trigger as the first argument; being a trigger
    // keeps it from ever being blocked.
    Collider::PushApart(ghost->GetCollider(), wall->GetCollider());
    EXPECT_EQ(ghost->GetPhysics()->GetSideBits(), 0);
}

TEST(CollisionBlocking, StaticFirstIsTracedAndStillBlocksTheMover)
{
    World world;
    // The wall is added before the mover, so the pair is met with the static collider first.
    GameObject* wall = world.Add("Wall", 0.9f, 0);
    World::AddSquare(wall, 1, 1, false);
    GameObject* mover = world.Add("Mover", 0, 0);
    World::AddSquare(mover, 1, 1, true);
    // Two passes with the contact continuing; the trace must come only on the first one.
    const std::string out = CaptureConsole([&] { world.CollisionPass(); world.CollisionPass(); });
    EXPECT_EQ(Occurrences(out, "Static NonStatic Collision"), 1) << "told when the contact begins";
    EXPECT_EQ(mover->GetPhysics()->GetSideBits(), BLOCKED_RIGHT);
}

// ---- Physics update ---------------------------------------------------------------------------------------------------

TEST(PhysicsUpdate, SlowVelocityThresholdOnDynamicObjects)
{
    World world;
    GameObject* mover = world.Add("Mover", 0, 0);
    World::AddSquare(mover, 1, 1, true);
    Physics* physics = mover->GetPhysics();
    // SetVelocity keeps velocity for one update, so the zeroed velocity checked below comes from
    // the slow-speed threshold and not from the usual clearing.
    physics->SetVelocity(0.004f, -0.004f);
    physics->Update(1.0f);
    // Both axes at magnitude 0.004 lie under the threshold, so neither moves a full second's
    // worth.
    EXPECT_EQ(mover->GetTransform()->TranslationX, 0.0f);
    EXPECT_EQ(mover->GetTransform()->TranslationY, 0.0f);
    EXPECT_EQ(physics->VelocityX, 0.0f);

    // At 0.006 the x axis passes the threshold and moves its full 0.006; oldX holds the position
    // from before this update.
    physics->SetVelocity(0.006f, -0.5f);
    physics->Update(1.0f);
    EXPECT_FLOAT_EQ(mover->GetTransform()->TranslationX, 0.006f);
    EXPECT_FLOAT_EQ(mover->GetTransform()->TranslationY, -0.5f);
    EXPECT_FLOAT_EQ(physics->oldX, 0.0f);
}

TEST(PhysicsUpdate, StaticOrColliderlessObjectsDoNotMove)
{
    World world;
    // The statue has a static collider and the ghost has no collider at all; both keep their start
    // positions despite a velocity of 5.
    GameObject* statue = world.Add("Statue", 1, 1);
    World::AddSquare(statue, 1, 1, false);
    GameObject* ghost = world.Add("Ghost", 2, 2);
    for (GameObject* object : {statue, ghost}) {
        object->GetPhysics()->SetVelocity(5.0f, 5.0f);
        object->GetPhysics()->Update(1.0f);
    }
    EXPECT_EQ(statue->GetTransform()->TranslationX, 1.0f);
    EXPECT_EQ(ghost->GetTransform()->TranslationY, 2.0f);
}

TEST(PhysicsUpdate, VelocityIsClearedUnlessKept)
{
    World world;
    GameObject* mover = world.Add("Mover", 0, 0);
    World::AddSquare(mover, 1, 1, true);
    Physics* physics = mover->GetPhysics();
    // Assigning the field directly does not keep it: the object moves 1 and the velocity is then
    // cleared.
    physics->VelocityX = 1.0f;                  // not kept
    physics->Update(1.0f);
    EXPECT_FLOAT_EQ(mover->GetTransform()->TranslationX, 1.0f);
    EXPECT_EQ(physics->VelocityX, 0.0f);

    // SetVelocity keeps the value for exactly one update; afterwards the flag is off, so the next
    // update moves again (1 + 1 + 1 = 3) and clears it.
    physics->SetVelocity(1.0f, 0.0f);           // kept for one update
    physics->Update(1.0f);
    EXPECT_FLOAT_EQ(physics->VelocityX, 1.0f);
    EXPECT_FALSE(physics->keepVelocity);
    physics->Update(1.0f);
    EXPECT_FLOAT_EQ(mover->GetTransform()->TranslationX, 3.0f);
    EXPECT_EQ(physics->VelocityX, 0.0f);
}

TEST(PhysicsUpdate, TurnsInDegreesPerSecondWithOrWithoutACollider)
{
    World world;
    // The fourth argument gives a starting rotation of 10 degrees, and there is no collider:
    // turning needs neither.
    GameObject* spinner = world.Add("Spinner", 0, 0, 10.0f);
    Physics* physics = spinner->GetPhysics();
    physics->RotationalVelocity = 90.0f;
    // Rotational velocity is in degrees per second while the transform stores radians: 10 + 90 ×
    // 0.5 = 55 degrees, and the transform is marked dirty.
    physics->Update(0.5f);
    EXPECT_NEAR(spinner->GetTransform()->Rotation, 55.0f * DEG, 1e-5f);
    EXPECT_TRUE(spinner->GetTransform()->dirty);
    physics->RotationalVelocity = -30.0f;
    // 55 − 30 × 1 = 25 degrees; the factor 57.29578 turns the stored radians back into degrees.
    physics->Update(1.0f);
    EXPECT_NEAR(spinner->GetTransform()->Rotation * 57.29578f, 25.0f, 1e-3f);
}

TEST(PhysicsUpdate, SideBitsClampAndDoublePush)
{
    World world;
    GameObject* mover = world.Add("Mover", 0, 0);
    World::AddSquare(mover, 1, 1, true);
    Physics* physics = mover->GetPhysics();

    // Blocked above and below at once, upward and downward motion are both zeroed; the trace is
    // printed only on the first of these consecutive wedged updates.
    for (float vy : {3.0f, -3.0f}) {
        physics->AddSideBits(BLOCKED_ABOVE | BLOCKED_BELOW);
        physics->SetVelocity(0.0f, vy);
        const std::string out = CaptureConsole([&] { physics->Update(1.0f); });
        EXPECT_EQ(Occurrences(out, "DOouble Push"), vy > 0.0f ? 1 : 0) << "told when the wedge begins";
        EXPECT_EQ(physics->VelocityY, 0.0f);
        EXPECT_EQ(physics->GetLastSideBits(), BLOCKED_ABOVE | BLOCKED_BELOW);
    }
    EXPECT_EQ(mover->GetTransform()->TranslationY, 0.0f);

    // A single side bit clamps only motion toward that side: the above bit stops +y but lets −y
    // through, and the left bit stops −x but lets +x through.
    physics->AddSideBits(BLOCKED_ABOVE);
    physics->SetVelocity(0.0f, 3.0f);
    physics->Update(1.0f);
    EXPECT_EQ(physics->VelocityY, 0.0f);
    physics->AddSideBits(BLOCKED_ABOVE);
    physics->SetVelocity(0.0f, -3.0f);
    physics->Update(1.0f);
    EXPECT_EQ(physics->VelocityY, -3.0f);
    physics->AddSideBits(BLOCKED_LEFT);
    physics->SetVelocity(-3.0f, 0.0f);
    physics->Update(1.0f);
    EXPECT_EQ(physics->VelocityX, 0.0f);
    physics->AddSideBits(BLOCKED_LEFT);
    physics->SetVelocity(3.0f, 0.0f);
    physics->Update(1.0f);
    EXPECT_EQ(physics->VelocityX, 3.0f);
    // The bits are used once.
    physics->SetVelocity(-3.0f, 0.0f);
    physics->Update(1.0f);
    EXPECT_EQ(physics->VelocityX, -3.0f);
    EXPECT_EQ(physics->GetLastSideBits(), 0);
    // After updates that were not wedged on both sides, a new wedge prints the trace again.
    physics->AddSideBits(BLOCKED_ABOVE | BLOCKED_BELOW);   // wedged again after frames without: told again
    EXPECT_EQ(Occurrences(CaptureConsole([&] { physics->Update(1.0f); }), "DOouble Push"), 1);
}

TEST(PhysicsUpdate, DisabledOrWithoutTransformDoesNothing)
{
    World world;
    GameObject* mover = world.Add("Mover", 0, 0);
    World::AddSquare(mover, 1, 1, true);
    Physics* physics = mover->GetPhysics();
    // A disabled component skips its update: no motion, and the side bits stay in place instead of
    // being consumed.
    physics->SetEnabled(false);
    physics->AddSideBits(BLOCKED_RIGHT);
    physics->SetVelocity(1.0f, 0.0f);
    physics->Update(1.0f);
    EXPECT_EQ(mover->GetTransform()->TranslationX, 0.0f);
    EXPECT_EQ(physics->GetSideBits(), BLOCKED_RIGHT);
    // Enabled again so the world's later handling of this object sees it active.
    physics->SetEnabled(true);

    // A Physics with no owner has no transform to move; updating it must simply return.
    Physics loose;
    loose.SetVelocity(1.0f, 1.0f);
    loose.Update(1.0f);   // no owner: nothing, no crash
    EXPECT_EQ(loose.VelocityX, 1.0f);
}

TEST(PhysicsUpdate, StopAndContinueMovementForThePlayer)
{
    World world;
    GameObject* player = world.Add("Player", 0, 0);
    World::AddSquare(player, 1, 1, true);
    // The messages take effect only once the world delivers them, which is why each send is
    // followed by Deliver before the check.
    player->SendMessage("StopMovement");
    world.Deliver();
    EXPECT_FALSE(player->GetPhysics()->IsEnabled());
    player->GetPhysics()->SetVelocity(1.0f, 0.0f);
    // The whole object's update runs here; with physics disabled the set velocity moves nothing.
    player->Update(1.0f);
    EXPECT_EQ(player->GetTransform()->TranslationX, 0.0f);
    player->SendMessage("ContinueMovement");
    world.Deliver();
    EXPECT_TRUE(player->GetPhysics()->IsEnabled());
}

TEST(PhysicsUpdate, PlayerAttackIsTraced)
{
    Physics physics;
    // The message names the component itself as sender with no target and is handled directly, not
    // through delivery.
    Object* sender = &physics;
    Message message("Player Attack", sender, nullptr, MessageType::None);
    const std::string out = CaptureConsole([&] { physics.HandleMessage(&message); });
    EXPECT_NE(out.find("Player Attack registered!"), std::string::npos);
}

// ---- Reading and cloning ---------------------------------------------------------------------------------------------

TEST(PhysicsRead, OptionalBlockAndKeys)
{
    // The stream names a file that is not there; LoadJson then supplies each test document in turn
    // into this same stream.
    Stream stream("physics_test_no_such_file", StreamMode_Data);
    LoadJson(stream, R"({"Physics": {"Collision SFX": "Crate_Bump", "Mass": 2.5}})");
    Physics physics;
    physics.Read(stream);
    EXPECT_EQ(physics.CollisionSFX, "Crate_Bump");
    EXPECT_FLOAT_EQ(physics.Mass, 2.5f);

    // An empty block leaves the defaults: the "Player_Collision" sound and mass 1.
    Physics defaults;
    LoadJson(stream, R"({"Physics": {}})");
    defaults.Read(stream);
    EXPECT_EQ(defaults.CollisionSFX, "Player_Collision");
    EXPECT_FLOAT_EQ(defaults.Mass, 1.0f);

    // A document without a Physics block leaves the defaults as well.
    Physics noBlock;
    LoadJson(stream, R"({"Name": "x"})");
    noBlock.Read(stream);
    EXPECT_FLOAT_EQ(noBlock.Mass, 1.0f);

    Physics wrong;
    // Values of the wrong type count as absent: the defaults stay and the console names each bad
    // key.
    LoadJson(stream, R"({"Physics": {"Mass": "heavy", "Collision SFX": 4}})");
    const std::string out = CaptureConsole([&] { wrong.Read(stream); });
    EXPECT_FLOAT_EQ(wrong.Mass, 1.0f);   // read as missing: the default stays
    EXPECT_EQ(wrong.CollisionSFX, "Player_Collision");
    EXPECT_NE(out.find("Collision SFX"), std::string::npos);
    EXPECT_NE(out.find("Mass"), std::string::npos);

    Physics truncated;
    // Unclosed JSON is not partly read; the mass stays at 1, not 2.
    LoadJson(stream, R"({"Physics": {"Mass": 2)");
    truncated.Read(stream);
    EXPECT_FLOAT_EQ(truncated.Mass, 1.0f);
}

TEST(PhysicsRead, EveryObjectHasPhysics)
{
    Stream stream("physics_test_no_such_file", StreamMode_Data);
    LoadJson(stream, R"({"Name": "Bare"})");
    // A GameObject read from a stream gets a Physics component even with no block for it, owned by
    // that object and holding default mass.
    GameObject object(stream);
    ASSERT_NE(object.GetPhysics(), nullptr);
    EXPECT_EQ(object.GetPhysics()->owner, &object);
    EXPECT_FLOAT_EQ(object.GetPhysics()->Mass, 1.0f);
    EXPECT_EQ(object.GetPhysics()->GetName(), "Physics");
}

TEST(PhysicsRead, CloneCopiesSettingsNotTheFramesRecords)
{
    Physics physics;
    physics.VelocityX = 1.0f;
    physics.VelocityY = 2.0f;
    physics.AccelerationX = 3.0f;
    physics.Mass = 4.0f;
    physics.RotationalVelocity = 5.0f;
    physics.CollisionSFX = "Thud";
    physics.Drag = 0.5f;
    physics.pushValue = 99.0f;
    // Per-frame state is set up here alongside the settings so the clone can be checked for
    // leaving it behind.
    physics.records.push_back({"Wall", 1.0f, 0.0f, 3});
    // Clone returns a new object through its base type that the caller owns, hence the cast and
    // the delete at the end.
    Object* copy = physics.Clone();
    auto* clone = dynamic_cast<Physics*>(copy);
    ASSERT_NE(clone, nullptr);
    EXPECT_FLOAT_EQ(clone->VelocityY, 2.0f);
    EXPECT_FLOAT_EQ(clone->AccelerationX, 3.0f);
    EXPECT_FLOAT_EQ(clone->Mass, 4.0f);
    EXPECT_FLOAT_EQ(clone->RotationalVelocity, 5.0f);
    EXPECT_EQ(clone->CollisionSFX, "Thud");
    EXPECT_FLOAT_EQ(clone->Drag, 0.5f);
    // Only settings are copied; the frame's records and push value start empty in the clone.
    EXPECT_TRUE(clone->records.empty());
    EXPECT_EQ(clone->pushValue, 0.0f);
    delete clone;
}

// ---- PhysicsSystem -----------------------------------------------------------------------------------------------------

TEST(PhysicsSystemRegistry, RecordsOncePerOtherAndAxis)
{
    PhysicsSystem system;
    // Init makes this instance the global that the static RegisterCollision writes into.
    system.Init();
    ASSERT_EQ(gPhysicsSystem, &system);
    // A record is kept once per name, other name and axis, the first seen winning: side 3 is kept
    // and 2 is dropped, 0 is kept and 1 is dropped, and the Crate record adds a third, giving
    // sizes 3.
    PhysicsSystem::RegisterCollision("Player", "Wall", 10000.0f, 0.0f, 3);
    PhysicsSystem::RegisterCollision("Player", "Wall", 10000.0f, 0.0f, 2);   // opposite side: same axis
    PhysicsSystem::RegisterCollision("Player", "Wall", 10000.0f, 0.0f, 0);
    PhysicsSystem::RegisterCollision("Player", "Wall", 10000.0f, 0.0f, 1);
    PhysicsSystem::RegisterCollision("Player", "Crate", 2.0f, 1.0f, 3);
    // Records are filed under the first name, so the Crate's own list is separate from the
    // Player's.
    PhysicsSystem::RegisterCollision("Crate", "Player", 1.0f, 0.0f, 2);
    const std::vector<CollisionRecord>* player = system.GetRecords("Player");
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(player->size(), 3u);
    EXPECT_EQ((*player)[0].side, 3u);
    EXPECT_EQ((*player)[1].side, 0u);
    EXPECT_EQ((*player)[2].other, "Crate");
    EXPECT_FLOAT_EQ((*player)[2].velocity, 1.0f);
    ASSERT_NE(system.GetRecords("Crate"), nullptr);
    EXPECT_EQ(system.GetRecords("Nobody"), nullptr);
    // Clear drops every list, so a name with no records again returns null, like one never
    // registered.
    system.Clear();
    EXPECT_EQ(system.GetRecords("Player"), nullptr);
}

TEST(PhysicsSystemRegistry, GlobalFollowsTheSystemAndNothingWithoutOne)
{
    {
        PhysicsSystem system;
        system.Init();
        EXPECT_EQ(system.GetName(), "PhysicsSystem");
    }
    EXPECT_EQ(gPhysicsSystem, nullptr);
    PhysicsSystem::RegisterCollision("A", "B", 1.0f, 0.0f, 0);   // no system: nothing, no crash

    // Blocking still works without a PhysicsSystem.
    World world(false);
    GameObject* mover = world.Add("Mover", 0, 0);
    World::AddSquare(mover, 1, 1, true);
    World::AddSquare(world.Add("Wall", 0.9f, 0), 1, 1, false);
    CaptureConsole([&] { world.CollisionPass(); });
    EXPECT_EQ(mover->GetPhysics()->GetSideBits(), BLOCKED_RIGHT);
}

TEST(PhysicsSystemRegistry, MadeByTheEngineFactory)
{
    // The engine's factory builds systems by name and hands ownership to the caller.
    ISystem* system = CreateSystem("PhysicsSystem");
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetName(), "PhysicsSystem");
    delete system;
}

// ---- Frames end to end -----------------------------------------------------------------------------------------------

TEST(PhysicsFrames, MoverStopsAtAWallAndCanBackAway)
{
    // Both squares are 1 wide, so they overlap as soon as the mover's centre passes x = 1.
    World world;
    GameObject* mover = world.Add("Mover", 0, 0);
    World::AddSquare(mover, 1, 1, true);
    GameObject* wall = world.Add("Wall", 2.0f, 0);
    World::AddSquare(wall, 1, 1, false);
    Physics* physics = mover->GetPhysics();

    // Drive right at 3 units/s for two seconds: it stops after it first overlaps the wall.
    std::string out = CaptureConsole([&] {
        for (int i = 0; i < 120; ++i) {
            physics->SetVelocity(3.0f, 0.0f);
            world.Frame();
        }
    });
    const float stopped = mover->GetTransform()->TranslationX;
    // The clamp only takes effect on the update after the first overlap, so the mover ends up just
    // past 1, inside the 1 to 1.1 band.
    EXPECT_GT(stopped, 1.0f);
    EXPECT_LT(stopped, 1.1f);
    EXPECT_EQ(physics->GetLastSideBits(), BLOCKED_RIGHT);

    // Backing away works at once.
    CaptureConsole([&] {
        for (int i = 0; i < 30; ++i) {
            physics->SetVelocity(-3.0f, 0.0f);
            world.Frame();
        }
    });
    EXPECT_LT(mover->GetTransform()->TranslationX, stopped - 1.0f);
}

TEST(PhysicsRead, FromFilesGoodTruncatedAndMissing)
{
    TempSaveDir dir;
    // TempSaveDir writes each document to a real file in the save directory and returns its path.
    Stream good(dir.Write("heavy", R"({"Physics": {"Mass": 6, "Collision SFX": "Bonk"}})").c_str(), StreamMode_SaveDir);
    Physics a;
    a.Read(good);
    EXPECT_FLOAT_EQ(a.Mass, 6.0f);
    EXPECT_EQ(a.CollisionSFX, "Bonk");

    // A file cut off inside a key leaves every setting at its default, even the mass that came
    // before the cut.
    Stream cut(dir.Write("cut", R"({"Physics": {"Mass": 6, "Coll)").c_str(), StreamMode_SaveDir);
    Physics b;
    CaptureConsole([&] { b.Read(cut); });
    EXPECT_FLOAT_EQ(b.Mass, 1.0f);
    EXPECT_EQ(b.CollisionSFX, "Player_Collision");

    Physics c;
    // The stream for a missing file is built inside the capture so any message it prints while
    // opening is caught too.
    CaptureConsole([&] {
        Stream missing("no_such_physics_file", StreamMode_SaveDir);
        c.Read(missing);
    });
    EXPECT_FLOAT_EQ(c.Mass, 1.0f);
}

// ---- Through the engine and the object manager ---------------------------------------------------------------

#include "core/GameObjectManager.h"

namespace {
// Deletes its own object the moment something enters it (the way a pickup goes away).
class VanishOnEnter : public RecordingBehavior {
public:
    // Records the enter first, then asks for its own object to be destroyed, so the destruction
    // happens during later delivery and not inside collision handling.
    void OnCollisionEnter(Collider* other) override
    {
        RecordingBehavior::OnCollisionEnter(other);
        if (owner)
            owner->RequestDestroy();
    }
};
}  // namespace

TEST(PhysicsFrames, ThroughTheEngineAndTheObjectManager)
{
    // The three systems are added before Init; the checks below depend on Init setting the object
    // manager and physics system globals.
    Engine engine;
    engine.AddSystem("MessageSystem");
    engine.AddSystem("GameObjectManager");
    engine.AddSystem("PhysicsSystem");
    CaptureConsole([&] { engine.Init(); });
    ASSERT_NE(gGameObjectManager, nullptr);
    ASSERT_NE(gPhysicsSystem, nullptr);

    // Each object gets its own Physics component explicitly before its collider is added.
    auto make = [](const char* name, float x) {
        GameObject* object = testsupport::MakePlacedObject(name, x, 0.0f);
        object->SetComponent(new Physics());
        return object;
    };
    GameObject* player = make("Player", 0.0f);
    World::AddSquare(player, 1, 1, true);
    RecordingBehavior* playerEvents = World::AddBehavior(player);
    GameObject* coin = make("Coin", 1.5f);
    World::AddCircle(coin, 0.25f, false, true);
    auto* vanish = new VanishOnEnter();
    coin->SetComponent(vanish);
    // The id is saved up front because the coin's pointers are not valid once the coin has been
    // destroyed.
    const std::uint32_t coinId = coin->GetCollider()->GetID();
    GameObject* wall = make("Wall", 4.0f);
    World::AddSquare(wall, 1, 1, false);
    gGameObjectManager->AddGameObject(player);
    gGameObjectManager->AddGameObject(coin);
    gGameObjectManager->AddGameObject(wall);

    const std::string out = CaptureConsole([&] {
        for (int i = 0; i < 180; ++i) {
            // Velocity is set again every frame, since it lasts only one update; 180 frames at
            // 1/60 s make 3 s, or 6 units without the wall.
            if (Physics* physics = player->GetPhysics())
                physics->SetVelocity(2.0f, 0.0f);
            engine.Update(1.0f / 60.0f);
        }
    });
    // The coin was entered once, went away, and the player's contact with it ended.
    EXPECT_EQ(playerEvents->Count("enter:Coin"), 1);
    EXPECT_EQ(playerEvents->Count("exit:Coin"), 1);
    EXPECT_EQ(gGameObjectManager->FindGameObject("Coin"), nullptr);
    EXPECT_FALSE(player->GetCollider()->HasContact(coinId));
    // The destroyed coin's collider can no longer be found by its id.
    EXPECT_EQ(Collider::FindById(coinId), nullptr);
    EXPECT_EQ(playerEvents->Count("enter:Wall"), 1);
    // The wall stopped the player against its left side.
    const float x = player->GetTransform()->TranslationX;
    // The wall's left edge at 3.5 meets the player's right edge once x passes 3, so it stops just
    // past 3.
    EXPECT_GT(x, 3.0f);
    EXPECT_LT(x, 3.1f);
    const std::vector<CollisionRecord>* records = gPhysicsSystem->GetRecords("Player");
    ASSERT_NE(records, nullptr);
    // The coin is a trigger and leaves no record; only the wall does, on side 3 with value 10000.
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ((*records)[0].other, "Wall");
    EXPECT_EQ((*records)[0].side, 3u);
    EXPECT_FLOAT_EQ((*records)[0].value, 10000.0f);
}
