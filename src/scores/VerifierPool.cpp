/*
 * Keeps a fixed set of child processes and talks to each over two pipes: a job line in, a verdict
 * line back. verify() takes an index from the free list, has that worker to itself until it puts
 * the index back, and replaces the process if anything went wrong. The mutex guards only the free
 * list, since a taken index already keeps other callers off its worker. start() fills that list
 * without the lock, so it must finish before the first verify().
 */
#include "scores/VerifierPool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace numora::scores {

VerifierPool::VerifierPool(Options options) : options_(std::move(options)) {}

VerifierPool::~VerifierPool() {
    // The end of its input is a worker's sign to leave, its scratch folder removed; one still
    // replaying a game gets until the grace runs out.
    for (Worker& w : workers_) {
        // Every input is closed before the first wait, so the workers wind down together and share
        // one grace period.
        if (w.in >= 0) close(w.in);
        w.in = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + options_.stopGrace;
    for (Worker& w : workers_) {
        while (w.pid > 0) {
            const pid_t done = waitpid(w.pid, nullptr, WNOHANG);
            // A reaped pid is cleared so that stop() does not signal a number the system may have
            // given to another process.
            if (done == w.pid || (done < 0 && errno != EINTR)) {
                w.pid = -1;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        stop(w);
    }
}

bool VerifierPool::start(std::string& error) {
    // Sized once, because verify() holds references into this vector outside the lock. An option
    // of 0 or less still gives one worker.
    workers_.resize(std::max(1, options_.workers));
    for (std::size_t i = 0; i < workers_.size(); ++i) {
        if (!spawn(workers_[i])) {
            error = "cannot start the verifier " + options_.program;
            return false;
        }
        free_.push_back(static_cast<int>(i));
    }
    return true;
}

bool VerifierPool::spawn(Worker& w) {
    int toChild[2], fromChild[2];
    // Close-on-exec keeps a worker from inheriting the pipes of the others: a stray copy of a
    // write end would hide the end of input from its reader. The dup2 copies in the child do not
    // carry the flag.
    if (pipe2(toChild, O_CLOEXEC) != 0) return false;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec: the server has threads.
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        struct rlimit mem = {options_.memoryLimitBytes, options_.memoryLimitBytes};
        setrlimit(RLIMIT_AS, &mem);
        struct rlimit core = {0, 0};
        setrlimit(RLIMIT_CORE, &core);
        char* argv[] = {const_cast<char*>(options_.program.c_str()), nullptr, nullptr, nullptr};
        if (!options_.scratchDir.empty()) {
            argv[1] = const_cast<char*>("--scratch-dir");
            argv[2] = const_cast<char*>(options_.scratchDir.c_str());
        }
        execv(options_.program.c_str(), argv);
        // Reached only when exec failed. _exit skips the exit handlers and stdio buffers copied
        // from the parent, which sees the failure later as the end of the worker's output.
        _exit(127);
    }
    close(toChild[0]);
    // If the parent kept this write end, a dead worker would never show as end of file in
    // verify().
    close(fromChild[1]);
    if (pid < 0) {
        close(toChild[1]);
        close(fromChild[0]);
        return false;
    }
    w.pid = pid;
    w.in = toChild[1];
    w.out = fromChild[0];
    w.buffered.clear();
    return true;
}

void VerifierPool::stop(Worker& w) {
    if (w.in >= 0) close(w.in);
    if (w.out >= 0) close(w.out);
    if (w.pid > 0) {
        kill(w.pid, SIGKILL);
        waitpid(w.pid, nullptr, 0);
    }
    w = Worker{};
}

Verdict VerifierPool::verify(const VerifyJob& job) {
    int index;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        available_.wait(lock, [this] { return !free_.empty(); });
        index = free_.back();
        free_.pop_back();
    }
    Worker& w = workers_[index];
    Verdict verdict;
    verdict.code = "verifier_failed";
    verdict.reason = "the server could not replay the game";
    // Counted from when a worker is in hand, so waiting for a free one does not use up the game's
    // time.
    const auto deadline = std::chrono::steady_clock::now() + options_.timeLimit;
    // A worker whose restart failed earlier has pid -1 and gets another try here.
    bool healthy = w.pid > 0 || spawn(w);
    if (healthy) {
        const std::string line = job.toLine() + "\n";
        std::size_t sent = 0;
        while (healthy && sent < line.size()) {
            const ssize_t n = write(w.in, line.data() + sent, line.size() - sent);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                healthy = false;
            else
                sent += static_cast<std::size_t>(n);
        }
    }
    bool answered = false;
    while (healthy && !answered) {
        // Looked for before the clock, so a whole line already read counts even at the deadline. A
        // verdict may come in several reads, which gather in the buffer.
        const std::size_t eol = w.buffered.find('\n');
        if (eol != std::string::npos) {
            answered = verdictFromLine(w.buffered.substr(0, eol), verdict);
            w.buffered.erase(0, eol + 1);
            if (!answered) healthy = false;
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            verdict.reason = "the game took longer to replay than the server allows";
            healthy = false;
            break;
        }
        pollfd p{w.out, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A poll that timed out goes round again, and the clock check above then sets the reason.
        if (ready <= 0) continue;
        char buf[65536];
        const ssize_t n = read(w.out, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            healthy = false;
            break;
        }
        w.buffered.append(buf, static_cast<std::size_t>(n));
    }
    // A worker that failed, or that is still busy with a game past its time, starts anew.
    if (!healthy) {
        stop(w);
        spawn(w);
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(index);
    }
    available_.notify_one();
    return verdict;
}

}  // namespace numora::scores
