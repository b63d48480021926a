#include "cli/progress_display.h"

#include <unistd.h>

#include <algorithm>
#include <string>

namespace zelmora::cli {

namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
constexpr int kBarWidth = 30;

std::string Duration(double seconds) {
  const auto whole = static_cast<long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ldh%02ldm", whole / 3600, whole / 60 % 60);
  } else if (whole >= 60) {
    std::snprintf(text, sizeof text, "%ldm%02lds", whole / 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lds", whole);
  }
  return text;
}

// Kept combinations count as done; the trials of this run stand for the others.
double ShareDone(const RunProgress& f) {
  if (f.trials_expected > 0 && f.combinations > 0) {
    const double running = std::min(1.0, double(f.trials_done) / f.trials_expected);
    return (f.combinations_kept + (f.combinations - f.combinations_kept) * running) /
           f.combinations;
  }
  return f.combinations > 0 ? double(f.combinations_done) / f.combinations : 1.0;
}

}  // namespace

ProgressDisplay::ProgressDisplay(std::FILE* out)
    : out_(out),
      terminal_(::isatty(::fileno(out)) != 0),
      started_(std::chrono::steady_clock::now()) {}

void ProgressDisplay::Start() {
  started_ = std::chrono::steady_clock::now();
}

void ProgressDisplay::Show(const RunProgress& f, bool force) {
  last_ = f;
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && bar_shown_ && now - last_drawn_ < kRedrawInterval) return;
  last_drawn_ = now;

  const double done = ShareDone(f);
  const int filled = static_cast<int>(done * kBarWidth);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '.');
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  const std::string left =
      done > 0.001 ? Duration(elapsed * (1 - done) / done) + " left" : "estimating";
  std::fprintf(out_, "\r[%s] %3d%%  %lld/%lld combinations, %lld animals, %lld caught, %s   ",
               bar.c_str(), static_cast<int>(done * 100),
               static_cast<long long>(f.combinations_done), static_cast<long long>(f.combinations),
               static_cast<long long>(f.trials_done), static_cast<long long>(f.caught),
               left.c_str());
  std::fflush(out_);
  bar_shown_ = true;
}

void ProgressDisplay::CombinationDone(const RunProgress& f, std::string_view line) {
  if (terminal_) {
    Show(f, true);
    return;
  }
  last_ = f;
  std::fprintf(out_, "%.*s\n", static_cast<int>(line.size()), line.data());
  std::fflush(out_);
}

void ProgressDisplay::End() {
  if (!bar_shown_) return;
  Show(last_, true);
  std::fputc('\n', out_);
  std::fflush(out_);
  bar_shown_ = false;
}

}  // namespace zelmora::cli
