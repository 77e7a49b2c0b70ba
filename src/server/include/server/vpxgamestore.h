// The shared hall of fame's storage: every game that verified, its file, and its place in the
// ranking. One schema for every back end, brought up to date at start by numbered migrations (the
// schema_version table says which have run). Entries are named by their file's fingerprint
// (rplGameFingerprint), so the same game sent twice, to any server, is one entry.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct VPXStoredGame {
  std::string id;  // the file's fingerprint, 16 hexadecimal digits
  std::string name;
  std::int64_t score = 0;
  std::int64_t ticks = 0;
  std::string gameVersion;
  std::int64_t submittedMicroseconds = 0;  // since the Unix epoch
};

// An entry and where it stands: 1 is the best. Higher scores first; of equal scores, the one
// sent first.
struct VPXRankedGame {
  VPXStoredGame game;
  std::int64_t rank = 0;
};

struct VPXStoreAdded {
  VPXRankedGame entry;
  bool added = false;  // false: the game was there already (entry is the one stored)
};

class VPXGameStore {
 public:
  virtual ~VPXGameStore() = default;
  // The last migration this build knows.
  static int latestSchemaVersion();
  // The schema version the database holds.
  virtual int schemaVersion() = 0;
  // Stores the game with its file unless a game of that id is stored; on return the entry is
  // committed to disk.
  virtual VPXStoreAdded add(const VPXStoredGame& game, std::span<const std::uint8_t> file) = 0;
  virtual std::optional<VPXRankedGame> find(const std::string& id) = 0;
  virtual std::optional<std::vector<std::uint8_t>> file(const std::string& id) = 0;
  // The ranking from place offset + 1, at most limit entries.
  virtual std::vector<VPXRankedGame> top(std::int64_t limit, std::int64_t offset) = 0;
  virtual std::int64_t count() = 0;
};

// The store in an SQLite database file (made when missing), migrated to the latest schema. Throws
// std::runtime_error when the file cannot be opened or migrated, or one of this server's later
// versions made it.
std::unique_ptr<VPXGameStore> openSQLiteGameStore(const std::string& path);
// The store in a PostgreSQL database named by a connection URL ("postgresql://..." or
// "postgres://..."), migrated to the latest schema. Several servers may share one: they migrate
// it one at a time and see one ranking. Throws std::runtime_error as openSQLiteGameStore does.
std::unique_ptr<VPXGameStore> openPostgreSQLGameStore(const std::string& url);
// Whether --db names a PostgreSQL database rather than an SQLite file.
bool isPostgreSQLConnection(const std::string& database);
// The store --db names: PostgreSQL for a connection URL, otherwise an SQLite file.
std::unique_ptr<VPXGameStore> openGameStore(const std::string& database);
