// pulsewell-render under the limits and signals an unlucky user meets: a file-size limit, a
// thread or memory limit, a signal in the middle of a render, the longest legal file names,
// an output that is a symbolic link or a file the user may not write. Whatever happens, the
// target is either the whole render or what it was before, and nothing else is left.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "tests/tools/render_process.h"

extern char** environ;

namespace pulsewell::render::test {
namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // their runtimes reserve address space and start threads
#else
constexpr bool kSanitized = false;
#endif

// A scratch folder any user may enter and write, holding a copy of the renderer that any user
// may run: limits on threads bind only users without privileges, so the superuser's tests run
// the renderer as "nobody".
struct SharedScratch {
  ScratchDirectory folder;
  fs::path renderer;
  SharedScratch() {
    fs::permissions(folder.Path(), fs::perms::all);
    renderer = folder.Path() / "pulsewell-render";
    fs::copy_file(RenderBinary(), renderer);
  }
  std::string Run(const std::string& arguments) const {
    return Quoted(renderer.string()) + " " + arguments;
  }
  // sh text that runs bash `script` as a user without privileges.
  static std::string Unprivileged(const std::string& script) {
    const std::string as =
        geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    return as + "bash -c " + Quoted(script);
  }
  std::vector<std::string> EntriesBesideTheRenderer() const {
    std::vector<std::string> left = folder.Entries();
    std::erase(left, "pulsewell-render");
    std::sort(left.begin(), left.end());
    return left;
  }
};

TEST(RenderLimits, AFileSizeLimitFailsTheWriteWithItsReasonAndKeepsTheOldFile) {
  for (const char* extension : {"wav", "flac", "ogg"}) {
    ScratchDirectory scratch;
    const fs::path target = scratch.Path() / (std::string("session.") + extension);
    { std::ofstream(target) << "the previous render"; }
    const Finished run =
        RunShell("ulimit -f 2048; exec \"$R\" 1 -q --seed 1 -o " + Quoted(target.string()));
    EXPECT_EQ(run.exitCode, 1) << extension;
    EXPECT_EQ(run.out, "") << extension;
    EXPECT_EQ(run.err, "pulsewell-render: cannot write '" + target.string() + "': File too large\n")
        << extension;
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{target.filename().string()});
    EXPECT_EQ(ReadText(target), "the previous render") << extension;
  }
}

TEST(RenderLimits, FewerThreadsOrLessMemoryMakeTheSameFileNeverAnAbort) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtimes need the threads and memory taken away";
  SharedScratch scratch;
  const fs::path reference = scratch.folder.Path() / "reference.flac";
  ASSERT_EQ(RunShell(scratch.Run("7 -q --seed 4 -o " + Quoted(reference.string()))).exitCode, 0);
  struct Case {
    const char* limit;
    const char* extension;
  };
  // One thread is the process itself: with -u 1 no thread can be made at all.
  const Case cases[] = {{"ulimit -u 1", "flac"},
                        {"ulimit -u 3", "flac"},
                        {"ulimit -v 100000", "flac"},
                        {"ulimit -u 1", "ogg"}};
  for (const Case& c : cases) {
    const fs::path output = scratch.folder.Path() / (std::string("limited.") + c.extension);
    const Finished run = RunShell(
        SharedScratch::Unprivileged(std::string(c.limit) + "; exec " +
                                    scratch.Run("7 -q --seed 4 -o " + Quoted(output.string()))));
    EXPECT_EQ(run.exitCode, 0) << c.limit << " " << c.extension << ": " << run.err;
    EXPECT_EQ(run.err, "") << c.limit;
    if (std::string(c.extension) == "flac") {
      EXPECT_EQ(ReadText(output), ReadText(reference))
          << c.limit << ": the same stream, byte for byte";
    } else {
      EXPECT_GT(fs::file_size(output), 1000000u) << c.limit;
    }
    fs::remove(output);
  }
  EXPECT_EQ(scratch.EntriesBesideTheRenderer(), std::vector<std::string>{"reference.flac"});
}

TEST(RenderLimits, MemoryTooShortEndsInTheWholeFileOrInExitOneWithTheReasonNeverAnAbort) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtimes need the memory taken away";
  // Around what the renderer needs to run at all: where the threshold lies depends on the
  // libraries, so each outcome of the contract is accepted, an abort or a partial file never.
  for (const int kilobytes : {24000, 28000, 32000, 36000}) {
    ScratchDirectory scratch;
    const fs::path output = scratch.Path() / "tight.flac";
    const Finished run = RunShell("ulimit -v " + std::to_string(kilobytes) +
                                  "; exec \"$R\" 7 -q --seed 4 -o " + Quoted(output.string()));
    if (run.exitCode == 127) continue;  // too little to load the libraries
    if (run.exitCode == 0) {
      EXPECT_EQ(scratch.Entries(), std::vector<std::string>{"tight.flac"});
      continue;
    }
    EXPECT_EQ(run.exitCode, 1) << kilobytes << " KiB: " << run.err;
    EXPECT_TRUE(run.err.starts_with("pulsewell-render: ") && run.err.ends_with("out of memory\n"))
        << run.err;
    EXPECT_TRUE(scratch.Entries().empty()) << kilobytes << " KiB";
  }
}

// True once the process holds a descriptor on a file inside `folder`.
bool WritesInto(pid_t pid, const fs::path& folder) {
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const fs::path target = fs::read_symlink(fd.path(), error);
    if (!error && target.string().starts_with(folder.string() + "/")) return true;
  }
  return false;
}

// Whether a temporary file with no name can be made in `folder`: then nothing at all is left,
// even when the process is killed outright.
bool HasUnnamedFiles(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(RenderLimits, ASignalInTheMiddleOfARenderLeavesNothingBehind) {
  ScratchDirectory scratch;
  std::vector<int> signals = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1,  SIGUSR2,
                              SIGALRM, SIGPIPE, SIGXCPU, SIGPROF, SIGVTALRM};
  if (HasUnnamedFiles(scratch.Path())) signals.push_back(SIGKILL);
  const std::string renderer = RenderBinary();
  const std::string output = (scratch.Path() / "session.flac").string();
  for (const int signal : signals) {
    // The signal must land while the render writes: stop the process as soon as it holds
    // its output open, then signal it and let it go on. A render already over is tried again.
    bool caught = false;
    for (int attempt = 0; attempt < 20 && !caught; ++attempt) {
      std::vector<std::string> arguments = {renderer, "1", "-q", "--seed", "1", "-o", output};
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
      pid_t pid = -1;
      ASSERT_EQ(posix_spawn(&pid, renderer.c_str(), &actions, nullptr, argv.data(), environ), 0);
      posix_spawn_file_actions_destroy(&actions);
      while (!WritesInto(pid, scratch.Path()) && waitpid(pid, nullptr, WNOHANG) == 0) {
      }
      kill(pid, SIGSTOP);
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
      if (WIFSTOPPED(status)) {
        caught = true;
        kill(pid, signal);
        kill(pid, SIGCONT);
        while (waitpid(pid, &status, 0) == pid && !WIFEXITED(status) && !WIFSIGNALED(status)) {
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << strsignal(signal) << ": ends the process as it would any other";
      }
      std::error_code ignored;
      fs::remove(output, ignored);  // a render that finished first
    }
    EXPECT_TRUE(caught) << strsignal(signal);
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{}) << strsignal(signal);
  }
}

// Renders and plots are written through the same output; a plot is the quicker to make.
TEST(RenderLimits, TheLongestNamesTheFileSystemTakesAreWritten) {
  ScratchDirectory scratch;
  for (const size_t length : {248u, 251u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".svg";
    const Finished run = RunRender("7 --plot " + Quoted((scratch.Path() / name).string()));
    EXPECT_EQ(run.exitCode, 0) << length << ": " << run.err;
    EXPECT_EQ(scratch.Entries(), std::vector<std::string>{name});
    fs::remove(scratch.Path() / name);
  }
  const std::string render = std::string(250, 'r') + ".flac";
  const Finished run = RunRender("7 -q --seed 1 -o " + Quoted((scratch.Path() / render).string()));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(scratch.Entries(), std::vector<std::string>{render});
}

TEST(RenderLimits, ALinkKeepsItsPlaceAndItsTargetIsReplacedBesideItself) {
  ScratchDirectory scratch;
  fs::create_directory(scratch.Path() / "store");
  { std::ofstream(scratch.Path() / "store" / "old.svg") << "the previous plot"; }
  struct Case {
    const char* link;
    const char* target;   // as the link holds it
    const char* written;  // what must end up a regular file
  };
  const Case cases[] = {
      {"relative.svg", "store/old.svg", "store/old.svg"},
      {"dangling.svg", "store/new.svg", "store/new.svg"},
      {"chained.svg", "relative.svg", "store/old.svg"},
  };
  for (const Case& c : cases) {
    fs::create_symlink(c.target, scratch.Path() / c.link);
    const Finished run = RunRender("7 --plot " + Quoted((scratch.Path() / c.link).string()));
    EXPECT_EQ(run.exitCode, 0) << c.link << ": " << run.err;
    EXPECT_TRUE(fs::is_symlink(scratch.Path() / c.link)) << c.link;
    EXPECT_EQ(fs::read_symlink(scratch.Path() / c.link), c.target);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(scratch.Path() / c.written))) << c.link;
    EXPECT_TRUE(ReadText(scratch.Path() / c.written).starts_with("<?xml")) << c.link;
  }
  std::vector<std::string> stored;
  for (const auto& entry : fs::directory_iterator(scratch.Path() / "store")) {
    stored.push_back(entry.path().filename().string());
  }
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::string>{"new.svg", "old.svg"})) << "no temporary left";
}

TEST(RenderLimits, AFileTheUserMayNotWriteIsRefusedAndKept) {
  SharedScratch scratch;
  const fs::path locked = scratch.folder.Path() / "locked.wav";
  { std::ofstream(locked) << "read only"; }
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_symlink("locked.wav", scratch.folder.Path() / "link.wav");
  for (const char* name : {"locked.wav", "link.wav"}) {
    const std::string path = (scratch.folder.Path() / name).string();
    const Finished run = RunShell(
        SharedScratch::Unprivileged("exec " + scratch.Run("7 -q --seed 1 -o " + Quoted(path))));
    EXPECT_EQ(run.exitCode, 1) << name;
    EXPECT_EQ(run.err, "pulsewell-render: cannot write '" + path + "': Permission denied\n");
    EXPECT_EQ(ReadText(locked), "read only");
  }
  EXPECT_EQ(scratch.EntriesBesideTheRenderer(),
            (std::vector<std::string>{"link.wav", "locked.wav"}));
}

}  // namespace
}  // namespace pulsewell::render::test
