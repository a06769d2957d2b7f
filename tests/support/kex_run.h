// Runs the kex binary for a test and reads what it wrote: its output and
// status, and a telemetry log as columns by name.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace kex_run {

struct RUN {
    int status;         // exit status; -1 when it did not exit
    std::string out;    // standard output and error
};

// A shell command's output (standard error too) and exit status.
inline RUN shell(const std::string& command) {
    RUN r{-1, ""};
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// kex with `arguments` (shell words), cut after two minutes.
inline RUN run(const std::string& arguments) {
    return shell("timeout 120 '" + std::string(KEX_BINARY) + "' " + arguments);
}

struct LOG {
    std::map<std::string, size_t> column;
    std::vector<std::vector<double>> rows;
    double at(size_t row, const std::string& name) const { return rows.at(row).at(column.at(name)); }
};

inline LOG read_log(const std::string& path) {
    LOG log;
    std::ifstream in(path);
    std::string line, cell;
    if (!std::getline(in, line)) return log;
    std::stringstream names(line);
    for (size_t k = 0; std::getline(names, cell, ','); k++) log.column[cell] = k;
    while (std::getline(in, line)) {
        std::stringstream cells(line);
        std::vector<double> row;
        while (std::getline(cells, cell, ',')) row.push_back(strtod(cell.c_str(), nullptr));
        log.rows.push_back(row);
    }
    return log;
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace kex_run
