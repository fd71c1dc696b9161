#pragma once

#include <string>

namespace vx {

// What decides where the log folder and the settings file go.
struct DataFolderInputs {
    std::string dataDirOption;  // --data-dir, empty when not given
    std::string programFolder;  // the folder of `vextrion`, ending in "/"
    bool installed = false;     // an installed tree, not a build folder
    bool programFolderWritable = false;
    std::string xdgDataHome;  // $XDG_DATA_HOME, empty when unset
    std::string home;         // $HOME (or the password entry's home), empty when unknown
};

enum class DataFolderSource { Option, ProgramFolder, UserData, None };

struct DataFolderChoice {
    DataFolderSource source = DataFolderSource::None;
    std::string folder;  // ending in "/" (the option as given, without one added)
};

// --data-dir wins; a build folder that can be written keeps its files beside the program; an
// installed program, or one whose folder cannot be written, uses $XDG_DATA_HOME/vextrion
// (~/.local/share/vextrion when unset or not absolute, as the XDG rules say).
DataFolderChoice ChooseDataFolder(const DataFolderInputs& in);

// The inputs for the running program, read from its environment and its folder.
DataFolderInputs DataFolderInputsNow(const std::string& dataDirOption,
                                     const std::string& programFolder, bool installed);

// Makes the user data folder (and its parents, 0700 as the XDG rules ask) when missing; it must
// then be a folder the user owns. Empty on success, otherwise why not.
std::string MakeUserDataFolder(const std::string& folder);

struct ProgramPlaces;

// The folder the program keeps its files in when --data-dir is not given, made when it is the
// user data folder; empty (and `error` set) when there is none.
std::string DefaultDataFolder(const ProgramPlaces& places, std::string* error);

// The one rule of both front ends: the folder a run keeps its files in, absolute and ending in
// "/": --data-dir (made with its parents when missing), else DefaultDataFolder. Empty, with
// `error` set, when there is none.
std::string RunDataFolder(const std::string& dataDirOption, const ProgramPlaces& places,
                          std::string* error);

// The lines --help gives about where files go.
std::string DataFolderHelpText();

}  // namespace vx
