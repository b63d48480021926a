#include "planner/background_work.h"

#include <utility>

namespace zelmora::planner {

BackgroundWork::~BackgroundWork() {
  Wait();
}

void BackgroundWork::Start(std::function<void()> work) {
  Wait();
  thread_ = std::thread(std::move(work));
}

void BackgroundWork::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace zelmora::planner
