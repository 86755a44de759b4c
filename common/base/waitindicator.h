// Telling the operator that the program is busy: long operations bracket
// their work with StartWait(message) and EndWait on the global wait
// indicator (fetched at the moment of use). By default it only shows the
// hourglass cursor; the window adds a wait window, the headless program
// writes the messages to standard error.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace tai {

class IWaitIndicator {
 public:
  virtual ~IWaitIndicator() = default;
  virtual void StartWait(const std::string& message) = 0;
  virtual void EndWait() = 0;
};
using IWaitIndicatorPtr = std::shared_ptr<IWaitIndicator>;

class IWaitIndicatorProxy {
 public:
  virtual ~IWaitIndicatorProxy() = default;
  virtual void SetIndicator(IWaitIndicatorPtr indicator) = 0;
};

class IProgressIndicator {
 public:
  virtual ~IProgressIndicator() = default;
  virtual void StartProgress(const std::string& format, int max) = 0;
  virtual void SetProgress(int position) = 0;
  virtual void EndProgress() = 0;
};

// The mouse cursor of the screen, behind an interface so that the
// hourglass works without a display and in the window alike.
enum class TScreenCursor { Default, HourGlass };
class IScreenCursor {
 public:
  virtual ~IScreenCursor() = default;
  virtual TScreenCursor Get() const = 0;
  virtual void Set(TScreenCursor cursor) = 0;
};
// The screen cursor in use; without SetScreenCursor one that only
// remembers its state.
IScreenCursor& GetScreenCursor();
void SetScreenCursor(std::shared_ptr<IScreenCursor> cursor);

// The hourglass while any wait is open; the cursor of before is restored
// when the outermost wait ends. An EndWait without a wait does nothing.
class THourglassWaitIndicator : public IWaitIndicator {
 public:
  void StartWait(const std::string& message) override;
  void EndWait() override;
  int Depth() const { return depth_; }

 private:
  TScreenCursor savedCursor_ = TScreenCursor::Default;
  int depth_ = 0;
};

// Two indicators as one: both start (the first is ended again when the
// second fails to start); both end, the second even when the first fails.
class TCombinedWaitIndicator : public IWaitIndicator {
 public:
  TCombinedWaitIndicator(IWaitIndicatorPtr first, IWaitIndicatorPtr second)
      : first_(std::move(first)), second_(std::move(second)) {}
  void StartWait(const std::string& message) override;
  void EndWait() override;

 private:
  IWaitIndicatorPtr first_, second_;
};

// The global slot: forwards to the indicator it holds (an hourglass until
// told otherwise).
class TWaitIndicatorProxy : public IWaitIndicator, public IWaitIndicatorProxy {
 public:
  TWaitIndicatorProxy() : indicator_(std::make_shared<THourglassWaitIndicator>()) {}
  void StartWait(const std::string& message) override { indicator_->StartWait(message); }
  void EndWait() override { indicator_->EndWait(); }
  void SetIndicator(IWaitIndicatorPtr indicator) override;
  const IWaitIndicatorPtr& Indicator() const { return indicator_; }

 private:
  IWaitIndicatorPtr indicator_;
};

// Runs a progress over `max` steps on an indicator, when there is one
// (null: none); ends it whatever happens.
class TProgressScope {
 public:
  TProgressScope(IProgressIndicator* progress, const std::string& format, int max) : progress_(progress) {
    if (progress_) progress_->StartProgress(format, max);
  }
  ~TProgressScope() {
    if (progress_) progress_->EndProgress();
  }
  TProgressScope(const TProgressScope&) = delete;
  TProgressScope& operator=(const TProgressScope&) = delete;
  void Step() {
    if (progress_) progress_->SetProgress(++position_);
  }

 private:
  IProgressIndicator* progress_;
  int position_ = 0;
};

// A progress indicator that also opens a wait for as long as the progress
// runs. The wait cannot show the numbers, so its message is the format's
// text before its first placeholder (see ProgressWaitMessage).
class TWaitProgressIndicator : public IProgressIndicator {
 public:
  TWaitProgressIndicator(std::shared_ptr<IProgressIndicator> progress, IWaitIndicatorPtr wait)
      : progress_(std::move(progress)), wait_(std::move(wait)) {}
  void StartProgress(const std::string& format, int max) override;
  void SetProgress(int position) override { progress_->SetProgress(position); }
  void EndProgress() override;

 private:
  std::shared_ptr<IProgressIndicator> progress_;
  IWaitIndicatorPtr wait_;
};

// The wait message of a progress format: the text before the first
// placeholder ("%%" is a percent sign, not a placeholder), without trailing
// blanks and colons; "Please wait" when that leaves nothing.
std::string ProgressWaitMessage(const std::string& format);

// What a progress panel shows for Position of Max on a panel of a width:
// the percentage and the width of the filled bar (integer division,
// truncating; both 0 when Max is not positive) and the text, the format
// filled with Position, Max and the percentage.
struct TProgressDrawing {
  int Percent = 0;
  int BarWidth = 0;
  std::string Text;
};
TProgressDrawing ProgressDrawing(const std::string& format, int position, int max, int panelWidth);

// Without a display: each wait's message on its own line of a stream
// ("Getting data from Tavlora..."), indented by nesting.
class TStreamWaitIndicator : public IWaitIndicator {
 public:
  explicit TStreamWaitIndicator(std::ostream& out) : out_(out) {}
  void StartWait(const std::string& message) override;
  void EndWait() override;

 private:
  std::ostream& out_;
  int depth_ = 0;
};

// The calling thread's wait indicator slot.
IWaitIndicator& GetWaitIndicator();
// Puts an indicator into the calling thread's slot; null puts back a new
// hourglass.
void SetWaitIndicator(IWaitIndicatorPtr indicator);

// The calling thread's global wait indicator as an object to hold: each call
// goes to whatever indicator the slot holds at that moment.
class TGlobalWaitIndicator : public IWaitIndicator {
 public:
  void StartWait(const std::string& message) override { GetWaitIndicator().StartWait(message); }
  void EndWait() override { GetWaitIndicator().EndWait(); }
};

// StartWait on construction, EndWait on destruction.
class WaitScope {
 public:
  explicit WaitScope(const std::string& message) { GetWaitIndicator().StartWait(message); }
  ~WaitScope() {
    try {
      GetWaitIndicator().EndWait();
    } catch (...) {
      // An unbalanced end cannot be reported while unwinding.
    }
  }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;
};

}  // namespace tai
