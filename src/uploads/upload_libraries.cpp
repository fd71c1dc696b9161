/*
 * Keeps one function table each for libcurl and SQLite, filled on first use. The function-local
 * statics make that first use thread-safe and keep a failed load as well, so it is not tried
 * again.
 */
#include "uploads/upload_libraries.h"

namespace vx {

namespace {

const LoadedLibrary<CurlLibrary>& CurlLoaded() {
    static const auto loaded = LoadLibrary<CurlLibrary>(
        kCurlSoname, kCurlPackage, VX_LIBRARY_FILLER(CurlLibrary, VX_CURL_FUNCTIONS),
        // Once, before any other thread uses it: its global state is not thread-safe to set up.
        [](const CurlLibrary& c) { return c.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return loaded;
}

const LoadedLibrary<SqliteLibrary>& SqliteLoaded() {
    static const auto loaded = LoadLibrary<SqliteLibrary>(
        kSqliteSoname, kSqlitePackage, VX_LIBRARY_FILLER(SqliteLibrary, VX_SQLITE_FUNCTIONS),
        kNoLibraryInit);
    return loaded;
}

}  // namespace

const CurlLibrary* LoadCurl(std::string* error) {
    return LoadedTable(CurlLoaded(), error);
}

const SqliteLibrary* LoadSqlite(std::string* error) {
    return LoadedTable(SqliteLoaded(), error);
}

// Reports no error, so LoadCurl must have returned a table before; the same holds for Sqlite and
// LoadSqlite.
const CurlLibrary& Curl() {
    return CurlLoaded().table;
}

const SqliteLibrary& Sqlite() {
    return SqliteLoaded().table;
}

}  // namespace vx
