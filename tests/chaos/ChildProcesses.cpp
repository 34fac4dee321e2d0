/*
 * Starts child processes with fork() and execve(), collects their ends with waitpid(), and reads
 * /proc to tell what a process is. Reap() is the one place that waits: it files each status both
 * in m_ended, looked up by pid, and in m_fresh, which TakeEnded() hands over and empties.
 * WaitForEnd() and Stop() poll through Reap(), so an end they notice still turns up in the next
 * TakeEnded().
 */
#include "ChildProcesses.h"

#include "tests/support/XClient.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace chromvis::chaos {
namespace {

// The path of `name` on the driver's own PATH, so that the child's PATH may differ.
std::string FindProgram(const std::string& name)
{
    if (name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    std::istringstream directories(path ? path : "/usr/bin:/bin");
    for (std::string directory; std::getline(directories, directory, ':');) {
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    // execve() does not search PATH, so a name found nowhere is tried relative to the current
    // directory, and the child exits with 127 if that fails.
    return name;
}

// The result points into the buffers of `strings`, which must stay alive and unchanged until
// execve(); the null entry ends the list there.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& each : strings) pointers.push_back(each.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildProcesses::ChildProcesses()
{
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) throw std::runtime_error("cannot become a child subreaper");
}

pid_t ChildProcesses::Start(const Launch& launch)
{
    std::vector<std::string> command = launch.command;
    std::vector<std::string> environment = launch.environment;
    // Strings and pointer lists are built before fork(): the driver has a watchdog thread, and a
    // child forked while another thread holds the heap's lock could hang in an allocation.
    command[0] = FindProgram(command[0]);
    const std::vector<char*> argv = Pointers(command);
    const std::vector<char*> envp = Pointers(environment);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid > 0) {
        // Done on both sides of the fork, so the group exists whichever process runs first.
        setpgid(pid, pid);
        m_ended.erase(pid);  // a number used before
        return pid;
    }
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, launch.deathSignal);
    // Checked after the death signal is armed: had the driver died before that, the signal would
    // never come, but the parent's pid would differ.
    if (getppid() != parent) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(launch.output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int err = open(launch.errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Comes after 0 to 2 are set, because one of the files just opened may itself sit at 3 and is
    // overwritten here.
    if (launch.passedFd >= 0) dup2(launch.passedFd, 3);
    for (int fd = launch.passedFd >= 0 ? 4 : 3; fd < 1024; ++fd) close(fd);
    // A signal mask survives execve(), so signals blocked in the driver would stay blocked in the
    // program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

void ChildProcesses::Reap()
{
    int status = 0;
    // WNOHANG gives 0 while the remaining children run and -1 when there are none; both end the
    // loop.
    for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
        m_ended[pid] = status;
        m_fresh.emplace_back(pid, status);
    }
}

std::vector<std::pair<pid_t, int>> ChildProcesses::TakeEnded()
{
    Reap();
    return std::exchange(m_fresh, {});
}

std::optional<int> ChildProcesses::EndedWith(pid_t pid) const
{
    const auto found = m_ended.find(pid);
    if (found == m_ended.end()) return std::nullopt;
    return found->second;
}

std::vector<pid_t> ChildProcesses::LivingChildren() const
{
    std::vector<pid_t> children;
    const pid_t self = getpid();
    DIR* proc = opendir("/proc");
    if (!proc) return children;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid ...: the name may hold blanks and brackets, so read after the last ")".
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        // From "412 (a) b) S 77 1" this keeps " S 77 1": state S, parent 77.
        std::istringstream rest(line.substr(close + 1));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        // A zombie has ended and only waits for Reap(), so it does not count as living.
        if (ppid == self && state != 'Z') children.push_back(pid_t(pid));
    }
    closedir(proc);
    return children;
}

bool ChildProcesses::WaitForEnd(pid_t pid, double deadlineMs)
{
    for (;;) {
        Reap();
        if (m_ended.count(pid)) return true;
        if (NowMs() >= deadlineMs) return false;
        usleep(5000);
    }
}

void ChildProcesses::Stop(pid_t pid, int graceMs)
{
    // Once a child is reaped, its pid may go to a stranger, so no signal is sent to one already in
    // m_ended.
    Reap();
    if (m_ended.count(pid)) return;
    kill(pid, SIGTERM);
    if (WaitForEnd(pid, NowMs() + graceMs)) return;
    kill(pid, SIGKILL);
    WaitForEnd(pid, NowMs() + 5000);
}

std::string NameOf(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string CommandLineOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    for (char& c : line)
        if (c == '\0') c = ' ';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

bool HasInEnvironment(pid_t pid, const std::string& entry)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    for (std::string each; std::getline(file, each, '\0');)
        if (each == entry) return true;
    return false;
}

std::string DescribeStatus(int status)
{
    // exit(1) arrives as wait status 256 and reads "status 1".
    if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "wait status " + std::to_string(status);
}

}  // namespace chromvis::chaos
