#pragma once
// Runs a program of the build through the shell and keeps its exit code and its output (standard
// output and standard error together).
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace fishtest {

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

inline ProgramRun runProgram(const std::string& commandLine) {
    ProgramRun r;
    FILE* p = popen((commandLine + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace fishtest
