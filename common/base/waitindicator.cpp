/*
 * Routes a thread's waits through a thread-local proxy to the indicator it holds, while the cursor
 * those waits change sits in one slot shared by the whole process. The hourglass and stream
 * indicators each count their own nesting, so every StartWait needs its EndWait on the same
 * object. Progress reuses this by opening a wait beside the progress indicator, with a message cut
 * from the progress format.
 */
#include "common/base/waitindicator.h"

#include <cstdint>

#include "common/base/format.h"

namespace tai {

namespace {

class TRememberedScreenCursor : public IScreenCursor {
 public:
  TScreenCursor Get() const override { return cursor_; }
  void Set(TScreenCursor cursor) override { cursor_ = cursor; }

 private:
  TScreenCursor cursor_ = TScreenCursor::Default;
};

std::shared_ptr<IScreenCursor>& CursorSlot() {
  static std::shared_ptr<IScreenCursor> cursor = std::make_shared<TRememberedScreenCursor>();
  return cursor;
}

TWaitIndicatorProxy& ThreadProxy() {
  thread_local TWaitIndicatorProxy proxy;
  return proxy;
}

}  // namespace

IScreenCursor& GetScreenCursor() { return *CursorSlot(); }

void SetScreenCursor(std::shared_ptr<IScreenCursor> cursor) {
  CursorSlot() = cursor ? std::move(cursor) : std::make_shared<TRememberedScreenCursor>();
}

void THourglassWaitIndicator::StartWait(const std::string&) {
  // The old depth is tested, so a nested wait leaves savedCursor_ alone; saving again would record
  // the hourglass as the cursor to restore.
  if (depth_++ == 0) {
    savedCursor_ = GetScreenCursor().Get();
    GetScreenCursor().Set(TScreenCursor::HourGlass);
  }
}

void THourglassWaitIndicator::EndWait() {
  if (depth_ > 0 && --depth_ == 0) GetScreenCursor().Set(savedCursor_);
}

void TCombinedWaitIndicator::StartWait(const std::string& message) {
  first_->StartWait(message);
  try {
    second_->StartWait(message);
  } catch (...) {
    first_->EndWait();
    throw;
  }
}

void TCombinedWaitIndicator::EndWait() {
  try {
    first_->EndWait();
  } catch (...) {
    second_->EndWait();
    throw;
  }
  second_->EndWait();
}

void TWaitIndicatorProxy::SetIndicator(IWaitIndicatorPtr indicator) {
  indicator_ = indicator ? std::move(indicator) : std::make_shared<THourglassWaitIndicator>();
}

void TWaitProgressIndicator::StartProgress(const std::string& format, int max) {
  progress_->StartProgress(format, max);
  wait_->StartWait(ProgressWaitMessage(format));
}

std::string ProgressWaitMessage(const std::string& format) {
  std::string message;
  // For "Load 50%%: %d" the loop copies "Load 50", turns "%%" into "%", copies ": " and stops at
  // "%d"; trimming then leaves "Load 50%".
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      message += format[i];
    } else if (i + 1 < format.size() && format[i + 1] == '%') {
      message += '%';
      ++i;
    } else {
      break;
    }
  }
  while (!message.empty() && (message.back() == ' ' || message.back() == ':')) message.pop_back();
  return message.empty() ? "Please wait" : message;
}

void TWaitProgressIndicator::EndProgress() {
  progress_->EndProgress();
  wait_->EndWait();
}

TProgressDrawing ProgressDrawing(const std::string& format, int position, int max, int panelWidth) {
  TProgressDrawing drawing;
  if (max > 0) {
    // Widened to 64 bits before multiplying: position 30,000,000 times 100 does not fit a 32-bit
    // int. Position 1 of 3 on a panel 200 wide gives 33 percent and a bar of 66.
    drawing.Percent = static_cast<int>(int64_t{position} * 100 / max);
    drawing.BarWidth = static_cast<int>(int64_t{panelWidth} * position / max);
  }
  drawing.Text = Format(format, {position, max, drawing.Percent});
  return drawing;
}

void TStreamWaitIndicator::StartWait(const std::string& message) {
  // std::endl flushes, so the message is out before the long work begins.
  out_ << std::string(depth_ * 2, ' ') << message << "..." << std::endl;
  ++depth_;
}

void TStreamWaitIndicator::EndWait() {
  if (depth_ > 0) --depth_;
}

IWaitIndicator& GetWaitIndicator() { return ThreadProxy(); }

void SetWaitIndicator(IWaitIndicatorPtr indicator) { ThreadProxy().SetIndicator(std::move(indicator)); }

}  // namespace tai
