// What went wrong with the user's files, told to a user who started the player from a menu and
// has no terminal: the preset files left out at a reading of the preset folder, and a preset's
// cue left out when its cues were loaded. Each is shown once per reading, through a desktop
// notification; where no notification service takes it, it becomes a line at the top of the
// description box instead: a folder problem above every preset's description until the folder
// is read again, a cue problem on its preset, whenever that preset is chosen. A cue that stops
// while it plays is told the same way. Standard error still gets every line.
//
// Threads: everything on the user-interface thread. The notifications are sent from a thread
// of the module's own (the service may take up to kNotifyTimeoutMs to answer), from
// StartFileProblemReports until StopFileProblemReports, which joins it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pulsewell {

void StartFileProblemReports();
void StopFileProblemReports();

// A new reading of the preset folder and its messages (one line a file left out); what
// earlier readings reported is forgotten.
void ReportPresetReading(const std::vector<std::string>& messages);
// After the cues of `presetIndex` were loaded; `warning` is "" when none was left out.
void ReportCueLoad(int32_t presetIndex, const std::string& presetName, const std::string& warning);
// A cue of `presetIndex` that stopped while it played (its file damaged, cut short or gone);
// from any thread.
void ReportCueStopped(int32_t presetIndex, const std::string& presetName,
                      const std::string& failure);

// The lines for the description box of `presetIndex`: the problems of this reading on that
// preset, or on the folder, that no notification service took, one a line; empty otherwise.
std::wstring DescriptionNote(int32_t presetIndex);

// For tests: true once every report handed in has been sent or found unsendable.
bool FileProblemReportsSettled();

}  // namespace pulsewell
