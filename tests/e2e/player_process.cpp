/*
 * Implements the process control and image handling behind the end-to-end tests. A test starts the
 * player, waits for its window, sends it input or captures it, then waits for its exit.
 * WaitForWindow stores the window id that the size, capture, tap and key calls pass to the
 * external tools, so it has to succeed before them. Those calls all go through RunCommand, which
 * blocks until its tool ends. Captures and images read from disk share one packed RGB form, so the
 * two share functions can compare either kind.
 */
#include "tests/e2e/player_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/byte_order.h"

namespace pulsewell::e2e {

namespace {

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The result borrows the strings' storage, so argv must outlive it and stay unchanged. The closing
// null is how exec finds the end of the list.
std::vector<char*> ArgumentVector(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

uint32_t Little32(const std::string& b, size_t at) {
  return ReadLe32(reinterpret_cast<const uint8_t*>(b.data()) + at);
}

}  // namespace

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Image Image::Crop(int left, int top, int right, int bottom) const {
  Image out;
  // Right and bottom are exclusive: Crop(10, 0, 14, 2) gives 4 by 2 pixels, 24 bytes. A rectangle
  // that is empty or leaves the image gives an empty Image instead of being clipped.
  if (left < 0 || top < 0 || right > width || bottom > height || left >= right || top >= bottom)
    return out;
  out.width = right - left;
  out.height = bottom - top;
  for (int y = top; y < bottom; ++y) out.rgb.insert(out.rgb.end(), At(left, y), At(right, y));
  return out;
}

double DifferingShare(const Image& a, const Image& b, int tolerance) {
  // Two empty images count as wholly different, so a pair of failed captures cannot pass for a
  // match.
  if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 1.0;
  size_t differing = 0;
  for (size_t i = 0; i < a.rgb.size(); i += 3) {
    for (size_t c = 0; c < 3; ++c) {
      // A pixel counts once however many channels differ. With tolerance 40, channel values 100
      // and 140 still agree, while 100 and 141 do not.
      if (std::abs(a.rgb[i + c] - b.rgb[i + c]) > tolerance) {
        ++differing;
        break;
      }
    }
  }
  return static_cast<double>(differing) / static_cast<double>(a.rgb.size() / 3);
}

double ColourShare(const Image& image, uint8_t r, uint8_t g, uint8_t b, int tolerance) {
  if (image.rgb.empty()) return 0.0;
  size_t matching = 0;
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    if (std::abs(image.rgb[i] - r) <= tolerance && std::abs(image.rgb[i + 1] - g) <= tolerance &&
        std::abs(image.rgb[i + 2] - b) <= tolerance) {
      ++matching;
    }
  }
  return static_cast<double>(matching) / static_cast<double>(image.rgb.size() / 3);
}

bool ReadPpm(const std::string& path, Image* image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic >> image->width >> image->height >> maxValue) || magic != "P6" ||
      maxValue != 255)
    return false;
  // Exactly one whitespace byte parts the header from the pixels. Skipping more would swallow
  // pixel bytes that happen to have whitespace values.
  in.get();
  image->rgb.resize(static_cast<size_t>(image->width) * image->height * 3);
  return static_cast<bool>(in.read(reinterpret_cast<char*>(image->rgb.data()),
                                   static_cast<std::streamsize>(image->rgb.size())));
}

bool WritePpm(const std::string& path, const Image& image) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << " " << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.rgb.data()),
            static_cast<std::streamsize>(image.rgb.size()));
  return static_cast<bool>(out);
}

bool ReadBmp(const std::string& path, Image* image) {
  const std::string b = ReadWholeFile(path);
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t offset = Little32(b, 10);
  const int width = static_cast<int>(Little32(b, 18));
  const int height = static_cast<int>(Little32(b, 22));
  const int bits = static_cast<uint8_t>(b[28]);
  if (bits != 8 && bits != 24) return false;
  // Stored rows are padded to a multiple of four bytes: 5 pixels at 24 bits need 15 bytes and take
  // (120 + 31) / 32 * 4 = 16.
  const size_t row = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  if (offset + row * height > b.size()) return false;
  image->width = width;
  image->height = height;
  image->rgb.clear();
  for (int y = 0; y < height; ++y) {
    // The file stores the bottom row first; with height 10, output row 0 comes from stored row 9.
    const size_t start = offset + row * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      size_t at = start + static_cast<size_t>(x) * 3;
      // An 8-bit pixel is an index into the four-byte palette entries that start at byte 54, so
      // index 3 reads from byte 66. Palette entries and 24-bit pixels both hold blue, green, red,
      // hence the reversed order below.
      if (bits == 8) at = 54 + static_cast<uint8_t>(b[start + x]) * 4;
      image->rgb.insert(image->rgb.end(),
                        {static_cast<uint8_t>(b[at + 2]), static_cast<uint8_t>(b[at + 1]),
                         static_cast<uint8_t>(b[at])});
    }
  }
  return true;
}

int RunCommand(const std::vector<std::string>& argv, std::string* output) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    close(fds[0]);
    std::vector<char*> args = ArgumentVector(argv);
    execvp(args[0], args.data());
    // Reached only when exec fails, which the caller sees as exit code 127. _exit keeps the forked
    // copy from running the test process's exit handlers or flushing its buffered output a second
    // time.
    _exit(127);
  }
  // While the parent held its own write end, the read loop would never see the end of the output.
  close(fds[1]);
  std::string text;
  char buffer[65536];
  // The pipe is drained before waitpid, because a child with more output than the pipe holds would
  // block in its write and never end.
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (output) *output = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PlayerProcess::PlayerProcess(std::string runtime) : runtimeDir(std::move(runtime)) {}

PlayerProcess::~PlayerProcess() {
  if (pid > 0 && Running()) {
    // SIGKILL also ends a player held by SIGSTOP, and the wait afterwards leaves no zombie.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

bool PlayerProcess::Start(bool unsetDisplay, const std::vector<std::string>& environment,
                          const std::vector<std::string>& arguments) {
  const char* binDir = std::getenv("PULSEWELL_BIN_DIR");
  const std::string binary = std::string(binDir ? binDir : PULSEWELL_E2E_BIN_DIR) + "/pulsewell";
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    setenv("PULSEWELL_SCALE", "1", 1);
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    setenv("XDG_STATE_HOME", (runtimeDir + "/state").c_str(), 1);
    if (unsetDisplay) unsetenv("DISPLAY");
    // These come after the fixed settings, so a test can override them, PULSEWELL_SCALE for
    // instance.
    for (const std::string& setting : environment) putenv(const_cast<char*>(setting.c_str()));
    const int o = open((runtimeDir + "/stdout." + std::to_string(getpid())).c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open((runtimeDir + "/stderr." + std::to_string(getpid())).c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  // The child named its files by its own getpid, the same number fork returned here. True means
  // only that the fork worked; a failed exec shows up later as exit code 127.
  outputPath = runtimeDir + "/stdout." + std::to_string(pid);
  errorPath = runtimeDir + "/stderr." + std::to_string(pid);
  return true;
}

void PlayerProcess::Signal(int signal) {
  if (pid > 0) kill(pid, signal);
}

bool PlayerProcess::Running() {
  if (pid <= 0) return false;
  // Zero means the child has not ended; a stopped player therefore still counts as running.
  return waitpid(pid, nullptr, WNOHANG) == 0;
}

bool PlayerProcess::WaitForExit(int timeoutMs, int* exitCode) {
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      // Once reaped, the number may be reused by another process, so Signal and the destructor
      // must no longer act on it. An end by signal is reported as 128 plus its number, 137 for
      // SIGKILL.
      pid = -1;
      *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    SleepMs(10);
  }
  return false;
}

// SDL may replace the X window it first maps (when it sets up its framebuffer), so a window
// counts as found once two searches a poll apart agree on it.
bool PlayerProcess::WaitForWindow(int timeoutMs) {
  std::string previous;
  for (int waited = 0; waited <= timeoutMs; waited += kPollMs) {
    std::string found;
    RunCommand({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid), "--name",
                "^Pulsewell$"},
               &found);
    found = found.substr(0, found.find('\n'));
    // Two searches that both find nothing also agree, hence the check for empty.
    if (!found.empty() && found == previous) {
      window = found;
      return true;
    }
    previous = found;
    // A player that has already ended will not show a window, so the rest of the timeout is not
    // spent.
    if (!Running()) return false;
    SleepMs(kPollMs);
  }
  return false;
}

bool PlayerProcess::WindowSize(int* width, int* height) {
  std::string geometry;
  if (RunCommand({"xdotool", "getwindowgeometry", "--shell", window}, &geometry) != 0) return false;
  const size_t w = geometry.find("WIDTH="), h = geometry.find("HEIGHT=");
  if (w == std::string::npos || h == std::string::npos) return false;
  *width = std::atoi(geometry.c_str() + w + 6);
  *height = std::atoi(geometry.c_str() + h + 7);
  return true;
}

Image PlayerProcess::Capture() {
  Image image;
  std::string bytes;
  if (RunCommand({"import", "-window", window, "-depth", "8", "ppm:-"}, &bytes) != 0) return image;
  std::istringstream in(bytes);
  std::string magic;
  int maxValue = 0;
  // The size is already stored when a later check fails, so a fresh Image is returned;
  // WaitForScreen takes width 0 as no capture and polls again.
  if (!(in >> magic >> image.width >> image.height >> maxValue) || magic != "P6") return Image{};
  in.get();
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  if (!in.read(reinterpret_cast<char*>(image.rgb.data()),
               static_cast<std::streamsize>(image.rgb.size())))
    return Image{};
  return image;
}

void PlayerProcess::Tap(int x, int y) {
  RunCommand({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y),
              "click", "1"});
}

void PlayerProcess::Key(const std::string& keys) {
  // The key command names no window and goes to whichever has the focus, so the focus must have
  // arrived first; --sync waits for that.
  RunCommand({"xdotool", "windowfocus", "--sync", window});
  RunCommand({"xdotool", "key", "--clearmodifiers", keys});
}

std::string PlayerProcess::StandardOutput() const {
  // Read afresh on each call, so it can be used while the player still runs; a file that cannot be
  // opened gives an empty string.
  return ReadWholeFile(outputPath);
}

std::string PlayerProcess::StandardError() const {
  return ReadWholeFile(errorPath);
}

}  // namespace pulsewell::e2e
