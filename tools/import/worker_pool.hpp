// A fixed pool of threads over numbered pieces of work: `work(i, worker,
// lend)` runs for every i in 0 .. count - 1, on up to `threads` threads
// (`work` must not throw; `worker`, from 0 to threads - 1, names the
// thread, so that what a thread keeps from one piece to the next can be
// held per worker), and `report(i)` runs on the calling thread for each i
// in increasing order as soon as every piece up to i is done, so what is
// reported reads the same whatever the number of threads.
//
// Once every piece has been handed out, a worker with none left does not
// end while others still run: it waits to be lent. `lend(job)`, called by
// a piece, runs `job` on such a worker and returns true, or returns false
// at once when no worker is idle (always with one thread). A piece so
// splits its own work at the end of an import, when most threads would
// otherwise wait for the last few pieces; it must see the jobs it lent
// finish before it returns, and a job must not throw.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace dovrelt::import {

using LendToIdle = std::function<bool(std::function<void()> job)>;

inline void RunInOrder(int count, int threads, const std::function<void(int i, int worker, const LendToIdle& lend)>& work,
                       const std::function<void(int i)>& report) {
  if (threads <= 1 || count <= 1) {
    // One thread: each piece reported as soon as it is done, nothing lent.
    const LendToIdle none = [](std::function<void()>) { return false; };
    for (int i = 0; i < count; ++i) {
      work(i, 0, none);
      report(i);
    }
    return;
  }
  std::mutex lock;
  std::condition_variable changed;  // a piece done: for the reports
  std::condition_variable wake;     // a job lent, or the last piece done: for idle workers
  std::vector<char> done(static_cast<size_t>(count), 0);
  std::deque<std::function<void()>> lent;
  int next = 0, running = 0, idle = 0;
  const LendToIdle lend = [&](std::function<void()> job) {
    std::lock_guard<std::mutex> hold(lock);
    if (idle <= static_cast<int>(lent.size())) return false;
    lent.push_back(std::move(job));
    wake.notify_one();
    return true;
  };
  auto loop = [&](int worker) {
    std::unique_lock<std::mutex> hold(lock);
    for (;;) {
      if (!lent.empty()) {
        std::function<void()> job = std::move(lent.front());
        lent.pop_front();
        hold.unlock();
        job();
        hold.lock();
      } else if (next < count) {
        int i = next++;
        ++running;
        hold.unlock();
        work(i, worker, lend);
        hold.lock();
        --running;
        done[static_cast<size_t>(i)] = 1;
        changed.notify_all();
        if (next == count && running == 0) wake.notify_all();
      } else if (running == 0) {
        return;  // nothing is left that could lend
      } else {
        ++idle;
        wake.wait(hold);
        --idle;
      }
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < std::min(threads, count); ++t) pool.emplace_back(loop, t);
  for (int i = 0; i < count; ++i) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return done[static_cast<size_t>(i)] != 0; });
    hold.unlock();
    report(i);
  }
  for (std::thread& t : pool) t.join();
}

}  // namespace dovrelt::import
