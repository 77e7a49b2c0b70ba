// The kept games' costs: proving a game with --verify's work (a short and a long golden game,
// against opening and closing the game alone, the yardstick), and what starting to watch reads in
// one frame (the hall of fame's ten games matched, one game read), to set against a frame's
// period of 16.7 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/vpxverify.h"
#include "game/vpxgamerecord.h"
#include "rpl/rplgame.h"
#include "hof/vpxkeptgames.h"
#include "hof/vpxscorefile.h"

namespace {

namespace fs = std::filesystem;

RPLGameRecord golden(const char* name) {
  std::ifstream file(fs::path(VORPLEX_SOURCE_DIR) / "tests" / "app" / "gamerecords" / name, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return readGameRecord(bytes, VPX_GAME_VERSION).record;
}

void verify(benchmark::State& state, const RPLGameRecord& record) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  for (auto _ : state) {
    const VPXVerifyResult result = verifyGameRecord(record);
    benchmark::DoNotOptimize(result.score);
  }
  state.counters["ticks"] = static_cast<double>(record.ticks.size());
  state.counters["game_seconds"] = static_cast<double>(record.ticks.size()) / 60.0;
}

// The game alone opened, begun and closed: a record without ticks stops at the first one.
void BM_VerifyYardstickNoTicks(benchmark::State& state) {
  RPLGameRecord record = golden("pad-game.vpg");
  record.ticks.clear();
  verify(state, record);
}
BENCHMARK(BM_VerifyYardstickNoTicks)->Unit(benchmark::kMillisecond);

void BM_VerifyShortGame(benchmark::State& state) { verify(state, golden("pad-game.vpg")); }
BENCHMARK(BM_VerifyShortGame)->Unit(benchmark::kMillisecond);

void BM_VerifyLongGame(benchmark::State& state) { verify(state, golden("mouse-game.vpg")); }
BENCHMARK(BM_VerifyLongGame)->Unit(benchmark::kMillisecond);

// A hall of fame whose ten entries all have their games kept (each the long golden game).
class TenKeptGames {
 public:
  TenKeptGames() {
    char name[] = "/tmp/vorplex-bench-kept-XXXXXX";
    folder = mkdtemp(name);
    table = (fs::path(folder) / "highscores.txt").string();
    const RPLGameRecord game = golden("mouse-game.vpg");
    std::vector<VPXScoreEntry> entries;
    for (int i = 0; i < 10; ++i) {
      entries.push_back({"Player " + std::to_string(i), 10000 - 100 * i});
      std::string error;
      vpxscore::keepGame(table, game, entries.back().name, entries.back().score, error);
    }
    std::string error;
    writeScoreFile(table, entries, error);
    this->entries = entries;
  }
  ~TenKeptGames() { fs::remove_all(folder); }
  std::string folder;
  std::string table;
  std::vector<VPXScoreEntry> entries;
};

void BM_MatchTenKeptGames(benchmark::State& state) {
  TenKeptGames kept;
  for (auto _ : state) benchmark::DoNotOptimize(vpxscore::matchKeptGames(kept.table, kept.entries, VPX_GAME_VERSION));
}
BENCHMARK(BM_MatchTenKeptGames)->Unit(benchmark::kMillisecond);

void BM_ReadOneKeptGame(benchmark::State& state) {
  TenKeptGames kept;
  const std::string path = vpxscore::matchKeptGames(kept.table, kept.entries, VPX_GAME_VERSION).front();
  for (auto _ : state) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    benchmark::DoNotOptimize(readGameRecord(bytes, VPX_GAME_VERSION).ok);
  }
}
BENCHMARK(BM_ReadOneKeptGame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
