#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vx::fuzz {

// A folder of the fuzzer's own for the files an input makes, in memory (/dev/shm) when it can
// be (or in $VX_FUZZ_TMP): the log writer and the settings save sync every write. Emptied between
// inputs.
class FuzzFolder {
  public:
    FuzzFolder() {
        const char* base = std::getenv("VX_FUZZ_TMP");
        if (!base) base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
        std::string pattern = std::string(base ? base : "/tmp") + "/vx-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        path_ = pattern + "/";
    }
    ~FuzzFolder() {
        Empty();
        rmdir(path_.c_str());
    }
    FuzzFolder(const FuzzFolder&) = delete;
    FuzzFolder& operator=(const FuzzFolder&) = delete;

    // With its trailing "/".
    const std::string& path() const { return path_; }

    // Removes everything inside, one level of sub-folders included (the dated log folder).
    void Empty() const { EmptyFolder(path_); }

  private:
    static void EmptyFolder(const std::string& folder) {
        DIR* dir = opendir(folder.c_str());
        if (!dir) return;
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string full = folder + name;
            if (unlink(full.c_str()) != 0) {
                EmptyFolder(full + "/");
                rmdir(full.c_str());
            }
        }
        closedir(dir);
    }

    std::string path_;
};

}  // namespace vx::fuzz
