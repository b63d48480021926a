// Work that must not hold up the window: run on a thread of its own, one piece at a time.
#pragma once

#include <functional>
#include <thread>

namespace zelmora::planner {

// Owns the thread of one piece of work at a time. The work reports back to the window by
// posting to it (QMetaObject::invokeMethod with Qt::QueuedConnection), never by touching
// widgets itself.
class BackgroundWork {
 public:
  BackgroundWork() = default;
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;
  // Waits for the work in hand: whoever owns it asks the work to stop first.
  ~BackgroundWork();

  // Runs work on a new thread, after waiting for the previous piece to end (it has ended, or
  // is about to, when its owner saw its last report). work must not throw: it reports its
  // failures itself.
  void Start(std::function<void()> work);

  // Waits until the work in hand has returned; nothing when there is none.
  void Wait();

 private:
  std::thread thread_;
};

}  // namespace zelmora::planner
