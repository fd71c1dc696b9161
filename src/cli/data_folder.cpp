/*
 * Settles which folder a run keeps its logs and settings in, and creates it when needed.
 * RunDataFolder is the way in: a folder given by option is made and turned into an absolute path,
 * otherwise DefaultDataFolder collects the facts with DataFolderInputsNow, lets ChooseDataFolder
 * decide and makes the user's data folder if that was the choice. The functions that make folders
 * return an empty string for success and the reason otherwise; the two that pick the folder return
 * it with a trailing "/", or return nothing and set `*error`.
 */
#include "cli/data_folder.h"

#include "cli/program_places.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vx {

namespace {

std::string WithSlash(std::string folder) {
    // An empty name stays empty: a slash added to it would turn "no folder" into the root folder.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

// The first match wins: the option, the program's folder, $XDG_DATA_HOME, then the home folder. It
// works from `in` alone and asks the system nothing, so the result depends only on the values
// passed in.
DataFolderChoice ChooseDataFolder(const DataFolderInputs& in) {
    if (!in.dataDirOption.empty()) return {DataFolderSource::Option, in.dataDirOption};
    if (!in.installed && in.programFolderWritable && !in.programFolder.empty())
        return {DataFolderSource::ProgramFolder, WithSlash(in.programFolder)};
    // A relative $XDG_DATA_HOME is to be ignored.
    if (!in.xdgDataHome.empty() && in.xdgDataHome[0] == '/')
        return {DataFolderSource::UserData, WithSlash(in.xdgDataHome) + "vextrion/"};
    // A home of "/home/user" gives "/home/user/.local/share/vextrion/". A relative home is passed
    // over like a relative $XDG_DATA_HOME, since it would depend on the current folder.
    if (!in.home.empty() && in.home[0] == '/')
        return {DataFolderSource::UserData, WithSlash(in.home) + ".local/share/vextrion/"};
    return {};
}

DataFolderInputs DataFolderInputsNow(const std::string& dataDirOption,
                                     const std::string& programFolder, bool installed) {
    DataFolderInputs in;
    in.dataDirOption = dataDirOption;
    in.programFolder = programFolder;
    in.installed = installed;
    // Creating a file in a folder takes both write and search permission, hence the two flags.
    in.programFolderWritable =
        !programFolder.empty() && ::access(programFolder.c_str(), W_OK | X_OK) == 0;
    if (const char* xdg = std::getenv("XDG_DATA_HOME")) in.xdgDataHome = xdg;
    // An unset and an empty HOME are treated alike: the password database is asked instead.
    if (const char* home = std::getenv("HOME"); home && *home) {
        in.home = home;
    } else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) {
        in.home = pw->pw_dir;
    }
    return in;
}

// Makes `folder` and its missing parents with `mode`, as `mkdir -p` does; empty on success.
static std::string MakeFolders(std::string folder, mode_t mode) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Each turn makes one more level: for "/a/b" the paths are "/a", then "/a/b". Searching from
    // `at + 1` steps over the slash that ended the previous level.
    for (size_t at = 0; at < folder.size();) {
        size_t slash = folder.find('/', at + 1);
        if (slash == std::string::npos) slash = folder.size();
        const std::string path = folder.substr(0, slash);
        at = slash;
        if (path.empty() || path == "/") continue;
        // An existing entry is no failure, but it may be a plain file; the stat after the loop
        // finds that out for the last level.
        if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
            return path + ": " + std::strerror(errno);
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return folder + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
    return {};
}

std::string MakeUserDataFolder(const std::string& wanted) {
    std::string folder = wanted;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // Mode 0700 keeps new folders private to the user, missing parents included. Folders that
    // already exist keep their mode.
    if (std::string why = MakeFolders(folder, 0700); !why.empty()) return why;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return folder + ": " + std::strerror(errno);
    // Someone else's folder in the way is not where this user's measurements go.
    if (st.st_uid != ::getuid()) return folder + " belongs to another user";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return folder + ": " + std::strerror(errno);
    return {};
}

std::string DefaultDataFolder(const ProgramPlaces& places, std::string* error) {
    const DataFolderChoice choice =
        ChooseDataFolder(DataFolderInputsNow({}, places.programFolder, places.installed));
    // The program's folder was found writable when the inputs were gathered, so nothing has to be
    // made for it. The option is passed as empty above, so `default` means that no usable place
    // was found.
    switch (choice.source) {
        case DataFolderSource::ProgramFolder:
            return choice.folder;
        case DataFolderSource::UserData:
            if (std::string why = MakeUserDataFolder(choice.folder); !why.empty()) {
                *error = "cannot make the data folder " + why;
                return {};
            }
            return choice.folder;
        default:
            *error =
                "no folder for the log and the settings: set HOME or XDG_DATA_HOME, or "
                "give --data-dir";
            return {};
    }
}

std::string RunDataFolder(const std::string& dataDirOption, const ProgramPlaces& places,
                          std::string* error) {
    if (dataDirOption.empty()) {
        if (places.programFolder.empty()) {
            *error = "the program's own folder cannot be found";
            return {};
        }
        return DefaultDataFolder(places, error);
    }
    // Here the user named the place, so the usual 0777 less the umask applies, and the owner is
    // not checked as it is for the user data folder.
    if (std::string why = MakeFolders(dataDirOption, 0777); !why.empty()) {
        *error = "data folder \"" + dataDirOption + "\": " + why;
        return {};
    }
    // Absolute, as the program's folder is: the settings file records the log folder's path.
    char* real = ::realpath(dataDirOption.c_str(), nullptr);
    // realpath allocates its result, which is copied before it is freed. When it fails, the path
    // is used as typed, and freeing the null pointer does nothing.
    std::string folder = real ? real : dataDirOption;
    std::free(real);
    return WithSlash(folder);
}

// This text describes the order in ChooseDataFolder and has to change along with it.
std::string DataFolderHelpText() {
    return "Files: the log folders (gcYYYYMMDD) and the settings file (<device>.ini) go beside\n"
           "the program when it runs from its build folder; an installed program, or one\n"
           "whose folder cannot be written, keeps them in $XDG_DATA_HOME/vextrion\n"
           "(~/.local/share/vextrion), made on first use. --data-dir DIR puts them in DIR\n"
           "(made when missing).\n";
}

}  // namespace vx
