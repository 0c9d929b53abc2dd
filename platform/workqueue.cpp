#include "platform/workqueue.hpp"

#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "platform/formatsettings.hpp"

namespace borx {

namespace {

std::atomic<ThreadStartHook> g_startHook{nullptr};

// A thread is started only while room is left beside it for its work and
// for that of every thread running: one started where memory ends leaves
// them none, not even for a thread's first thread-local object, which the
// C library cannot refuse but by aborting the process.
constexpr std::size_t kRoom = std::size_t{16} << 20;
constexpr std::size_t kRoomPerThread = std::size_t{8} << 20;
std::atomic<std::size_t> g_running{0};  // threads of StartThread
// The room of the set-ups running: a thread setting up takes its memory as
// it goes, after the starts that follow it were checked.
std::atomic<std::size_t> g_settingUp{0};

// The room, as address space held while a thread starts.
class Room {
 public:
  explicit Room(std::size_t size)
      : size_(size),
        p_(::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)),
        err_(p_ == MAP_FAILED ? errno : 0) {}
  ~Room() {
    if (p_ != MAP_FAILED) ::munmap(p_, size_);
  }
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;
  int Error() const noexcept { return err_; }

 private:
  std::size_t size_;
  void* p_;
  int err_;
};

}  // namespace

void SetThreadStartHook(ThreadStartHook hook) noexcept { g_startHook.store(hook); }

std::string StartThread(std::thread& thread, std::function<void()> fn) {
  return StartThread(thread, nullptr, 0, std::move(fn));
}

std::string StartThread(std::thread& thread, std::function<void()> setUp, std::size_t setUpRoom,
                        std::function<void()> fn) {
  const ThreadStartHook hook = g_startHook.load(std::memory_order_relaxed);
  if (const int err = hook != nullptr ? hook() : 0) return std::strerror(err);
  // The sum saturates: a room beyond the address space is never there.
  std::size_t room = kRoom + kRoomPerThread * g_running.load();
  for (const std::size_t more : {g_settingUp.load(), setUpRoom})
    room = more > SIZE_MAX - room ? SIZE_MAX : room + more;
  const Room held(room);
  if (held.Error() != 0) return std::strerror(held.Error());
  ++g_running;
  g_settingUp += setUpRoom;
  try {
    thread = std::thread([setUp = std::move(setUp), setUpRoom, fn = std::move(fn)] {
      const struct Ended {
        ~Ended() { --g_running; }
      } ended;
      {
        const struct SetUp {
          std::size_t room;
          ~SetUp() { g_settingUp -= room; }
        } settingUp{setUpRoom};
        if (setUp) setUp();
      }
      fn();
    });
    return {};
  } catch (const std::system_error& e) {
    --g_running;
    g_settingUp -= setUpRoom;
    return e.code().message();
  } catch (const std::bad_alloc&) {
    --g_running;
    g_settingUp -= setUpRoom;
    return std::strerror(ENOMEM);
  }
}

int WorkQueue::Cores() noexcept {
  // The cores this process may run on (taskset, a container's CPU set), not
  // all the machine has.
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

WorkQueue::WorkQueue(int threads) : WorkQueue(threads < 2 ? 0 : threads, nullptr) {}

WorkQueue::WorkQueue(int threads, std::function<void()> onStart, std::size_t onStartRoom)
    : onStart_(std::move(onStart)), onStartRoom_(onStartRoom) {
  Start(threads);
}

void WorkQueue::Start(int threads) {
  if (threads <= Threads()) return;
  wanted_ = threads;
  reason_.clear();
  workers_.reserve(static_cast<std::size_t>(threads));
  while (Threads() < threads) {
    std::thread worker;
    const std::string failed = StartThread(worker, onStart_, onStartRoom_, [this] { Work(); });
    if (!failed.empty()) {
      reason_ = failed;
      break;
    }
    workers_.push_back(std::move(worker));
    started_.store(static_cast<int>(workers_.size()), std::memory_order_release);
  }
  const std::lock_guard lock(mutex_);
  limit_ = 2 * workers_.size();
  room_.notify_all();
}

void WorkQueue::Grow(int threads) {
  if (!Inline()) Start(threads);
}

WorkQueue::~WorkQueue() {
  {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& w : workers_) w.join();
}

void WorkQueue::Submit(std::function<void()> task) {
  if (Inline()) {
    task();
    return;
  }
  // The worker reads and writes numbers as the submitting thread does.
  // The settings are swapped in and out, not copied: where memory is short
  // nothing outside the task may fail to allocate.
  auto underFormat = [format = CurrentFormat(), task = std::move(task)]() mutable {
    FormatSettings& current = CurrentFormat();
    std::swap(current, format);
    task();
    std::swap(current, format);
  };
  {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return tasks_.size() < limit_; });
    tasks_.push_back(std::move(underFormat));
  }
  // One task wakes one worker; waking them all at every change only makes
  // them fight for the lock.
  ready_.notify_one();
}

void WorkQueue::Wait() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
}

void WorkQueue::Work() {
  // The thread's own settings, made as it starts rather than in its first
  // task, when memory may be shorter.
  CurrentFormat();
  std::unique_lock lock(mutex_);
  for (;;) {
    ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty()) return;
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    ++running_;
    lock.unlock();
    room_.notify_one();
    task();
    task = nullptr;  // the task's captures go before the queue counts it done
    lock.lock();
    --running_;
    if (running_ == 0 && tasks_.empty()) idle_.notify_all();
  }
}

}  // namespace borx
