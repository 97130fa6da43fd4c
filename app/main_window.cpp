/*
 * Creates the player's main window, draws it and turns its input into calls on the player, the
 * sleep timer and the remembered settings. Clicks, list choices and the calls PressPlayButton,
 * PressStopButton and ChoosePreset all arrive as WM_COMMAND in OnCommand, which acts on the
 * player; painting later reads the resulting state back. What other threads read is kept in
 * atomics, and the rest belongs to the user-interface thread. The single-instance check comes
 * first, either in ClaimSingleInstance or in CreateMainWindow itself, and the functions that use
 * the preset list need CreateMainWindow to have succeeded.
 */
#include "app/main_window.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>

#include "app/about_dialog.h"
#include "app/application.h"
#include "app/file_problems.h"
#include "app/help_dialog.h"
#include "app/media_controls.h"
#include "app/remembered_settings.h"
#include "app/resource_ids.h"
#include "app/sleep_timer.h"
#include "app/sound_names.h"
#include "base/utf8.h"
#include "platform/host/desktop.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/image_list.h"
#include "platform/ui/resource.h"
#include "platform/ui/shell.h"
#include "platform/ui/window.h"
#include "presets/description_box.h"
#include "presets/preset_catalogue.h"

namespace pulsewell {

namespace {

using namespace pulsewell::platform;

// Asks the window to come to the front; posted by the instance lock's listener when a
// second start of the player asks for it.
constexpr UINT kMsgRaise = WM_USER + 1;

constexpr int kStringBufferChars = 100;
constexpr COLORREF kTextColour = RGB(255, 255, 255);

// Window coordinates, laid out over the skin. Drawing and invalidating share these rectangles, and
// kTimeRect is also the area where a tap switches the time field.
constexpr RECT kVolumeRect{180, 190, 230, 215};
constexpr RECT kBeatRect{85, 190, 155, 215};
constexpr RECT kTimeRect{25, 190, 75, 215};
// The time left takes a minus more: it starts further left, still within the panel.
constexpr RECT kTimeLeftRect{17, 190, 79, 215};
// In the button's own coordinates, unlike the rectangles above; 58 is the play button's size in
// kButtons.
constexpr RECT kPlayButtonRect{0, 0, 58, 58};
// The bottom line of the description box, where the sleep timer's time left is shown.
constexpr RECT kCountdownRect{kDescriptionRect.left,
                              kDescriptionRect.bottom - kDescriptionLineHeight,
                              kDescriptionRect.right, kDescriptionRect.bottom};
constexpr UINT_PTR kSleepTimerTimerId = 1;
// The countdown shows whole seconds, so two checks a second keep it from visibly skipping one.
constexpr UINT kSleepTimerCheckMs = 500;

// The id is what comes back as CtlID in WM_DRAWITEM and as the low word of wParam in WM_COMMAND.
// The size is also the width of one image in the button's strip (58, 44 or 22), so the two change
// together.
struct ButtonSpec {
  int id;
  int x, y, size;
};
// In order of creation: play/pause, stop, volume down, volume up, help.
constexpr ButtonSpec kButtons[] = {
    {CmdPlayPause, 62, 227, 58}, {CmdStop, 11, 233, 44}, {CmdVolumeDown, 143, 233, 44},
    {CmdVolumeUp, 192, 233, 44}, {CmdHelp, 212, 5, 22},
};
constexpr int kButtonCount = static_cast<int>(sizeof kButtons / sizeof kButtons[0]);

// Read from other threads: the handles the repaint thread, the sequencer (ResetPlayButton)
// and the instance listener use, and the play button's look.
std::atomic<HINSTANCE> programInstance{nullptr};
// Null until CreateMainWindow has built everything, and null again from WM_DESTROY on; users on
// other threads must test it each time.
std::atomic<HWND> mainWindow{nullptr};
std::atomic<HWND> playButton{nullptr};
// 1 while the button offers pause, 0 while it offers play. It is more than a look: OnCommand
// decides between Play and Pause by it.
std::atomic<int> playShowsPause{0};
// The time field shows the time left rather than the time elapsed; the paint reads it.
std::atomic<bool> showTimeLeft{false};

// User-interface thread only.
HBITMAP skinBitmap = nullptr;
HWND buttons[kButtonCount] = {};
HWND presetList = nullptr;
HIMAGELIST playImages = nullptr;
HIMAGELIST transportImages = nullptr;
HIMAGELIST helpImages = nullptr;
// Fills the area beside the skin and is also the brush returned for WM_CTLCOLOREDIT, so it has to
// live as long as the window.
HBRUSH panelBrush = nullptr;
HFONT statusFont = nullptr;
HFONT descriptionFont = nullptr;
SleepTimer sleepTimer;
// Every time handed to sleepTimer in this module comes from here, so that a replaced clock governs
// the notice, the countdown and the fade alike.
uint32_t (*sleepClock)() = GetTickCount;
// What was last written to, or read from, the state file.
RememberedSettings remembered;

HFONT CreateFaceFont(int32_t height, int32_t weight, const wchar_t* face) {
  LOGFONT font{};
  font.lfHeight = height;
  font.lfWeight = weight;
  // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so a long name
  // is cut but stays terminated.
  std::wcsncpy(font.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&font);
}

// Runs on the instance listener's thread, so it only posts and leaves the raising to the window's
// own thread. A request that comes while there is no window is dropped.
void OnRaiseRequest() {
  if (HWND window = mainWindow.load()) PostMessage(window, kMsgRaise, 0, 0);
}

// The device's form that also brings the window's last active pop-up (an open dialog) along.
HWND WithPopups(HWND window) {
  // The low bit is a flag for SetForegroundWindow (0x100 becomes 0x101); the result must not be
  // used as an ordinary window handle.
  return reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) | 1);
}

// Set once this process has passed the single-instance check (ClaimSingleInstance), so that
// CreateMainWindow does not take the lock a second time. User-interface thread.
bool instanceClaimed = false;

// Only None lets a start go on. Silent has already written its own line to standard error, so
// callers add none.
enum class OtherInstance { None, Raised, Silent };

// Another start of the player found: bring it forward. The same process (FindWindow) or
// another of this user (the instance lock).
OtherInstance BringRunningInstanceForward(const wchar_t* className, const wchar_t* title) {
  // The window search comes first and needs no lock: when it finds a window, CreateInstanceLock is
  // not called at all.
  if (HWND existing = FindWindow(className, title)) {
    SetForegroundWindow(WithPopups(existing));
    return OtherInstance::Raised;
  }
  // Any result but INSTANCE_RUNNING counts as no other player. OnRaiseRequest is registered with
  // the same call, so the first player can answer later starts.
  if (CreateInstanceLock(kInstanceLockName, OnRaiseRequest) == INSTANCE_RUNNING) {
    // Still no second player: the silent one holds the lock and may come back.
    if (!ActivateRunningInstance(kInstanceLockName)) {
      std::fputs("pulsewell: another instance holds the lock but does not answer\n", stderr);
      return OtherInstance::Silent;
    }
    return OtherInstance::Raised;
  }
  return OtherInstance::None;
}

// Formats into a fixed buffer; a text that does not fit is cut, never left unterminated.
template <size_t N, typename... Args>
void FormatField(wchar_t (&buffer)[N], const wchar_t* format, Args... args) {
  // Unlike snprintf, swprintf reports a text that is too long with a negative result instead of
  // the needed length, so the terminator is set by hand.
  if (std::swprintf(buffer, N, format, args...) < 0) buffer[N - 1] = L'\0';
}

// The rectangle is taken by value because DrawTextW wants a pointer to a mutable one, while the
// callers pass constants.
void DrawField(HDC dc, const wchar_t* text, RECT rect, UINT flags) {
  DrawTextW(dc, text, -1, &rect, flags);
}

// The nine, then the user's presets.
void AddPresetNames(int selected) {
  // Entries are added in shelf order, so a list index is a shelf index; OnPresetList passes it to
  // SelectPreset unchanged.
  const PresetShelf& presets = ProgramPresets();
  for (int i = 0; i < presets.Count(); ++i) {
    const std::wstring wide = WideFromUtf8(presets.Name(i));
    SendMessage(presetList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
  // CB_SETCURSEL sends the parent no notification, so this marks the entry without choosing the
  // preset in the player.
  SendMessage(presetList, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

// The time field's text: elapsed, or what is left of the chosen preset (rounded up, so that
// the two always add up to its length).
StatusTexts CurrentStatusTexts() {
  const SequencePlayer& player = ProgramPlayer();
  const int32_t volume = player.VolumePercent();
  const double beat = ProgramGenerator().BeatFrequency();
  if (!showTimeLeft.load()) {
    return FormatStatusTexts(volume, beat, player.ElapsedMinutes(), player.ElapsedSeconds());
  }
  const PresetShelf& presets = ProgramPresets();
  // An index outside the shelf is moved to its nearest end. std::clamp needs a lower bound no
  // greater than the upper, so the shelf must hold at least one preset.
  const int index = std::clamp(player.SelectedIndex(), 0, presets.Count() - 1);
  const uint32_t lengthMs = static_cast<uint32_t>(presets.Record(index).durationSeconds) * 1000u;
  const uint32_t elapsedMs = player.ElapsedMs();
  // The comparison keeps the unsigned subtraction from wrapping once the end is passed. With
  // 1,800,000 ms in all and 61,500 elapsed, 1,738,500 are left; adding 999 and dividing gives 1739
  // s, shown as -28:59 beside an elapsed 01:01.
  const uint32_t leftSeconds = elapsedMs >= lengthMs ? 0 : (lengthMs - elapsedMs + 999u) / 1000u;
  return FormatStatusTexts(volume, beat, leftSeconds / 60u, leftSeconds % 60u, true);
}

// The description box: the sleep timer's choice for two seconds after a press; otherwise a
// note about the user's files, if one is due, above the preset's description, and while the
// sleep timer runs its time left on the bottom line.
void DrawDescriptionBox(HDC dc) {
  const SequencePlayer& player = ProgramPlayer();
  // Read once, so that the notice and the countdown are judged at the same moment.
  const uint32_t now = sleepClock();
  if (sleepTimer.NoticeShown(now)) {
    DrawField(dc, SleepTimerNotice(sleepTimer.Minutes()).c_str(), kDescriptionRect, DT_WORDBREAK);
    return;
  }
  RECT box = kDescriptionRect;
  if (sleepTimer.Running()) {
    // The text above loses its bottom line here, or a long description would run into the
    // countdown.
    box.bottom = kCountdownRect.top;
    DrawField(dc, SleepTimerCountdown(sleepTimer.RemainingMs(now)).c_str(), kCountdownRect,
              DT_RIGHT);
  }
  const std::wstring note = DescriptionNote(player.SelectedIndex());
  if (note.empty()) {
    DrawField(dc, player.Description(), box, DT_WORDBREAK);
  } else {
    DrawField(dc, (note + L"\n" + player.Description()).c_str(), box, DT_WORDBREAK);
  }
}

RememberedSettings CurrentSettings() {
  const SequencePlayer& player = ProgramPlayer();
  const PresetShelf& presets = ProgramPresets();
  RememberedSettings settings;
  const int index = player.SelectedIndex();
  // A name that would not survive the file's one-line form is not remembered.
  if (index >= 0 && index < presets.Count()) settings.presetName = presets.Name(index);
  // The cleared name is saved as an empty one, which RestoreSettings takes as no preset to choose.
  if (settings.presetName.find_first_of("\r\n") != std::string::npos) settings.presetName.clear();
  settings.volumePercent = player.VolumePercent();
  settings.showTimeLeft = showTimeLeft.load();
  return settings;
}

// Compares names exactly. Of several presets with the same name the first is found; -1 means none.
int FindPreset(const std::string& name) {
  const PresetShelf& presets = ProgramPresets();
  for (int i = 0; i < presets.Count(); ++i) {
    if (name == presets.Name(i)) return i;
  }
  return -1;
}

void OnSleepTimerKey(HWND window) {
  // The window timer is started even when the new choice is "off", because the notice still has to
  // be taken down later. It must be set before CheckSleepTimer, which kills it when nothing is
  // left to show; setting it again under the same id replaces the running one.
  sleepTimer.Cycle(sleepClock());
  SetTimer(window, kSleepTimerTimerId, kSleepTimerCheckMs, nullptr);
  CheckSleepTimer(window);
  InvalidateRect(window, &kDescriptionRect, false);
}

void OpenPresetList() {
  // The focus goes to the list first, so that the keys pressed next move through it.
  SetFocus(presetList);
  SendMessage(presetList, CB_SHOWDROPDOWN, 1, 0);
}

// Right and bottom edges are outside, as in the drawing calls: kTimeRect takes x from 25 to 74 and
// y from 190 to 214.
bool InRect(const RECT& rect, int32_t x, int32_t y) {
  return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// The layout is made for portrait: on a landscape screen the window is wider than the skin,
// and the band it leaves is the panel's colour rather than the class brush's white.
void PaintBeyondTheSkin(HWND window, HDC dc, const BITMAP& skin) {
  RECT client{};
  GetClientRect(window, &client);
  if (panelBrush == nullptr) return;
  // The right band takes the full height and the lower one stops at the skin's width, so they do
  // not overlap. A 240 × 300 skin in a 400 × 350 client gives a band 160 wide and 350 high, and
  // one 240 wide and 50 high.
  if (client.right > skin.bmWidth) {
    const RECT right{skin.bmWidth, 0, client.right, client.bottom};
    FillRect(dc, &right, panelBrush);
  }
  if (client.bottom > skin.bmHeight) {
    const RECT below{0, skin.bmHeight, std::min<int32_t>(client.right, skin.bmWidth),
                     client.bottom};
    FillRect(dc, &below, panelBrush);
  }
}

void Paint(HWND window) {
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);

  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ previousBitmap = SelectObject(memory, skinBitmap);
  BITMAP skin{};
  GetObject(skinBitmap, sizeof skin, &skin);
  // The skin goes down first and covers the old text. That is why the fields can be invalidated
  // without erasing the background, and why the texts are drawn transparently on top.
  BitBlt(dc, 0, 0, skin.bmWidth, skin.bmHeight, memory, 0, 0, SRCCOPY);
  // The skin has to be deselected before the memory context goes, since it is kept and selected
  // again at the next paint.
  SelectObject(memory, previousBitmap);
  DeleteDC(memory);
  PaintBeyondTheSkin(window, dc, skin);

  const StatusTexts texts = CurrentStatusTexts();

  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kTextColour);
  // A font that could not be created leaves the context's default font in use.
  HGDIOBJ previousFont = statusFont ? SelectObject(dc, statusFont) : nullptr;
  DrawField(dc, texts.volume, kVolumeRect, DT_VCENTER);
  DrawField(dc, texts.beat, kBeatRect, DT_VCENTER | DT_RIGHT);
  DrawField(dc, texts.time, showTimeLeft.load() ? kTimeLeftRect : kTimeRect, DT_VCENTER);
  if (previousFont) SelectObject(dc, previousFont);

  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kTextColour);
  previousFont = descriptionFont ? SelectObject(dc, descriptionFont) : nullptr;
  DrawDescriptionBox(dc);
  if (previousFont) SelectObject(dc, previousFont);

  EndPaint(window, &paint);
}

void DrawImage(HIMAGELIST list, int index, HDC dc) {
  if (list) ImageList_Draw(list, index, dc, 0, 0, ILD_NORMAL);
}

// The strips hold pairs, the released image first and the pressed one after it. The transport
// strip has stop at 0 and 1, volume down at 2 and 3, volume up at 4 and 5.
void DrawButton(const DRAWITEMSTRUCT& item) {
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  switch (static_cast<int>(item.CtlID)) {
    case CmdPlayPause:
      // The look changes with the command, not with the press: a press released outside the
      // button sends none and must leave the look as the player's state has it.
      DrawImage(playImages, playShowsPause.load() ? (pressed ? 3 : 2) : (pressed ? 1 : 0),
                item.hDC);
      break;
    case CmdStop:
      DrawImage(transportImages, pressed ? 1 : 0, item.hDC);
      break;
    case CmdVolumeDown:
      DrawImage(transportImages, pressed ? 3 : 2, item.hDC);
      break;
    case CmdVolumeUp:
      DrawImage(transportImages, pressed ? 5 : 4, item.hDC);
      break;
    case CmdHelp:
      DrawImage(helpImages, pressed ? 1 : 0, item.hDC);
      break;
    default:
      break;
  }
}

void ShowAboutBox(HWND window) {
  const HINSTANCE instance = programInstance.load();
  HRSRC resource = FindResource(instance, MAKEINTRESOURCE(kIddAboutPortrait), RT_DIALOG);
  if (!resource) return;
  const void* dialogTemplate = LockResource(LoadResource(instance, resource));
  if (!dialogTemplate) return;
  DialogBoxIndirectParamSized(instance, dialogTemplate, SizeofResource(instance, resource), window,
                              AboutDialogProc, 0);
}

void OnPresetList(HWND window, WORD notification) {
  // Only a confirmed choice counts; moving through the open list changes nothing in the player.
  if (notification != CBN_SELENDOK) return;
  const LRESULT selection = SendMessage(GetDlgItem(window, CmdPresetList), CB_GETCURSEL, 0, 0);
  // The player must have the new selection before RememberSettings, which reads it back through
  // CurrentSettings. The box is invalidated last, so that its repaint shows the new description
  // and any note on it.
  ProgramPlayer().SelectPreset(static_cast<int32_t>(selection));
  NameTheSound();
  ReportLeftOutCues();
  RememberSettings();
  InvalidateRect(window, &kDescriptionRect, false);
}

void FlipPlayLook() {
  playShowsPause.store(playShowsPause.load() != 0 ? 0 : 1);
  if (HWND button = playButton.load()) InvalidateRect(button, &kPlayButtonRect, true);
}

LRESULT OnCommand(HWND window, WPARAM wParam, LPARAM lParam) {
  SequencePlayer& player = ProgramPlayer();
  switch (LOWORD(wParam)) {
    case CmdPlayPause:
      // The look flips first and its new value picks the action: 0 becomes 1 and Play runs, 1
      // becomes 0 and Pause runs. Swapping the steps would reverse the button.
      FlipPlayLook();
      if (playShowsPause.load() != 0) {
        player.Play();
      } else {
        player.Pause();
      }
      MediaControlsChanged();
      return 0;
    case CmdStop:
      // The play button keeps its look until the run has ended (ResetPlayButton).
      playShowsPause.store(0);
      player.Stop();
      MediaControlsChanged();
      return 0;
    case CmdVolumeDown:
      player.VolumeDown(5);
      MediaControlsChanged();
      // Compares before it writes, so a press that leaves the volume as it was does not touch the
      // state file.
      RememberSettings();
      return 0;
    case CmdVolumeUp:
      player.VolumeUp(5);
      MediaControlsChanged();
      RememberSettings();
      return 0;
    case CmdPresetList:
      OnPresetList(window, HIWORD(wParam));
      MediaControlsChanged();
      return 0;
    case CmdHelp:
      std::fputs("help pressed\n", stdout);
      // Flushed before the dialog opens, because ShowHelp returns only when it closes and a piped
      // stdout would hold the line back until then.
      std::fflush(stdout);
      ShowHelp();
      return 0;
    case CmdQuit:
      // Takes the same way as closing the window: the default handling of WM_CLOSE destroys it,
      // and WM_DESTROY then ends the message loop.
      SendMessage(window, WM_CLOSE, 0, 0);
      return 0;
    case CmdAbout:
      ShowAboutBox(window);
      return 0;
    case CmdOpenPresetList:
      OpenPresetList();
      return 0;
    case CmdSleepTimer:
      OnSleepTimerKey(window);
      return 0;
    case CmdSeekBack:
    case CmdSeekForward:
    case CmdSeekStart: {
      // Signed 64-bit on purpose: 20 seconds before the start is -20,000 here, while in 32-bit
      // unsigned arithmetic it would become a position of 4,294,947,296 ms.
      const int64_t now = player.ElapsedMs();
      const int64_t to = LOWORD(wParam) == CmdSeekStart  ? 0
                         : LOWORD(wParam) == CmdSeekBack ? now - kSeekKeyMs
                                                         : now + kSeekKeyMs;
      // The media controls are told of a jump only when the position did move.
      if (player.Seek(to) == SequencePlayer::SeekResult::Moved) MediaSeeked();
      return 0;
    }
    default:
      return DefWindowProc(window, WM_COMMAND, wParam, lParam);
  }
}

}  // namespace

HINSTANCE ProgramInstance() {
  return programInstance.load();
}
HWND MainWindow() {
  return mainWindow.load();
}
// Null until CreateMainWindow has made the font. The handle is only lent: Paint keeps selecting
// it, so a caller must not delete it.
HFONT DescriptionFont() {
  return descriptionFont;
}

// Uses the same title and class resources as CreateMainWindow, so FindWindow looks for exactly the
// window that function would register and create. False means that this start should end.
bool ClaimSingleInstance(HINSTANCE instance) {
  wchar_t title[kStringBufferChars];
  wchar_t className[kStringBufferChars];
  LoadString(instance, kIdsTitle, title, kStringBufferChars);
  LoadString(instance, kIdsClassName, className, kStringBufferChars);
  switch (BringRunningInstanceForward(className, title)) {
    case OtherInstance::Raised:
      std::fputs("pulsewell: already running; raised its window\n", stderr);
      return false;
    case OtherInstance::Silent:
      return false;
    case OtherInstance::None:
      break;
  }
  instanceClaimed = true;
  return true;
}

void ReleaseSingleInstance() {
  CloseInstanceLock();
  // With the flag cleared, a later CreateMainWindow makes the check itself again.
  instanceClaimed = false;
}

void InvalidateStatusFields() {
  HWND window = mainWindow.load();
  if (window == nullptr) return;
  const RECT* time = showTimeLeft.load() ? &kTimeLeftRect : &kTimeRect;
  // Only the time rectangle in use is invalidated; ToggleTimeField takes care of the change from
  // one to the other.
  for (const RECT* rect : {&kVolumeRect, time, &kBeatRect}) InvalidateRect(window, rect, false);
}
int PlayShowsPause() {
  return playShowsPause.load();
}

StatusTexts FormatStatusTexts(int32_t volumePercent, double beatHz, uint32_t minutes,
                              uint32_t seconds, bool timeLeft) {
  StatusTexts texts{};
  FormatField(texts.volume, L"%02d%%", static_cast<int>(volumePercent));
  // The field holds "00.00 Hz": a beat with more digits (allowed in preset files) gives up
  // decimals instead of being cut at the left.
  const double magnitude = std::fabs(beatHz) * (beatHz < 0 ? 10.0 : 1.0);
  // There is room for eight characters. 99.99 keeps two decimals, but 99.995 could round to
  // "100.00 Hz" and gets one; from 999.95 on there are none. A minus costs a place, hence the
  // factor of ten above: -12.3 counts as 123 and becomes "-12.3 Hz". The negated test also sends a
  // NaN down the first branch.
  if (!(magnitude >= 99.995)) {
    FormatField(texts.beat, L"%02.2f Hz", beatHz);
  } else if (magnitude < 999.95) {
    FormatField(texts.beat, L"%.1f Hz", beatHz);
  } else {
    FormatField(texts.beat, L"%.0f Hz", beatHz);
  }
  FormatField(texts.time, timeLeft ? L"-%02d:%02d" : L"%02d:%02d", static_cast<int>(minutes),
              static_cast<int>(seconds));
  return texts;
}

std::wstring SleepTimerNotice(int minutes) {
  if (minutes == 0) return L"Sleep timer off";
  return L"Sleep timer: " + std::to_wstring(minutes) + L" min";
}

std::wstring SleepTimerCountdown(uint32_t remainingMs) {
  // Rounded up, so 0:00 appears only when nothing is left: 1 ms shows 0:01 and 59,001 ms shows
  // 1:00.
  const uint32_t seconds = (remainingMs + 999u) / 1000u;
  wchar_t text[32];
  FormatField(text, L"Sleep in %d:%02d", static_cast<int>(seconds / 60u),
              static_cast<int>(seconds % 60u));
  return text;
}

void ToggleTimeField(HWND window) {
  showTimeLeft.store(!showTimeLeft.load());
  // The wider rectangle is right in both directions: it encloses kTimeRect (17 to 79 against 25 to
  // 75), so the minus is also wiped when going back to the elapsed time.
  InvalidateRect(window, &kTimeLeftRect, false);
  RememberSettings();
}

bool ShowsTimeLeft() {
  return showTimeLeft.load();
}

bool RestoreSettings(HWND window) {
  // Taken before loading, so that without a state file the present settings are the baseline and
  // are not written until one changes.
  remembered = CurrentSettings();
  const std::optional<RememberedSettings> loaded = LoadSettings(StateFilePath());
  if (!loaded) return false;
  // Volume and time field are set before the preset is chosen: choosing calls RememberSettings,
  // which would otherwise see them differ from the file and save the old values over it.
  ProgramPlayer().SetVolume(loaded->volumePercent);
  showTimeLeft.store(loaded->showTimeLeft);
  // What the file says: choosing its preset below writes nothing back.
  remembered = *loaded;
  bool chose = false;
  if (!loaded->presetName.empty()) {
    const int index = FindPreset(loaded->presetName);
    if (index < 0) {
      HostDebug("the remembered preset '" + loaded->presetName + "' is no longer there");
    } else if (index != ProgramPlayer().SelectedIndex()) {
      ChoosePreset(window, index);
      chose = true;
    }
  }
  // The baseline becomes what really took effect. A name no longer on the shelf therefore stays in
  // the file until the user changes a setting.
  remembered = CurrentSettings();
  InvalidateRect(window, nullptr, false);
  return chose;
}

void RememberSettings() {
  const RememberedSettings now = CurrentSettings();
  if (now == remembered) return;
  // Updated whatever becomes of the save, so a write that fails is not tried again until the next
  // change.
  remembered = now;
  SaveSettings(StateFilePath(), now);
}

void RefillPresetList(int index) {
  // Closed before it is emptied, so no choice can be made from entries that are going away. The
  // shelf must already hold the new presets, and the player's own selection is not changed here.
  SendMessage(presetList, CB_SHOWDROPDOWN, 0, 0);
  SendMessage(presetList, CB_RESETCONTENT, 0, 0);
  AddPresetNames(index);
}

void SetSleepTimerClock(uint32_t (*clock)()) {
  // Null puts the system's tick count back.
  sleepClock = clock != nullptr ? clock : GetTickCount;
}

void CheckSleepTimer(HWND window) {
  const uint32_t now = sleepClock();
  SequencePlayer& player = ProgramPlayer();
  // Applied at every check, which is what makes the sound fade in steps as the timer nears its
  // end.
  player.SetFadeGain(sleepTimer.Gain(now));
  if (sleepTimer.Ended(now)) {
    // Cancelled first, so the end is acted on once. The gain returns to full only after the stop
    // was requested: earlier the sound would swell again, and without it the next run would start
    // faded.
    sleepTimer.Cancel();
    if (player.State() != Stopped) PressStopButton(window);
    player.SetFadeGain(1.0f);
  }
  // The timer is needed for the countdown and for taking down the notice; with neither left it
  // stops itself.
  if (!sleepTimer.Running() && !sleepTimer.NoticeShown(now)) KillTimer(window, kSleepTimerTimerId);
  // The countdown, or the choice giving way to the description.
  InvalidateRect(window, &kDescriptionRect, false);
}

int SleepTimerMinutes() {
  return sleepTimer.Minutes();
}

bool CreateMainWindow(HINSTANCE instance, int showCommand) {
  programInstance.store(instance);
  wchar_t title[kStringBufferChars];
  wchar_t className[kStringBufferChars];
  LoadString(instance, kIdsTitle, title, kStringBufferChars);
  LoadString(instance, kIdsClassName, className, kStringBufferChars);

  if (!instanceClaimed && BringRunningInstanceForward(className, title) != OtherInstance::None) {
    return false;
  }

  const WNDCLASS windowClass{CS_HREDRAW | CS_VREDRAW,
                             MainWindowProc,
                             0,
                             0,
                             instance,
                             LoadIcon(instance, MAKEINTRESOURCE(kIdiIcon)),
                             nullptr,
                             static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)),
                             nullptr,
                             className};
  if (RegisterClass(&windowClass) == 0) return false;

  // The window procedure already receives messages during this call, before the skin, the buttons
  // and mainWindow are set.
  HWND window = CreateWindowEx(0, className, title, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, nullptr, 0, instance, nullptr);
  if (!window) return false;

  skinBitmap = LoadBitmap(instance, MAKEINTRESOURCE(kIdbSkin));
  for (int i = 0; i < kButtonCount; ++i) {
    const ButtonSpec& b = kButtons[i];
    buttons[i] =
        CreateWindowEx(0, L"Button", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, b.x, b.y, b.size,
                       b.size, window, static_cast<HMENU>(b.id), instance, nullptr);
  }
  // Relies on play/pause being the first entry of kButtons.
  playButton.store(buttons[0]);

  playImages = ImageList_LoadImage(instance, MAKEINTRESOURCE(kIdbPlayStrip), 58, 0, CLR_NONE,
                                   IMAGE_BITMAP, 0);
  transportImages = ImageList_LoadImage(instance, MAKEINTRESOURCE(kIdbTransportStrip), 44, 0,
                                        CLR_NONE, IMAGE_BITMAP, 0);
  helpImages = ImageList_LoadImage(instance, MAKEINTRESOURCE(kIdbHelpStrip), 22, 0, CLR_NONE,
                                   IMAGE_BITMAP, 0);

  presetList =
      CreateWindowEx(0, L"COMBOBOX", L"", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, 25,
                     5, 175, 100, window, static_cast<HMENU>(CmdPresetList), instance, nullptr);
  if (!presetList) return false;

  panelBrush = CreateSolidBrush(kPanelColour);
  AddPresetNames(0);
  descriptionFont = CreateFaceFont(13, FW_NORMAL, L"Impact");
  statusFont = CreateFaceFont(18, FW_BOLD, L"Verdana");

  // Published only now that the children, images and fonts exist, so requests from other threads
  // do not reach a half-built window.
  mainWindow.store(window);
  SequencePlayer::SetResetPlayButtonHook(ResetPlayButton);
  // The starting volume; RestoreSettings replaces it when a state file is found.
  ProgramPlayer().SetVolume(50);
  SHFullScreen(window, SHFS_HIDESIPBUTTON);

  for (HWND button : buttons) ShowWindow(button, SW_SHOW);
  ShowWindow(presetList, SW_SHOW);
  ShowWindow(window, showCommand);
  UpdateWindow(window);
  return true;
}

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
    case WM_ACTIVATE:
    case WM_SETTINGCHANGE:
    case WM_NOTIFY:
      return 0;
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_DRAWITEM:
      DrawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return 0;
    case WM_COMMAND:
      return OnCommand(window, wParam, lParam);
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, kTextColour);
      SetBkColor(dc, kPanelColour);
      SetBkMode(dc, OPAQUE);
      // The returned brush fills the control's background, while the colours set above apply to
      // its text; both use the panel's colour so that the field blends in.
      return reinterpret_cast<LRESULT>(panelBrush);
    }
    case kMsgRaise:
      RaiseMainWindow(window);
      ReloadPresets(window);
      return 0;
    case WM_LBUTTONDOWN:
      if (InRect(kTimeRect, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) ToggleTimeField(window);
      return 0;
    case WM_TIMER:
      if (wParam == kSleepTimerTimerId) CheckSleepTimer(window);
      return 0;
    case kMsgMediaSeek:
      OnMediaSeek(lParam);
      return 0;
    case kMsgMediaRequest:
      OnMediaRequest(window, wParam, lParam);
      return 0;
    case WM_DESTROY:
      KillTimer(window, kSleepTimerTimerId);
      // The handles are cleared so that later calls from other threads see null and do nothing.
      // The brush pointer is cleared too, as PaintBeyondTheSkin tests it before filling.
      mainWindow.store(nullptr);
      playButton.store(nullptr);
      DeleteObject(panelBrush);
      panelBrush = nullptr;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(window, message, wParam, lParam);
  }
}

// Also serves as the hook given to SequencePlayer, called from the sequencer's thread, so it reads
// the button's handle from the atomic and leaves the redrawing to the window.
void ResetPlayButton() {
  playShowsPause.store(0);
  if (HWND button = playButton.load()) InvalidateRect(button, &kPlayButtonRect, true);
  MediaControlsChanged();
}

// Same path as a real click and therefore a toggle: a caller that wants one particular state must
// look at PlayShowsPause first. SendMessage returns after OnCommand has run, so the new state can
// be read at once.
void PressPlayButton(HWND window) {
  SendMessage(window, WM_COMMAND, MAKEWPARAM(CmdPlayPause, BN_CLICKED),
              reinterpret_cast<LPARAM>(playButton.load()));
}

void PressStopButton(HWND window) {
  SendMessage(window, WM_COMMAND, MAKEWPARAM(CmdStop, BN_CLICKED),
              reinterpret_cast<LPARAM>(GetDlgItem(window, CmdStop)));
}

void ChoosePreset(HWND window, int index) {
  // Marking the entry sends no notification, so the command is sent by hand. The order matters,
  // because OnPresetList reads the selection back from the list.
  SendMessage(presetList, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SendMessage(window, WM_COMMAND, MAKEWPARAM(CmdPresetList, CBN_SELENDOK),
              reinterpret_cast<LPARAM>(presetList));
}

void RaiseMainWindow(HWND window) {
  SetForegroundWindow(WithPopups(window));
}

}  // namespace pulsewell
