// Second processes for the tests in the native build: the test program started again through
// /proc/self/exe with posix_spawn, its exit code read with waitpid.
#include "support/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

// The process behind a ChildProcess, with its exit status once it has been collected.
struct Spawned {
    pid_t pid;
    bool collected;
    int status;
};

bool collect(Spawned* child, bool block)
{
    if (!child->collected &&
        waitpid(child->pid, &child->status, block ? 0 : WNOHANG) == child->pid) {
        child->collected = true;
    }
    return child->collected;
}

}  // namespace

ChildProcess::~ChildProcess()
{
    auto child = static_cast<Spawned*>(process_);
    if (child) {
        if (!collect(child, false)) {
            kill(child->pid, SIGKILL);
            collect(child, true);
        }
        delete child;
    }
}

bool ChildProcess::start(const std::string& routine, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {"/proc/self/exe", "--child", routine};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(&word[0]);
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    int error = posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        fprintf(stderr, "posix_spawn of child routine %s failed: %s\n", routine.c_str(),
                strerror(error));
        return false;
    }
    process_ = new Spawned{pid, false, 0};
    return true;
}

int ChildProcess::wait(int milliseconds)
{
    auto child = static_cast<Spawned*>(process_);
    if (!child) {
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!collect(child, false)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child that a signal ended, a sanitizer's abort among them, counts as failed.
    return WIFEXITED(child->status) ? WEXITSTATUS(child->status) : 128 + WTERMSIG(child->status);
}

bool ChildProcess::running() const
{
    auto child = static_cast<Spawned*>(process_);
    return child && !collect(child, false);
}
