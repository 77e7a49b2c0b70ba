// The load that a kill -9 cuts short, for the server on SQLite and on PostgreSQL alike.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "serverprocess.h"

namespace {

// A load of games from three senders, the server killed with SIGKILL once some were answered
// and others in flight: after a restart on the same database every game answered 201 is there,
// byte for byte, and the games cut off can be sent again.
inline void expectAnsweredGamesSurviveAKill9(const std::string& database) {
  std::vector<std::string> games;
  for (int i = 0; i < 40; ++i) {
    games.push_back(renamed(i % 2 ? "mouse-game.vpg" : "pad-game.vpg", "K" + std::to_string(i)));
  }
  std::map<std::string, std::string> answered;  // id -> the file sent
  {
    ServerProcess server(database, {"--post-rate", "0"});
    std::mutex mutex;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> cut{false};
    std::vector<std::thread> senders;
    for (int s = 0; s < 3; ++s) {
      senders.emplace_back([&] {
        while (!cut) {
          const std::size_t i = next++;
          if (i >= games.size()) return;
          const Answer answer = send(server, games[i]);
          if (answer.status == 201) {
            std::lock_guard lock(mutex);
            answered[nlohmann::json::parse(answer.body)["id"]] = games[i];
          } else if (answer.status < 0) {
            return;  // killed
          }
        }
      });
    }
    for (;;) {
      {
        std::lock_guard lock(mutex);
        if (answered.size() >= 10 || next >= games.size()) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    server.stop(SIGKILL);
    cut = true;
    for (std::thread& sender : senders) sender.join();
  }
  ASSERT_GE(answered.size(), 10u);
  ASSERT_LT(answered.size(), games.size()) << "the kill came after the load";

  const ServerProcess restarted(database, {"--post-rate", "0"});
  const nlohmann::json top = nlohmann::json::parse(get(restarted, "/api/top?limit=1000").body);
  std::set<std::string> stored;
  for (const nlohmann::json& entry : top["entries"]) stored.insert(entry["id"].get<std::string>());
  for (const auto& [id, file] : answered) {
    EXPECT_TRUE(stored.count(id)) << id << " was answered 201 and is gone";
    EXPECT_EQ(get(restarted, "/api/games/" + id).body, file) << id;
  }
  for (const std::string& game : games) {
    const Answer again = send(restarted, game);
    EXPECT_TRUE(again.status == 200 || again.status == 201) << again.body;
  }
  EXPECT_EQ(nlohmann::json::parse(get(restarted, "/api/top").body)["total"], games.size());
}

}  // namespace
