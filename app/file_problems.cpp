/*
 * Keeps the file problems found since the latest preset reading and passes them to the desktop as
 * notifications, falling back to text in the window when one is not taken. The reporting functions
 * add to a list and a queue under one mutex and wake a sender thread, which takes entries in
 * order, sends with the mutex released and records the outcome. Problems queued before the sender
 * starts wait for it; stopping drops those still queued.
 */
#include "app/file_problems.h"

#include <deque>
#include <mutex>

#include "app/main_window.h"
#include "base/utf8.h"
#include "platform/host/desktop.h"
#include "platform/system/condition.h"
#include "platform/system/system.h"
#include "platform/ui/window.h"

namespace pulsewell {

namespace {

// A problem starts Pending and the sender moves it to Notified or Unsent; only Unsent ones appear
// in DescriptionNote.
enum class Shown { Pending, Notified, Unsent };

// The preset of a folder problem: shown with any.
constexpr int32_t kAnyPreset = -1;

struct Problem {
  int32_t preset;
  std::string summary;
  std::string text;
  Shown shown = Shown::Pending;
};

struct Reports {
  std::mutex mutex;
  platform::Condition changed{mutex};
  // Guarded by mutex. Problems of the current reading; a new reading clears them, so the
  // sender marks a problem only while its reading lasts (`reading` counts them).
  std::vector<Problem> problems;
  std::deque<size_t> queue;  // problems still to send, by index
  uint64_t reading = 0;
  bool sending = false;
  bool stop = false;
  platform::HANDLE_THREAD sender = nullptr;
};

// Allocated once and never destroyed, so a thread still running while the process ends can go on
// using it.
Reports& TheReports() {
  static Reports& reports = *new Reports;
  return reports;
}

uint32_t SenderThreadProc(void*) {
  Reports& reports = TheReports();
  std::unique_lock lock(reports.mutex);
  for (;;) {
    reports.changed.Wait(lock, [&] { return reports.stop || !reports.queue.empty(); });
    if (reports.stop || reports.queue.empty()) return 0;
    const size_t index = reports.queue.front();
    reports.queue.pop_front();
    const uint64_t reading = reports.reading;
    // The texts are copied because a new reading may clear the list while the mutex is released.
    const platform::DesktopNotification notification{
        "Pulsewell", "pulsewell", reports.problems[index].summary, reports.problems[index].text};
    reports.sending = true;
    lock.unlock();
    const bool taken = platform::NotifyDesktopNow(notification);
    lock.lock();
    reports.sending = false;
    // If reading 3 began while a problem of reading 2 was being sent, the same index may now
    // belong to another problem, so the result is dropped.
    if (reading == reports.reading && index < reports.problems.size()) {
      reports.problems[index].shown = taken ? Shown::Notified : Shown::Unsent;
      // The box shows the line from its next paint (any thread may invalidate).
      if (!taken) {
        if (platform::HWND window = MainWindow()) {
          platform::InvalidateRect(window, &kDescriptionRect, false);
        }
      }
    }
  }
}

void Add(Reports& reports, Problem problem) {
  reports.problems.push_back(std::move(problem));
  reports.queue.push_back(reports.problems.size() - 1);
  reports.changed.NotifyAll();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

}  // namespace

void StartFileProblemReports() {
  Reports& reports = TheReports();
  {
    std::lock_guard lock(reports.mutex);
    if (reports.sender != nullptr) return;
    reports.stop = false;
  }
  reports.sender = platform::CreateThread(SenderThreadProc, nullptr, nullptr);
}

void StopFileProblemReports() {
  Reports& reports = TheReports();
  {
    std::lock_guard lock(reports.mutex);
    reports.stop = true;
    reports.changed.NotifyAll();
  }
  // The join comes after the mutex is released: the sender needs it to wake and to record its last
  // result.
  if (reports.sender != nullptr) platform::JoinThread(reports.sender);
  std::lock_guard lock(reports.mutex);
  reports.sender = nullptr;
  reports.queue.clear();
}

// Clearing also drops cue problems, so AddOnce accepts the same text again after a new reading.
void ReportPresetReading(const std::vector<std::string>& messages) {
  Reports& reports = TheReports();
  std::lock_guard lock(reports.mutex);
  ++reports.reading;
  reports.problems.clear();
  reports.queue.clear();
  if (messages.empty()) return;
  Add(reports,
      {kAnyPreset,
       messages.size() == 1 ? "A preset file was left out"
                            : std::to_string(messages.size()) + " preset files were left out",
       Joined(messages)});
}

namespace {

// Only an equal preset and text count as a repeat, whatever the summary; the same text for another
// preset is added.
void AddOnce(int32_t presetIndex, const std::string& summary, const std::string& text) {
  Reports& reports = TheReports();
  std::lock_guard lock(reports.mutex);
  for (const Problem& problem : reports.problems) {
    if (problem.preset == presetIndex && problem.text == text) return;  // told already
  }
  Add(reports, {presetIndex, summary, text});
}

}  // namespace

void ReportCueLoad(int32_t presetIndex, const std::string& presetName, const std::string& warning) {
  if (warning.empty()) return;
  AddOnce(presetIndex, "A cue sample of " + presetName + " was left out", warning);
}

void ReportCueStopped(int32_t presetIndex, const std::string& presetName,
                      const std::string& failure) {
  AddOnce(presetIndex, "A cue sample of " + presetName + " stopped", failure);
}

// With presetIndex 2, the unsent problems of preset 2 and of the folder are joined by line breaks
// in the order reported; the note is empty when there are none.
std::wstring DescriptionNote(int32_t presetIndex) {
  Reports& reports = TheReports();
  std::lock_guard lock(reports.mutex);
  std::wstring note;
  for (const Problem& problem : reports.problems) {
    if (problem.shown != Shown::Unsent) continue;
    if (problem.preset != presetIndex && problem.preset != kAnyPreset) continue;
    note += (note.empty() ? L"" : L"\n") + WideFromUtf8(problem.text);
  }
  return note;
}

// A problem being sent has already left the queue, so `sending` is checked as well.
bool FileProblemReportsSettled() {
  Reports& reports = TheReports();
  std::lock_guard lock(reports.mutex);
  return reports.queue.empty() && !reports.sending;
}

}  // namespace pulsewell
