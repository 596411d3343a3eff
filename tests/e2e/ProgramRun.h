#pragma once

// Runs the numora program built with the tests and reads what it wrote.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline int run(const std::string& args, std::string* out = nullptr) {
    // One file per test process: CTest runs the cases of a program side by side.
    const std::string log = testing::TempDir() + "numora-run-out-" + std::to_string(::getpid()) + ".txt";
    const int status = std::system((std::string(NUMORA_PROGRAM) + " " + args + " >" + log + " 2>&1").c_str());
    if (out) *out = readFile(log);
    std::remove(log.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a run of the program left: how it ended and everything it wrote.
struct ProgramRun {
    int status = -1;     // exit status; -1 when it did not exit normally
    std::string output;  // stdout and stderr together
};

// `arg` as one word for the shell, whatever it holds.
inline std::string quoted(const std::string& arg) {
    std::string out = "'";
    for (char c : arg) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs `program` (the build's by default) with `args`, each one word. `environment`: what the env
// command takes before the program (VAR=value, -u VAR); `directory`: where it runs (here);
// `noInput`: its standard input is /dev/null.
inline ProgramRun runProgram(const std::vector<std::string>& args, const std::string& environment = "",
                             const std::string& program = NUMORA_PROGRAM, const std::string& directory = "",
                             bool noInput = false) {
    std::string command = (directory.empty() ? "" : "cd " + quoted(directory) + " && ") +
                          (environment.empty() ? "" : "env " + environment + " ") + quoted(program);
    for (const std::string& arg : args) command += " " + quoted(arg);
    command += " 2>&1";
    if (noInput) command += " </dev/null";
    ProgramRun run;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) run.output.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace e2e
