#pragma once

// Runs the numora program built with the tests and reads what it wrote.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int run(const std::string& args, std::string* out = nullptr) {
    // One file per test process: CTest runs the tests of a program in parallel processes.
    const std::string log = testing::TempDir() + "numora-replay-out-" + std::to_string(::getpid()) + ".txt";
    const int status = std::system((std::string(NUMORA_PROGRAM) + " " + args + " >" + log + " 2>&1").c_str());
    if (out) *out = readFile(log);
    std::remove(log.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace e2e
