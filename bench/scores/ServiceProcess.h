#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace numora::scoresbench {

// The real numora-scores as a child process on 127.0.0.1 and a free port: started, waited for
// until it prints that it is ready, and stopped with SIGTERM.
class ServiceProcess {
  public:
    ServiceProcess() = default;
    ~ServiceProcess() { stop(); }
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    // False (with `error`) when it did not start or did not say it was ready.
    bool start(const std::string& program, const std::vector<std::string>& args, std::string& error);
    // SIGTERM and its exit status (0: stopped cleanly; -1: not running).
    int stop();
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Its CPU time so far, user and system, in seconds (from /proc).
    double cpuSeconds() const;

  private:
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace numora::scoresbench
