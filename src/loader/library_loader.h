#pragma once

#include <string>

namespace vx {

// The libraries a run may not need (sound, codecs, the broker's, the metrics', libcurl, SQLite)
// are not linked: each is opened by its soname on first use and its functions, by their own
// names, go into a table of pointers that lives for the rest of the run.

// A table's field for each function: `VX_..._FUNCTIONS(VX_LIBRARY_FIELD)`.
#define VX_LIBRARY_FIELD(name) decltype(&::name) name = nullptr;

// Global: its symbols serve the libraries it loads in turn (the sound server's message hooks).
enum class LibraryScope { Local, Global };

// The shared library `soname`, from the system's library path only; null with `error` naming
// `package` when it cannot be opened.
void* OpenSystemLibrary(const char* soname, const char* package, std::string* error,
                        LibraryScope scope = LibraryScope::Local);

// The function `name` of `handle`, or null with the name added to `missing` ("a, b").
void* FindLibraryFunction(void* handle, const char* name, std::string* missing);

// One field of `table` from `handle`, its name added to `missing` when lacking.
#define VX_FIND_LIBRARY_FUNCTION(name) \
    table.name =                       \
        reinterpret_cast<decltype(table.name)>(FindLibraryFunction(handle, #name, &missing));

// The filler of LoadLibrary for a table of the X-macro list `FUNCTIONS`: the missing names.
#define VX_LIBRARY_FILLER(Table, FUNCTIONS) \
    [](void* handle, Table& table) {        \
        std::string missing;                \
        FUNCTIONS(VX_FIND_LIBRARY_FUNCTION) \
        return missing;                     \
    }

// The init of a library that needs none.
inline constexpr auto kNoLibraryInit = [](const auto&) { return true; };

// A table loaded once: its functions, or why it cannot be had.
template <typename Table>
struct LoadedLibrary {
    Table table;
    bool ok = false;
    std::string error;
};

// "lacks a, b: is the package P too old?", for a library without every function of its table.
std::string LackingFunctions(const char* soname, const char* package, const std::string& missing);

// Opens `soname`, fills its table (`fill(handle, table)` returns the missing names) and runs
// `init(table)` once after a full load (false: it would not initialise).
template <typename Table, typename Fill, typename Init>
LoadedLibrary<Table> LoadLibrary(const char* soname, const char* package, Fill fill, Init init,
                                 LibraryScope scope = LibraryScope::Local) {
    LoadedLibrary<Table> l;
    void* handle = OpenSystemLibrary(soname, package, &l.error, scope);
    if (!handle) return l;
    if (const std::string missing = fill(handle, l.table); !missing.empty()) {
        l.error = LackingFunctions(soname, package, missing);
        return l;
    }
    l.ok = init(l.table);
    if (!l.ok) l.error = std::string(soname) + " would not initialise";
    return l;
}

// The loaded table, or null with its reason in `error`.
template <typename Table>
const Table* LoadedTable(const LoadedLibrary<Table>& l, std::string* error) {
    if (l.ok) return &l.table;
    if (error) *error = l.error;
    return nullptr;
}

}  // namespace vx
