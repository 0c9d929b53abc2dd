// The window's background jobs (#45): results and posts come back on the
// thread that started the job, none once the runner is stopped, and a job
// without a thread runs where it was started and says why.
#include "window/jobs.hpp"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/workqueue.hpp"
#include "tests/testutil.hpp"

namespace borx {
namespace {

// As the start hook, this error number makes a thread start fail, so the job runs on the caller's
// thread; the expected reason is the strerror text of the same number.
int NoThreads() { return EAGAIN; }

bool OnMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

// The hook for the test's run only.
struct ScopedHook {
  // The destructor puts back no hook rather than the one before, so two of these must not nest.
  // The tests declare it ahead of the runner, which is then destroyed while the hook still holds.
  explicit ScopedHook(ThreadStartHook hook) { SetThreadStartHook(hook); }
  ~ScopedHook() { SetThreadStartHook(nullptr); }
};

TEST(WindowJobs, ResultsAndPostsArriveOnTheStartingThreadWithWhatTheWorkThrew) {
  const struct {
    bool threads;
    bool throws;
  } cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  FormatSettings german;
  // The work compares CurrentFormat() with this one: the format set on the starting thread must
  // hold wherever the job runs.
  german.DecimalSeparator = ',';
  german.ThousandSeparator = '.';
  const test::ScopedFormat scoped(german);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "threads " << c.threads << ", throws " << c.throws);
    const ScopedHook hook(c.threads ? nullptr : NoThreads);
    // Declared before the runner so that they outlive its callbacks. The worker writes workedOn
    // and sameFormat, and the test reads them only after finished is set.
    std::vector<std::string> events;
    std::thread::id workedOn;
    bool sameFormat = false;
    bool finished = false;
    JobRunner runner([&](const std::string& reason) { events.push_back("no thread: " + reason); });
    runner.Start(
        [&] {
          workedOn = std::this_thread::get_id();
          sameFormat = CurrentFormat() == german;
          // Posted before the work returns or throws, so it must arrive ahead of the result in
          // both cases.
          runner.Post(
              [&] { events.push_back(OnMainThread() ? "posted here" : "posted elsewhere"); });
          if (c.throws) throw std::runtime_error("falló");
        },
        [&](std::exception_ptr failure) {
          events.push_back(OnMainThread() ? "done here" : "done elsewhere");
          finished = true;
          // Null means the work returned normally; rethrowing a null pointer would be undefined.
          if (failure == nullptr) return;
          try {
            std::rethrow_exception(failure);
          } catch (const std::runtime_error& e) {
            events.push_back(e.what());
          }
        });
    // Not even a job run here finishes before the event loop runs.
    const std::vector<std::string> none =
        c.threads ? std::vector<std::string>{}
                  : std::vector<std::string>{"no thread: " + std::string(std::strerror(EAGAIN))};
    EXPECT_EQ(events, none);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 60000));
    // Without threads and with a throw, the whole order is the reason, "posted here", "done here",
    // "falló".
    std::vector<std::string> expected = none;
    expected.push_back("posted here");
    expected.push_back("done here");
    if (c.throws) expected.push_back("falló");
    EXPECT_EQ(events, expected);
    EXPECT_EQ(workedOn != std::this_thread::get_id(), c.threads);
    EXPECT_TRUE(sameFormat);
  }
}

TEST(WindowJobs, AResultDueAfterTheStopIsDropped) {
  // WhileWorking stops before the job is released, OncePosted after its result is queued but
  // before events run. Without a thread the job has ended when Start returns, so WhileWorking has
  // no such case.
  enum class Stop { Never, WhileWorking, OncePosted };
  const struct {
    bool threads;
    Stop stop;
  } cases[] = {{true, Stop::Never},
               {true, Stop::WhileWorking},
               {true, Stop::OncePosted},
               {false, Stop::Never},
               {false, Stop::OncePosted}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "threads " << c.threads << ", stop " << static_cast<int>(c.stop));
    const ScopedHook hook(c.threads ? nullptr : NoThreads);
    JobRunner runner(nullptr);
    // A job run here cannot wait for the test.
    std::atomic<bool> release{!c.threads};
    std::atomic<bool> sawStop{false};
    bool delivered = false;
    runner.Start(
        [&] {
          while (!release && !*runner.StopFlag()) std::this_thread::yield();
          sawStop = runner.StopFlag()->load();
        },
        [&](std::exception_ptr) { delivered = true; });
    // The stop must precede the release: the other way round the job could leave its loop and read
    // the flag while it is still false.
    if (c.stop == Stop::WhileWorking) runner.Stop();
    release = true;
    // The next start waits for the job before: its result is posted by then.
    runner.Start([] {}, [](std::exception_ptr) {});
    if (c.stop == Stop::OncePosted) runner.Stop();
    bool posted = false;
    runner.Post([&] { posted = true; });
    // Both the result and the late post would be delivered here, so a callback that stays unrun
    // was dropped, not merely pending.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, c.stop == Stop::Never);
    EXPECT_EQ(posted, c.stop == Stop::Never);
    EXPECT_EQ(sawStop, c.stop == Stop::WhileWorking);
  }
}

TEST(WindowJobs, TheRunnerStopsAndWaitsForItsJobWhenItGoes) {
  std::atomic<bool> ended{false};
  bool delivered = false;
  auto runner = std::make_unique<JobRunner>(nullptr);
  // The job captures the stop flag itself, since reset() empties the pointer before the runner is
  // destroyed and the loop could not read the flag through it.
  runner->Start(
      [&, stop = runner->StopFlag()] {
        while (!*stop) std::this_thread::yield();
        ended = true;
      },
      [&](std::exception_ptr) { delivered = true; });
  // Only the stop raised by the destructor ends the loop, and ended is true afterwards only if the
  // destructor also waited.
  runner.reset();
  EXPECT_TRUE(ended);
  QCoreApplication::processEvents();
  EXPECT_FALSE(delivered);
}

}  // namespace
}  // namespace borx
