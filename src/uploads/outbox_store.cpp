/*
 * Keeps unsent entries, a count of lost ones and the last delivery time in an SQLite file that
 * several connections may use at once. Open checks the paths, sets up the database and loads the
 * two stored values; the other methods build on its success. Add and Remove each work in one
 * transaction, so rows and stored values change together or not at all. Oldest only reads: its
 * entries come back at the next call until their ids are passed to Remove. The members dropped_
 * and lastDelivered_ are copies in memory, updated after a commit.
 */
#include "uploads/outbox_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "uploads/upload_libraries.h"

namespace vx {

namespace {

// IF NOT EXISTS lets this run at each open without touching stored data, but it also means that a
// column added here does not reach a table that already exists. AUTOINCREMENT never reuses an id,
// so id order is the order of insertion and an old id cannot hit a newer entry.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS entries(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " kind INTEGER NOT NULL, time INTEGER NOT NULL, start INTEGER, counts INTEGER, seconds REAL,"
    " cpm REAL, cpm_low REAL, cpm_high REAL, cpm_dt REAL, usv_h REAL, usv_h_low REAL,"
    " usv_h_high REAL, factor INTEGER, json TEXT);"
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);";

sqlite3* Db(void* db) {
    return static_cast<sqlite3*>(db);
}

// A prepared statement that finalises itself.
struct Statement {
    // When preparing fails, s is null, and finalising a null statement does nothing.
    Statement(void* db, const char* sql) {
        Sqlite().sqlite3_prepare_v2(Db(db), sql, -1, &s, nullptr);
    }
    ~Statement() { Sqlite().sqlite3_finalize(s); }
    // A copy would finalise the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* s = nullptr;
};

// A path that exists but is no regular file of its own (a link, a folder, a FIFO).
bool Planted(const std::string& path, std::string* error) {
    struct stat st {};
    // lstat looks at a link itself, not at its target. A missing path ends here with false, so a
    // first run can create the file.
    if (::lstat(path.c_str(), &st) != 0) return false;
    // A link count above 1 means that the same file also has another name, so hard links are
    // refused as well as symbolic ones.
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) return false;
    *error = "outbox \"" + path + "\" is not a regular file of its own";
    return true;
}

}  // namespace

std::unique_ptr<OutboxStore> OutboxStore::Open(const std::string& path, size_t capacity,
                                               std::string* error) {
    // SQLite keeps its log, shared memory and journal in files beside the database, so those names
    // are checked along with the main one.
    for (const char* tail : {"", "-wal", "-shm", "-journal"})
        if (Planted(path + tail, error)) return nullptr;
    // The constructor is private, which make_unique could not reach.
    std::unique_ptr<OutboxStore> store(new OutboxStore);
    store->capacity_ = capacity;
    sqlite3* db = nullptr;
    const int rc = Sqlite().sqlite3_open_v2(
        path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW,
        nullptr);
    // SQLite may hand out a handle even when opening fails, and it must still be closed. Stored
    // before rc is tested, it is closed by the destructor on each early return.
    store->db_ = db;
    if (rc != SQLITE_OK) {
        *error = "outbox \"" + path + "\": " + (db ? Sqlite().sqlite3_errmsg(db) : "cannot open");
        return nullptr;
    }
    Sqlite().sqlite3_busy_timeout(db, 5000);
    // WAL with a sync at every commit: a committed entry survives a power cut, not just a kill.
    if (!store->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error) ||
        !store->Exec(kSchema, error)) {
        *error = "outbox \"" + path + "\": " + *error;
        return nullptr;
    }
    // Meta gives 0 for a key without a row, so a new file starts with nothing dropped and no
    // delivery.
    store->dropped_ = static_cast<uint64_t>(store->Meta("dropped"));
    store->lastDelivered_ = store->Meta("delivered");
    return store;
}

OutboxStore::~OutboxStore() {
    if (db_) Sqlite().sqlite3_close(Db(db_));
}

// Runs all the statements in the string and stops at the first that fails.
bool OutboxStore::Exec(const char* sql, std::string* error) {
    char* message = nullptr;
    if (Sqlite().sqlite3_exec(Db(db_), sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    *error = message ? message : Sqlite().sqlite3_errmsg(Db(db_));
    return false;
}

int64_t OutboxStore::Meta(const char* key) {
    Statement q(db_, "SELECT value FROM meta WHERE key = ?");
    Sqlite().sqlite3_bind_text(q.s, 1, key, -1, SQLITE_STATIC);
    return Sqlite().sqlite3_step(q.s) == SQLITE_ROW ? Sqlite().sqlite3_column_int64(q.s, 0) : 0;
}

// Overwrites the stored value, as suits a time; CountMeta is the one that adds.
bool OutboxStore::SetMeta(const char* key, int64_t value, std::string* error) {
    Statement q(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
    Sqlite().sqlite3_bind_text(q.s, 1, key, -1, SQLITE_STATIC);
    Sqlite().sqlite3_bind_int64(q.s, 2, value);
    if (Sqlite().sqlite3_step(q.s) == SQLITE_DONE) return true;
    *error = Sqlite().sqlite3_errmsg(Db(db_));
    return false;
}

// Adds to a counter and makes its row if there is none. With 5 stored and add = 3, the insert
// conflicts, excluded.value is 3 and the row becomes 8; without a row, 3 is inserted. Add and
// Remove call it inside their transactions, so a rollback undoes the count as well.
bool OutboxStore::CountMeta(const char* key, int64_t add, std::string* error) {
    // Added in the database: the sender's connection and the keeper's both count.
    Statement q(db_,
                "INSERT INTO meta(key, value) VALUES(?, ?) "
                "ON CONFLICT(key) DO UPDATE SET value = value + excluded.value");
    Sqlite().sqlite3_bind_text(q.s, 1, key, -1, SQLITE_STATIC);
    Sqlite().sqlite3_bind_int64(q.s, 2, add);
    if (Sqlite().sqlite3_step(q.s) == SQLITE_DONE) return true;
    *error = Sqlite().sqlite3_errmsg(Db(db_));
    return false;
}

int64_t OutboxStore::Count() {
    Statement q(db_, "SELECT count(*) FROM entries");
    return Sqlite().sqlite3_step(q.s) == SQLITE_ROW ? Sqlite().sqlite3_column_int64(q.s, 0) : 0;
}

// Stores all the entries or none, then trims the table to the capacity within the same
// transaction. An empty list succeeds without starting one.
bool OutboxStore::Add(const std::vector<OutboxEntry>& entries, std::string* error) {
    if (entries.empty()) return true;
    const SqliteLibrary& l = Sqlite();
    // IMMEDIATE takes the write lock at the start, so no other connection can change the table
    // between the insert, the count and the trimming.
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    bool ok = true;
    {
        // The inner block finalises the insert before the transaction is ended below.
        Statement q(db_,
                    "INSERT INTO entries(kind, time, start, counts, seconds, cpm, cpm_low, "
                    "cpm_high, cpm_dt, usv_h, usv_h_low, usv_h_high, factor, json) "
                    "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (const OutboxEntry& e : entries) {
            const UploadMinute& m = e.minute;
            // A statement that has been stepped must be reset before it takes new values. Reset
            // keeps the old bindings, so each parameter is bound again for each entry, the null
            // one included.
            l.sqlite3_reset(q.s);
            l.sqlite3_bind_int64(q.s, 1, static_cast<int>(e.kind));
            l.sqlite3_bind_int64(q.s, 2, e.timeUtc);
            l.sqlite3_bind_int64(q.s, 3, m.startUtc);
            l.sqlite3_bind_int64(q.s, 4, m.counts);
            // These fill parameters 5 to 12 in column order. The 0.0 at index 4 only holds the
            // place of parameter 9 (5 + 4), which is bound properly after the loop.
            const double values[] = {m.liveSeconds, m.cpm,  m.cpmLow,  m.cpmHigh,
                                     0.0,           m.usvH, m.usvHLow, m.usvHHigh};
            for (int i = 0; i < 8; ++i) l.sqlite3_bind_double(q.s, 5 + i, values[i]);
            // A missing value is stored as NULL and not as 0, so Oldest can tell "not known" from
            // a real zero.
            if (m.cpmDeadTimeCorrected)
                l.sqlite3_bind_double(q.s, 9, *m.cpmDeadTimeCorrected);
            else
                l.sqlite3_bind_null(q.s, 9);
            l.sqlite3_bind_int64(q.s, 13, m.conversionFactor);
            // SQLITE_STATIC makes SQLite use the string without copying it, so the entry must stay
            // unchanged until the step is done.
            l.sqlite3_bind_text(q.s, 14, e.eventJson.data(), static_cast<int>(e.eventJson.size()),
                                SQLITE_STATIC);
            if (l.sqlite3_step(q.s) != SQLITE_DONE) {
                ok = false;
                break;
            }
        }
    }
    // The count includes the rows just inserted. With a capacity of 43,200, 43,199 rows stored and
    // 3 added, over is 2 and the two lowest ids go. A batch larger than the capacity loses its own
    // first entries too. The signed cast lets over be negative while there is room.
    const int64_t over = Count() - static_cast<int64_t>(capacity_);
    if (ok && over > 0) {
        Statement q(db_,
                    "DELETE FROM entries WHERE id IN (SELECT id FROM entries ORDER BY id LIMIT ?)");
        l.sqlite3_bind_int64(q.s, 1, over);
        // The loss is counted only after the delete has worked.
        ok = l.sqlite3_step(q.s) == SQLITE_DONE && CountMeta("dropped", over, error);
    }
    if (!ok || !Exec("COMMIT", error)) {
        if (error->empty()) *error = l.sqlite3_errmsg(Db(db_));
        // An error of the ROLLBACK goes to a string of its own, so it cannot replace the one the
        // caller gets.
        std::string ignored;
        Exec("ROLLBACK", &ignored);
        return false;
    }
    // Read again from the file, not added up here, because another connection may have counted
    // drops as well.
    dropped_ = static_cast<uint64_t>(Meta("dropped"));
    return true;
}

std::vector<OutboxEntry> OutboxStore::Oldest(size_t count) {
    const SqliteLibrary& l = Sqlite();
    std::vector<OutboxEntry> out;
    Statement q(db_,
                "SELECT id, kind, time, start, counts, seconds, cpm, cpm_low, cpm_high, cpm_dt, "
                "usv_h, usv_h_low, usv_h_high, factor, json FROM entries ORDER BY id LIMIT ?");
    l.sqlite3_bind_int64(q.s, 1, static_cast<int64_t>(count));
    while (l.sqlite3_step(q.s) == SQLITE_ROW) {
        OutboxEntry e;
        e.id = l.sqlite3_column_int64(q.s, 0);
        // Kind 1 is an event; any other number reads as a minute.
        e.kind = l.sqlite3_column_int64(q.s, 1) == 1 ? EntryKind::Event : EntryKind::Minute;
        e.timeUtc = l.sqlite3_column_int64(q.s, 2);
        UploadMinute& m = e.minute;
        // The end of a minute has no column of its own: it comes back from the time column, which
        // Add fills from timeUtc.
        m.endUtc = e.timeUtc;
        m.startUtc = l.sqlite3_column_int64(q.s, 3);
        m.counts = l.sqlite3_column_int64(q.s, 4);
        m.liveSeconds = l.sqlite3_column_double(q.s, 5);
        m.cpm = l.sqlite3_column_double(q.s, 6);
        m.cpmLow = l.sqlite3_column_double(q.s, 7);
        m.cpmHigh = l.sqlite3_column_double(q.s, 8);
        // The type must be asked first, since sqlite3_column_double turns NULL into 0.
        if (l.sqlite3_column_type(q.s, 9) != SQLITE_NULL)
            m.cpmDeadTimeCorrected = l.sqlite3_column_double(q.s, 9);
        m.usvH = l.sqlite3_column_double(q.s, 10);
        m.usvHLow = l.sqlite3_column_double(q.s, 11);
        m.usvHHigh = l.sqlite3_column_double(q.s, 12);
        m.conversionFactor = static_cast<int32_t>(l.sqlite3_column_int64(q.s, 13));
        const unsigned char* text = l.sqlite3_column_text(q.s, 14);
        // The pointer is null for a NULL column. The byte count is asked after the text, so it
        // gives the length of that same text.
        if (text)
            e.eventJson.assign(reinterpret_cast<const char*>(text),
                               static_cast<size_t>(l.sqlite3_column_bytes(q.s, 14)));
        out.push_back(std::move(e));
    }
    return out;
}

// ids holds delivered and dropped entries alike, and dropped says how many of them were lost: ten
// ids with dropped = 2 delete ten rows and add 2 to the counter. A deliveredUtc of 0 leaves the
// last delivery time as it was.
bool OutboxStore::Remove(const std::vector<int64_t>& ids, uint64_t dropped, int64_t deliveredUtc,
                         std::string* error) {
    const SqliteLibrary& l = Sqlite();
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    bool ok = true;
    {
        Statement q(db_, "DELETE FROM entries WHERE id = ?");
        for (int64_t id : ids) {
            l.sqlite3_reset(q.s);
            l.sqlite3_bind_int64(q.s, 1, id);
            // Deleting an id that is already gone also ends in SQLITE_DONE, so an entry trimmed
            // meanwhile by the other connection is no error.
            if (l.sqlite3_step(q.s) != SQLITE_DONE) ok = false;
        }
    }
    if (ok && dropped > 0) ok = CountMeta("dropped", static_cast<int64_t>(dropped), error);
    if (ok && deliveredUtc > 0) ok = SetMeta("delivered", deliveredUtc, error);
    if (!ok || !Exec("COMMIT", error)) {
        if (error->empty()) *error = l.sqlite3_errmsg(Db(db_));
        std::string ignored;
        Exec("ROLLBACK", &ignored);
        return false;
    }
    dropped_ = static_cast<uint64_t>(Meta("dropped"));
    // Changed only after the commit, so the copy in memory never runs ahead of the file.
    if (deliveredUtc > 0) lastDelivered_ = deliveredUtc;
    return true;
}

}  // namespace vx
