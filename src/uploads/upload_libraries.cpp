#include "uploads/upload_libraries.h"

#include <dlfcn.h>

#include "fleet/fleet_libraries.h"

namespace vx {

namespace {

template <typename Table>
struct Loaded {
    Table table;
    bool ok = false;
    std::string error;
};

template <typename Function>
void Find(void* handle, const char* name, Function* function, std::string* missing) {
    *function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!*function) *missing += missing->empty() ? std::string(name) : std::string(", ") + name;
}

#define VX_FIND(name) Find(handle, #name, &l.table.name, &missing);

// The library's table, or the reason it cannot be had; `init` runs once after a full load.
template <typename Table, typename Fill, typename Init>
Loaded<Table> LoadTable(const char* soname, const char* package, Fill fill, Init init) {
    Loaded<Table> l;
    void* handle = OpenSystemLibrary(soname, package, &l.error);
    if (!handle) return l;
    const std::string missing = fill(handle, l.table);
    if (!missing.empty()) {
        l.error =
            std::string(soname) + " lacks " + missing + ": is the package " + package + " too old?";
        return l;
    }
    l.ok = init(l.table);
    if (!l.ok) l.error = std::string(soname) + " would not initialise";
    return l;
}

const Loaded<CurlLibrary>& CurlLoaded() {
    static const Loaded<CurlLibrary> loaded = LoadTable<CurlLibrary>(
        kCurlSoname, kCurlPackage,
        [](void* handle, CurlLibrary& table) {
            Loaded<CurlLibrary> l;
            std::string missing;
            VX_CURL_FUNCTIONS(VX_FIND)
            table = l.table;
            return missing;
        },
        // Once, before any other thread uses it: its global state is not thread-safe to set up.
        [](const CurlLibrary& c) { return c.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return loaded;
}

const Loaded<SqliteLibrary>& SqliteLoaded() {
    static const Loaded<SqliteLibrary> loaded = LoadTable<SqliteLibrary>(
        kSqliteSoname, kSqlitePackage,
        [](void* handle, SqliteLibrary& table) {
            Loaded<SqliteLibrary> l;
            std::string missing;
            VX_SQLITE_FUNCTIONS(VX_FIND)
            table = l.table;
            return missing;
        },
        [](const SqliteLibrary&) { return true; });
    return loaded;
}

#undef VX_FIND

template <typename Table>
const Table* Answer(const Loaded<Table>& l, std::string* error) {
    if (l.ok) return &l.table;
    if (error) *error = l.error;
    return nullptr;
}

}  // namespace

const CurlLibrary* LoadCurl(std::string* error) {
    return Answer(CurlLoaded(), error);
}

const SqliteLibrary* LoadSqlite(std::string* error) {
    return Answer(SqliteLoaded(), error);
}

const CurlLibrary& Curl() {
    return CurlLoaded().table;
}

const SqliteLibrary& Sqlite() {
    return SqliteLoaded().table;
}

}  // namespace vx
