// The storage's schema, shared by every back end of server/vpxgamestore.h.
#pragma once

#include <string>

// The schema, one step a migration, never changed once released: a database made by any build
// is brought forward by the steps it lacks. Written in the SQL that SQLite and PostgreSQL share;
// the one type they spell apart, a column of bytes, is {bytes} here and each back end's own.
struct VPXMigration {
  int version;
  const char* statements;
};

inline constexpr VPXMigration VPX_MIGRATIONS[] = {
    {1,
     "CREATE TABLE games ("
     " id CHAR(16) PRIMARY KEY,"
     " name VARCHAR(255) NOT NULL,"
     " score BIGINT NOT NULL,"
     " ticks BIGINT NOT NULL,"
     " game_version VARCHAR(64) NOT NULL,"
     " submitted_us BIGINT NOT NULL);"
     // The ranking's order, so that a page of it is read in order and a rank is counted on it.
     "CREATE INDEX games_ranking ON games (score DESC, submitted_us, id);"
     // Files apart, so that reading the ranking never pages through them.
     "CREATE TABLE game_files ("
     " id CHAR(16) PRIMARY KEY REFERENCES games (id),"
     " file {bytes} NOT NULL);"},
};

// A migration's statements in one back end's SQL: {bytes} becomes its column of bytes.
inline std::string vpxMigrationFor(const std::string& statements, const std::string& bytesType) {
  std::string out = statements;
  const std::string bytes = "{bytes}";
  for (std::size_t at = out.find(bytes); at != std::string::npos; at = out.find(bytes, at)) {
    out.replace(at, bytes.size(), bytesType);
  }
  return out;
}
