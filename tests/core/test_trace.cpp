/*
 * Tests the trace log, the save-directory lookup, a linked list that keeps an index cursor, and
 * checks that docs/trace.md names every trace format in the sources. The fixture calls TraceReset
 * before and after each test, and TestSaveDir supplies the save root and log path. The trace tests
 * capture stdout so the console text can be compared with the log file's contents.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <fstream>
#include <regex>

#include "core/LinkedList.h"
#include "core/Stream.h"
#include "TestFiles.h"
#include "core/Trace.h"

using namespace testsupport;

namespace {

// Points the save directory at a fresh temporary folder for one test.
class SaveDirTest : public ::testing::Test {
protected:
    // Resetting on both sides keeps trace state from an earlier test, or from one that failed
    // midway, from carrying into the next.
    void SetUp() override { TraceReset(); }
    void TearDown() override { TraceReset(); }
    fs::path LogPath() const { return saveDir_.LogPath(); }

    TestSaveDir saveDir_;
    // This reference binds to a member of saveDir_, so it relies on saveDir_ being declared first,
    // because members initialise in declaration order.
    const fs::path& root_ = saveDir_.appdata;
};

} // namespace

TEST(SaveDirectory, ResolvesFromEnvironment)
{
    // The lookup order is APPDATA, then XDG_DATA_HOME, then HOME/.local/share, each with
    // Quorvex/PemmetsDustrun appended.
    setenv("APPDATA", "/tmp/appdata", 1);
    setenv("XDG_DATA_HOME", "/tmp/xdg", 1);
    setenv("HOME", "/tmp/home", 1);
    EXPECT_EQ(GetSaveDirectory(), "/tmp/appdata/Quorvex/PemmetsDustrun");
    // An empty APPDATA counts as unset and falls through to XDG_DATA_HOME.
    setenv("APPDATA", "", 1);
    EXPECT_EQ(GetSaveDirectory(), "/tmp/xdg/Quorvex/PemmetsDustrun");
    unsetenv("APPDATA");
    setenv("XDG_DATA_HOME", "", 1);  // set but empty: as if unset
    EXPECT_EQ(GetSaveDirectory(), "/tmp/home/.local/share/Quorvex/PemmetsDustrun");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(GetSaveDirectory(), "/tmp/home/.local/share/Quorvex/PemmetsDustrun");
    unsetenv("HOME");
    // With none of the three variables left, no directory is returned.
    EXPECT_EQ(GetSaveDirectory(), "");
}

TEST_F(SaveDirTest, TraceWritesConsoleAndLogUntilAnAssertionClosesIt)
{
    testing::internal::CaptureStdout();
    TraceInit();
    Trace("Adding %s...", "MessageSystem");
    // The "100%" in the message comes out literally, so the message is not treated as a format.
    AssertionFailed("complete", "src/Message", 142, "This message is 100% not complete");
    Trace("after %d", 1);
    AssertionFailed("again", "src/Message", 150, "second");
    const std::string out = testing::internal::GetCapturedStdout();

    const std::string assertion =
        "Assertion `complete` failed.Location: src/Message Line 142: This message is 100% not complete";
    // The first assertion ends the log. Later traces and the second assertion reach the console
    // only, and the file holds just the lines between the start and end banners, without the
    // banners.
    EXPECT_EQ(out, "Trace log started...\nAdding MessageSystem...\n" + assertion +
                       "\nTrace log ended...\nafter 1\n"
                       "Assertion `again` failed.Location: src/Message Line 150: second\n");
    EXPECT_EQ(ReadFile(LogPath()), "Adding MessageSystem...\n" + assertion + "\n");
}

TEST_F(SaveDirTest, LogThatCannotStartSilencesTrace)
{
    // A plain file where the trace folder should be: the folder cannot be created.
    fs::create_directories(root_ / "Quorvex/PemmetsDustrun");
    std::ofstream(root_ / "Quorvex/PemmetsDustrun/trace") << "x";
    testing::internal::CaptureStdout();
    // TraceInit must report the failure rather than throw when the folder cannot be made.
    EXPECT_NO_THROW(TraceInit());
    Trace("never shown");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Trace log could not start...\n"), std::string::npos);
    EXPECT_EQ(out.find("never shown"), std::string::npos);
    // The log pointer stays null, and Trace then prints nothing, not even to the console.
    EXPECT_EQ(TraceLogFile, nullptr);
}

TEST_F(SaveDirTest, NoSaveDirectoryCreatesNothing)
{
    unsetenv("APPDATA");
    unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // HOME is kept so it can be put back right after the capture for later tests.
    const std::string savedHome = home ? home : "";
    unsetenv("HOME");
    testing::internal::CaptureStdout();
    TraceInit();
    const std::string out = testing::internal::GetCapturedStdout();
    if (!savedHome.empty())
        setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(out, "Trace log could not start...\n");
    // The check fails only if /trace/trace.log exists and was written in the last five seconds, so
    // an old file at that path does not fail the test.
    EXPECT_FALSE(fs::exists("/trace/trace.log") && fs::last_write_time("/trace/trace.log") >
                                                       fs::file_time_type::clock::now() - std::chrono::seconds(5));
}

TEST(LinkedListTest, CursorWalkRemovalAndRangeErrors)
{
    LinkedList list;
    int a = 1, b = 2, c = 3;
    // Indexing an empty list throws.
    EXPECT_THROW(list[0], std::out_of_range);
    list.PushBack(&a);
    EXPECT_EQ(list.Count(), 1);
    list.PushBack(&b);
    list.PushBack(&c);
    EXPECT_EQ(list[0], &a);
    EXPECT_EQ(list[1], &b);
    EXPECT_EQ(list[2], &c);
    EXPECT_EQ(list[0], &a); // before the cursor: walks again from the head
    EXPECT_EQ(list[2], &c);
    EXPECT_EQ(list.RemoveAt(1), &b); // before the cursor: cursor dropped
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], &c);
    EXPECT_EQ(list.RemoveAt(1), &c); // the cursor node itself
    EXPECT_EQ(list[0], &a);
    try {
        list.RemoveAt(5);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Given index was too large.");
    }
    EXPECT_THROW(list.RemoveAt(-1), std::out_of_range);
    // Negative indices throw for both access and removal, and so does an index equal to Count.
    EXPECT_THROW(list[-1], std::out_of_range);
    EXPECT_THROW(list[1], std::out_of_range);
    list.PushBack(&b);
    EXPECT_EQ(list[1], &b);
    EXPECT_TRUE(list.Remove(&a));
    EXPECT_EQ(list.IndexOf(&b), 0);
    // Appending after the last node went, after the only node went, and after Clear.
    EXPECT_EQ(list.RemoveAt(0), &b);
    list.PushBack(&c);
    list.PushBack(&a);
    list.Clear();
    list.PushBack(&a);
    list.PushBack(&b);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IndexOf(&b), 1);
    // Removing a node before the cursor moves the cursor's node down one place.
    int d = 4;
    list.PushBack(&c);
    list.PushBack(&d);
    EXPECT_EQ(list[2], &c);
    EXPECT_EQ(list.RemoveAt(0), &a);
    // Before removal the cursor sits at index 2 on c. After removing a, the list is b, c, d, so
    // index 2 gives d and index 1 gives c.
    EXPECT_EQ(list[2], &d);
    EXPECT_EQ(list[1], &c);
}

// Every line the sources write stands on docs/trace.md: the longest fixed part of each format.
TEST(TracePage, NamesEveryLineTheGameWrites)
{
    const std::string page = ReadFile(RepoDir() / "docs/trace.md");
    // call matches Trace( followed by one or more adjacent string literals, which the compiler
    // joins. piece pulls the text out of each literal.
    const std::regex call(R"re(\bTrace\(((?:\s*"(?:[^"\\]|\\.)*")+))re"), piece(R"re("((?:[^"\\]|\\.)*)")re");
    // field matches printf conversions and a final \n. Splitting on it with -1 leaves the fixed
    // text between them, so "Adding %s...\n" gives "Adding " and "...".
    const std::regex field(R"(%[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|j|t|L)?[diouxXeEfgGcsp%]|\\n$)");
    int formats = 0;
    std::vector<std::string> missing;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(RepoDir() / "src")) {
        // Files that are not .cpp, or that lie under /moonc/, are read as empty and yield no
        // matches.
        const std::string source = entry.path().extension() == ".cpp" && !Contains(entry.path(), "/moonc/")
                                       ? ReadFile(entry.path()) : std::string();
        for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
            std::string format, longest;
            const std::string pieces = (*it)[1];
            for (std::sregex_iterator p(pieces.begin(), pieces.end(), piece); p != end; ++p)
                format += (*p)[1];
            // Escapes other than \n are undone, so \" compares as ". \n stays two characters so
            // field can strip a trailing one.
            format = std::regex_replace(format, std::regex(R"(\\([^n]))"), "$1");
            for (std::sregex_token_iterator f(format.begin(), format.end(), field, -1), none; f != none; ++f)
                longest = f->length() > static_cast<long>(longest.size()) ? f->str() : longest;
            // Formats whose longest fixed part is shorter than 3 characters are neither counted
            // nor checked.
            formats += longest.size() >= 3;
            if (longest.size() >= 3 && !Contains(page, longest))
                missing.push_back(entry.path().filename().string() + ": " + format);
        }
    }
    // A floor on checked formats catches regexes that silently match almost nothing.
    EXPECT_GT(formats, 250);
    EXPECT_TRUE(missing.empty()) << "docs/trace.md does not name: " << ::testing::PrintToString(missing);
}
