// Running qd-inspect from the tests: a subcommand run through the shell,
// its exit code and its tab-separated output lines.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "TestFiles.h"

inline const std::filesystem::path kInspect = std::filesystem::path(QD_BINARY_DIR) / "bin" / "qd-inspect";

struct Inspection {
    int exitCode = -1;
    // The tab-separated fields of each line.
    std::vector<std::vector<std::string>> lines;
};

// `qd-inspect SUBCOMMAND ARGUMENTS...`, its output kept in `folder`/out
// and its errors dropped.
inline Inspection runInspector(const std::string& subcommand, const std::vector<std::string>& arguments,
                               const std::filesystem::path& folder) {
    std::string command = shellQuoted(kInspect.string()) + " " + subcommand;
    for (const std::string& argument : arguments) command += " " + shellQuoted(argument);
    const std::filesystem::path output = folder / "out";
    const int status = std::system((command + " >" + shellQuoted(output.string()) + " 2>/dev/null").c_str());
    Inspection inspection;
    inspection.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream text(readFile(output));
    for (std::string line; std::getline(text, line);) {
        std::vector<std::string> fields;
        std::istringstream columns(line);
        for (std::string field; std::getline(columns, field, '\t');) fields.push_back(field);
        inspection.lines.push_back(fields);
    }
    return inspection;
}
