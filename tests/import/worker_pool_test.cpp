// The importer's pool of workers: reports in order whatever finishes first,
// and lending a job to a worker that has nothing left to do.
#include "tools/import/worker_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace dovrelt::import {
namespace {

// Pieces finishing in reverse order are still reported 0, 1, 2, ...
TEST(WorkerPool, ReportsInOrderWhateverFinishesFirst) {
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    const int count = 6;
    std::vector<int> reported;
    std::vector<std::atomic<int>> done(count);
    RunInOrder(
        count, threads,
        [&](int i, int worker, const LendToIdle&) {
          EXPECT_GE(worker, 0);
          EXPECT_LT(worker, threads);
          std::this_thread::sleep_for(std::chrono::milliseconds(2 * (count - i)));
          done[static_cast<size_t>(i)] = 1;
        },
        [&](int i) {
          for (int j = 0; j <= i; ++j) EXPECT_EQ(1, done[static_cast<size_t>(j)].load()) << i;
          reported.push_back(i);
        });
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), reported);
  }
}

// Once the other pieces are done, the last one finds an idle worker: its
// job runs on another thread, and the piece is reported after it. With one
// thread nothing is ever lent.
TEST(WorkerPool, ALastPieceLendsToAnIdleWorker) {
  std::atomic<bool> jobRan{false};
  std::thread::id pieceThread, jobThread;
  bool lentOnce = false;
  std::vector<int> reported;
  RunInOrder(
      3, 3,
      [&](int i, int, const LendToIdle& lend) {
        if (i != 2) return;
        pieceThread = std::this_thread::get_id();
        // The two other workers are free soon; wait for one (bounded).
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!lentOnce && std::chrono::steady_clock::now() < until) {
          lentOnce = lend([&] {
            jobThread = std::this_thread::get_id();
            jobRan = true;
          });
          if (!lentOnce) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        while (lentOnce && !jobRan) std::this_thread::yield();
      },
      [&](int i) { reported.push_back(i); });
  ASSERT_TRUE(lentOnce);
  EXPECT_TRUE(jobRan);
  EXPECT_NE(pieceThread, jobThread);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), reported);

  int offered = 0;
  RunInOrder(
      4, 1,
      [&](int, int worker, const LendToIdle& lend) {
        EXPECT_EQ(0, worker);
        EXPECT_FALSE(lend([] {}));
        ++offered;
      },
      [](int) {});
  EXPECT_EQ(4, offered);
}

}  // namespace
}  // namespace dovrelt::import
