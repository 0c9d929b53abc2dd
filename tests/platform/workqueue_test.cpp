#include "platform/workqueue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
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

// Thread starts the hook lets through before it fails them with EAGAIN.
std::atomic<int> g_startsAllowed{0};
int FailAfterAllowed() { return g_startsAllowed.fetch_sub(1) > 0 ? 0 : EAGAIN; }

// A thread that cannot be started means fewer workers, down to none, where
// Submit runs the tasks itself; the pool says so once and never aborts
// (#29: a later failure used to destroy the joinable threads).
TEST(WorkQueue, ThreadsThatCannotBeStartedLeaveFewerWorkersOrNone) {
  const struct {
    int threads, allowed;
    bool setUp;
    int started;  // -1: every thread
  } cases[] = {
      {4, 4, false, -1}, {4, 2, false, 2}, {4, 0, false, 0}, {3, 1, true, 1}, {2, 0, true, 0},
  };
  SetThreadStartHook(FailAfterAllowed);
  for (const auto& c : cases) {
    g_startsAllowed = c.allowed;
    std::atomic<int> ran{0}, onCaller{0};
    const std::thread::id caller = std::this_thread::get_id();
    {
      WorkQueue queue =
          c.setUp ? WorkQueue(c.threads, [] { t_setUp = true; }) : WorkQueue(c.threads);
      const std::optional<ThreadShortfall> shortfall = queue.Shortfall();
      ASSERT_EQ(shortfall.has_value(), c.started >= 0) << c.threads << " " << c.allowed;
      if (shortfall) {
        EXPECT_EQ(shortfall->Started, c.started);
        EXPECT_EQ(shortfall->Wanted, c.threads);
        EXPECT_EQ(shortfall->Reason, std::strerror(EAGAIN));
      }
      EXPECT_EQ(queue.Inline(), c.allowed == 0) << c.threads << " " << c.allowed;
      for (int i = 0; i < 100; ++i)
        queue.Submit([&] {
          ++ran;
          if (std::this_thread::get_id() == caller) ++onCaller;
        });
      queue.Wait();
    }
    EXPECT_EQ(ran, 100) << c.threads << " " << c.allowed;
    EXPECT_EQ(onCaller, c.allowed == 0 ? 100 : 0) << c.threads << " " << c.allowed;
  }
  SetThreadStartHook(nullptr);
  std::thread t;
  EXPECT_EQ(StartThread(t, [] {}), "");
  ASSERT_TRUE(t.joinable());
  t.join();
}

// A queue grows to the workers asked for while tasks are submitted from
// other threads (#53: the report adds drawing threads once it knows its
// charts): each new worker runs the set-up before its first task, the
// queue never shrinks, one that runs its tasks inline stays so, and the
// starts that fail are its shortfall, as at its making.
TEST(WorkQueue, AQueueGrowsToTheWorkersAskedForEachSetUpAsTheFirst) {
  const struct {
    int first, grow;
    int allowed;  // thread starts the hook lets through after the first workers
    int threads;  // after Grow
    bool short_;
  } cases[] = {
      {1, 4, 100, 4, false},
      {3, 2, 100, 3, false},
      {2, 5, 1, 3, true},
      {2, 2, 0, 2, false},
  };
  for (const auto& c : cases) {
    std::atomic<int> setUps{0}, unprepared{0}, ran{0};
    {
      WorkQueue queue(c.first, [&] {
        t_setUp = true;
        ++setUps;
      });
      ASSERT_EQ(queue.Threads(), c.first);
      std::thread producer([&] {
        for (int i = 0; i < 2000; ++i)
          queue.Submit([&] {
            if (!t_setUp) ++unprepared;
            ++ran;
          });
      });
      g_startsAllowed = c.allowed;
      SetThreadStartHook(FailAfterAllowed);
      queue.Grow(c.grow);
      SetThreadStartHook(nullptr);
      producer.join();
      queue.Wait();
      EXPECT_EQ(queue.Threads(), c.threads) << c.first << " " << c.grow;
      ASSERT_EQ(queue.Shortfall().has_value(), c.short_) << c.first << " " << c.grow;
      if (c.short_) {
        EXPECT_EQ(queue.Shortfall()->Started, c.threads);
        EXPECT_EQ(queue.Shortfall()->Wanted, c.grow);
      }
      // Every worker takes tasks after growing.
      std::mutex mutex;
      std::condition_variable all;
      int waiting = 0;
      for (int i = 0; i < c.threads; ++i)
        queue.Submit([&] {
          std::unique_lock lock(mutex);
          ++waiting;
          all.notify_all();
          all.wait(lock, [&] { return waiting == c.threads; });
        });
      queue.Wait();
    }
    EXPECT_EQ(setUps, c.threads) << c.first << " " << c.grow;
    EXPECT_EQ(unprepared, 0);
    EXPECT_EQ(ran, 2000);
  }
  WorkQueue inlineQueue(1);
  inlineQueue.Grow(4);
  EXPECT_TRUE(inlineQueue.Inline());
}

// A thread whose set-up needs room starts only while that room is there,
// beside the room the set-ups still running hold (#50: drawing threads
// started together each found room for themselves alone, and their font
// set-ups then ran out of memory). A room of half the address space
// leaves one thread while the first sets up, and, once it has, another.
TEST(WorkQueue, AThreadStartsOnlyWithRoomForItsSetUpAndForTheSetUpsRunning) {
  constexpr std::size_t kHalf = std::size_t{1} << 46;  // 64 TiB of 128
  std::mutex mutex;
  std::condition_variable changed;
  bool release = false;
  int setUpsDone = 0;
  const auto setUp = [&] {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return release; });
    ++setUpsDone;
    changed.notify_all();
  };
  {
    WorkQueue settingUp(2, setUp, kHalf);
    EXPECT_EQ(settingUp.Threads(), 1);
    ASSERT_TRUE(settingUp.Shortfall().has_value());
    EXPECT_EQ(settingUp.Shortfall()->Reason, std::strerror(ENOMEM));
    std::thread other;
    EXPECT_EQ(StartThread(
                  other, [] {}, kHalf, [] {}),
              std::strerror(ENOMEM));
    // Threads without a set-up need no such room.
    EXPECT_EQ(StartThread(other, [] {}), "");
    other.join();
    {
      const std::lock_guard lock(mutex);
      release = true;
    }
    changed.notify_all();
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return setUpsDone == 1; });
  }
  WorkQueue again(1, setUp, kHalf);
  EXPECT_EQ(again.Threads(), 1);
  EXPECT_FALSE(again.Shortfall().has_value());
}

}  // namespace
}  // namespace borx
