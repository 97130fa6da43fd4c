// The main window: the 240×320 skin with five image buttons, the preset list, the preset's
// description and the three status fields (elapsed time, beat frequency, volume). It turns
// taps into SequencePlayer commands and opens the help page and the about box.
//
// Threads: CreateMainWindow and MainWindowProc run on the user-interface thread;
// ResetPlayButton may be called from any thread (the sequencer calls it at the end of every
// run); the program handles may be read from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/message/types.h"
#include "presets/description_box.h"

namespace pulsewell {

// Command and control ids.
inline constexpr int CmdPlayPause = 110;
inline constexpr int CmdStop = 111;
inline constexpr int CmdVolumeDown = 112;
inline constexpr int CmdVolumeUp = 113;
inline constexpr int CmdPresetList = 115;
inline constexpr int CmdHelp = 117;
inline constexpr int CmdQuit = 40000;
inline constexpr int CmdAbout = 40002;
// Desktop keys beyond the device's: F4 and Alt+Down open the preset list, T the sleep timer,
// Left and Right seek 30 s back and on, Home to the start.
inline constexpr int CmdOpenPresetList = 40010;
inline constexpr int CmdSleepTimer = 40011;
inline constexpr int CmdSeekBack = 40012;
inline constexpr int CmdSeekForward = 40013;
inline constexpr int CmdSeekStart = 40014;
// How far Left and Right move the session.
inline constexpr int64_t kSeekKeyMs = 30000;

// The list field's and the help page's colour, 0x00BBGGRR.
inline constexpr platform::COLORREF kPanelColour = 0xC36200;

// Name of the per-user instance lock (and of its socket) of the player.
inline constexpr char kInstanceLockName[] = "pulsewell";

// The program handles: the module instance (stored first by CreateMainWindow) and the main
// window (stored once it exists; null before and after its destruction).
platform::HINSTANCE ProgramInstance();
platform::HWND MainWindow();

// The single-instance check, before the program's objects are built: false when another
// player of this user runs (it was asked to come to the front, which also has it read the
// preset folder again; a line on standard error says so). True once this process holds the
// instance lock; CreateMainWindow then does not check again. ReleaseSingleInstance gives the
// lock back. User-interface thread.
bool ClaimSingleInstance(platform::HINSTANCE instance);
void ReleaseSingleInstance();

// Builds the window, its children and drawing resources and shows it. False when another
// instance runs (after asking it to come to the front) or when the class, the window or the
// preset list cannot be created.
bool CreateMainWindow(platform::HINSTANCE instance, int showCommand);

platform::LRESULT MainWindowProc(platform::HWND window, platform::UINT message,
                                 platform::WPARAM wParam, platform::LPARAM lParam);

// Where the preset's description is drawn, word-wrapped and cut at the bottom, and its font
// (null before CreateMainWindow). User-interface thread.
inline constexpr platform::RECT kDescriptionRect{kDescriptionBoxLeft, kDescriptionBoxTop,
                                                 kDescriptionBoxLeft + kDescriptionBoxWidth,
                                                 kDescriptionBoxTop + kDescriptionBoxHeight};
platform::HFONT DescriptionFont();

// Has the three status fields repainted, without erasing, in the order volume, elapsed time,
// beat frequency. Any thread (the repaint thread calls it); nothing while there is no window.
void InvalidateStatusFields();

// Puts the play button back to its play look and has it redrawn. Any thread.
void ResetPlayButton();

// What a tap does, for the keyboard and the desktop's media controls; user-interface thread.
// Each sends the button's command, which flips the play look (play button) or sets it back
// to play (stop button, redrawn with the end of the run). ChoosePreset selects list item `index`
// and confirms it as the list does.
void PressPlayButton(platform::HWND window);
void PressStopButton(platform::HWND window);
void ChoosePreset(platform::HWND window, int index);
// Brings the window, and a dialog open in it, to the front.
void RaiseMainWindow(platform::HWND window);
// What a tap on the time field does: switches it between elapsed time and time left.
void ToggleTimeField(platform::HWND window);
bool ShowsTimeLeft();

// The remembered settings (remembered_settings.h): restored once the window exists (the
// preset by name, the volume, the time field), and written whenever one of them changes.
// RestoreSettings is true when it chose a preset other than the first.
bool RestoreSettings(platform::HWND window);
void RememberSettings();

// Fills the preset list anew from ProgramPresets() and shows item `index` as chosen, without
// choosing it. User-interface thread.
void RefillPresetList(int index);

// The sleep timer's clock (the tick count unless a test sets another) and its check, which the
// window's timer runs twice a second while the sleep timer runs or shows its choice: it fades
// the sound over the last 30 s and, at the end, presses stop.
void SetSleepTimerClock(uint32_t (*clock)());
void CheckSleepTimer(platform::HWND window);
// The sleep timer's choice in minutes (0: off).
int SleepTimerMinutes();

// 1 while the play button shows the pause look.
int PlayShowsPause();

// The three status texts as the paint draws them, each in its fixed buffer; a text too long
// for its buffer is cut.
struct StatusTexts {
  wchar_t volume[8];
  wchar_t beat[16];
  wchar_t time[8];
};
// With `timeLeft` the minutes and seconds are those left, shown with a minus: "-27:41".
StatusTexts FormatStatusTexts(int32_t volumePercent, double beatHz, uint32_t minutes,
                              uint32_t seconds, bool timeLeft = false);

// What the description box shows while the sleep timer shows its choice, and the line beside
// the description while it runs.
std::wstring SleepTimerNotice(int minutes);
std::wstring SleepTimerCountdown(uint32_t remainingMs);

}  // namespace pulsewell
