/*
 * Starts a child with posix_spawn, trades data with it over pipes until both its output streams
 * end, then waits for it and records its exit status or signal. One poll loop feeds the input and
 * drains the outputs together, because doing them in turn could leave parent and child each
 * blocked on a full pipe. Pipes owns the descriptors and marks a closed end -1, which the loop
 * also uses as its state.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The pipes between the test and the child; every end still open is
// closed when the run returns, however it returns.
struct Pipes {
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int in[2] = {-1, -1};
    ~Pipes() {
        for (int* pair : {out, err, in})
            for (int k = 0; k < 2; ++k) closeEnd(pair[k]);
    }
    static void closeEnd(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

// Spawns program with its standard streams on the pipes, in workDir; gives
// whether it started (glibc reports a failed chdir or exec here too).
bool spawn(const std::string& program, const std::vector<std::string>& args, const std::string& workDir,
           const Pipes& pipes, pid_t& child) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return false;
    if (pipes.in[0] >= 0)
        posix_spawn_file_actions_adddup2(&actions, pipes.in[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipes.out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipes.err[1], 2);
    // The child must not keep the original ends: holding the write end of its own input pipe, it
    // would never see end of file. Numbers 0 to 2 are spared, as they are its standard streams by
    // now.
    for (const int* pair : {pipes.out, pipes.err, pipes.in})
        for (int k = 0; k < 2; ++k)
            if (pair[k] > 2) posix_spawn_file_actions_addclose(&actions, pair[k]);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const int result = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, const std::string* pipeInput) {
    // Writing to a child that has stopped reading then fails with EPIPE instead of killing this
    // process; the setting outlasts the call.
    signal(SIGPIPE, SIG_IGN);
    ProcessResult result;
    Pipes pipes;
    if (pipe(pipes.out) != 0 || pipe(pipes.err) != 0) return result;
    if (pipeInput != nullptr && pipe(pipes.in) != 0) return result;
    pid_t child = 0;
    if (!spawn(program, args, workDir, pipes, child)) return result;
    // While the parent holds these write ends, the reads below never reach end of file.
    Pipes::closeEnd(pipes.out[1]);
    Pipes::closeEnd(pipes.err[1]);
    Pipes::closeEnd(pipes.in[0]);

    std::size_t written = 0;
    int& inFd = pipes.in[1];
    if (inFd >= 0) fcntl(inFd, F_SETFL, O_NONBLOCK);
    if (inFd >= 0 && pipeInput->empty()) Pipes::closeEnd(inFd);
    int& outFd = pipes.out[0];
    int& errFd = pipes.err[0];
    while (outFd >= 0 || errFd >= 0) {
        // poll skips negative descriptors and gives them revents 0, so closed ends can stay in the
        // array.
        pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) break;
        char chunk[4096];
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            ssize_t n = read(fds[k].fd, chunk, sizeof chunk);
            if (n <= 0) {
                Pipes::closeEnd(k == 0 ? outFd : errFd);
                continue;
            }
            (k == 0 ? result.out : result.err).append(chunk, static_cast<std::size_t>(n));
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            ssize_t n = write(inFd, pipeInput->data() + written, pipeInput->size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n < 0 || written == pipeInput->size()) Pipes::closeEnd(inFd);
        }
    }
    // A child that closed its outputs but still reads its input needs this end of file, or waitpid
    // would not return.
    Pipes::closeEnd(inFd);
    int status = 0;
    if (waitpid(child, &status, 0) != child) return result;
    result.started = true;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}
