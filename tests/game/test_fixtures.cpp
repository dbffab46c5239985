// The level's fixtures with a hand-built player: lasers, chargers, the exit door, the drop-off chute,
// puddles, stairs, ledges and walls, each reacting on every frame of contact.
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/BehaviorCharger.h"
#include "game/BehaviorDropOff.h"
#include "game/BehaviorExitDoor.h"
#include "game/BehaviorLaser.h"
#include "game/BehaviorLedge.h"
#include "game/BehaviorPuddle.h"
#include "game/BehaviorStairs.h"
#include "game/BehaviorWall.h"
#include "TestFiles.h"
#include "game_world.h"
#include "world/SceneSystem.h"
#include "stb_image.h"

using namespace gametest;

namespace {

class Fixtures : public GameWorld {
protected:
    void SetUp() override
    {
        GameWorld::SetUp();
        // Runs after the base setup so each test starts without laser globals such as ClosestLaser
        // left over from an earlier test.
        ResetLaserGlobals();
        // Stands in for the player manager: answers "Request Player" with the player's id.
        core->recorder->onMessage = [this](Message* m) {
            ++delivered[m->name];
            // Only a message with a sender is answered: message 1 goes back to that sender,
            // carrying 0 instead of the player's id while answerNull is set.
            if (m->Is(0) && m->sender)
                core->recorder->SendMessage(1, static_cast<std::uint64_t>(answerNull ? 0 : player->GetId()),
                                            m->sender);
            // Run advances frame only after Frame returns, so hits gets the index of the frame in
            // which message 23 arrived.
            if (m->Is(23))
                hits.push_back(frame);
            if (m->Is(12) && m->text == "Obstacle_LaserHum")
                humStops.insert(frame);
        };
    }
    // The player, its battery and the handshake.
    BehaviorPlayer* Ready(float x = 0.0f, float y = 0.0f)
    {
        BehaviorPlayer* behavior = MakePlayer(x, y, 1.0f);
        MakeBattery(20.0f);
        // Four frames run before any fixture is added, so each test starts from a settled player
        // and battery.
        Run(4);
        return behavior;
    }
    // Places an object named name at (x, y) with size w by h and gives it the behavior; it is
    // returned so a test can move, read or destroy it.
    GameObject* Fixture(const char* name, float x, float y, float w, float h, Behavior* behavior)
    {
        GameObject* object = Add(testsupport::MakePlacedObject(name, x, y), w, h, false, true);
        object->SetComponent(behavior);
        return object;
    }
    void Run(int n)
    {
        // frame is incremented after each Frame call, so during a frame it holds that frame's own
        // index and afterwards the index of the next one.
        for (int i = 0; i < n; ++i, ++frame)
            Frame();
    }
    int Count(const std::string& name, const std::string& text) const
    {
        // Scans the whole recording, so the count covers every frame since setup, not just the
        // latest ones.
        int n = 0;
        for (const auto& s : core->recorder->seen)
            n += s.name == name && s.text == text ? 1 : 0;
        return n;
    }

    std::map<std::string, int> delivered;
    std::vector<int> hits;
    std::set<int> humStops;   // frames in which a hum stop was delivered
    // Index of the next frame Run will execute; 0 at setup.
    int frame = 0;
    // When true, the hook answers with 0 in place of the player's id.
    bool answerNull = false;
};

TEST_F(Fixtures, LaserCyclesStopsItsHumAndHurtsOncePerInvincibility)
{
    Ready(0.0f, 0.0f);
    auto* laser = new BehaviorLaser();
    // The runs measured below are expected to last about 30 frames each, off as well as on.
    laser->timeActive = 0.5f;
    Fixture("Laser", 0.0f, 0.0f, 1.0f, 1.0f, laser);
    answerNull = true;   // a null player is refused and asked for again
    Run(3);
    EXPECT_EQ(laser->GetPlayer(), nullptr);
    // Counted while the answers are null; two or more requests show that the laser asked again
    // after refusing the first answer.
    const int asked = delivered["Request Player"];
    EXPECT_GE(asked, 2);
    answerNull = false;
    Run(3);
    EXPECT_EQ(laser->GetPlayer(), player);

    std::vector<int> states;
    // states[i] is recorded in frame first + i, which maps each state change to the frame numbers
    // kept in humStops.
    const int first = frame;
    for (int i = 0; i < 200; ++i) {
        Run(1);
        states.push_back(laser->currentState);
    }
    std::vector<int> runs;   // lengths of the complete on / off runs
    // start stays 0 until the first change, so the run cut by the start of the sample is never
    // pushed, and neither is the run still going at the end. Example: off for 10 frames, then
    // changes at 10, 40 and 70 push 30 and 30.
    for (std::size_t i = 1, start = 0; i < states.size(); ++i) {
        if (states[i] == states[i - 1])
            continue;
        if (start > 0)
            runs.push_back(static_cast<int>(i - start));
        // Switched off in frame first + i: the hum stop arrives with the next frame's messages.
        if (states[i] == BehaviorLaser::STATE_OFF) {
            EXPECT_EQ(humStops.count(first + static_cast<int>(i) + 1), 1u) << i;
        }
        start = i;
    }
    // 200 frames of 30-frame runs hold at least three complete ones; fewer means the laser
    // switched too slowly or not at all.
    ASSERT_GE(runs.size(), 3u);
    for (int length : runs)
        EXPECT_NEAR(length, 30, 1);
    // The player stands in the beam throughout: one hit per second of invincibility.
    ASSERT_GE(hits.size(), 3u);
    // While the player stays in the beam, each hit must wait out the invincibility, so hits are at
    // least 60 frames apart.
    for (std::size_t i = 1; i < hits.size(); ++i)
        EXPECT_GE(hits[i] - hits[i - 1], 60);
}

TEST_F(Fixtures, WithTwoLasersOnTheHumFollowsTheNearer)
{
    Ready(0.0f, 0.0f);
    // The hum's distance as the player last sent it.
    auto hum = [&] {
        float value = -1.0f;
        for (const auto& seen : core->recorder->seen)
            if (seen.name == "Event_Change_Param" && seen.clip.eventName == "Obstacle_LaserHum")
                value = seen.clip.paramValue;
        return value;
    };
    // Both on and in hum range, out of reach of the player: squared distances 4 and 25, made in either
    // order. The player then walks past the farther one, which becomes the nearer; back again, the
    // nearer one goes.
    for (const bool nearerFirst : {true, false}) {
        SCOPED_TRACE(nearerFirst ? "nearer made first" : "farther made first");
        GameObject* lasers[2] = {};
        // Index 0 always gets the laser at y 2 and index 1 the one at y 5, whichever is made
        // first, so the checks below can name them by index.
        for (const int i : {nearerFirst ? 0 : 1, nearerFirst ? 1 : 0}) {
            auto* laser = new BehaviorLaser();
            laser->persistent = true;
            lasers[i] = Fixture("Laser", 0.0f, i == 0 ? 2.0f : 5.0f, 0.5f, 0.5f, laser);
            Run(5);
        }
        Run(5);
        // With the player at the origin the squared distances are 4 and 25, and the hum carries
        // the smaller one, 4, over 45.
        EXPECT_FLOAT_EQ(hum(), 4.0f / 45.0f);
        EXPECT_EQ(ClosestLaser.Get(), lasers[0]);
        // At y 6 the squared distances become 16 and 1, so the second laser is now the nearer one
        // and the hum drops to 1 over 45.
        PlayerTransform()->SetTranslation(0.0f, 6.0f);
        Run(5);
        EXPECT_FLOAT_EQ(hum(), 1.0f / 45.0f);
        EXPECT_EQ(ClosestLaser.Get(), lasers[1]);
        PlayerTransform()->SetTranslation(0.0f, 0.0f);
        Run(5);
        EXPECT_FLOAT_EQ(hum(), 4.0f / 45.0f);
        lasers[0]->RequestDestroy();
        Run(5);
        // With the nearer laser gone, the hum follows the only one left: 25 over 45.
        EXPECT_FLOAT_EQ(hum(), 25.0f / 45.0f);
        lasers[1]->RequestDestroy();
        Run(3);
    }
}

TEST_F(Fixtures, ChargerRaisesTheBatteryUntilJustPastFull)
{
    BehaviorPlayer* behavior = Ready(5.0f, 0.0f);
    BehaviorTimer* timer = behavior->GetTimer();
    // Just under the battery's 20. At 0.075 a frame the value passes 19.775, 19.85, 19.925, 20.0
    // and 20.075, which is not above 20.08, so one more step to 20.15 must follow before charging
    // stops.
    timer->value = 19.7f;
    // Placed while the player waits at x 5, out of contact, so the sounds counted below come from
    // the player's arrival.
    GameObject* charger = Fixture("Charging Station", 0.0f, 0.0f, 1.0f, 1.0f, new BehaviorCharger());
    Run(2);
    PlayerTransform()->SetTranslation(0.0f, 0.0f);
    std::vector<float> values;
    for (int i = 0; i < 8; ++i) {
        Run(1);
        values.push_back(timer->value);
    }
    EXPECT_EQ(Count("Event_Play", "ChargingStaion_PowerOn"), 1);
    EXPECT_EQ(Count("Event_Play_!Destroy", "ChargingStation_Charging"), 1);
    // A single Global_Change_Param is expected for the whole visit, not one per frame of contact.
    ASSERT_EQ(delivered["Global_Change_Param"], 1);
    for (std::size_t i = 1; i < values.size(); ++i) {
        const float step = values[i] - values[i - 1];
        // Each step is a full 0.075, or zero once the value is past 20.08.
        EXPECT_TRUE(std::fabs(step - 0.075f) < 1e-4f || (step == 0.0f && values[i - 1] > 20.08f)) << i;
    }
    EXPECT_GT(values.back(), 20.08f);
    EXPECT_LT(values.back(), 20.16f);
    PlayerTransform()->SetTranslation(5.0f, 0.0f);
    Run(3);
    EXPECT_EQ(Count("Event_Play", "ChargingStaion_PowerOff"), 1);
    EXPECT_EQ(Count("Event_Stop", "ChargingStation_Charging"), 1);
    (void)charger;
}

TEST_F(Fixtures, ExitDoorRequestsTheWinAfterBothCountdowns)
{
    // scenes.next is read to see whether the door has asked for a scene.
    SceneSystem scenes;
    Ready(5.0f, 0.0f);
    auto* door = new BehaviorExitDoor();
    door->timerSetting = 2.0f;
    // Two seconds plus one: a full visit is expected to ask for the win after about 180 frames.
    door->doorTimerSetting = 1.0f;
    door->nextState = 0;
    Fixture("ExitDoor", 0.0f, 0.0f, 1.0f, 1.0f, door);
    Run(2);
    ASSERT_NE(door->GetCounter(), nullptr);
    // A visit cut short, then a full one.
    PlayerTransform()->SetTranslation(0.0f, 0.0f);
    // 100 frames is short of the 180 a full visit needs, so no scene may be requested.
    Run(100);
    PlayerTransform()->SetTranslation(5.0f, 0.0f);
    Run(5);
    EXPECT_EQ(scenes.next, nullptr);
    PlayerTransform()->SetTranslation(0.0f, 0.0f);
    int frames = 0;
    // The cap of 400 frames ends the loop if no request ever comes. A count near 180 from zero
    // shows the countdowns started over instead of continuing from the first visit's 100 frames.
    while (!scenes.next && frames < 400) {
        Run(1);
        ++frames;
    }
    ASSERT_NE(scenes.next, nullptr);
    EXPECT_EQ(scenes.next->GetName(), "Win");
    EXPECT_NEAR(frames, 180, 2);
}

// Two doors and no player; after 600 frames each door is expected to have made exactly one object
// whose name starts with ExitDoorCounter.
TEST_F(Fixtures, TwoDoorsMakeOneCounterEach)
{
    Fixture("ExitDoor", 0.0f, 0.0f, 1.0f, 1.0f, new BehaviorExitDoor())->GetBehavior()->nextState = 0;
    Fixture("ExitDoor", 4.0f, 0.0f, 1.0f, 1.0f, new BehaviorExitDoor())->GetBehavior()->nextState = 0;
    testsupport::CaptureConsole([&] { Run(600); });
    int counters = 0;
    for (int i = 0; i < core->manager->GetObjectCount(); ++i)
        counters += core->manager->GetObjectAt(i)->GetName().rfind("ExitDoorCounter", 0) == 0 ? 1 : 0;
    EXPECT_EQ(counters, 2);
}

TEST_F(Fixtures, DropOffTurnsStoredPointsIntoScoreOnce)
{
    BehaviorPlayer* behavior = Ready(0.0f, 0.0f);
    behavior->storedPoints = 30;
    GameObject* chute = Fixture("DropOff", 0.0f, 0.0f, 1.0f, 1.0f, new BehaviorDropOff());
    chute->GetBehavior()->Init();
    Run(10);
    // Ten frames on the chute still give a single Add Score, and it carries the 30 stored points.
    ASSERT_EQ(delivered["Add Score"], 1);
    for (const auto& s : core->recorder->seen)
        if (s.name == "Add Score") {
            EXPECT_EQ(s.number.i, 30);
        }
    EXPECT_EQ(Count("Event_Play", "Chute_TreasureTurnIn"), 1);
    EXPECT_EQ(behavior->storedPoints, 0);
}

TEST_F(Fixtures, PuddleStunsAndStairsCarryThePlayer)
{
    BehaviorPlayer* behavior = Ready(0.0f, 0.0f);
    // At 20 by 20 around the origin, pressing up for ten frames does not carry the player out of
    // the puddle.
    Fixture("Puddle", 0.0f, 0.0f, 20.0f, 20.0f, new BehaviorPuddle());
    Press(GLFW_KEY_UP);
    Run(10);
    EXPECT_EQ(behavior->currentState, BehaviorPlayer::STATE_STUNNED);
    EXPECT_FLOAT_EQ(player->GetPhysics()->RotationalVelocity, 400.0f);
    Press(GLFW_KEY_UP, false);
    // Removed so nothing stuns the player again during the next five frames.
    core->manager->DeleteGameObject("Puddle");
    player->GetPhysics()->SetVelocity(0.5f, -0.5f);   // a slide the stun keeps up
    Run(5);
    EXPECT_EQ(behavior->currentState, BehaviorPlayer::STATE_IDLE);
    EXPECT_EQ(player->GetPhysics()->RotationalVelocity, 0.0f) << "the spin ends with the stun";
    EXPECT_EQ(player->GetPhysics()->VelocityX, 0.0f) << "and so does the slide";
    EXPECT_EQ(player->GetPhysics()->VelocityY, 0.0f);

    auto* stairs = new BehaviorStairs();
    stairs->direction = 1;
    // With direction 1 the player rises 2/60 a frame, 2 units a second at 60 frames a second,
    // while x stays put.
    Fixture("Stairs", 0.0f, 0.0f, 20.0f, 20.0f, stairs);
    Press(GLFW_KEY_UP);
    Run(5);
    EXPECT_EQ(behavior->currentState, BehaviorPlayer::STATE_STAIRS);
    const float x = PlayerTransform()->TranslationX;
    for (int i = 0; i < 10; ++i) {
        const float y = PlayerTransform()->TranslationY;
        Run(1);
        EXPECT_NEAR(PlayerTransform()->TranslationY - y, 2.0f / 60.0f, 1e-5);
    }
    EXPECT_FLOAT_EQ(PlayerTransform()->TranslationX, x);
}

TEST_F(Fixtures, LedgesAndWallsBlockOnlyTheirSides)
{
    Ready(0.0f, 0.0f);
    struct Case { const char* name; float x; bool left, up, down, right; std::uint8_t bits; };
    // A ledge flag towards one side shows as a block on the opposite side: towardsLeft gives
    // BLOCKED_RIGHT and towardsRight gives BLOCKED_LEFT. A wall blocks the side it stands on from
    // the player at the origin.
    for (const Case& c : {Case{"Ledge", 0.0f, true, false, false, false, BLOCKED_RIGHT},
                          Case{"Ledge", 0.0f, false, true, true, false, BLOCKED_BELOW | BLOCKED_ABOVE},
                          Case{"Ledge", 0.2f, false, false, false, true, BLOCKED_LEFT},
                          Case{"Ledge", 0.745f, true, true, true, true, 0},  // grazed by 0.005: no block
                          Case{"FixtureWall", 0.6f, false, false, false, false, BLOCKED_RIGHT},
                          Case{"FixtureWall", -0.6f, false, false, false, false, BLOCKED_LEFT}}) {
        Behavior* behavior = nullptr;
        if (std::string(c.name) == "Ledge") {
            auto* ledge = new BehaviorLedge();
            ledge->towardsLeft = c.left;
            ledge->towardsUp = c.up;
            ledge->towardsDown = c.down;
            ledge->towardsRight = c.right;
            behavior = ledge;
        } else {
            behavior = new BehaviorWall();
        }
        GameObject* fixture = Fixture(c.name, c.x, 0.0f, 1.0f, 1.0f, behavior);
        Run(2);
        // The side bits must match the case exactly, so an extra bit fails too.
        EXPECT_EQ(player->GetPhysics()->GetSideBits(), c.bits) << c.name << " " << c.x;
        // Destroyed and given two frames to go, so the next case's fixture is the only one the
        // player touches.
        fixture->RequestDestroy();
        Run(2);
    }
}

// Every shipped archetype with a square collider: the collider spans the opaque part of its picture
// (alpha 128 or more; the top-left frame of a sheet) within 3 pixels at the level's zoom of 56 pixels
// a world unit. A picture spans twice its scale (the quad runs from -1 to 1), a collider its
// dimensions times the scale. The objects without a picture are listed with the reason.
TEST(ShippedArchetypes, CollidersSpanTheirPictures)
{
    // An archetype with a collider but no sprite texture fails unless its name is listed here with
    // the reason.
    const std::map<std::string, std::string> noPicture = {
        {"Crate", "a pushable block for scripted scenes; nothing draws it"},
        {"Wall", "an invisible blocker; the tile map draws the walls"},
        {"FixtureWall", "an invisible blocker; the tile map draws the walls"}};
    // Three pixels in world units: 3 / 56, about 0.054.
    const float tolerance = 3.0f / 56.0f;
    int checked = 0;
    for (const auto& file : std::filesystem::directory_iterator(testsupport::RepoDir() / "assets/data/archetypes")) {
        rapidjson::Document a, sheet;
        a.Parse(testsupport::ReadFile(file.path()).c_str());
        const std::string name = file.path().stem().string();
        // Files that don't parse, and archetypes without a collider, are not checked.
        if (a.HasParseError() || !a.HasMember("Collider"))
            continue;
        if (!a.HasMember("Sprite") || !a["Sprite"].HasMember("Texture")) {
            EXPECT_EQ(noPicture.count(name), 1u) << name << ": a collider without a picture";
            continue;
        }
        const std::string texture = a["Sprite"]["Texture"].GetString();
        sheet.Parse(testsupport::ReadFile(testsupport::RepoDir() / ("assets/data/textures/" + texture + ".json")).c_str());
        int w = 0, h = 0, n = 0;
        // Asking for 4 channels makes stbi_load return RGBA whatever the file holds, so alpha is
        // always byte 3 of a pixel.
        unsigned char* px = stbi_load((testsupport::RepoDir() / ("assets/textures/" + texture + ".png")).c_str(), &w, &h, &n, 4);
        ASSERT_NE(px, nullptr) << texture;
        // Size of one frame of the sheet. Without numCols the whole width is one frame; a
        // 256-pixel sheet of 4 columns gives 64.
        const int cw = w / (sheet.HasMember("numCols") ? sheet["numCols"].GetInt() : 1);
        const int ch = h / (sheet.HasMember("numRows") ? sheet["numRows"].GetInt() : 1);
        // The bounds start inverted so the first opaque pixel sets them; x1 and y1 end one past
        // the last opaque pixel.
        int x0 = cw, x1 = 0, y0 = ch, y1 = 0;
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x)
                if (px[(y * w + x) * 4 + 3] >= 128) {
                    x0 = std::min(x0, x), x1 = std::max(x1, x + 1), y0 = std::min(y0, y), y1 = std::max(y1, y + 1);
                }
        stbi_image_free(px);
        const auto& t = a["Transform"];
        const auto& d = a["Collider"]["Dimensions"];
        const float sx = t["ScaleX"].GetFloat(), sy = t["ScaleY"].GetFloat();
        // Example: a 64-pixel frame with 32 opaque columns at ScaleX 2 draws 2 * 2 * 32 / 64 = 2
        // world units, so a collider width of 1, times 2, passes.
        EXPECT_NEAR(d[0].GetFloat() * sx, 2.0f * sx * static_cast<float>(x1 - x0) / static_cast<float>(cw), tolerance) << name;
        EXPECT_NEAR(d[1].GetFloat() * sy, 2.0f * sy * static_cast<float>(y1 - y0) / static_cast<float>(ch), tolerance) << name;
        // The opaque span's centre in quad units is (x0 + x1 - cw) / cw: x0 10 and x1 54 in a
        // 64-pixel frame give 0, centred.
        EXPECT_NEAR(sx * static_cast<float>(x0 + x1 - cw) / static_cast<float>(cw), 0.0f, tolerance) << name << " off centre";
        EXPECT_NEAR(sy * static_cast<float>(y0 + y1 - ch) / static_cast<float>(ch), 0.0f, tolerance) << name << " off centre";
        ++checked;
    }
    // At least 13 archetypes must have been measured, so an empty or missing folder fails.
    EXPECT_GE(checked, 13);
}

} // namespace
