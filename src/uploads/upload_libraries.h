#pragma once

#include <curl/curl.h>
#include <sqlite3.h>

#include <string>

#include "loader/library_loader.h"

namespace vx {

// libcurl and SQLite are loaded on the first --uploads, as the broker's library is: a run
// without uploads does not carry them and the TLS stack libcurl brings.
// clang-format off
#define VX_CURL_FUNCTIONS(X) \
    X(curl_global_init)      \
    X(curl_easy_init)        \
    X(curl_easy_setopt)      \
    X(curl_easy_perform)     \
    X(curl_easy_getinfo)     \
    X(curl_easy_cleanup)     \
    X(curl_easy_strerror)    \
    X(curl_slist_append)     \
    X(curl_slist_free_all)

#define VX_SQLITE_FUNCTIONS(X) \
    X(sqlite3_open_v2)         \
    X(sqlite3_close)           \
    X(sqlite3_exec)            \
    X(sqlite3_errmsg)          \
    X(sqlite3_busy_timeout)    \
    X(sqlite3_prepare_v2)      \
    X(sqlite3_finalize)        \
    X(sqlite3_reset)           \
    X(sqlite3_step)            \
    X(sqlite3_bind_int64)      \
    X(sqlite3_bind_double)     \
    X(sqlite3_bind_null)       \
    X(sqlite3_bind_text)       \
    X(sqlite3_column_int64)    \
    X(sqlite3_column_double)   \
    X(sqlite3_column_type)     \
    X(sqlite3_column_text)     \
    X(sqlite3_column_bytes)    \
    X(sqlite3_changes)
// clang-format on

struct CurlLibrary {
    VX_CURL_FUNCTIONS(VX_LIBRARY_FIELD)
};

struct SqliteLibrary {
    VX_SQLITE_FUNCTIONS(VX_LIBRARY_FIELD)
};

inline constexpr const char* kCurlSoname = "libcurl.so.4";
inline constexpr const char* kCurlPackage = "libcurl4";
inline constexpr const char* kSqliteSoname = "libsqlite3.so.0";
inline constexpr const char* kSqlitePackage = "libsqlite3-0";

// Loads the library once (later calls give the first answer); null, with `error` naming the
// package to install, when it is missing or lacks a function. libcurl is initialised.
const CurlLibrary* LoadCurl(std::string* error);
const SqliteLibrary* LoadSqlite(std::string* error);

// After a successful load.
const CurlLibrary& Curl();
const SqliteLibrary& Sqlite();

}  // namespace vx
