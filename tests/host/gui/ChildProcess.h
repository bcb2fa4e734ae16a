#pragma once

// A program a test starts and watches: its environment is the test's own with some variables changed
// or removed, its output can go to a file, and whatever happens it is gone when the object goes.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testprocess
{

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ChildProcess
{
public:
    // A value of std::nullopt removes the variable.
    using Environment = std::map<std::string, std::optional<std::string>>;

    ChildProcess(const std::vector<std::string>& arguments, const Environment& changes = {},
                 const std::filesystem::path& outputFile = {})
    {
        std::vector<std::string> variables;
        for (char** variable = environ; *variable != nullptr; ++variable)
        {
            const std::string entry(*variable);
            const auto name = entry.substr(0, entry.find('='));
            if (changes.count(name) == 0)
                variables.push_back(entry);
        }
        for (const auto& [name, value] : changes)
            if (value)
                variables.push_back(name + "=" + *value);

        std::vector<char*> envp;
        for (auto& entry : variables)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        std::vector<std::string> args = arguments;
        std::vector<char*> argv;
        for (auto& argument : args)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!outputFile.empty())
        {
            posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        if (posix_spawnp(&pid, args.front().c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~ChildProcess()
    {
        if (pid > 0 && !finished)
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid > 0; }
    pid_t id() const { return pid; }

    bool hasFinished()
    {
        if (!finished && pid > 0 && waitpid(pid, &status, WNOHANG) == pid)
            finished = true;
        return finished;
    }

    // Polls for the end, so that a test can give up on a program that hangs.
    bool waitForExit(std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!hasFinished() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return finished;
    }

    void sendSignal(int number)
    {
        if (pid > 0 && !finished)
            kill(pid, number);
    }

    bool exitedCleanly() const { return finished && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
    bool exitedWithError() const { return finished && WIFEXITED(status) && WEXITSTATUS(status) != 0; }
    std::string describeExit() const
    {
        if (!finished)
            return "still running";
        if (WIFSIGNALED(status))
            return "killed by signal " + std::to_string(WTERMSIG(status));
        return "exit code " + std::to_string(WEXITSTATUS(status));
    }

    // Whether the process has mapped this library.
    bool hasLoaded(const std::filesystem::path& library) const
    {
        return readFile("/proc/" + std::to_string(pid) + "/maps").find(library.string()) != std::string::npos;
    }

private:
    pid_t pid = -1;
    int status = 0;
    bool finished = false;
};

// The changes that give a program a home of its own: HOME and XDG_CONFIG_HOME point into it, and
// none of the test's other XDG folders is passed on.
inline ChildProcess::Environment homeEnvironment(const std::filesystem::path& home)
{
    ChildProcess::Environment changes;
    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry(*variable);
        if (entry.rfind("XDG_", 0) == 0)
            changes[entry.substr(0, entry.find('='))] = std::nullopt;
    }
    changes["HOME"] = home.string();
    changes["XDG_CONFIG_HOME"] = (home / ".config").string();
    return changes;
}

// Runs a program to its end (up to the limit) and tells whether it ended with status 0.
inline bool runToEnd(const std::vector<std::string>& arguments, std::chrono::milliseconds limit,
                     const ChildProcess::Environment& changes = {},
                     const std::filesystem::path& outputFile = {})
{
    ChildProcess process(arguments, changes, outputFile);
    return process.started() && process.waitForExit(limit) && process.exitedCleanly();
}

// Whether a program of this name is on the PATH.
inline bool isInstalled(const std::string& program)
{
    std::stringstream path(getenv("PATH") != nullptr ? getenv("PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (!folder.empty() && access((std::filesystem::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    return false;
}

} // namespace testprocess
