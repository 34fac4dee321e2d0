// The processes of a chaos run. The driver makes itself a child subreaper, so whatever the
// program starts and leaves behind (the help viewer, which it starts detached, a web browser)
// becomes the driver's child: LivingChildren() then shows it, and Reap() collects how it ended.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace chromvis::chaos {

struct Launch {
    std::vector<std::string> command;      // the program by its path or a name on the driver's PATH
    std::vector<std::string> environment;  // the whole environment, NAME=VALUE
    std::string output = "/dev/null";      // standard output and error go to these files
    std::string errors = "/dev/null";
    int passedFd = -1;    // becomes descriptor 3 of the child
    int deathSignal = 9;  // what the child gets should the driver die (SIGKILL)
};

class ChildProcesses {
public:
    ChildProcesses();

    // Starts a process in a process group of its own; it is killed should the driver die.
    pid_t Start(const Launch& launch);
    // Collects every child that has ended since; their wait statuses are kept.
    void Reap();
    // The children that ended since the last call, with their wait statuses.
    std::vector<std::pair<pid_t, int>> TakeEnded();
    // The wait status of a child that has ended.
    std::optional<int> EndedWith(pid_t pid) const;
    // Every child of the driver that still runs, adopted ones included.
    std::vector<pid_t> LivingChildren() const;
    // Sends SIGTERM, and SIGKILL if it is still there after `graceMs`; waits for its end.
    void Stop(pid_t pid, int graceMs);
    // Waits until the child has ended; false if it still runs at the deadline.
    bool WaitForEnd(pid_t pid, double deadlineMs);

private:
    std::map<pid_t, int> m_ended;
    std::vector<std::pair<pid_t, int>> m_fresh;
};

// The process's name (as /proc/PID/comm has it) and its command line, blank-separated.
std::string NameOf(pid_t pid);
std::string CommandLineOf(pid_t pid);
// Whether the process's environment holds `entry` (NAME=VALUE).
bool HasInEnvironment(pid_t pid, const std::string& entry);
// How a wait status reads: "status 0", "signal 6 (Aborted)".
std::string DescribeStatus(int status);

}  // namespace chromvis::chaos
