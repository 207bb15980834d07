// The real tesselo-cli run as a process, its standard output and error read back together.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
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

// tesselo-cli run with a terminal of its own as standard error, in the background of that
// terminal, which stops it (SIGTTOU) the moment it first draws its progress line: its work
// has begun and what it writes is in its temporaries, and there it waits for the test. No
// clock decides anything: a keeper process, the terminal's session leader and the
// command's parent, says through a pipe when the command stopped and how it ended.
class StoppedCli {
  public:
    explicit StoppedCli(const std::vector<std::string>& arguments) {
        int pipe[2];
        if (::pipe(pipe) != 0) return;
        keeper_ = ::fork();
        if (keeper_ == 0) {
            ::close(pipe[0]);
            keep(arguments, pipe[1]);
        }
        ::close(pipe[1]);
        heard_ = pipe[0];
        if (keeper_ > 0 && hear(pid_) && hear(status_)) stopped_ = WIFSTOPPED(status_);
    }
    ~StoppedCli() {
        if (stopped_) end(SIGKILL);
        if (heard_ >= 0) ::close(heard_);
        if (keeper_ > 0) ::waitpid(keeper_, nullptr, 0);
    }
    StoppedCli(const StoppedCli&) = delete;
    StoppedCli& operator=(const StoppedCli&) = delete;

    // Whether the command stopped at its first progress line (not ended before it).
    bool stopped() const { return stopped_; }

    // Sends `signal` and lets the command go on to receive it; gives how it ended, as
    // waitpid says it.
    int end(int signal) {
        if (!stopped_) return status_;
        stopped_ = false;
        ::kill(pid_, signal);
        ::kill(pid_, SIGCONT);
        if (!hear(status_)) return status_ = -1;
        if (WIFSTOPPED(status_)) {  // it wrote to the terminal again instead of ending
            ::kill(pid_, SIGKILL);
            const int stoppedAgain = status_;
            hear(status_);
            return stoppedAgain;
        }
        return status_;
    }

  private:
    template <class T>
    bool hear(T& value) {
        return ::read(heard_, &value, sizeof value) == static_cast<ssize_t>(sizeof value);
    }

    // The keeper: a session with a terminal whose background may not write (TOSTOP), and
    // the command in a process group of its own, in that background.
    [[noreturn]] static void keep(const std::vector<std::string>& arguments, int tell) {
        ::fcntl(tell, F_SETFD, FD_CLOEXEC);
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (::setsid() < 0 || master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
            ::_exit(1);
        const int terminal = ::open(::ptsname(master), O_RDWR);  // the session's terminal
        termios modes{};
        if (terminal < 0 || ::tcgetattr(terminal, &modes) != 0) ::_exit(1);
        modes.c_lflag |= TOSTOP;
        if (::tcsetattr(terminal, TCSANOW, &modes) != 0) ::_exit(1);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            const int none = ::open("/dev/null", O_WRONLY);
            ::dup2(none, 1);
            ::dup2(terminal, 2);
            ::setenv("TESSELO_PROGRESS_DELAY_MS", "0", 1);
            std::vector<char*> argv{const_cast<char*>(TESSELO_CLI)};
            for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(TESSELO_CLI, argv.data());
            ::_exit(127);
        }
        ::setpgid(pid, pid);
        int status = 0;
        bool told = ::write(tell, &pid, sizeof pid) == static_cast<ssize_t>(sizeof pid);
        while (told && ::waitpid(pid, &status, WUNTRACED) == pid) {
            told = ::write(tell, &status, sizeof status) == static_cast<ssize_t>(sizeof status);
            if (!WIFSTOPPED(status)) break;
        }
        ::_exit(0);
    }

    pid_t keeper_ = -1;
    pid_t pid_ = -1;
    int heard_ = -1;
    int status_ = -1;
    bool stopped_ = false;
};

}  // namespace tesselo::fixtures
