/*
 * Runs a program as a child process, learns its port from the first line it prints, and later ends
 * it or measures its processor time. start() forks with the child's standard output on a pipe and
 * blocks until a line or the end of the output arrives, then leaves the outcome in pid_ and port_.
 * stop() sets pid_ back to -1, so a second call, such as the destructor's, does nothing.
 * cpuSeconds() looks the child up by pid_, so it has to be called before stop().
 */
#include "ServiceProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace numora::scoresbench {

bool ServiceProcess::start(const std::string& program, const std::vector<std::string>& args,
                           std::string& error) {
    int out[2];
    if (pipe(out) != 0) {
        error = "no pipe";
        return false;
    }
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<std::string> all = {program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // These pointers lead into the strings of `all`, which must not change from here until
        // execv.
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. The parent then reads an empty line and takes the path
        // without a marker.
        _exit(127);
    }
    // While the parent held this write end, read() would never see the end of the output of a
    // child that died silently.
    close(out[1]);
    if (pid_ < 0) {
        close(out[0]);
        error = "cannot fork";
        return false;
    }
    // The one ready line names the port: "numora-scores: ready on http://127.0.0.1:PORT (...)".
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const std::string marker = "ready on http://127.0.0.1:";
    const std::size_t at = line.find(marker);
    if (at == std::string::npos) {
        error = "numora-scores did not start: " + line;
        stop();
        return false;
    }
    port_ = std::stoi(line.substr(at + marker.size()));
    return true;
}

int ServiceProcess::stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by a signal gives 128 plus its number: 15 (SIGTERM) gives 143.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

double ServiceProcess::cpuSeconds() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), {});
    // Past the program's name (in parentheses, which may hold spaces): fields 3 on; utime and
    // stime are fields 14 and 15, in clock ticks.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

}  // namespace numora::scoresbench
