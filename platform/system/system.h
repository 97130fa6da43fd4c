// The device's system services: threads with priority levels, sleeping, the millisecond tick
// count, a counting semaphore, the idle-timer reset, ending the process and the running
// executable's path. Every sleep and wait of the program goes through here (waits on shared
// state through platform/system/condition.h), so that RequestQuit() can end them all
// promptly and the workers can be joined at quit.
// All functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace pulsewell::platform {

// Priority levels of the device's scale. Mapped best-effort onto the host: real-time
// scheduling only where the host grants it, otherwise the normal class, silently.
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 0;
inline constexpr int THREAD_PRIORITY_HIGHEST = 1;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 2;
inline constexpr int THREAD_PRIORITY_NORMAL = 3;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = 4;
inline constexpr int THREAD_PRIORITY_LOWEST = 5;
inline constexpr int THREAD_PRIORITY_ABOVE_IDLE = 6;
inline constexpr int THREAD_PRIORITY_IDLE = 7;

struct Thread;
using HANDLE_THREAD = Thread*;
using ThreadProc = uint32_t (*)(void* argument);

// Creates a running thread at normal priority. Returns null when the host refuses; then
// *threadId is left unchanged. threadId may be null.
HANDLE_THREAD CreateThread(ThreadProc proc, void* argument, uint32_t* threadId);
// Records the level and applies what the host grants. Returns false for a bad handle or level.
bool SetThreadPriority(HANDLE_THREAD thread, int level);
// The level last set (3 for a thread never given one).
int GetThreadPriority(HANDLE_THREAD thread);
// Waits until the thread's body has returned, then releases the handle.
void JoinThread(HANDLE_THREAD thread);
// Like JoinThread, but gives up after timeoutMs: false when the body is still running (stuck
// in outside I/O); the handle then stays with the thread and must not be used again.
bool JoinThreadWithin(HANDLE_THREAD thread, uint32_t timeoutMs);

// Sleeps `ms` milliseconds, or less when RequestQuit() is called meanwhile.
void Sleep(uint32_t ms);
// Milliseconds since an arbitrary start, wrapping at 2^32.
uint32_t GetTickCount();

// Quit: wakes every Sleep, semaphore wait and Condition wait at once, and makes later ones
// return immediately, until ClearQuit() (tests run several programs' lives in one process).
void RequestQuit();
bool QuitRequested();
void ClearQuit();

// A counting semaphore with a maximum count; a release beyond the maximum is lost.
struct Semaphore;
inline constexpr uint32_t INFINITE = 0xFFFFFFFFu;
inline constexpr uint32_t WAIT_OBJECT_0 = 0;
inline constexpr uint32_t WAIT_TIMEOUT = 258;
inline constexpr uint32_t WAIT_ABANDONED = 0x80;  // returned when quit was requested

Semaphore* CreateSemaphore(int32_t initialCount, int32_t maximumCount);
// Adds `count` (clamped to the maximum). Returns false when the count was already full.
bool ReleaseSemaphore(Semaphore* semaphore, int32_t count);
uint32_t WaitForSingleObject(Semaphore* semaphore, uint32_t timeoutMs);
void CloseSemaphore(Semaphore* semaphore);
// The current count, for tests and diagnostics.
int32_t SemaphoreCount(Semaphore* semaphore);

// Resets the idle countdown after which the device would suspend or blank its screen. On the
// desktop this is the screen-saver inhibit; the window system installs the handler that does
// it (the default does nothing).
void SystemIdleTimerReset();
void SetIdleTimerResetHandler(void (*handler)());

// Ends the process at once with `code`, without running teardowns; standard output and
// standard error are flushed first.
[[noreturn]] void ExitProcess(int code);

// The running executable's real path (symbolic links resolved).
std::string ExecutablePath();

}  // namespace pulsewell::platform
