/*
 * Keeps the hall of fame in an SQLite file through one connection serialized by a mutex, and picks
 * between this store and the PostgreSQL one by the form of --db. The constructor opens or creates
 * the file, turns on write-ahead logging with full syncs, and applies each migration not yet
 * recorded in schema_version, each in its own transaction. Every statement goes through Statement,
 * which finalizes it on scope exit and turns any SQLite error into std::runtime_error. Ranks are
 * never stored: findLocked counts the entries ordered before a game, and top numbers a page from
 * its offset.
 */
#include "server/vpxgamestore.h"

#include <sqlite3.h>

#include "vpxmigrations.h"

#include <mutex>
#include <stdexcept>

namespace {

std::string forSQLite(const std::string& statements) {
  return vpxMigrationFor(statements, "BLOB");
}

// A prepared statement, finalized when it goes.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : mDB(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &mStatement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("cannot prepare a statement: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(mStatement); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(mStatement, index, value));
    return *this;
  }
  Statement& bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the bound string or span may be
    // gone before step() runs; the same applies to the blob below.
    check(sqlite3_bind_text(mStatement, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bind(int index, std::span<const std::uint8_t> value) {
    check(sqlite3_bind_blob64(mStatement, index, value.data(), value.size(), SQLITE_TRANSIENT));
    return *this;
  }
  // True with a row to read, false when done.
  bool step() {
    const int result = sqlite3_step(mStatement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    // Any other code throws, including SQLITE_BUSY once the five-second busy timeout has run out,
    // and constraint failures.
    throw std::runtime_error(std::string("the database refused a statement: ") + sqlite3_errmsg(mDB));
  }
  std::int64_t integer(int column) { return sqlite3_column_int64(mStatement, column); }
  std::string text(int column) {
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, column));
    // A NULL column yields a null pointer and so an empty string. The length is read after the
    // text, so it matches the text as converted.
    return data ? std::string(data, static_cast<std::size_t>(sqlite3_column_bytes(mStatement, column))) : std::string();
  }
  std::vector<std::uint8_t> bytes(int column) {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(mStatement, column));
    // A zero-length blob also comes back as a null pointer, giving an empty vector.
    return data ? std::vector<std::uint8_t>(data, data + sqlite3_column_bytes(mStatement, column))
                : std::vector<std::uint8_t>();
  }

 private:
  void check(int result) {
    if (result != SQLITE_OK) throw std::runtime_error(std::string("cannot bind a value: ") + sqlite3_errmsg(mDB));
  }
  sqlite3* mDB;
  sqlite3_stmt* mStatement = nullptr;
};

// The column order must match the indexes 0 to 5 that readGame reads.
constexpr const char* GAME_COLUMNS = "id, name, score, ticks, game_version, submitted_us";

VPXStoredGame readGame(Statement& statement) {
  VPXStoredGame game;
  game.id = statement.text(0);
  game.name = statement.text(1);
  game.score = statement.integer(2);
  game.ticks = statement.integer(3);
  game.gameVersion = statement.text(4);
  game.submittedMicroseconds = statement.integer(5);
  return game;
}

class SQLiteGameStore final : public VPXGameStore {
 public:
  explicit SQLiteGameStore(const std::string& path) {
    // SQLITE_OPEN_CREATE makes the file when it is missing. A failed open can still leave a handle
    // that must be closed; mDB is null only when SQLite could not allocate one.
    if (sqlite3_open_v2(path.c_str(), &mDB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      const std::string why = mDB ? sqlite3_errmsg(mDB) : "out of memory";
      sqlite3_close(mDB);
      throw std::runtime_error("cannot open the database " + path + ": " + why);
    }
    try {
      // When another process holds the write lock, statements retry for up to 5000 ms before
      // failing with SQLITE_BUSY.
      sqlite3_busy_timeout(mDB, 5000);
      // Write-ahead logging, synced at every commit: an answered game is on disk, whatever
      // stops the server after it.
      execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
      migrate();
    } catch (...) {
      sqlite3_close(mDB);
      throw;
    }
  }
  ~SQLiteGameStore() override { sqlite3_close(mDB); }

  int schemaVersion() override {
    std::lock_guard lock(mMutex);
    return currentVersion();
  }

  VPXStoreAdded add(const VPXStoredGame& game, std::span<const std::uint8_t> file) override {
    std::lock_guard lock(mMutex);
    VPXStoreAdded result;
    // IMMEDIATE takes the write lock at the start, so the game row and its file are written as one
    // transaction against any other process using the same file.
    execute("BEGIN IMMEDIATE");
    try {
      Statement insert(mDB,
                       "INSERT INTO games (id, name, score, ticks, game_version, submitted_us)"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (id) DO NOTHING");
      insert.bind(1, game.id).bind(2, game.name).bind(3, game.score).bind(4, game.ticks);
      insert.bind(5, game.gameVersion).bind(6, game.submittedMicroseconds);
      insert.step();
      // sqlite3_changes is 0 when ON CONFLICT skipped an id already stored. A duplicate therefore
      // keeps its first file and date, and game_files is never written twice for one id.
      result.added = sqlite3_changes(mDB) == 1;
      if (result.added) {
        Statement keep(mDB, "INSERT INTO game_files (id, file) VALUES (?1, ?2)");
        keep.bind(1, game.id).bind(2, file);
        keep.step();
      }
      execute("COMMIT");
    } catch (...) {
      // The rollback's own result is ignored so that the original exception is the one that
      // propagates.
      sqlite3_exec(mDB, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    // The entry is read after the commit and still under the lock. For a duplicate it is the
    // stored row, carrying its first submission time rather than this game's.
    std::optional<VPXRankedGame> entry = findLocked(game.id);
    if (!entry) throw std::runtime_error("a stored game is not found again");
    result.entry = *entry;
    return result;
  }

  std::optional<VPXRankedGame> find(const std::string& id) override {
    std::lock_guard lock(mMutex);
    return findLocked(id);
  }

  std::optional<std::vector<std::uint8_t>> file(const std::string& id) override {
    std::lock_guard lock(mMutex);
    Statement select(mDB, "SELECT file FROM game_files WHERE id = ?1");
    select.bind(1, id);
    if (!select.step()) return std::nullopt;
    return select.bytes(0);
  }

  std::vector<VPXRankedGame> top(std::int64_t limit, std::int64_t offset) override {
    std::lock_guard lock(mMutex);
    Statement select(mDB, (std::string("SELECT ") + GAME_COLUMNS +
                           " FROM games ORDER BY score DESC, submitted_us, id LIMIT ?1 OFFSET ?2")
                              .c_str());
    select.bind(1, limit).bind(2, offset);
    std::vector<VPXRankedGame> ranking;
    while (select.step()) {
      // Ranks continue from the offset: with offset 20, the first row is rank 21. The ORDER BY
      // uses the same tie-breaks that findLocked counts, so both give one rank for the same entry.
      ranking.push_back(VPXRankedGame{readGame(select), offset + static_cast<std::int64_t>(ranking.size()) + 1});
    }
    return ranking;
  }

  std::int64_t count() override {
    std::lock_guard lock(mMutex);
    Statement select(mDB, "SELECT COUNT(*) FROM games");
    // COUNT(*) always yields exactly one row, so the result of step() is not needed.
    select.step();
    return select.integer(0);
  }

 private:
  void execute(const std::string& statements) {
    char* error = nullptr;
    if (sqlite3_exec(mDB, statements.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string why = error ? error : sqlite3_errmsg(mDB);
      sqlite3_free(error);
      throw std::runtime_error("the database refused " + statements.substr(0, statements.find(' ')) + ": " + why);
    }
  }

  int currentVersion() {
    Statement select(mDB, "SELECT MAX(version) FROM schema_version");
    select.step();
    // MAX over an empty table is NULL, which sqlite3_column_int64 reads as 0, so a new file
    // reports version 0 and every migration runs.
    return static_cast<int>(select.integer(0));
  }

  void migrate() {
    // Created outside the numbered migrations so that the version can be read even from a
    // brand-new file.
    execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    const int have = currentVersion();
    if (have > latestSchemaVersion()) {
      throw std::runtime_error("the database has schema version " + std::to_string(have) + ", newer than this server's " +
                               std::to_string(latestSchemaVersion()));
    }
    for (const VPXMigration& migration : VPX_MIGRATIONS) {
      // Steps already recorded are skipped; the rest run in array order.
      if (migration.version <= have) continue;
      // Each step whole or not at all, with the version that says it ran.
      execute("BEGIN IMMEDIATE");
      try {
        execute(forSQLite(migration.statements));
        Statement done(mDB, "INSERT INTO schema_version (version) VALUES (?1)");
        done.bind(1, static_cast<std::int64_t>(migration.version));
        done.step();
        execute("COMMIT");
      } catch (...) {
        sqlite3_exec(mDB, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
      }
    }
  }

  std::optional<VPXRankedGame> findLocked(const std::string& id) {
    Statement select(mDB, (std::string("SELECT ") + GAME_COLUMNS + " FROM games WHERE id = ?1").c_str());
    select.bind(1, id);
    if (!select.step()) return std::nullopt;
    VPXRankedGame entry{readGame(select), 0};
    Statement above(mDB,
                    "SELECT COUNT(*) FROM games WHERE score > ?1"
                    " OR (score = ?1 AND (submitted_us < ?2 OR (submitted_us = ?2 AND id < ?3)))");
    above.bind(1, entry.game.score).bind(2, entry.game.submittedMicroseconds).bind(3, entry.game.id);
    above.step();
    entry.rank = above.integer(0) + 1;
    return entry;
  }

  sqlite3* mDB = nullptr;
  // One connection, one statement at a time: a transaction is never interleaved with another.
  std::mutex mMutex;
};

}  // namespace

int VPXGameStore::latestSchemaVersion() {
  // The last element's version is taken as the latest, so VPX_MIGRATIONS must list its steps in
  // ascending order.
  return VPX_MIGRATIONS[std::size(VPX_MIGRATIONS) - 1].version;
}

bool isPostgreSQLConnection(const std::string& database) {
  // Only the scheme prefix is checked; any other string, including a mistyped scheme, is treated
  // as an SQLite file path.
  return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::unique_ptr<VPXGameStore> openGameStore(const std::string& database) {
  return isPostgreSQLConnection(database) ? openPostgreSQLGameStore(database) : openSQLiteGameStore(database);
}

std::unique_ptr<VPXGameStore> openSQLiteGameStore(const std::string& path) {
  return std::make_unique<SQLiteGameStore>(path);
}
