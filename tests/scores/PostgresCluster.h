#pragma once

// A PostgreSQL 15 server of the test's own: a new cluster in a temporary folder, run by an
// unprivileged user (nobody, when the test runs as root: the server refuses root), on a free
// port of 127.0.0.1, stopped and removed at the end.
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace scorestest {

inline int freePort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    return port;
}

class PostgresCluster {
  public:
    static constexpr const char* kBin = "/usr/lib/postgresql/15/bin/";

    PostgresCluster() {
        char pattern[] = "/tmp/numora-pg-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir_ = pattern;
        port_ = freePort();
        if (getuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || chown(dir_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return;
            as_ = "runuser -u nobody -- ";
        }
        const std::string data = dir_ + "/data";
        if (!sh(std::string(kBin) + "initdb -D " + data + " -A trust -U numora -E UTF8 --no-sync >" + dir_ +
                "/initdb.log 2>&1"))
            return;
        running_ = sh(std::string(kBin) + "pg_ctl -D " + data + " -l " + dir_ +
                      "/server.log -w -t 60 -o \"-k " + dir_ + " -p " + std::to_string(port_) +
                      " -c listen_addresses=127.0.0.1 -c max_connections=200\" start >/dev/null 2>&1");
    }
    ~PostgresCluster() {
        if (running_) sh(std::string(kBin) + "pg_ctl -D " + dir_ + "/data -m fast -w stop >/dev/null 2>&1");
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bool running() const { return running_; }
    std::string url() const { return "postgresql://numora@127.0.0.1:" + std::to_string(port_) + "/postgres"; }
    // A fresh database in the cluster, so each suite starts empty.
    std::string freshDatabase(const std::string& name) {
        sh(std::string(kBin) + "createdb -h 127.0.0.1 -p " + std::to_string(port_) + " -U numora " + name);
        return "postgresql://numora@127.0.0.1:" + std::to_string(port_) + "/" + name;
    }
    std::string logs() const { return dir_; }

  private:
    bool sh(const std::string& command) { return std::system((as_ + command).c_str()) == 0; }
    std::string dir_, as_;
    int port_ = 0;
    bool running_ = false;
};

// One server for a whole test program: started on first use, stopped when the program's tests
// have all run (a program that never asks starts none).
inline PostgresCluster*& sharedClusterSlot() {
    static PostgresCluster* cluster = nullptr;
    return cluster;
}
inline PostgresCluster& sharedCluster() {
    PostgresCluster*& cluster = sharedClusterSlot();
    if (!cluster) cluster = new PostgresCluster();
    return *cluster;
}
class SharedClusterStop : public testing::Environment {
  public:
    void TearDown() override {
        delete sharedClusterSlot();
        sharedClusterSlot() = nullptr;
    }
};
inline const testing::Environment* const kSharedClusterStop =
    testing::AddGlobalTestEnvironment(new SharedClusterStop);

// A new empty database on the shared server, named `name`.
inline std::string freshPostgresDatabase(const std::string& name) {
    EXPECT_TRUE(sharedCluster().running()) << "PostgreSQL did not start; see " << sharedCluster().logs();
    return sharedCluster().freshDatabase(name);
}

}  // namespace scorestest
