#include "platform/workqueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace borx {
namespace {

thread_local bool t_setUp = false;

// Workers made with a set-up step run it once each, before any task, and
// even a single one runs the tasks on its own thread; without it, one
// thread means the tasks run in Submit.
TEST(WorkQueue, WorkersWithASetUpStepRunItBeforeTheirTasks) {
  for (int threads : {1, 3}) {
    std::atomic<int> setUps{0}, unprepared{0}, onCaller{0};
    std::mutex mutex;
    std::set<std::thread::id> ran;
    const std::thread::id caller = std::this_thread::get_id();
    {
      WorkQueue queue(threads, [&] {
        t_setUp = true;
        ++setUps;
      });
      EXPECT_FALSE(queue.Inline());
      for (int i = 0; i < 50; ++i)
        queue.Submit([&] {
          if (!t_setUp) ++unprepared;
          if (std::this_thread::get_id() == caller) ++onCaller;
          const std::lock_guard lock(mutex);
          ran.insert(std::this_thread::get_id());
        });
      queue.Wait();
    }
    EXPECT_EQ(setUps, threads);
    EXPECT_EQ(unprepared, 0) << threads;
    EXPECT_EQ(onCaller, 0) << threads;
    EXPECT_LE(static_cast<int>(ran.size()), threads);
  }
  WorkQueue inlineQueue(1);
  EXPECT_TRUE(inlineQueue.Inline());
  std::thread::id where;
  inlineQueue.Submit([&] { where = std::this_thread::get_id(); });
  EXPECT_EQ(where, std::this_thread::get_id());
}

}  // namespace
}  // namespace borx
