/*
 * Keeps the Lua output of each MoonScript source in step with that source. Init compiles every
 * source once. Each Update lists the folder again and recompiles any source that is missing from
 * writeTimes_ or whose last-write time differs from the recorded one. Each compile spawns the
 * compiler as a child process with its standard error on a pipe, waits for it under a time limit
 * and a stop check, and traces its messages only when it failed. File-system errors go through
 * reported_: a failing key is traced once, until Forget clears it after that operation works
 * again.
 */
#include "script/MoonBoot_System.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <vector>

#include "core/Stream.h"
#include "core/Trace.h"

// Passed to posix_spawn, so the compiler inherits the game's environment variables.
extern char** environ;

namespace fs = std::filesystem;

void MoonBoot_System::Init()
{
    Trace("MoonBoot Booting");
    CompileDirectory();
}

void MoonBoot_System::Update(float)
{
    CheckDirectory();
}

void MoonBoot_System::CompileDirectory()
{
    for (const fs::directory_entry& entry : ListFolder()) {
        if (!IsSource(entry))
            continue;
        const std::string path = entry.path().string();
        std::error_code error;
        const fs::file_time_type time = fs::last_write_time(entry.path(), error);
        if (error) {
            ReportOnce("last_write_time " + path, "last_write_time", path, error);
            continue;
        }
        // A working read clears the key, so a later failure for the same file is traced again.
        Forget("last_write_time " + path);
        // The time is recorded before compiling, so a source that failed to compile is not retried
        // each frame; only a new write of the source compiles it again.
        writeTimes_[path] = time;
        CompileMoonScript(path);
    }
}

void MoonBoot_System::CheckDirectory()
{
    for (const fs::directory_entry& entry : ListFolder())
        RecompileIfChanged(entry);
}

void MoonBoot_System::RecompileIfChanged(const fs::directory_entry& entry)
{
    if (!IsSource(entry))
        return;
    const std::string path = entry.path().string();
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(entry.path(), error);
    if (error) {
        ReportOnce("last_write_time " + path, "last_write_time", path, error);
        return;
    }
    Forget("last_write_time " + path);
    auto known = writeTimes_.find(path);
    // A source missing from the map (new since the last look) falls through and is compiled.
    if (known != writeTimes_.end() && known->second == time)
        return;
    writeTimes_[path] = time;
    CompileMoonScript(path);
}

bool MoonBoot_System::IsSource(const fs::directory_entry& entry)
{
    const std::string path = entry.path().string();
    std::error_code error;
    const fs::file_status status = fs::status(entry.path(), error);
    // A dangling link reports no_such_file_or_directory; it is let through and then skipped below
    // as not a regular file, provided its name holds ".moon".
    if (error && error != std::errc::no_such_file_or_directory) {
        ReportOnce("status " + path, "status", path, error);
        return false;
    }
    if (fs::is_directory(status)) {
        // The folder is read without recursion: what a sub-folder holds is never compiled.
        if (reported_.insert("folder " + path).second)
            Trace("MoonBoot: skipped the sub-folder %s: only the files directly in %s are compiled", path.c_str(),
                  kSourceFolder);
        return false;
    }
    // Matches anywhere in the name, so "Door.moon.bak" counts as a source too.
    if (entry.path().filename().string().find(".moon") == std::string::npos)
        return false;
    if (!fs::is_regular_file(status)) {
        // A pipe or a device would hold the compiler (and the game) until someone writes to it.
        if (reported_.insert("kind " + path).second)
            Trace("MoonBoot: skipped %s: not a regular file", path.c_str());
        return false;
    }
    Forget("kind " + path);
    return true;
}

std::string MoonBoot_System::LuaPathFor(const std::string& source)
{
    const size_t slash = source.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string lua = source;
    // The search starts after the last slash, so a ".moon" in a folder name is kept;
    // "Door.moon.txt" gives "Door.txt.lua".
    const size_t moon = lua.find(".moon", nameStart);
    if (moon != std::string::npos)
        lua.erase(moon, 5);
    return lua + ".lua";
}

void MoonBoot_System::CompileMoonScript(const std::string& source)
{
    if (MoonBootStopHook && MoonBootStopHook())
        return; // the program is stopping: the next start compiles it

    // The compiler writes straight into the save directory's script folder: the data folder is never
    // written, so a read-only install of the game compiles the same.
    const fs::path folder = ScriptFolder(source);
    if (folder.empty())
        return;
    // Only the file name is kept: "./assets/data/scripts/MoonScript/Door.moon" becomes
    // "<save>/scripts/lua/Door.lua".
    const fs::path lua = folder / fs::path(LuaPathFor(source)).filename();

    std::error_code error;
    const fs::path here = fs::current_path(error);
    if (error) {
        Report("current_path", ".", error);
        return;
    }
    // The compiler gets the paths as arguments; no shell ever sees them.
    std::string compiler = (here / kCompiler).string();
    std::string argument = source;
    std::string output = lua.string();
    // argv needs mutable char pointers, hence the local copies; they must outlive the posix_spawn
    // call.
    char* argv[] = {compiler.data(), argument.data(), output.data(), nullptr};
    // The compiler's messages ("file:line: message") are read through a pipe, to go into the trace.
    int pipeEnds[2] = {-1, -1};
    // When pipe fails, the compile still runs with the game's own standard error, and messages
    // stays empty.
    const bool piped = pipe(pipeEnds) == 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (piped) {
        // The child's standard error becomes the write end. Both original ends are closed in the
        // child, so the read end sees end of file once the compiler and its children exit.
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    }
    // In a process group of its own, so that a compile that is stopped ends with all it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the group id equal to the child's pid, which kill(-pid) in WaitForCompiler
    // relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    int status = -1;
    std::string messages;
    const int spawned = posix_spawn(&pid, compiler.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must drop its write end; otherwise read never returns 0 and the wait would poll
    // until the time limit.
    if (piped)
        close(pipeEnds[1]);
    if (spawned != 0)
        Trace("MoonBoot: could not start %s: %s", compiler.c_str(), std::strerror(spawned));
    else
        status = WaitForCompiler(pid, piped ? pipeEnds[0] : -1, source, messages);
    if (piped)
        close(pipeEnds[0]);
    if (status == -2)
        return; // stopped with the program: the map already holds the time, the next start compiles it

    // A failed compile leaves the script installed before it in place.
    if (status == kCannotWrite)
        Trace("MoonBoot: could not write %s", output.c_str());
    else if (status != 0 || !fs::exists(lua, error))
        Trace("[MoonC]: Compiler Error!");
    else
        return;
    // Reached only after a failure, because a clean compile returned above. A timeout (-1) is
    // traced as a compiler error.
    TraceMessages(messages);
}

bool (*MoonBootStopHook)() = nullptr;

int MoonBoot_System::WaitForCompiler(pid_t pid, int descriptor, const std::string& source, std::string& messages)
{
    using Clock = std::chrono::steady_clock;
    // Converts compileTimeLimit to clock ticks: 10.0 gives a deadline ten seconds from now.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(compileTimeLimit));
    bool open = descriptor >= 0;
    int waited = 0;
    while (true) {
        const bool stopping = MoonBootStopHook && MoonBootStopHook();
        if (stopping || Clock::now() >= deadline) {
            // Kills the whole group, then the compiler itself. The blocking waitpid then reaps it,
            // retrying on EINTR, so no zombie is left.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            while (waitpid(pid, &waited, 0) < 0 && errno == EINTR) {
            }
            if (stopping) {
                Trace("MoonBoot: the compile of %s was stopped", source.c_str());
                return -2;
            }
            Trace("MoonBoot: the compile of %s took longer than %g s and was stopped", source.c_str(),
                  compileTimeLimit);
            return -1;
        }
        // While the pipe is open, waitpid is not called; reaping starts only after end of file or
        // a read error.
        if (open) {
            // The messages are read as they come (a full pipe would hold the compiler), a tenth of a
            // second at most between looks at the clock and the stop.
            pollfd look{descriptor, POLLIN, 0};
            if (poll(&look, 1, 100) > 0) {
                char buffer[4096];
                const ssize_t got = read(descriptor, buffer, sizeof buffer);
                // A whole chunk is appended while under the cap, so messages can pass
                // kMaxMessageBytes: 1999 held plus a 4096-byte read gives 6095.
                if (got > 0 && messages.size() < kMaxMessageBytes)
                    messages.append(buffer, static_cast<size_t>(got)); // the rest is read and dropped
                else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                    open = false;
            }
            continue;
        }
        // WNOHANG keeps the stop and deadline checks running between the 10 ms sleeps.
        const pid_t done = waitpid(pid, &waited, WNOHANG);
        if (done == pid)
            return WIFEXITED(waited) ? WEXITSTATUS(waited) : -1;
        if (done < 0 && errno != EINTR)
            return -1;
        usleep(10000);
    }
}

void MoonBoot_System::TraceMessages(const std::string& messages)
{
    int lines = 0;
    size_t start = 0;
    // Blank lines do not count toward kMaxMessageLines, and each line is cut to kMaxMessageBytes.
    while (start < messages.size() && lines < kMaxMessageLines) {
        size_t end = messages.find('\n', start);
        if (end == std::string::npos)
            end = messages.size();
        std::string line = messages.substr(start, std::min<size_t>(end - start, kMaxMessageBytes));
        // Drops the carriage return of a CRLF line ending.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty()) {
            Trace("[MoonC]: %s", line.c_str());
            ++lines;
        }
        // For a last line without a newline, end is size(), so start passes the end and the loop
        // stops.
        start = end + 1;
    }
}

fs::path MoonBoot_System::ScriptFolder(const std::string& source)
{
    const std::string saveDir = GetSaveDirectory();
    if (saveDir.empty()) {
        Trace("MoonBoot: no save directory for %s", source.c_str());
        return {};
    }
    const fs::path folder = fs::path(saveDir) / "scripts" / "lua";
    std::error_code error;
    // An error from is_directory is not reported itself; create_directories runs and reports its
    // own failure.
    if (!fs::is_directory(folder, error)) {
        fs::create_directories(folder, error);
        if (error) {
            Report("create_directories", folder.string(), error);
            return {};
        }
    }
    return folder;
}

std::vector<fs::directory_entry> MoonBoot_System::ListFolder()
{
    std::vector<fs::directory_entry> entries;
    std::error_code error;
    // kSourceFolder is relative, so the listing depends on the current directory.
    fs::directory_iterator it(kSourceFolder, error);
    if (error) {
        ReportOnce("list", "directory_iterator::directory_iterator", kSourceFolder, error);
        return entries;
    }
    // Entries are copied first, so compiles run only after the listing is complete.
    while (it != fs::directory_iterator()) {
        entries.push_back(*it);
        it.increment(error);
        if (error)
            break;
    }
    // A listing cut short still returns the entries read so far, and those are checked.
    if (error) {
        ReportOnce("list", "directory_iterator::operator++", kSourceFolder, error);
        return entries;
    }
    // Cleared only after a full listing, so an error that keeps recurring is not traced every
    // frame.
    Forget("list");
    return entries;
}

void MoonBoot_System::ReportOnce(const std::string& key, const std::string& operation, const std::string& path,
                                 const std::error_code& error)
{
    // insert reports true only for a new key, so each key is traced at most once until it is
    // forgotten.
    if (reported_.insert(key).second)
        Report(operation, path, error);
}

void MoonBoot_System::Report(const std::string& operation, const std::string& path, const std::error_code& error)
{
    Trace("MoonBoot: %s failed for %s: %s", operation.c_str(), path.c_str(), error.message().c_str());
}
