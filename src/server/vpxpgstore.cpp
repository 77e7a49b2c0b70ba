#include <libpq-fe.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "server/vpxgamestore.h"
#include "vpxmigrations.h"

namespace {

// Every server on the database takes this lock around its migration, so two started at once
// never both create the same table: the second waits, then finds the schema up to date.
constexpr const char* MIGRATION_LOCK = "SELECT pg_advisory_xact_lock(7634521)";

// A result, cleared when it goes.
class Result {
 public:
  explicit Result(PGresult* result) : mResult(result) {}
  ~Result() { PQclear(mResult); }
  Result(Result&& other) noexcept : mResult(std::exchange(other.mResult, nullptr)) {}
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  PGresult* get() const { return mResult; }
  int rows() const { return PQntuples(mResult); }
  std::string text(int row, int column) const {
    return std::string(PQgetvalue(mResult, row, column), static_cast<std::size_t>(PQgetlength(mResult, row, column)));
  }
  std::int64_t integer(int row, int column) const { return std::strtoll(PQgetvalue(mResult, row, column), nullptr, 10); }
  bool isNull(int row, int column) const { return PQgetisnull(mResult, row, column) != 0; }

 private:
  PGresult* mResult;
};

// One parameter of a statement: text, or bytes sent as they are.
struct Parameter {
  std::string value;
  bool binary = false;
};

Parameter text(const std::string& value) {
  return Parameter{value, false};
}
Parameter text(std::int64_t value) {
  return Parameter{std::to_string(value), false};
}
Parameter bytes(std::span<const std::uint8_t> value) {
  return Parameter{std::string(value.begin(), value.end()), true};
}

constexpr const char* GAME_COLUMNS = "id, name, score, ticks, game_version, submitted_us";

VPXStoredGame readGame(const Result& result, int row) {
  VPXStoredGame game;
  game.id = result.text(row, 0);
  game.name = result.text(row, 1);
  game.score = result.integer(row, 2);
  game.ticks = result.integer(row, 3);
  game.gameVersion = result.text(row, 4);
  game.submittedMicroseconds = result.integer(row, 5);
  return game;
}

class PostgreSQLGameStore final : public VPXGameStore {
 public:
  explicit PostgreSQLGameStore(const std::string& url) {
    // A database machine that does not answer must not hold every request for ever: ten
    // seconds to connect unless the URL says otherwise (its values come after, and win).
    const char* keywords[] = {"connect_timeout", "dbname", nullptr};
    const char* values[] = {"10", url.c_str(), nullptr};
    mConnection = PQconnectdbParams(keywords, values, 1);
    if (PQstatus(mConnection) != CONNECTION_OK) {
      const std::string why = oneLine(PQerrorMessage(mConnection));
      PQfinish(mConnection);
      throw std::runtime_error("cannot connect to the PostgreSQL database: " + why);
    }
    try {
      // Notices (a table that exists already, and the like) are no business of the log.
      PQsetNoticeProcessor(mConnection, [](void*, const char*) {}, nullptr);
      migrate();
    } catch (...) {
      PQfinish(mConnection);
      throw;
    }
  }
  ~PostgreSQLGameStore() override { PQfinish(mConnection); }

  int schemaVersion() override {
    std::lock_guard lock(mMutex);
    return again([&] { return currentVersion(); });
  }

  VPXStoreAdded add(const VPXStoredGame& game, std::span<const std::uint8_t> file) override {
    std::lock_guard lock(mMutex);
    return again([&] { return addLocked(game, file); });
  }

  std::optional<VPXRankedGame> find(const std::string& id) override {
    std::lock_guard lock(mMutex);
    return again([&] { return findLocked(id); });
  }

  std::optional<std::vector<std::uint8_t>> file(const std::string& id) override {
    std::lock_guard lock(mMutex);
    return again([&]() -> std::optional<std::vector<std::uint8_t>> {
      const Result select = run("SELECT file FROM game_files WHERE id = $1", {text(id)}, true);
      if (select.rows() == 0) return std::nullopt;
      const auto* data = reinterpret_cast<const std::uint8_t*>(PQgetvalue(select.get(), 0, 0));
      return std::vector<std::uint8_t>(data, data + PQgetlength(select.get(), 0, 0));
    });
  }

  std::vector<VPXRankedGame> top(std::int64_t limit, std::int64_t offset) override {
    std::lock_guard lock(mMutex);
    return again([&] {
      // The places counted by the database in the same snapshot as the page, so that a page
      // read while other servers add games never shows two entries at one place.
      const Result select =
          run(std::string("SELECT ") + GAME_COLUMNS + ", rank FROM (SELECT " + GAME_COLUMNS +
                  ", ROW_NUMBER() OVER (ORDER BY score DESC, submitted_us, id) AS rank FROM games) AS ranked"
                  " ORDER BY rank LIMIT $1 OFFSET $2",
              {text(limit), text(offset)});
      std::vector<VPXRankedGame> ranking;
      for (int row = 0; row < select.rows(); ++row) {
        ranking.push_back(VPXRankedGame{readGame(select, row), select.integer(row, 6)});
      }
      return ranking;
    });
  }

  std::int64_t count() override {
    std::lock_guard lock(mMutex);
    return again([&] { return run("SELECT COUNT(*) FROM games", {}).integer(0, 0); });
  }

 private:
  VPXStoreAdded addLocked(const VPXStoredGame& game, std::span<const std::uint8_t> file) {
    VPXStoreAdded result;
    execute("BEGIN");
    try {
      // Another server may be storing the same game this very moment: the key makes one of
      // them wait for the other's commit, then find the entry there and add nothing.
      const Result inserted = run(
          "INSERT INTO games (id, name, score, ticks, game_version, submitted_us)"
          " VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (id) DO NOTHING",
          {text(game.id), text(game.name), text(game.score), text(game.ticks), text(game.gameVersion),
           text(game.submittedMicroseconds)});
      result.added = std::string(PQcmdTuples(inserted.get())) == "1";
      if (result.added) {
        run("INSERT INTO game_files (id, file) VALUES ($1, $2)", {text(game.id), bytes(file)});
      }
      execute("COMMIT");
    } catch (...) {
      PQclear(PQexec(mConnection, "ROLLBACK"));
      throw;
    }
    std::optional<VPXRankedGame> entry = findLocked(game.id);
    if (!entry) throw std::runtime_error("a stored game is not found again");
    result.entry = *entry;
    return result;
  }

  static std::string oneLine(const char* message) {
    std::string line = message ? message : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    for (char& c : line) {
      if (c == '\n' || c == '\t') c = ' ';
    }
    return line;
  }

  // A database restarted under a running server costs the request that finds it gone a new
  // connection, not a refusal, and no request after it. Every operation may run twice: a game
  // is added at most once whatever happened to the first try.
  template <typename Operation>
  std::invoke_result_t<Operation&> again(Operation operation) {
    if (PQstatus(mConnection) == CONNECTION_BAD) PQreset(mConnection);
    try {
      return operation();
    } catch (const std::runtime_error&) {
      if (PQstatus(mConnection) != CONNECTION_BAD) throw;
    }
    PQreset(mConnection);
    if (PQstatus(mConnection) != CONNECTION_OK) {
      throw std::runtime_error("the PostgreSQL database cannot be reached: " + oneLine(PQerrorMessage(mConnection)));
    }
    return operation();
  }

  void execute(const std::string& statements) {
    const Result result(PQexec(mConnection, statements.c_str()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      throw std::runtime_error("the database refused " + statements.substr(0, statements.find(' ')) + ": " +
                               oneLine(PQerrorMessage(mConnection)));
    }
  }

  // One statement with its values bound apart from its text; rows in text, or in bytes as
  // they are with binaryRows.
  Result run(const std::string& statement, const std::vector<Parameter>& parameters, bool binaryRows = false) {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const Parameter& parameter : parameters) {
      values.push_back(parameter.value.data());
      lengths.push_back(static_cast<int>(parameter.value.size()));
      formats.push_back(parameter.binary ? 1 : 0);
    }
    Result result(PQexecParams(mConnection, statement.c_str(), static_cast<int>(parameters.size()), nullptr,
                               values.data(), lengths.data(), formats.data(), binaryRows ? 1 : 0));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      throw std::runtime_error("the database refused a statement: " + oneLine(PQerrorMessage(mConnection)));
    }
    return result;
  }

  int currentVersion() {
    const Result select = run("SELECT MAX(version) FROM schema_version", {});
    return select.isNull(0, 0) ? 0 : static_cast<int>(select.integer(0, 0));
  }

  void migrate() {
    // All the steps in one transaction under the lock: PostgreSQL changes its schema inside a
    // transaction, so a server stopped half way leaves the database as it found it.
    execute("BEGIN");
    try {
      execute(MIGRATION_LOCK);
      execute("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      const int have = currentVersion();
      if (have > latestSchemaVersion()) {
        throw std::runtime_error("the database has schema version " + std::to_string(have) +
                                 ", newer than this server's " + std::to_string(latestSchemaVersion()));
      }
      for (const VPXMigration& migration : VPX_MIGRATIONS) {
        if (migration.version <= have) continue;
        execute(vpxMigrationFor(migration.statements, "BYTEA"));
        run("INSERT INTO schema_version (version) VALUES ($1)", {text(std::int64_t{migration.version})});
      }
      execute("COMMIT");
    } catch (...) {
      PQclear(PQexec(mConnection, "ROLLBACK"));
      throw;
    }
  }

  std::optional<VPXRankedGame> findLocked(const std::string& id) {
    // The place counted in the same statement as the entry is read: one snapshot.
    const Result select = run(std::string("SELECT ") + GAME_COLUMNS +
                                  ", (SELECT COUNT(*) FROM games AS above WHERE above.score > g.score"
                                  " OR (above.score = g.score AND (above.submitted_us < g.submitted_us"
                                  " OR (above.submitted_us = g.submitted_us AND above.id < g.id)))) + 1"
                                  " FROM games AS g WHERE id = $1",
                              {text(id)});
    if (select.rows() == 0) return std::nullopt;
    return VPXRankedGame{readGame(select, 0), select.integer(0, 6)};
  }

  PGconn* mConnection = nullptr;
  // One connection, one statement at a time: a transaction is never interleaved with another.
  std::mutex mMutex;
};

}  // namespace

std::unique_ptr<VPXGameStore> openPostgreSQLGameStore(const std::string& url) {
  return std::make_unique<PostgreSQLGameStore>(url);
}
