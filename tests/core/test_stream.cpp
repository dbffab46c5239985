// Stream files: open modes, creation, the save directory, validity and the saved format.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "FolderTest.h"
#include "core/AtomicFile.h"
#include "core/Stream.h"
#include "core/Trace.h"

using namespace testsupport;

namespace {

// Runs each test in a fresh folder holding "assets/data/", with the save directory under "appdata/".
class StreamFileTest : public FolderTest {};

} // namespace

// Data mode reads "<name>.json" under "assets/data/", as GetPath shows; the raw text is kept in
// text and parsed into data.
TEST_F(StreamFileTest, DataModeReadsJsonUnderAssetData)
{
    WriteFile(Data("main.json"), R"({"numSystems": 2})");
    Stream stream("main", StreamMode_Data, false);
    EXPECT_TRUE(stream.IsValid());
    EXPECT_EQ(stream.name, "main");
    EXPECT_EQ(stream.text, R"({"numSystems": 2})");
    EXPECT_EQ(stream.GetPath(), "assets/data/main.json");
    ASSERT_TRUE(stream.data.IsObject());
    EXPECT_EQ(stream.ReadInt("numSystems"), 2);
}

TEST_F(StreamFileTest, TilesetAndTileMapModesReadTheirFolders)
{
    // Tileset and TileMap modes look in "tilesets/" and "tilemaps/" below the asset data folder,
    // again adding ".json".
    WriteFile(Data("tilesets/Floor.json"), R"({"columns": 8})");
    WriteFile(Data("tilemaps/Room.json"), R"({"width": 12, "layers": []})");
    Stream tileset("Floor", StreamMode_Tileset, false);
    Stream map("Room", StreamMode_TileMap, false);
    EXPECT_TRUE(tileset.IsValid());
    EXPECT_TRUE(map.IsValid());
    EXPECT_EQ(tileset.ReadInt("columns"), 8);
    EXPECT_EQ(map.ReadInt("width"), 12);
}

TEST_F(StreamFileTest, RawTextModesKeepTheTextAndParseNothing)
{
    // Text mode takes the name as a path below the asset data with its extension included; data
    // stays null, and ReadString answers all three of its forms with the whole text.
    WriteFile(Data("shaders/shader.x.vs.txt"), "#version 330 core\nvoid main() {}\n");
    Stream shader("shaders/shader.x.vs.txt", StreamMode_Text, false);
    EXPECT_TRUE(shader.IsValid());
    EXPECT_TRUE(shader.data.IsNull());
    EXPECT_EQ(shader.ReadString("anything"), "#version 330 core\nvoid main() {}\n");
    EXPECT_EQ(shader.ReadString("object", "field"), shader.text);
    EXPECT_EQ(shader.ReadString("array", 3, "field"), shader.text);

    // Path mode takes the name as given, here a file in the test folder's root, and keeps the text
    // unparsed.
    WriteFile(folder.root / "plain.txt", "{\"a\": 1}");
    Stream path("plain.txt", StreamMode_Path, false);
    EXPECT_TRUE(path.IsValid());
    EXPECT_TRUE(path.data.IsNull());
    EXPECT_EQ(path.ReadString("a"), "{\"a\": 1}");
    EXPECT_EQ(path.ReadString("o", "a"), "");  // only mode 1 answers the object form with the text
    // The array form of ReadString still answers with the whole text in path mode, unlike the
    // object form.
    EXPECT_EQ(path.ReadString("a", 0, "b"), "{\"a\": 1}");
}

TEST_F(StreamFileTest, DataModeCreatesAMissingFileOnlyWhenAsked)
{
    // Without the create flag a missing file stays missing and nothing is printed; with the flag
    // "{\n}" is written and data holds an empty object.
    testing::internal::CaptureStdout();
    Stream absent("absent", StreamMode_Data, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(absent.IsValid());
    EXPECT_FALSE(fs::exists(Data("absent.json")));

    Stream created("created", StreamMode_Data, true);
    EXPECT_TRUE(created.IsValid());
    EXPECT_EQ(ReadFile(Data("created.json")), "{\n}");
    ASSERT_TRUE(created.data.IsObject());
    EXPECT_EQ(created.data.MemberCount(), 0u);
}

TEST_F(StreamFileTest, DataModeDoesNotCreateFolders)
{
    // The create flag makes the file but never a missing folder: the stream is invalid, silent,
    // and nothing is made.
    testing::internal::CaptureStdout();
    Stream stream("nofolder/file", StreamMode_Data, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(stream.IsValid());
    EXPECT_FALSE(fs::exists(Data("nofolder")));
}

TEST_F(StreamFileTest, SaveDirModeCreatesFoldersAndFile)
{
    // SaveDir mode creates every missing folder on the name's path under the save directory, then
    // the file itself.
    Stream stream("scripts/variables/StaticVars", StreamMode_SaveDir, true);
    EXPECT_TRUE(stream.IsValid());
    EXPECT_TRUE(fs::is_directory(saveDir.Dir() / "scripts"));
    EXPECT_TRUE(fs::is_directory(saveDir.Dir() / "scripts/variables"));
    EXPECT_EQ(ReadFile(saveDir.Dir() / "scripts/variables/StaticVars.json"), "{\n}");
    EXPECT_EQ(stream.GetPath(), (saveDir.Dir() / "scripts/variables/StaticVars.json").string());
    ASSERT_TRUE(stream.data.IsObject());

    // Backslashes in a name are folder separators as well.
    Stream backslashed("scripts\\other\\Player_Level1", StreamMode_SaveDir, true);
    EXPECT_TRUE(backslashed.IsValid());
    EXPECT_EQ(ReadFile(saveDir.Dir() / "scripts/other/Player_Level1.json"), "{\n}");
}

TEST_F(StreamFileTest, SaveDirModeReadsAnExistingFile)
{
    WriteFile(saveDir.Dir() / "settings.json", R"({"Volume": 0.5})");
    // An existing save file is read without the create flag.
    Stream stream("settings", StreamMode_SaveDir, false);
    EXPECT_TRUE(stream.IsValid());
    EXPECT_FLOAT_EQ(stream.ReadFloat("Volume"), 0.5f);
}

TEST_F(StreamFileTest, SaveDirModeReportsAMissingFileWhenNotCreating)
{
    // Without the create flag a missing save file prints "Unable to create stream" and creates
    // none of the folders on its path.
    testing::internal::CaptureStdout();
    Stream stream("scripts/variables/Nothing", StreamMode_SaveDir, false);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to create stream\n");
    EXPECT_FALSE(stream.IsValid());
    EXPECT_FALSE(fs::exists(saveDir.Dir() / "scripts"));
}

TEST_F(StreamFileTest, SaveDirModeWithoutSaveDirectoryIsInvalidAndSilent)
{
    // HOME and XDG_DATA_HOME are kept so they can be restored at the end, as the environment is
    // shared by the whole test process.
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const std::string xdgValue = xdg ? xdg : "";
    unsetenv("APPDATA");
    unsetenv("XDG_DATA_HOME");
    unsetenv("HOME");

    testing::internal::CaptureStdout();
    // With APPDATA, XDG_DATA_HOME and HOME all unset no save directory can be found: the stream is
    // invalid, has an empty path, and neither AddField nor Save writes or prints anything.
    Stream stream("scripts/variables/StaticVars", StreamMode_SaveDir, true);
    stream.AddField("x", 1);
    stream.Save();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(stream.IsValid());
    EXPECT_EQ(stream.GetPath(), "");
    // No folder or file is made at the filesystem root as a fallback.
    EXPECT_FALSE(fs::exists("/Quorvex"));
    EXPECT_FALSE(fs::exists("/scripts/variables/StaticVars.json"));

    if (!home.empty())
        setenv("HOME", home.c_str(), 1);
    if (xdg)
        setenv("XDG_DATA_HOME", xdgValue.c_str(), 1);
}

TEST_F(StreamFileTest, SaveDirFolderThatCannotBeCreatedIsReportedNotThrown)
{
    // The save directory lies below a regular file, so no folder can be made there.
    WriteFile(folder.root / "blocker", "x");
    // APPDATA points at a regular file, so every folder below it fails to be created.
    setenv("APPDATA", (folder.root / "blocker").c_str(), 1);

    testing::internal::CaptureStdout();
    std::unique_ptr<Stream> stream;
    // The failure must come back as a printed report, not an exception out of the constructor.
    EXPECT_NO_THROW(stream = std::make_unique<Stream>("scripts/variables/StaticVars", StreamMode_SaveDir, true));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(stream->IsValid());
    // The report gives the full folder path the stream tried to create, then the reason after ":
    // ".
    EXPECT_NE(out.find("Unable to create folder " + (folder.root / "blocker").string() +
                       "/Quorvex/PemmetsDustrun/scripts/variables: "),
              std::string::npos)
        << out;
    // The stream's own line comes last, after the folder report.
    EXPECT_TRUE(out.ends_with("\nUnable to create stream\n")) << out;
    // The failed attempt leaves the blocking file as it was.
    EXPECT_EQ(ReadFile(folder.root / "blocker"), "x");
    testing::internal::CaptureStdout();   // asked again (a script, every frame): told once while it lasts
    Stream again("scripts/variables/StaticVars", StreamMode_SaveDir, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(StreamFileTest, EmptyFileIsInvalidAndIsNotReplaced)
{
    // An empty file is invalid in both modes even with the create flag, and creating does not
    // replace it.
    WriteFile(Data("empty.json"), "");
    WriteFile(saveDir.Dir() / "empty.json", "");
    testing::internal::CaptureStdout();
    Stream data("empty", StreamMode_Data, true);
    Stream save("empty", StreamMode_SaveDir, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(data.IsValid());
    EXPECT_FALSE(save.IsValid());
    EXPECT_EQ(ReadFile(Data("empty.json")), "");
    EXPECT_EQ(ReadFile(saveDir.Dir() / "empty.json"), "");
}

TEST_F(StreamFileTest, BrokenJsonIsValidTextWithNoFieldsAndIsNeverOverwritten)
{
    // The text cannot be parsed: the stream counts as valid because the file was read, but data
    // stays null, and each read prints a report and returns 0 or "".
    const std::string broken = "{\"Score\": 5,, \"Name\": ";
    WriteFile(Data("broken.json"), broken);
    Stream stream("broken", StreamMode_Data, true);
    EXPECT_TRUE(stream.IsValid());
    EXPECT_TRUE(stream.data.IsNull());

    testing::internal::CaptureStdout();
    EXPECT_EQ(stream.ReadInt("Score"), 0);
    EXPECT_EQ(stream.ReadString("Name"), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Error! No field exists with name 'Score'\nError! No field exists with name 'Name'\n");

    // Neither these writes nor Save change the file, so text that could not be parsed is never
    // lost.
    stream.WriteData("Score", 7);
    stream.AddField("Extra", 1);
    stream.AddObjectField("Player", "Lives", 3);
    stream.Save();
    EXPECT_EQ(ReadFile(Data("broken.json")), broken);
}

TEST_F(StreamFileTest, RootThatIsNotAnObjectIsNeverOverwritten)
{
    // An array root is read as valid, but writes and Save leave the file as it was.
    WriteFile(Data("list.json"), "[1, 2, 3]");
    Stream stream("list", StreamMode_Data, true);
    EXPECT_TRUE(stream.IsValid());
    stream.WriteData("x", 1);
    stream.Save();
    EXPECT_EQ(ReadFile(Data("list.json")), "[1, 2, 3]");
}

TEST_F(StreamFileTest, SaveWritesPrettyJsonWithoutFinalNewline)
{
    WriteFile(Data("pretty.json"), R"({"a":1,"b":[1,2]})");
    Stream stream("pretty", StreamMode_Data, false);
    // Save writes four-space indents, one array element per line, and no newline after the closing
    // brace.
    stream.Save();
    EXPECT_EQ(ReadFile(Data("pretty.json")), "{\n"
                                              "    \"a\": 1,\n"
                                              "    \"b\": [\n"
                                              "        1,\n"
                                              "        2\n"
                                              "    ]\n"
                                              "}");
    // The text read at construction is not updated by a save.
    EXPECT_EQ(stream.text, R"({"a":1,"b":[1,2]})");
}

TEST_F(StreamFileTest, SaveWritesFloatsAsTheirDouble)
{
    WriteFile(Data("floats.json"), "{}");
    Stream stream("floats", StreamMode_Data, false);
    // Each AddField saves at once, as the file is checked with no Save; floats are widened to
    // double, so 0.1f prints as 0.10000000149011612 while 1.0f keeps ".0".
    stream.AddField("tenth", 0.1f);
    stream.AddField("half", 0.5f);
    stream.AddField("one", 1.0f);
    EXPECT_EQ(ReadFile(Data("floats.json")), "{\n"
                                              "    \"tenth\": 0.10000000149011612,\n"
                                              "    \"half\": 0.5,\n"
                                              "    \"one\": 1.0\n"
                                              "}");
}

TEST_F(StreamFileTest, SaveOfAnUnwritableNumberLeavesTheFile)
{
    WriteFile(Data("nan.json"), R"({"a": 1})");
    Stream stream("nan", StreamMode_Data, false);
    testing::internal::CaptureStdout();
    // NaN has no JSON form: the save started by AddField prints one line naming the stream and
    // leaves the old file as it was.
    stream.AddField("bad", std::numeric_limits<float>::quiet_NaN());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Stream nan was not saved: it holds a number that JSON cannot store\n");
    EXPECT_EQ(ReadFile(Data("nan.json")), R"({"a": 1})");
}

namespace {

// A stand-in for fsync: records the path behind each descriptor and what the saved file held at
// that moment; fails (EIO) for the call numbered failAt (from 1).
struct SyncLog {
    // Filled in call order, one entry per sync: the path behind the descriptor, and what the
    // watched file held at that moment.
    static inline std::vector<std::string> paths, contents;
    static inline std::string watched;
    static inline int failAt = 0;
    static int Sync(int descriptor)
    {
        char target[4096] = {};
        // readlink on /proc/self/fd/<n> gives the path behind the descriptor; it does not end the
        // text with a zero, so the count n is used, and "?" stands for a failed lookup.
        const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), target, sizeof target - 1);
        paths.push_back(n > 0 ? std::string(target, static_cast<size_t>(n)) : "?");
        contents.push_back(testsupport::ReadFile(watched));
        // The count is checked after the push, so failAt 0 never matches and no sync fails.
        if (static_cast<int>(paths.size()) == failAt) {
            errno = EIO;
            return -1;
        }
        return 0;
    }
    // Resets the log, sets the file to watch and the call to fail, and installs Sync; each test
    // puts nullptr back afterwards.
    static void Start(const fs::path& file, int fail)
    {
        paths.clear();
        contents.clear();
        watched = file.string();
        failAt = fail;
        AtomicFile::SetSyncFunction(&Sync);
    }
};

} // namespace

TEST_F(StreamFileTest, SaveSyncsTheFileThenRenamesThenSyncsItsFolder)
{
    // A plain file; one reached through a link (replaced where it lies, the link kept); a missing
    // save file the stream creates.
    for (const std::string kind : {"plain", "link", "created"}) {
        SCOPED_TRACE(kind);
        const bool linked = kind == "link", created = kind == "created";
        // The created case lives in the save directory; the plain and link cases live in "deep/"
        // under the asset data.
        const fs::path real = created ? Save("vars/new.json") : Data("deep/vars.json");
        const fs::path named = linked ? Data("run/vars.json") : real;
        WriteFile(real, R"({"a": 1})");
        // A user's own permissions, which the replacement keeps.
        const fs::perms mode = linked ? fs::perms(0600) : fs::perms(0640);
        fs::permissions(real, mode);
        // The created case removes its file so the stream must make it; the mode check at the end
        // skips this case.
        if (created)
            fs::remove(real);
        if (linked) {
            fs::create_directories(named.parent_path());
            // The link target is relative to "run/", so it resolves to "deep/vars.json".
            fs::create_symlink("../deep/vars.json", named);
        }
        SyncLog::Start(real, 0);
        if (created) {
            EXPECT_TRUE(Stream("vars/new", StreamMode_SaveDir, true).IsValid());
        } else {
            Stream stream(linked ? "run/vars" : "deep/vars", StreamMode_Data, false);
            stream.data["a"].SetInt(2);
            EXPECT_TRUE(stream.Save());
        }
        AtomicFile::SetSyncFunction(nullptr);
        // Canonical form, because the paths taken from /proc are resolved paths.
        const std::string folder = fs::canonical(real.parent_path()).string();
        const std::string result = created ? "{\n}" : "{\n    \"a\": 2\n}";
        // The temporary is synced while the old file is still in place; the folder once the new one is.
        EXPECT_EQ(SyncLog::paths, (std::vector<std::string>{folder + "/" + real.filename().string() + ".tmp", folder}));
        EXPECT_EQ(SyncLog::contents, (std::vector<std::string>{created ? "" : R"({"a": 1})", result}));
        // Only the saved file is left in the folder, so the ".tmp" file is gone after the rename.
        EXPECT_EQ(std::distance(fs::directory_iterator(real.parent_path()), fs::directory_iterator()), 1);
        EXPECT_EQ(ReadFile(named), result);
        EXPECT_EQ(fs::is_symlink(named), linked);
        EXPECT_TRUE(created || fs::status(real).permissions() == mode);
        // Clears "deep" so the next kind starts without the previous one's files.
        fs::remove_all(Data("deep"));
    }
}

TEST_F(StreamFileTest, FailedSaveKeepsTheOldFileAndTraces)
{
    // A full disk (a 4 KiB file-size limit), a folder that is gone (replaced by a regular file), the
    // temporary file's sync failing, the folder's sync failing after the rename, and a file its owner
    // made read-only (the mode is what counts, for root too), reached directly or through a link.
    enum Fault { FullDisk, FolderGone, FileSyncFails, FolderSyncFails, ReadOnly, ReadOnlyLinked };
    // Each fault gets a label, shown by SCOPED_TRACE so a failure names its case.
    struct Case {
        const char* label;
        Fault fault;
    };
    for (const Case& c : {Case{"full disk", FullDisk}, Case{"folder gone", FolderGone},
                          Case{"file sync fails", FileSyncFails}, Case{"folder sync fails", FolderSyncFails},
                          Case{"read-only", ReadOnly}, Case{"read-only behind a link", ReadOnlyLinked}}) {
        SCOPED_TRACE(c.label);
        const fs::path file = Data("deep/vars.json");
        // The old file holds over 8000 bytes; the new 9000-byte value makes the new file larger
        // than the 4096-byte limit of the full-disk case.
        std::string old = "{\n    \"keep\": \"";
        old.append(8000, 'k');
        old += "\"\n}";
        WriteFile(file, old);
        const bool readOnly = c.fault == ReadOnly || c.fault == ReadOnlyLinked;
        if (c.fault == ReadOnlyLinked)
            fs::create_symlink("deep/vars.json", Data("linked.json"));
        Stream stream(c.fault == ReadOnlyLinked ? "linked" : "deep/vars", StreamMode_Data, false);
        ASSERT_TRUE(stream.IsValid());
        std::string bigger(9000, 'n');
        stream.data["keep"].SetString(bigger.c_str(), static_cast<rapidjson::SizeType>(bigger.size()),
                                      stream.data.GetAllocator());

        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const fs::path moved = Data("deep_moved");
        if (c.fault == FullDisk) {
            // SIGXFSZ is ignored so that passing the size limit makes the write fail with an error
            // instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = saved;
            small.rlim_cur = 4096;
            setrlimit(RLIMIT_FSIZE, &small);
        } else if (c.fault == FolderGone) {
            // The folder is moved away and a regular file named "deep" takes its place; the old
            // file survives under "deep_moved".
            fs::rename(Data("deep"), moved);
            WriteFile(Data("deep"), "x");
        } else if (readOnly) {
            fs::permissions(file, fs::perms(0444));
        } else {
            // FileSyncFails fails the first sync, of the temporary file, and FolderSyncFails the
            // second, of the folder after the rename.
            SyncLog::Start(file, c.fault == FileSyncFails ? 1 : 2);
        }
        bool saved_ok = true;
        // Saved twice while read-only: the second failure is the same condition and adds no line.
        const std::string out = CaptureConsole([&] { saved_ok = stream.Save() || (readOnly && stream.Save()); });
        if (readOnly) {
            EXPECT_EQ(fs::status(file).permissions(), fs::perms(0444));
            fs::permissions(file, fs::perms(0644));
        }
        // The limit, the signal and the sync function are put back before any checks, so a failed
        // expectation cannot leave them changed for later cases.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
        AtomicFile::SetSyncFunction(nullptr);

        EXPECT_FALSE(saved_ok);
        // Each fault prints exactly one line, naming the file.
        EXPECT_TRUE(Contains(out, "File assets/data/deep/vars.json was not saved (")) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        if (c.fault != FolderGone) {
            // In every fault but FolderGone the file still holds the old text, and a second save
            // with the fault removed succeeds.
            EXPECT_EQ(ReadFile(file), old);
            // Nothing but the file is left in its folder.
            EXPECT_EQ(std::distance(fs::directory_iterator(Data("deep")), fs::directory_iterator()), 1);
            // The game goes on: once there is room again the same stream saves.
            EXPECT_TRUE(stream.Save());
            EXPECT_TRUE(Contains(ReadFile(file), bigger));
        } else {
            EXPECT_EQ(ReadFile(Data("deep")), "x");
            EXPECT_EQ(ReadFile(moved / "vars.json"), old);
            fs::remove(Data("deep"));
        }
        // Removes what each case made, including the link, before the next one.
        fs::remove_all(Data("deep"));
        fs::remove_all(moved);
        fs::remove(Data("linked.json"));
    }
}

TEST_F(StreamFileTest, UnknownModeOpensNothing)
{
    WriteFile(Data("main.json"), R"({"a": 1})");
    testing::internal::CaptureStdout();
    // Mode 9 matches no mode: the stream is invalid with null data, reads return defaults without
    // a report (-1 for the array form of ReadInt), and Save prints nothing.
    Stream stream("main", 9, true);
    EXPECT_FALSE(stream.IsValid());
    EXPECT_TRUE(stream.data.IsNull());
    EXPECT_EQ(stream.ReadInt("a"), 0);
    EXPECT_EQ(stream.ReadInt("a", 0, "b"), -1);
    EXPECT_EQ(stream.ReadString("a"), "");
    stream.Save();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(StreamFileTest, SaveDirModeFollowsXdgDataHomeWithoutAppData)
{
    // Without APPDATA the save root is XDG_DATA_HOME; WriteData saves at once, as the file read
    // right after shows.
    unsetenv("APPDATA");
    setenv("XDG_DATA_HOME", (folder.root / "xdg").c_str(), 1);
    Stream stream("scripts/variables/StaticVars", StreamMode_SaveDir, true);
    EXPECT_TRUE(stream.IsValid());
    EXPECT_EQ(ReadFile(folder.root / "xdg/Quorvex/PemmetsDustrun/scripts/variables/StaticVars.json"), "{\n}");
    stream.WriteData("Level", 2);
    EXPECT_EQ(ReadFile(folder.root / "xdg/Quorvex/PemmetsDustrun/scripts/variables/StaticVars.json"),
              "{\n    \"Level\": 2\n}");
    unsetenv("XDG_DATA_HOME");
}
