// The global script functions (sounds, input words, scene rules, the stand-ins for missing systems)
// and the script variables files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <GLFW/glfw3.h>

#include "core/Engine.h"
#include "graphics/InputManager.h"
#include "script/ScriptVariables.h"
#include "script/LuaAPI_Functions.h"
#include "script_fixture.h"
#include "world/SceneSystem.h"

using namespace testsupport;

namespace {

// Fixture over the shared script test harness, adding only Sent(), which turns the recorder's
// messages into short "name:text" strings so each test can compare a whole list at once.
class LuaFunctionsTest : public ScriptTest {
protected:
    // "name:text" of each message delivered since the last call.
    std::vector<std::string> Sent()
    {
        // Runs delivery first so that messages the script just posted reach the recorder before it
        // is read.
        core->Deliver();
        std::vector<std::string> seen;
        // Audio clip messages are shown as "param=value" through std::to_string, which always
        // prints six decimals, so a volume of 10 appears as "MusicSlider=10.000000"; any other
        // message shows its text.
        for (const SeenMessage& m : core->recorder->seen)
            seen.push_back(m.name + ":" + (m.type == MessageType::AudioClip
                                               ? m.clip.paramName + "=" + std::to_string(m.clip.paramValue)
                                               : m.text));
        // Clearing after each read means every call reports only what happened since the previous
        // one, so each expectation covers exactly one Check.
        core->recorder->Clear();
        return seen;
    }
};

using Names = std::vector<std::string>;

} // namespace

TEST_F(LuaFunctionsTest, SoundsMoveThroughAudioMessages)
{
    // The looped-sound list is global and outlives a test, so it is emptied here and again at the
    // end to keep counts from leaking between tests.
    gLoopedSounds.clear();
    // Playing the same looped name twice keeps two entries; duplicates are not merged.
    Check("PlaySound('Loop', true) PlaySound('Loop', true)\n"
          "local l = GetCurrentlyLoopedSounds() assert(#l == 2 and l[1] == 'Loop' and l[2] == 'Loop')");
    EXPECT_EQ(Sent(), (Names{"Event_Play:Loop", "Event_Play:Loop"}));
    // Stopping 'Loop' removes one of its two entries, and stopping 'Other', which is not looping,
    // sends no message at all.
    Check("StopLoopedSound('Loop') StopLoopedSound('Other')\n"
          "local l = GetCurrentlyLoopedSounds() assert(#l == 1 and l[1] == 'Loop')");
    EXPECT_EQ(Sent(), (Names{"Event_Stop:Loop", "Event_Destroy:Loop"}));
    // A sound played without looping is followed at once by its own destroy message.
    Check("PlaySound('Menu_Click', false)");
    EXPECT_EQ(Sent(), (Names{"Event_Play:Menu_Click", "Event_Destroy:Menu_Click"}));

    // The script output carries this line whenever a volume or bus name is not recognised.
    const std::string missing = "[Lua] Error: Type Does Not Exist";
    // Each case pairs a script line with the messages it must send and with whether the
    // unknown-name error must be printed.
    struct Case {
        const char* code;
        Names sent;
        bool traced;
    } cases[] = {
        {"SetVolume('Music', 12)", {"Change_Global_Param:MusicSlider=10.000000"}, false},
        {"SetVolume('SFX', -3)", {"Change_Global_Param:SFXSlider=0.000000"}, false},
        {"SetVolume('sfx', 4.5)", {"Change_Global_Param:SFXSlider=4.500000"}, false},
        {"SetVolume('master', 5)", {}, true},
        {"assert(GetVolume('master') == -1)", {}, true},
        {"assert(GetVolume('Music') == 0 and GetVolume('sfx') == 0)", {}, false},  // nothing playing
        {"PauseAudioBus('ALL') MuteAudioBus('Ambience')", {"Set_Bus_Paused:", "Set_Bus_Mute:Ambience"}, false},
        {"PauseAudioBus('music') MuteAudioBus('sfx')", {"Set_Bus_Paused:Music", "Set_Bus_Mute:SFX"}, false},
        {"MuteAudioBus('drums')", {}, true},
    };
    // Worked through: 12 is sent as 10 and -3 as 0, so volumes are clamped to 0..10; 'sfx' matches
    // SFX, so names ignore case; 4.5 is kept as it is. Unknown names such as 'master' and 'drums'
    // send nothing and print the error, and GetVolume answers -1 for them. Known buses report 0
    // while nothing plays. 'ALL' pauses with an empty bus name, and 'music' is sent as 'Music'.
    for (const Case& c : cases) {
        // Check returns the script's console text, so the error's presence is compared with the
        // case's flag.
        EXPECT_EQ(Contains(Check(c.code), missing), c.traced) << c.code;
        EXPECT_EQ(Sent(), c.sent) << c.code;
    }
    gLoopedSounds.clear();
}

TEST_F(LuaFunctionsTest, InputWordsIgnoreCaseAndAnyIsOnlyForHeld)
{
    // The scripted source stands in for the keyboard and mouse, so a test can set keys and then
    // sample them with Update.
    auto keys = std::make_shared<ScriptedKeySource>();
    InputManager input(keys);
    // Init comes before the first Update, and nothing counts as held or pressed until a key is set
    // and sampled.
    input.Init();
    Check("assert(not IsPlayerActionHeld('any') and not IsEscapePressed())");
    keys->SetKey(GLFW_KEY_A, true);
    keys->SetKey(GLFW_KEY_ESCAPE, true);
    // Update is the point at which the set keys are read, so A and Escape show up only from this
    // frame on.
    input.Update(0.0f);
    // The A key answers to the action word 'Left' in any case, but not to 'left ' with a trailing
    // space. 'any' is accepted by the held query and refused by the pressed query.
    Check("assert(IsPlayerActionPressed('Left') and IsPlayerActionPressed('LEFT') and IsPlayerActionPressed('left'))\n"
          "assert(not IsPlayerActionPressed('left ') and not IsPlayerActionPressed('any'))\n"
          "assert(IsPlayerActionHeld('any') and IsPlayerActionHeld('Left') and not IsPlayerActionHeld('right'))\n"
          "assert(IsEscapePressed() and not IsPlayerActionReleased('left'))");
    input.Update(0.0f);  // still down: no longer pressed this frame
    // On the second frame with the key still down, the pressed query for 'left' stays true, the
    // held query for 'left' turns false, and 'any' still reports held.
    Check("assert(IsPlayerActionPressed('left') and not IsPlayerActionHeld('left') and IsPlayerActionHeld('ANY'))");
    // Releasing every key and pressing mouse button 0 in the same frame lets one Update show a
    // release and a click together.
    keys->ReleaseAll();
    keys->SetMouseButton(0, true);
    input.Update(0.0f);
    // The click query takes 'Down', 'click' and 'up' in any case and rejects 'tap'.
    Check("assert(IsPlayerActionReleased('Left') and IsPlayerActionClick('Down') and IsPlayerActionClick('click'))\n"
          "assert(IsPlayerActionClick('up') and not IsPlayerActionClick('tap'))");
    // The script's flag shows up on the engine as the integer 1.
    Check("SetMouseDisplay(true)");
    EXPECT_EQ(gEngine->showCursor, 1);
}

TEST_F(LuaFunctionsTest, APendingSceneChangeRefusesPauseAndTwoSounds)
{
    // A SceneSystem built in the test is what the script functions consult for a pending scene
    // change.
    SceneSystem scenes;
    scenes.reload = true;  // a reload of the current scene is pending
    // While a reload is pending, Pause leaves the game running. Of the three sounds, Player_Ping
    // and Menu_PauseOn are dropped and only Menu_Click is played.
    Check("Pause() assert(not IsGamePaused())\n"
          "PlaySound('Player_Ping', false) PlaySound('Menu_PauseOn', false) PlaySound('Menu_Click', false)");
    EXPECT_EQ(gEngine->paused, 0);
    EXPECT_EQ(Sent(), (Names{"Event_Play:Menu_Click", "Event_Destroy:Menu_Click"}));
    scenes.reload = false;
    // With the reload cleared, Pause and Unpause take effect, and each sends one Paused parameter
    // change.
    Check("Pause() assert(IsGamePaused()) Unpause() assert(not IsGamePaused())");
    EXPECT_EQ(Sent(), (Names{"Change_Global_Param:Paused=0.000000", "Change_Global_Param:Paused=1.000000"}));
}

TEST_F(LuaFunctionsTest, MissingSystemsGiveTheirDefaults)
{
    // Two objects named Crate are placed, and the script below expects
    // GameObjectManagerGetAllObjects('Crate') to return exactly one of them.
    Place("Crate");
    Place("Crate");
    // With no treasure, room, lighting or menu system present, counts and indices come back as -1
    // or '' and the other calls return without effect. DoesTableContain matches a substring, so
    // 'Neon' is found in 'NeonSign2', and it is case-sensitive. An empty needle is found in any
    // non-empty table but not in an empty one. An unknown name still gives a handle, whose
    // AM_I_ALIVE is false.
    Check("assert(GetNumTreasureCollected() == -1 and GetTotalNumTreasure() == -1 and GetRoomNum(1, 2) == -1)\n"
          "assert(GetTreasureRemaining(0) == -1) PingTreasure() PingRoom()\n"
          "EnableLightingSystem() PingBox(0, 0, 4, 4) PingRadius(0, 0, 3) PingCounter()\n"
          "assert(CreditsAreOver() and not GetReopenPauseMenu()) ReadMenu('PauseMenu') DeleteAllMenuObjects()\n"
          "assert(not IsFullscreen()) SetWindowed() SetGlobalAlpha(0.5) Quit()\n"
          "assert(GetCurrentScene() == '') SetNextScene('Nowhere')\n"
          "assert(DoesTableContain({'Lamp', 'NeonSign2'}, 'Neon') and DoesTableContain({'a'}, ''))\n"
          "assert(not DoesTableContain({}, '') and not DoesTableContain({'Lamp'}, 'lamp'))\n"
          "local e = GetPlayerEyesTranslation(5, 6, math.pi / 2)\n"
          "assert(math.abs(e.X + 0.19) < 1e-6 and math.abs(e.Y) < 1e-6)\n"
          "local all = GameObjectManagerGetAllObjects('Crate') assert(#all == 1 and all[1]:GetName() == 'Crate')\n"
          "assert(#GameObjectManagerGetAllObjects('None') == 0 and not GameObjectManagerGetObject('None'):AM_I_ALIVE())");
}

TEST_F(LuaFunctionsTest, WidgetMembersCheckTheBehavioursType)
{
    // Knob has neither a Dropdown nor a Volume_CoolVersion behaviour, so every widget call on it
    // prints a type error and returns a default.
    Place("Knob");
    // Wrong type gives '' and -1, while a missing object gives '' and 0.
    const std::string out = Check(
        "local k = GameObjectManagerGetObject('Knob')\n"
        "assert(k:DropdownGetSelected() == '' and k:GetInteractType() == -1) k:DropdownSetSelected(3)\n"
        "assert(k:VCVGetValue() == -1 and k:VCVGetValueAsPercent() == -1) k:VCVSetValue(99)\n"
        "local none = GameObjectManagerGetObject('None')\n"
        "assert(none:VCVGetValue() == 0 and none:VCVGetValueAsPercent() == 0 and none:DropdownGetSelected() == '')");
    // Three dropdown errors come from DropdownGetSelected, GetInteractType and
    // DropdownSetSelected, and three Volume_CoolVersion errors come from its two getters and its
    // setter. The missing object accounts for three "does not exist" lines.
    EXPECT_EQ(Count(out, "[Lua] Error: Object 'Knob' is not a Dropdown.\n"), 3);
    EXPECT_EQ(Count(out, "[Lua] Error: Object 'Knob' is not a Volume_CoolVersion.\n"), 3);
    EXPECT_EQ(Count(out, "[Lua] Error: Object Does Not Exist\n"), 3);
}

TEST_F(LuaFunctionsTest, VariablesLiveInTheirFilesWrittenWhole)
{
    Place("Crate");
    // Reading a variable with the wrong type gives that type's default: '' for a string read of an
    // int, 0 for an int read of a string, and 0 for a name never set. A float read as an int is
    // truncated, so 2.75 gives 2. A float read as a bool is true unless it is 0, so -1.5 is true.
    // Count starts at 0, so it is set to 1.
    Check("local c = GameObjectManagerGetObject('Crate')\n"
          "c:SetVarInt('Score', 3) c:SetVarFloat('F', 0.1) c:SetVarBool('B', true) c:SetVarString('S', 'hi')\n"
          "assert(c:GetVarInt('Score') == 3 and c:GetVarString('S') == 'hi' and c:GetVarBool('B'))\n"
          "assert(c:GetVarString('Score') == '' and c:GetVarInt('S') == 0 and c:GetVarFloat('Never') == 0)\n"
          "c:SetVarFloat('Half', 2.75) assert(c:GetVarInt('Half') == 2 and c:GetVarBool('Half'))\n"
          "c:SetVarFloat('Neg', -1.5) c:SetVarFloat('Zero', 0) assert(c:GetVarBool('Neg') and not c:GetVarBool('Zero'))\n"
          "c:SetVarStaticInt('Lives', 2) assert(c:GetVarStaticInt('Lives') == 2 and c:GetVarStaticFloat('Lives') == 2)\n"
          "n = c:GetVarInt('Count') c:SetVarInt('Count', n + 1)");
    // No scene: the file name ends in the underscore after the object's name.
    const fs::path file = Save("scripts/variables/Crate_.json");
    // Keys are written in the order they were first set, with four-space indentation. F shows 0.1
    // stored as a single-precision float and printed as a double, and Zero keeps its float form as
    // 0.0.
    EXPECT_EQ(ReadFile(file), "{\n    \"Score\": 3,\n    \"F\": 0.10000000149011612,\n    \"B\": true,\n"
                              "    \"S\": \"hi\",\n    \"Half\": 2.75,\n    \"Neg\": -1.5,\n    \"Zero\": 0.0,\n"
                              "    \"Count\": 1\n}");
    // Static variables are kept apart, in a single shared file.
    EXPECT_EQ(ReadFile(Save("scripts/variables/StaticVars.json")), "{\n    \"Lives\": 2\n}");
    // No ".tmp" file may be left beside the variables file once it has been written.
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));

    // Two handles on one object read and write the one file: the last set is what both read.
    Check("local a = GameObjectManagerGetObject('Crate') local b = GameObjectManagerGetObject('Crate')\n"
          "assert(b:GetVarInt('Score') == 3) a:SetVarInt('Score', 4) assert(b:GetVarInt('Score') == 4)\n"
          "a:SetVarInt('Shared', 3) b:SetVarInt('Shared', 5) a:SetVarInt('Shared', 3)\n"
          "assert(a:GetVarInt('Shared') == 3 and b:GetVarInt('Shared') == 3)");
    // Every set goes straight to the one file, so a second handle's next read sees it.
    EXPECT_TRUE(Contains(ReadFile(file), "\"Score\": 4,")) << ReadFile(file);
    EXPECT_TRUE(Contains(ReadFile(file), "\"Shared\": 3\n")) << ReadFile(file);

    // Read, change, write: each run of the engine goes on from the last.
    for (int run = 2; run <= 3; ++run) {
        // Restarting the engine between runs keeps the files on disk. A static variable still
        // reads 0 after the restart.
        StopEngine();
        StartEngine();
        Place("Crate");
        Check("local c = GameObjectManagerGetObject('Crate')\n"
              "assert(c:GetVarStaticInt('Lives') == 0)\n"
              "n = c:GetVarInt('Count') c:SetVarInt('Count', n + 1) c:SetVarInt('Count', n + 2)");
        // Each run reads Count as n and ends by writing n + 2. Run 1 left 1, so run 2 writes 3 and
        // run 3 writes 5, which is 2 * run - 1.
        EXPECT_TRUE(Contains(ReadFile(file), "\"Count\": " + std::to_string(2 * run - 1))) << ReadFile(file);
    }
}

TEST_F(LuaFunctionsTest, VariablesFollowTheirFileFromFrameToFrame)
{
    Place("Crate");
    const fs::path file = Save("scripts/variables/Crate_.json");
    // One frame advances the script system by a sixtieth of a second.
    auto frame = [&] { lua->Update(1.0f / 60.0f); };
    Check("Old = GameObjectManagerGetObject('Crate') Old:SetVarInt('Score', 3) assert(Old:GetVarInt('Score') == 3)");
    // The file edited on disk between frames: setting the value the handle last saw still writes it,
    // and the handle made before and one made now both read the edit.
    frame();
    // The file is edited on disk after a frame. Setting 3 again, the value the handle last saw,
    // still rewrites the file, and the 42 is replaced.
    WriteFile(file, R"({"Score": 42})");
    Check("Old:SetVarInt('Score', 3)");
    EXPECT_EQ(ReadFile(file), "{\n    \"Score\": 3\n}");
    frame();
    WriteFile(file, R"({"Score": 42})");
    // Both the handle made earlier and a fresh one read the value on disk, not the value last set.
    Check("assert(Old:GetVarInt('Score') == 42) assert(GameObjectManagerGetObject('Crate'):GetVarInt('Score') == 42)");
    // Edited on disk within the frame, after the value was cached: the set of that value reaches it.
    Check("Old:SetVarInt('Score', 3) assert(Old:GetVarInt('Score') == 3)");
    // Here the disk edit comes within the same frame as a set. The next set of the same value is
    // written on top of the file's current content, so Other survives beside Score.
    WriteFile(file, R"({"Score": 42, "Other": 1})");
    Check("Old:SetVarInt('Score', 3)");
    EXPECT_EQ(ReadFile(file), "{\n    \"Score\": 3,\n    \"Other\": 1\n}");
    // A float that changes within one whole number, many times in a frame, grows every time.
    Check("for i = 1, 6 do Old:SetVarFloat('T', Old:GetVarFloat('T') + 0.25) end\n"
          "assert(Old:GetVarFloat('T') == 1.5, Old:GetVarFloat('T'))");
    EXPECT_TRUE(Contains(ReadFile(file), "\"T\": 1.5\n")) << ReadFile(file);

    // Reset then read in the same frame: the values set before never come back, also when the file
    // was emptied behind the game's back (then the read reports the empty file).
    struct Case {
        // Label shown on failure, telling the two cases apart.
        const char* label;
        // Whether the file is emptied on disk just before the reset.
        bool emptiedOnDisk;
    };
    for (const Case& c : {Case{"file holds the variables", false}, Case{"file emptied on disk", true}}) {
        frame();
        // A new frame and a fresh set of 5, so the reset always follows a known value.
        Check("Old:SetVarInt('Score', 5) assert(Old:GetVarInt('Score') == 5)");
        if (c.emptiedOnDisk)
            WriteFile(file, "");
        // Reset is called from C++ rather than from the script, with its console output captured
        // so it stays out of the next Check's text.
        CaptureConsole([] { ScriptVariables::Reset("Crate"); });
        // After the reset the old handle reads 0. When the file was emptied, that read prints the
        // invalid-data error, and the file stays empty instead of being rewritten as "{}".
        const std::string out = Check("assert(Old:GetVarInt('Score') == 0)");
        EXPECT_EQ(Contains(out, "[Lua] Error: Stream Data 'Crate ' is invalid"), c.emptiedOnDisk) << c.label << out;
        EXPECT_EQ(ReadFile(file), c.emptiedOnDisk ? "" : "{}") << c.label;
    }
}

TEST_F(LuaFunctionsTest, VariableFilesStayInsideTheirFolder)
{
    // One name tries to leave the variables folder and one holds a folder separator. Both must end
    // with no file written outside it.
    Place("../../evil");
    Place("a/b");
    // An empty file cannot be parsed as variables.
    WriteFile(Save("scripts/variables/Empty_.json"), "");
    // Files that can't hold variables, each left as it is: a folder, a pipe (never waited on), a
    // read-only file behind a link (its value still read), and the static file as a folder.
    fs::create_directories(Save("scripts/variables/Folder_.json"));
    // Opening a named pipe for reading blocks until a writer appears, so any attempt to read this
    // file would hang the test.
    ASSERT_EQ(mkfifo(Save("scripts/variables/Pipe_.json").c_str(), 0644), 0);
    WriteFile(Save("scripts/variables/Locked_.json"), R"({"X": 7})");
    // Mode 0444 makes the file read-only, so saving through it fails.
    fs::permissions(Save("scripts/variables/Locked_.json"), fs::perms(0444));
    // The link target is relative, so the link resolves inside the variables folder to
    // Locked_.json.
    fs::create_symlink("Locked_.json", Save("scripts/variables/Linked_.json"));
    fs::remove(Save("scripts/variables/StaticVars.json"));
    // The static variables file is replaced by a folder of the same name.
    fs::create_directories(Save("scripts/variables/StaticVars.json"));
    for (const char* name : {"Empty", "Folder", "Pipe", "Linked"})
        Place(name);
    // Every object sets X twice and a static L once. Reads give 0, except Linked, which reads the
    // 7 already in the locked file through the link.
    const std::string out = Check(
        "for _, name in ipairs({'../../evil', 'a/b', 'Empty', 'Folder', 'Pipe', 'Linked'}) do\n"
        "  local o = GameObjectManagerGetObject(name) o:SetVarInt('X', 1) o:SetVarInt('X', 2) o:SetVarStaticInt('L', 1)\n"
        "  assert(o:GetVarInt('X') == (name == 'Linked' and 7 or 0))\n"
        "end");
    // The name containing ".." is refused outright instead of being turned into a path.
    EXPECT_TRUE(Contains(out, "[Lua] Error: '../../evil' can't name a variables file")) << out;
    // Each told once while it lasts, with the file and the cause.
    for (const char* line : {"'Empty ' is invalid (", "Empty_.json: it is empty)\n", "'Folder ' is invalid (",
                             "Folder_.json: it is a folder)\n", "Pipe_.json: it is not a regular file)\n",
                             "'StaticVars ' is invalid (", "StaticVars.json: it is a folder)\n",
                             "Locked_.json was not saved (it is read-only); the old file is kept\n"})
        EXPECT_EQ(Count(out, line), 1) << line << "\n" << out;
    // Files that could not hold variables are left byte for byte as they were, even after two sets
    // each.
    EXPECT_EQ(ReadFile(Save("scripts/variables/Empty_.json")), "");
    EXPECT_EQ(ReadFile(Save("scripts/variables/Locked_.json")), R"({"X": 7})");
    fs::remove(Save("scripts/variables/StaticVars.json"));
    // Nothing but the variables folder (and the static file) was written.
    for (const auto& entry : fs::recursive_directory_iterator(folder.root)) {
        // Scans the whole scratch tree, so a file written through 'a/b' or '../../evil' into any
        // sub-folder would be found.
        const std::string path = entry.path().string();
        if (entry.is_regular_file()) {
            // Only the expected variables files and the trace log may exist as regular files.
            EXPECT_TRUE(Contains(path, "scripts/variables/StaticVars.json") ||
                        Contains(path, "scripts/variables/Empty_.json") || Contains(path, "Locked_.json") || Contains(path, "Linked_.json") ||
                        Contains(path, "trace.log"))
                << path;
        }
    }
}

#if __has_include("game/TreasureManager.h")
#include "game/TreasureManager.h"

// Compiled only when the treasure header exists; otherwise the -1 defaults tested above are what
// the script sees.
TEST_F(LuaFunctionsTest, TreasureCountsComeFromTheTreasureManager)
{
    // The script functions read this TreasureManager created in the test.
    TreasureManager treasure;
    treasure.NumRooms = 3;
    treasure.collected = {1, 2, 0, 9, 9, 9, 9, 9};  // rooms past NumRooms don't count
    treasure.remaining = {4, 5, 6, 9, 9, 9, 9, 9};
    // Only the first NumRooms entries count, so collected is 1 + 2 + 0 = 3. The total stays -1
    // until treasure is loaded. Index 3, past the rooms, and index -1 both give 0, while index 0
    // gives -1.
    Check("assert(GetNumTreasureCollected() == 3 and GetTotalNumTreasure() == -1)\n"
          "assert(GetTreasureRemaining(0) == -1 and GetTreasureRemaining(3) == 0 and GetTreasureRemaining(-1) == 0)");
    // Once loaded, the total is the sum of the room object counts, 2 + 0 + 1 = 3. An out-of-range
    // position gives room -1.
    treasure.treasureLoaded = true;
    treasure.roomObjects[0].resize(2);
    treasure.roomObjects[2].resize(1);
    Check("assert(GetTotalNumTreasure() == 3 and GetTreasureRemaining(1) == 5 and GetRoomNum(1e9, 1e9) == -1)");
}
#endif
