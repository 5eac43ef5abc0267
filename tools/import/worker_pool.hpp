// A fixed pool of threads over numbered pieces of work: `work(i, worker)`
// runs for every i in 0 .. count - 1, on up to `threads` threads (`work`
// must not throw; `worker`, from 0 to threads - 1, names the thread, so
// that what a thread keeps from one piece to the next can be held per
// worker), and `report(i)` runs on the calling thread for each i in
// increasing order as soon as every piece up to i is done, so what is
// reported reads the same whatever the number of threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dovrelt::import {

inline void RunInOrder(int count, int threads, const std::function<void(int i, int worker)>& work,
                       const std::function<void(int i)>& report) {
  std::atomic<int> next{0};
  std::mutex lock;
  std::condition_variable changed;
  std::vector<char> done(static_cast<size_t>(count), 0);
  auto loop = [&](int worker) {
    for (int i; (i = next++) < count;) {
      work(i, worker);
      std::lock_guard<std::mutex> hold(lock);
      done[static_cast<size_t>(i)] = 1;
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  if (threads <= 1 || count <= 1) {
    // One thread: each piece reported as soon as it is done.
    for (int i = 0; i < count; ++i) {
      work(i, 0);
      report(i);
    }
  } else {
    for (int t = 0; t < std::min(threads, count); ++t) pool.emplace_back(loop, t);
    for (int i = 0; i < count; ++i) {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return done[static_cast<size_t>(i)] != 0; });
      hold.unlock();
      report(i);
    }
  }
  for (std::thread& t : pool) t.join();
}

}  // namespace dovrelt::import
