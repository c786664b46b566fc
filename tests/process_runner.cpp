/*
 * Starts a child with fork and execv, its standard streams on pipes, and drains both outputs in
 * one poll loop while feeding it input. Only when both outputs have reached end of file does it
 * wait for the child and turn the wait status into a result.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace {

void closeIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

}  // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& workDir, const std::string* pipeInput) {
    signal(SIGPIPE, SIG_IGN);
    int outPipe[2], errPipe[2], inPipe[2] = {-1, -1};
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return {};
    if (pipeInput != nullptr && pipe(inPipe) != 0) return {};

    pid_t child = fork();
    if (child == 0) {
        int in = pipeInput != nullptr ? inPipe[0] : open("/dev/null", O_RDONLY);
        dup2(in, 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        // The child must drop its copy of the input pipe's write end, or it would never read end
        // of file on its own standard input.
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1], in})
            if (fd > 2) close(fd);
        if (chdir(workDir.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    closeIfOpen(outPipe[1]);
    closeIfOpen(errPipe[1]);
    closeIfOpen(inPipe[0]);

    ProcessResult result;
    std::size_t written = 0;
    int inFd = inPipe[1];
    // A blocking write of input larger than the pipe holds could stall here while the child stalls
    // on a full output pipe.
    if (inFd >= 0) fcntl(inFd, F_SETFL, O_NONBLOCK);
    if (inFd >= 0 && pipeInput->empty()) closeIfOpen(inFd);
    int outFd = outPipe[0], errFd = errPipe[0];
    // Closed descriptors are -1, which poll skips, so each stream leaves the loop by itself;
    // unsent input does not keep it running.
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
        if (poll(fds, 3, -1) < 0) break;
        char chunk[4096];
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            ssize_t n = read(fds[k].fd, chunk, sizeof chunk);
            if (n <= 0) {
                closeIfOpen(k == 0 ? outFd : errFd);
                continue;
            }
            (k == 0 ? result.out : result.err).append(chunk, static_cast<std::size_t>(n));
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            ssize_t n = write(inFd, pipeInput->data() + written, pipeInput->size() - written);
            if (n > 0) written += static_cast<std::size_t>(n);
            if (n < 0 || written == pipeInput->size()) closeIfOpen(inFd);
        }
    }
    closeIfOpen(inFd);
    int status = 0;
    waitpid(child, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
