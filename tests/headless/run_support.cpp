/*
 * Starts the program as a child process and turns what it prints and writes into strings and
 * lists. Printed text is split into lines and picked by kind; logs are found in the data folder,
 * read whole as bytes, then split into records. No state is kept between calls.
 */
#include "run_support.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "log/cp932.h"

namespace vx::test {

ChildResult RunVextrion(const std::vector<std::string>& args,
                        const std::vector<std::string>& environment) {
    std::vector<std::string> argv{kVextrion};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env{"TZ=UTC"};
    env.insert(env.end(), environment.begin(), environment.end());
    return RunChild(argv, env);
}

std::string ReadBytes(const std::string& path) {
    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

std::vector<std::string> LogFiles(const std::string& dataFolder) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    for (const fs::directory_entry& folder : fs::directory_iterator(dataFolder, ec)) {
        if (!folder.is_directory() || folder.path().filename().string().rfind("gc", 0) != 0)
            continue;
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path(), ec))
            if (file.path().extension() == ".txt") files.push_back(file.path().string());
    }
    // Directory iteration has no fixed order; callers need the sort to index the result.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> LogRecords(const std::string& logBytes) {
    std::vector<std::string> records;
    size_t start = 0;
    while (start < logBytes.size()) {
        const size_t zero = logBytes.find('\0', start);
        const size_t end = zero == std::string::npos ? logBytes.size() : zero;
        records.push_back(FromCp932(logBytes.substr(start, end - start)));
        // Steps past the zero byte: "a\0b\0" gives "a" and "b", with no empty entry after the last
        // zero.
        start = end + 1;
    }
    return records;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> LinesOfKind(const std::string& text, const std::string& kind) {
    std::vector<std::string> found;
    for (const std::string& line : Lines(text)) {
        const size_t blank = line.find(' ');
        // The blank after the kind is compared too, so "min" does not match "10:01:00 minute 1".
        if (blank != std::string::npos && line.compare(blank + 1, kind.size() + 1, kind + " ") == 0)
            found.push_back(line);
    }
    return found;
}

int SimulatorNumber() {
    const ChildResult list = RunVextrion({"--list-devices"});
    for (const std::string& line : Lines(list.out)) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos && line.substr(colon + 2) == "Simulated GM tube")
            return std::stoi(line.substr(0, colon));
    }
    return -1;
}

}  // namespace vx::test
