// The real tesselo-cli run as a process, its standard output and error read back together.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tesselo::fixtures {

struct Ran {
    int exit = -1;
    std::string out;  // standard output and standard error together
};

inline std::string quoted(const std::string& argument) {
    std::string out = "'";
    for (const char c : argument) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command line, its standard output and error read back together.
inline Ran runShell(const std::string& commandLine) {
    Ran run;
    FILE* pipe = ::popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs tesselo-cli with `setting` (NAME=VALUE, or nothing) in its environment.
inline Ran cliWith(const std::string& setting, const std::vector<std::string>& arguments) {
    // A command that hangs fails its test instead of stopping the suite.
    std::string command = setting.empty() ? "" : "env " + quoted(setting) + " ";
    command += "timeout 120 " + quoted(TESSELO_CLI);
    for (const std::string& a : arguments) command += " " + quoted(a);
    return runShell(command);
}

inline Ran cli(const std::vector<std::string>& arguments) {
    return cliWith("", arguments);
}

// Starts tesselo-cli as a child process, what it says going to the file `said`, and returns
// its process id for the caller to signal and wait for.
inline pid_t startCli(const std::vector<std::string>& arguments,
                      const std::filesystem::path& said = "/dev/null") {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(out, 2);
    std::vector<char*> argv{const_cast<char*>(TESSELO_CLI)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(TESSELO_CLI, argv.data());
    ::_exit(127);
}

}  // namespace tesselo::fixtures
