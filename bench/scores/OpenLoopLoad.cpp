/*
 * Sends one fixed HTTP request at a constant rate over loopback connections and measures each
 * answer from the moment its request was due, not from when it was written. Request i has a due
 * time fixed by its number, and the connections divide the numbers among themselves, so a slow
 * server delays requests without thinning the schedule. Each thread runs a Worker that owns its
 * share of the connections, an epoll set and a timer, and fills its own result; the results are
 * merged once the threads have been joined, so nothing needs a lock.
 */
#include "OpenLoopLoad.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

namespace numora::scoresbench {

namespace {

// The same clock as the workers' timers, so a due time can be given to timerfd as it is.
int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    // Requests go out whole at once, as a browser's would.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Made non-blocking only after the connect, so a descriptor returned from here is already
    // connected.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// One answer at the front of `in`: its length and status once it is all there, else 0.
std::size_t wholeAnswer(const std::string& in, int& status, bool& closes) {
    const std::size_t end = in.find("\r\n\r\n");
    if (end == std::string::npos) return 0;
    // Keeps the line end of the last header, so that the search for "connection: close" with its
    // line end also finds it in last place.
    std::string head = in.substr(0, end + 2);
    for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    status = head.size() > 12 && head.compare(0, 5, "http/") == 0 ? std::atoi(head.c_str() + 9) : 0;
    std::size_t length = 0;
    const std::size_t at = head.find("\r\ncontent-length:");
    // 17 is the length of the text searched for, line end included. Without the header the length
    // stays 0 and the answer ends with its head.
    if (at != std::string::npos) length = std::strtoul(head.c_str() + at + 17, nullptr, 10);
    closes = head.find("\r\nconnection: close\r\n") != std::string::npos;
    const std::size_t whole = end + 4 + length;
    return in.size() >= whole ? whole : 0;
}

// Connection k of N sends requests k, k + N, k + 2N and so on: with 64, connection 3 has 3, 67,
// 131. It has one request out at a time, so next advances by N only when that one is answered or
// lost.
struct Connection {
    int fd = -1;
    uint64_t next = 0;      // the schedule's number of its next request (or the one in flight)
    bool busy = false;      // a request is out, its answer not all in
    int64_t dueAt = 0;      // the request in flight: when it was due
    int64_t freeSince = 0;  // when its last answer came
    std::string in;
    std::size_t unsent = 0;  // bytes of the request in flight still to write
    bool watchingWrites = false;
};

class Worker {
  public:
    Worker(const OpenLoopLoad::Options& o, int64_t start, std::vector<Connection> conns)
        : o_(o), start_(start), conns_(std::move(conns)) {
        // The spacing of the whole schedule, not of this worker's share. At 1 500 a second, with 1
        // s of warm-up and 10 s counted, last_ is 16 500 and the requests are 0 to 16 499.
        interval_ = 1e9 / o.rate;
        countFrom_ = start + static_cast<int64_t>(o.warmupSeconds * 1e9);
        end_ = countFrom_ + static_cast<int64_t>(o.seconds * 1e9);
        // The first request due at or past the end is not sent.
        last_ = static_cast<uint64_t>(std::ceil((o.warmupSeconds + o.seconds) * o.rate));
    }

    // Each pass sends what is due, finds the next due time and sleeps until that time or until a
    // socket is ready. It ends when no connection has work left or the time for late answers is
    // over.
    void run() {
        prctl(PR_SET_TIMERSLACK, 1000UL);  // wake within a microsecond of a due time, not 50
        ep_ = epoll_create1(EPOLL_CLOEXEC);
        timer_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.u32 = kTimer;
        epoll_ctl(ep_, EPOLL_CTL_ADD, timer_, &ev);
        for (std::size_t i = 0; i < conns_.size(); ++i) watch(static_cast<uint32_t>(i), EPOLL_CTL_ADD, false);
        const int64_t giveUp = end_ + static_cast<int64_t>(o_.drainSeconds * 1e9);
        epoll_event events[64];
        for (;;) {
            const int64_t now = nowNs();
            int64_t nextDue = std::numeric_limits<int64_t>::max();
            bool working = false;
            for (std::size_t i = 0; i < conns_.size(); ++i) {
                Connection& c = conns_[i];
                if (c.fd < 0) {
                    // A connection that could not be made again: what it should have sent failed.
                    for (; c.next < last_; c.next += static_cast<uint64_t>(o_.connections))
                        if (counted(dueOf(c.next))) {
                            ++counted_;
                            ++result.errors;
                        }
                    // next is now past the schedule, so later passes count nothing twice, and
                    // working is left alone so that a dead connection does not keep the loop
                    // going.
                    continue;
                }
                if (c.busy) {
                    // The next request may fall due meanwhile; it goes out late but keeps its due
                    // time. Due at 100 ms, sent at 130 and answered at 135, it has a latency of 35
                    // ms, not 5.
                    working = true;
                    continue;
                }
                if (c.next >= last_) continue;
                working = true;
                const int64_t due = dueOf(c.next);
                if (due <= now)
                    send(static_cast<uint32_t>(i), due, now);
                else
                    nextDue = std::min(nextDue, due);
            }
            if (!working) break;
            if (now >= giveUp) {
                // Out of time: the request in flight and those never sent are unanswered.
                const auto step = static_cast<uint64_t>(o_.connections);
                for (Connection& c : conns_) {
                    // send() already added this one to counted_, so only the requests after it are
                    // added below.
                    if (c.busy && counted(c.dueAt)) ++result.unanswered;
                    for (uint64_t i = c.busy ? c.next + step : c.next; i < last_; i += step)
                        if (counted(dueOf(i))) {
                            ++counted_;
                            ++result.unanswered;
                        }
                }
                break;
            }
            // The timer is set again only for an earlier due time (a wake-up with nothing due
            // costs one pass over the connections).
            if (nextDue != std::numeric_limits<int64_t>::max() && (nextDue < armedFor_ || armedFor_ <= now)) {
                armedFor_ = nextDue;
                itimerspec at{};
                at.it_value.tv_sec = nextDue / 1000000000;
                at.it_value.tv_nsec = nextDue % 1000000000;
                // An absolute time that has passed by now fires at once, so a due time reached
                // since the top of the loop is not missed.
                timerfd_settime(timer_, TFD_TIMER_ABSTIME, &at, nullptr);
            }
            // Rounded up and at least 1 ms, so the loop wakes to give up even when the server
            // stays silent.
            const int timeoutMs = static_cast<int>(std::max<int64_t>(1, (giveUp - now) / 1000000 + 1));
            const int n = epoll_wait(ep_, events, 64, timeoutMs);
            for (int k = 0; k < n; ++k) {
                const uint32_t id = events[k].data.u32;
                if (id == kTimer) {
                    // The read clears the timer's readiness; without it epoll would report the
                    // timer again at once. The sending is done by the next pass.
                    uint64_t expirations;
                    [[maybe_unused]] ssize_t r = read(timer_, &expirations, sizeof expirations);
                    continue;
                }
                if (events[k].events & EPOLLOUT) writeRest(id);
                if (events[k].events & (EPOLLIN | EPOLLERR | EPOLLHUP)) readAnswers(id);
            }
        }
        for (Connection& c : conns_)
            if (c.fd >= 0) close(c.fd);
        close(timer_);
        close(ep_);
        result.due = counted_;
    }

    // Written by this worker's thread alone and read by OpenLoopLoad::run() after the join.
    OpenLoopLoad::Result result;

  private:
    static constexpr uint32_t kTimer = 0xffffffffu;

    // Multiplied out from the number, not added up step by step, so rounding does not pile up over
    // a long run.
    int64_t dueOf(uint64_t i) const {
        return start_ + static_cast<int64_t>(static_cast<double>(i) * interval_);
    }
    bool counted(int64_t due) const { return due >= countFrom_ && due < end_; }

    // Writability is watched only while part of a request is unsent: an idle socket is nearly
    // always writable and would wake the loop without end.
    void watch(uint32_t id, int op, bool writable) {
        conns_[id].watchingWrites = writable;
        epoll_event ev{};
        ev.events = EPOLLIN | (writable ? EPOLLOUT : 0u);
        ev.data.u32 = id;
        epoll_ctl(ep_, op, conns_[id].fd, &ev);
    }

    void send(uint32_t id, int64_t due, int64_t now) {
        Connection& c = conns_[id];
        if (counted(due)) {
            ++counted_;
            // Only the generator's own lateness: a connection still waiting for its last answer
            // is the server's.
            if (c.freeSince <= due) result.generatorLag.record(now - due);
        }
        // Set before the write, because broken() looks at busy to tell whether a request was lost.
        c.busy = true;
        c.dueAt = due;
        c.unsent = o_.request.size();
        writeRest(id);
    }

    void writeRest(uint32_t id) {
        Connection& c = conns_[id];
        if (c.unsent == 0) return;
        const char* from = o_.request.data() + (o_.request.size() - c.unsent);
        // MSG_NOSIGNAL turns a write to a closed connection into an error handled here, where
        // SIGPIPE would end the process. A full socket buffer is no error: the rest waits for
        // EPOLLOUT.
        const ssize_t n = ::send(c.fd, from, c.unsent, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return broken(id);
        if (n > 0) c.unsent -= static_cast<std::size_t>(n);
        if (c.watchingWrites != (c.unsent > 0)) watch(id, EPOLL_CTL_MOD, c.unsent > 0);
    }

    void readAnswers(uint32_t id) {
        Connection& c = conns_[id];
        char buf[16384];
        for (;;) {
            const ssize_t n = read(c.fd, buf, sizeof buf);
            if (n > 0) {
                c.in.append(buf, static_cast<std::size_t>(n));
                // A short read took all there was; epoll says when more comes.
                if (static_cast<std::size_t>(n) < sizeof buf) break;
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            // Closed or failed: what is in is all there will be.
            takeAnswer(id);
            // An answer that was whole before the close has been taken by now, so broken() finds
            // no request in flight and counts no error.
            return broken(id);
        }
        takeAnswer(id);
    }

    void takeAnswer(uint32_t id) {
        Connection& c = conns_[id];
        int status = 0;
        bool closes = false;
        const std::size_t whole = c.busy ? wholeAnswer(c.in, status, closes) : 0;
        if (whole == 0) return;
        const int64_t now = nowNs();
        c.in.erase(0, whole);
        c.busy = false;
        c.freeSince = now;
        ++result.answeredInAll;
        // The warm-up's too (at negative times), to see a stall at the start.
        if (o_.keepSlowerThanNs > 0 && now - c.dueAt > o_.keepSlowerThanNs && result.slow.size() < 100000)
            result.slow.push_back({static_cast<int>(c.next % static_cast<uint64_t>(o_.connections)),
                                   static_cast<double>(c.dueAt - countFrom_) * 1e-9,
                                   static_cast<double>(now - c.dueAt) * 1e-9});
        // Decided by the due time, so an answer that comes after the end still counts if its
        // request was due inside the window. Answers with other statuses than 200 go into the
        // latencies too.
        if (counted(c.dueAt)) {
            result.latency.record(now - c.dueAt);
            result.lastAnswerNs = std::max(result.lastAnswerNs, now);

            if (status == 200)
                ++result.answered;
            else
                ++result.errors;
        }
        c.next += static_cast<uint64_t>(o_.connections);
        if (closes) reconnect(id);
    }

    // A connection the server closed or broke: a request in flight is an error; then a new one.
    void broken(uint32_t id) {
        Connection& c = conns_[id];
        if (c.busy) {
            // Only the error is added, as send() has already counted the request as due.
            if (counted(c.dueAt)) ++result.errors;
            c.busy = false;
            c.freeSince = nowNs();
            c.next += static_cast<uint64_t>(o_.connections);
        }
        reconnect(id);
    }

    // Connects while blocking, so this worker's other connections wait meanwhile. If it fails, fd
    // stays -1 and run() counts the connection's remaining requests as errors.
    void reconnect(uint32_t id) {
        Connection& c = conns_[id];
        epoll_ctl(ep_, EPOLL_CTL_DEL, c.fd, nullptr);
        close(c.fd);
        // Part of an answer from the old connection must not stand before the first answer of the
        // new one.
        c.in.clear();
        c.unsent = 0;
        c.fd = connectTo(o_.port);
        if (c.fd >= 0) watch(id, EPOLL_CTL_ADD, false);
    }

    // A reference, so the options must outlive the worker; OpenLoopLoad::run() joins the threads
    // before it returns.
    const OpenLoopLoad::Options& o_;
    int64_t start_, countFrom_ = 0, end_ = 0;
    double interval_ = 0;
    uint64_t last_ = 0, counted_ = 0;
    std::vector<Connection> conns_;
    int ep_ = -1, timer_ = -1;
    // The time the timer was last set for. Starting at 0, it counts as past, so the first due time
    // sets the timer.
    int64_t armedFor_ = 0;
};

// User and system time of all threads in the process, so it is read before the workers start and
// after they end.
double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

OpenLoopLoad::Result OpenLoopLoad::run(const Options& o) {
    Result out;
    if (o.connections < 1 || o.threads < 1 || o.rate <= 0) {
        out.failure = "bad options";
        return out;
    }
    // No more threads than connections, so no worker is left without one.
    const int threads = std::min(o.threads, o.connections);
    // Every connection is open before the schedule starts.
    std::vector<std::vector<Connection>> shares(static_cast<std::size_t>(threads));
    for (int k = 0; k < o.connections; ++k) {
        Connection c;
        c.fd = connectTo(o.port);
        if (c.fd < 0) {
            out.failure = "cannot connect to 127.0.0.1:" + std::to_string(o.port);
            for (auto& share : shares)
                for (Connection& open : share) close(open.fd);
            return out;
        }
        c.next = static_cast<uint64_t>(k);
        shares[static_cast<std::size_t>(k % threads)].push_back(std::move(c));
    }
    const double cpuBefore = processCpuSeconds();
    // 20 ms ahead, to let the threads start before request 0 is due.
    const int64_t start = nowNs() + 20000000;
    std::vector<std::unique_ptr<Worker>> workers;
    for (auto& share : shares) workers.push_back(std::make_unique<Worker>(o, start, std::move(share)));
    std::vector<std::thread> running;
    // Each thread holds a reference to an element of workers, which must not grow while they run.
    for (auto& w : workers) running.emplace_back([&w] { w->run(); });
    for (std::thread& t : running) t.join();
    for (auto& w : workers) {
        const Result& r = w->result;
        out.latency.merge(r.latency);
        out.generatorLag.merge(r.generatorLag);
        out.due += r.due;
        out.answered += r.answered;
        out.errors += r.errors;
        out.unanswered += r.unanswered;
        out.answeredInAll += r.answeredInAll;
        out.lastAnswerNs = std::max(out.lastAnswerNs, r.lastAnswerNs);
        out.slow.insert(out.slow.end(), r.slow.begin(), r.slow.end());
    }
    out.seconds = o.seconds;
    const int64_t countFrom = start + static_cast<int64_t>(o.warmupSeconds * 1e9);
    // With no counted answer lastAnswerNs is 0 and the difference is negative, so the larger value
    // falls back to the planned seconds.
    out.answeringSeconds = std::max(o.seconds, static_cast<double>(out.lastAnswerNs - countFrom) * 1e-9);
    out.generatorCpuSeconds = processCpuSeconds() - cpuBefore;
    return out;
}

}  // namespace numora::scoresbench
