/*
 * Publishes the player as an MPRIS object on the session bus and turns calls from the desktop into
 * requests to the program. The public functions only post work to the bus thread; there Register
 * adds both interface tables and asks for the bus name. The handlers in those tables answer from a
 * fresh MediaState or pass the request on through the setup's hooks. One static Session, given to
 * sd-bus as userdata, is the state they share. AnnounceChanges compares the state now with the one
 * last announced, which Register stores first, and Unregister undoes a registration at whatever
 * stage it stands.
 */
#include "platform/host/media_session.h"

#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/host/session_bus.h"

namespace pulsewell::platform {
namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
constexpr const char* kTrackPathPrefix = "/org/pulsewell/Track/";

// Bus thread only: every access happens in work posted to it or in the handlers it runs.
struct Session {
  MediaSessionSetup setup;
  // The name asked for or held, empty for none; Unregister releases a name only when this is set.
  std::string name;
  sd_bus_slot* rootSlot = nullptr;
  sd_bus_slot* playerSlot = nullptr;
  sd_bus_slot* nameSlot = nullptr;      // the name asked for, until the bus answers
  std::string wanted;                   // org.mpris.MediaPlayer2.<busName>
  std::optional<MediaState> announced;  // as last told to the bus
};

// The address must stay the same for the whole run, because both vtables are registered with it as
// their userdata.
Session& TheSession() {
  static Session session;
  return session;
}

// The root slot doubles as the flag: Register fills it first and Unregister clears it, so a
// session still waiting for its name already counts as running.
bool Running() {
  return TheSession().rootSlot != nullptr;
}

// Calls the program's hook anew each time, so a handler that needs several fields takes one
// snapshot and judges them together. The hook is not tested here because StartMediaSession has
// refused a null one.
MediaState Snapshot(void* userdata) {
  return static_cast<Session*>(userdata)->setup.state();
}

const char* StatusName(MediaStatus status) {
  switch (status) {
    case MediaStatus::Playing:
      return "Playing";
    case MediaStatus::Paused:
      return "Paused";
    case MediaStatus::Stopped:
      return "Stopped";
  }
  // A value outside the enumeration ends up here, so the bus still gets one of the three words
  // MPRIS knows.
  return "Stopped";
}

// The empty reply says that the request was handed on, not that the player has acted on it. The
// volume is a filler, since only SetVolume carries one.
int Reply(sd_bus_message* call, Session* session, MediaRequest request) {
  session->setup.request(request, 0.0);
  return sd_bus_reply_method_return(call, "");
}

// Name serves both as the start of the handler's name and as the MediaRequest value, so each use
// below must match an enumerator: Play makes PlayMethod, which sends MediaRequest::Play.
#define PW_REQUEST_HANDLER(Name)                                             \
  int Name##Method(sd_bus_message* call, void* userdata, sd_bus_error*) {    \
    return Reply(call, static_cast<Session*>(userdata), MediaRequest::Name); \
  }
PW_REQUEST_HANDLER(PlayPause)
PW_REQUEST_HANDLER(Play)
PW_REQUEST_HANDLER(Pause)
PW_REQUEST_HANDLER(Stop)
PW_REQUEST_HANDLER(Next)
PW_REQUEST_HANDLER(Previous)
PW_REQUEST_HANDLER(Raise)
PW_REQUEST_HANDLER(Quit)
#undef PW_REQUEST_HANDLER

bool Seekable(const MediaState& state) {
  return state.status != MediaStatus::Stopped;
}

// Relative to the position now; before the start is the start, past the end ends the
// session there (as playing to the end does).
int SeekMethod(sd_bus_message* call, void* userdata, sd_bus_error*) {
  int64_t offset = 0;
  // A negative return makes sd-bus answer the caller with that error.
  if (const int r = sd_bus_message_read(call, "x", &offset); r < 0) return r;
  Session* session = static_cast<Session*>(userdata);
  const MediaState now = Snapshot(userdata);
  // When seeking is not possible the call still gets its normal empty reply, not an error.
  if (session->setup.seek != nullptr && Seekable(now)) {
    int64_t target = 0;
    // The offset comes from the caller and may be any 64-bit value, so the sum is checked for
    // overflow. From position 5000000 an offset of -8000000 gives -3000000, sent on as 0; an
    // offset of INT64_MAX overflows and is sent on as INT64_MAX.
    if (__builtin_add_overflow(now.positionUs, offset, &target)) {
      target = offset > 0 ? INT64_MAX : 0;
    }
    session->setup.seek(target < 0 ? 0 : target);
  }
  return sd_bus_reply_method_return(call, "");
}

// Ignored, as MPRIS asks, for another track's id or a place outside the track.
int SetPositionMethod(sd_bus_message* call, void* userdata, sd_bus_error*) {
  // Will point into the message, which owns the string, so it must not be kept after the handler
  // returns.
  const char* track = nullptr;
  int64_t position = 0;
  if (const int r = sd_bus_message_read(call, "ox", &track, &position); r < 0) return r;
  Session* session = static_cast<Session*>(userdata);
  const MediaState now = Snapshot(userdata);
  // The id is compared with the track selected now: a request made for track 2 that arrives after
  // the move to track 3 must not shift the new one. Both ends count as inside, so a position equal
  // to the length is passed on.
  if (session->setup.seek != nullptr && Seekable(now) && track != nullptr &&
      MediaTrackId(now.track) == track && position >= 0 && position <= now.lengthUs) {
    session->setup.seek(position);
  }
  return sd_bus_reply_method_return(call, "");
}

// Tells whether the setup has a seek hook, not whether a seek would work at this moment: it stays
// true while the player is stopped. That keeps the answer the same for the whole session, as the
// constant flag in the table promises.
int GetCanSeek(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
               void* userdata, sd_bus_error*) {
  return sd_bus_message_append(reply, "b",
                               static_cast<Session*>(userdata)->setup.seek != nullptr ? 1 : 0);
}

// sd_bus_error_set returns a negative value, which makes sd-bus send the filled error as the
// reply.
int OpenUriMethod(sd_bus_message*, void*, sd_bus_error* error) {
  return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "Pulsewell plays its presets only");
}

using Getter = int (*)(sd_bus*, const char*, const char*, const char*, sd_bus_message*, void*,
                       sd_bus_error*);

// The value is a template argument because a table entry takes a plain function pointer;
// GetBool<true> and GetBool<false> are two such functions.
template <bool kValue>
int GetBool(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
            sd_bus_error*) {
  return sd_bus_message_append(reply, "b", kValue ? 1 : 0);
}

// Serves Rate, MinimumRate and MaximumRate alike: with equal limits the desktop has no other speed
// to offer.
int GetRate(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
            sd_bus_error*) {
  return sd_bus_message_append(reply, "d", 1.0);
}

// For "as" the argument is the number of strings that follow, so 0 appends an empty array.
int GetNoStrings(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*,
                 sd_bus_error*) {
  return sd_bus_message_append(reply, "as", 0);
}

int GetIdentity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                void* userdata, sd_bus_error*) {
  return sd_bus_message_append(reply, "s", static_cast<Session*>(userdata)->setup.identity.c_str());
}

int GetDesktopEntry(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                    void* userdata, sd_bus_error*) {
  return sd_bus_message_append(reply, "s",
                               static_cast<Session*>(userdata)->setup.desktopEntry.c_str());
}

int GetPlaybackStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                      void* userdata, sd_bus_error*) {
  return sd_bus_message_append(reply, "s", StatusName(Snapshot(userdata).status));
}

int GetPosition(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                void* userdata, sd_bus_error*) {
  return sd_bus_message_append(reply, "x", Snapshot(userdata).positionUs);
}

int GetVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
              sd_bus_error*) {
  return sd_bus_message_append(reply, "d", Snapshot(userdata).volume);
}

int GetCanGoNext(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                 void* userdata, sd_bus_error*) {
  const MediaState state = Snapshot(userdata);
  // With 5 tracks, index 3 gives 4 < 5 and so true, index 4 gives false. With no tracks 1 < 0 is
  // false as well.
  return sd_bus_message_append(reply, "b", state.track + 1 < state.trackCount ? 1 : 0);
}

int GetCanGoPrevious(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                     void* userdata, sd_bus_error*) {
  return sd_bus_message_append(reply, "b", Snapshot(userdata).track > 0 ? 1 : 0);
}

// One entry of the metadata dictionary: {key, variant of `type`}.
template <typename Value>
int AppendEntry(sd_bus_message* reply, const char* key, const char* type, Value value) {
  // Containers close in the reverse of the order they open: the variant first, then the entry.
  // Each step runs only when the one before succeeded, so the first error is what the caller gets.
  // Value must be the C type that `type` stands for, a string pointer for "s" and "o" or an
  // int64_t for "x", since the variable arguments are not converted.
  int r = sd_bus_message_open_container(reply, 'e', "sv");
  if (r >= 0) r = sd_bus_message_append(reply, "s", key);
  if (r >= 0) r = sd_bus_message_open_container(reply, 'v', type);
  if (r >= 0) r = sd_bus_message_append(reply, type, value);
  if (r >= 0) r = sd_bus_message_close_container(reply);
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

int GetMetadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                void* userdata, sd_bus_error*) {
  const Session& session = *static_cast<Session*>(userdata);
  // One snapshot serves all the entries, so id, title and length come from the same call of the
  // hook. It and trackId must live until the appends are done, as the c_str() pointers point into
  // them.
  const MediaState state = session.setup.state();
  const std::string trackId = MediaTrackId(state.track);
  int r = sd_bus_message_open_container(reply, 'a', "{sv}");
  if (r >= 0) r = AppendEntry(reply, "mpris:trackid", "o", trackId.c_str());
  if (r >= 0) r = AppendEntry(reply, "xesam:title", "s", state.title.c_str());
  if (r >= 0) r = AppendEntry(reply, "mpris:length", "x", state.lengthUs);
  // Without an icon the key is left out, so no client is given an empty URL to load.
  if (r >= 0 && !session.setup.artUrl.empty())
    r = AppendEntry(reply, "mpris:artUrl", "s", session.setup.artUrl.c_str());
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

int SetVolume(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
              sd_bus_error* error) {
  double volume = 0.0;
  if (const int r = sd_bus_message_read(value, "d", &volume); r < 0) return r;
  // This has to come before the limiting below: fmax(0.0, NaN) is 0.0, so a NaN would silently
  // mute the player. Finite values are limited, 1.7 to 1.0 and -0.2 to 0.0.
  if (!std::isfinite(volume))
    return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "the volume must be a number");
  // Nothing is stored here; the desktop hears of the new volume once the program's own state shows
  // it and MediaSessionChanged is called.
  static_cast<Session*>(userdata)->setup.request(MediaRequest::SetVolume,
                                                 std::fmin(1.0, std::fmax(0.0, volume)));
  return 0;
}

constexpr uint64_t kConst = SD_BUS_VTABLE_PROPERTY_CONST;
// The properties with this flag are the ones AnnounceChanges names, and the two must stay in step:
// sd-bus refuses to announce a property that lacks it.
constexpr uint64_t kEmits = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;
constexpr uint64_t kUnprivileged = SD_BUS_VTABLE_UNPRIVILEGED;

// sd-bus keeps a pointer to the table, not a copy, so it has to outlive the slot made from it.
const sd_bus_vtable kRootVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", RaiseMethod, kUnprivileged),
    SD_BUS_METHOD("Quit", "", "", QuitMethod, kUnprivileged),
    SD_BUS_PROPERTY("CanQuit", "b", GetBool<true>, 0, kConst),
    SD_BUS_PROPERTY("CanRaise", "b", GetBool<true>, 0, kConst),
    SD_BUS_PROPERTY("HasTrackList", "b", GetBool<false>, 0, kConst),
    SD_BUS_PROPERTY("Identity", "s", GetIdentity, 0, kConst),
    SD_BUS_PROPERTY("DesktopEntry", "s", GetDesktopEntry, 0, kConst),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", GetNoStrings, 0, kConst),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", GetNoStrings, 0, kConst),
    SD_BUS_VTABLE_END};

// The signatures must agree with what the handlers read and append, which the compiler cannot
// check: Seek's "x" is one int64_t, SetPosition's "ox" an object path and then an int64_t.
const sd_bus_vtable kPlayerVtable[] = {
    SD_BUS_VTABLE_START(0), SD_BUS_METHOD("Next", "", "", NextMethod, kUnprivileged),
    SD_BUS_METHOD("Previous", "", "", PreviousMethod, kUnprivileged),
    SD_BUS_METHOD("Pause", "", "", PauseMethod, kUnprivileged),
    SD_BUS_METHOD("PlayPause", "", "", PlayPauseMethod, kUnprivileged),
    SD_BUS_METHOD("Stop", "", "", StopMethod, kUnprivileged),
    SD_BUS_METHOD("Play", "", "", PlayMethod, kUnprivileged),
    SD_BUS_METHOD("Seek", "x", "", SeekMethod, kUnprivileged),
    SD_BUS_METHOD("SetPosition", "ox", "", SetPositionMethod, kUnprivileged),
    SD_BUS_METHOD("OpenUri", "s", "", OpenUriMethod, kUnprivileged),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", GetPlaybackStatus, 0, kEmits),
    SD_BUS_PROPERTY("Rate", "d", GetRate, 0, kConst),
    SD_BUS_PROPERTY("Metadata", "a{sv}", GetMetadata, 0, kEmits),
    SD_BUS_WRITABLE_PROPERTY("Volume", "d", GetVolume, SetVolume, 0, kEmits | kUnprivileged),
    // Position is read when wanted; it is never announced (the MPRIS way).
    SD_BUS_PROPERTY("Position", "x", GetPosition, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", GetRate, 0, kConst),
    SD_BUS_PROPERTY("MaximumRate", "d", GetRate, 0, kConst),
    SD_BUS_PROPERTY("CanGoNext", "b", GetCanGoNext, 0, kEmits),
    SD_BUS_PROPERTY("CanGoPrevious", "b", GetCanGoPrevious, 0, kEmits),
    SD_BUS_PROPERTY("CanPlay", "b", GetBool<true>, 0, kConst),
    SD_BUS_PROPERTY("CanPause", "b", GetBool<true>, 0, kConst),
    SD_BUS_PROPERTY("CanSeek", "b", GetCanSeek, 0, kConst),
    SD_BUS_PROPERTY("CanControl", "b", GetBool<true>, 0, kConst), SD_BUS_VTABLE_END};

// Asking for and giving up the name never waits for the bus's answer: a bus daemon that stops
// answering would hold the bus thread, and quit with it.
void Unregister(sd_bus* bus) {
  Session& session = TheSession();
  // Dropping this slot cancels a pending answer, so OnNameAnswer cannot run for a session that is
  // gone. Unreferencing a null slot does nothing and gives null, which lets a half-made session be
  // undone the same way.
  session.nameSlot = sd_bus_slot_unref(session.nameSlot);
  if (!session.name.empty())
    sd_bus_release_name_async(bus, nullptr, session.name.c_str(), nullptr, nullptr);
  session.name.clear();
  session.rootSlot = sd_bus_slot_unref(session.rootSlot);
  session.playerSlot = sd_bus_slot_unref(session.playerSlot);
  session.announced.reset();
}

int OnNameAnswer(sd_bus_message* reply, void*, sd_bus_error*);

void RequestName(sd_bus* bus, const std::string& name) {
  Session& session = TheSession();
  // Kept before the answer arrives, because OnNameAnswer uses it to tell which of the two names
  // was asked for.
  session.name = name;
  // With flags 0, sd-bus neither takes the name from an owner nor queues for it, so a name in use
  // comes back as a refusal.
  const int r =
      sd_bus_request_name_async(bus, &session.nameSlot, name.c_str(), 0, OnNameAnswer, nullptr);
  if (r < 0) {
    HostDebug("cannot take the name " + name + ": " + std::strerror(-r));
    // The request was not made, so there is no name for Unregister to release.
    session.name.clear();
    Unregister(bus);
  }
}

// The bus's answer to RequestName: 1 when the name is ours, 4 when it already was.
int OnNameAnswer(sd_bus_message* reply, void*, sd_bus_error*) {
  Session& session = TheSession();
  // The exchange is over; the slot is dropped before RequestName below may fill it again.
  session.nameSlot = sd_bus_slot_unref(session.nameSlot);
  uint32_t result = 0;
  const sd_bus_error* error = sd_bus_message_get_error(reply);
  if (error == nullptr && sd_bus_message_read(reply, "u", &result) >= 0 &&
      (result == 1 || result == 4)) {
    return 0;
  }
  sd_bus* bus = sd_bus_message_get_bus(reply);
  // This comparison allows just one retry: once the second name is asked for, name differs from
  // wanted, and another refusal goes on to the failure below. For process 1234 the second name
  // ends in ".instance1234".
  if (session.name == session.wanted) {
    // Another process of the session has the name: MPRIS's form for a second instance.
    RequestName(bus, session.wanted + ".instance" + std::to_string(getpid()));
    return 0;
  }
  HostDebug("cannot take the name " + session.wanted + ": " +
            (error != nullptr ? std::string(error->message ? error->message : error->name)
                              : "the bus refused it"));
  session.name.clear();
  // Clients find the player by its name, so without one the object is withdrawn too.
  Unregister(bus);
  return 0;
}

void Register(sd_bus* bus, MediaSessionSetup setup) {
  Session& session = TheSession();
  // A second start replaces the running session. The old tables must go first, since sd-bus does
  // not accept the same interface twice at one path.
  if (Running()) Unregister(bus);
  session.setup = std::move(setup);
  int r = sd_bus_add_object_vtable(bus, &session.rootSlot, kObjectPath, kRootInterface, kRootVtable,
                                   &session);
  if (r >= 0) {
    r = sd_bus_add_object_vtable(bus, &session.playerSlot, kObjectPath, kPlayerInterface,
                                 kPlayerVtable, &session);
  }
  // When only the second table fails, the first is removed as well, so half an object is never
  // left on the bus.
  if (r < 0) {
    HostDebug(std::string("cannot offer the media controls: ") + std::strerror(-r));
    Unregister(bus);
    return;
  }
  // The base for the first comparison in AnnounceChanges, which does nothing while this is unset.
  session.announced = session.setup.state();
  session.wanted = "org.mpris.MediaPlayer2." + session.setup.busName;
  RequestName(bus, session.wanted);
}

void AnnounceChanges(sd_bus* bus) {
  Session& session = TheSession();
  if (!Running() || !session.announced) return;
  const MediaState now = session.setup.state();
  // Refers into session.announced, so all comparisons must come before the assignment that
  // overwrites it.
  const MediaState& before = *session.announced;
  std::vector<const char*> changed;
  if (now.status != before.status) changed.push_back("PlaybackStatus");
  if (now.track != before.track || now.title != before.title || now.lengthUs != before.lengthUs) {
    changed.push_back("Metadata");
  }
  // Both are named when either input changes, even if their values do not: going from track 1 to 2
  // of 5 leaves both true.
  if (now.track != before.track || now.trackCount != before.trackCount) {
    changed.push_back("CanGoNext");
    changed.push_back("CanGoPrevious");
  }
  if (now.volume != before.volume) changed.push_back("Volume");
  // The position is stored too but not compared; a jump is told by MediaSessionSeeked instead.
  session.announced = now;
  if (changed.empty()) return;
  // sd-bus expects the list to end with a null pointer. It holds names only: sd-bus calls the
  // getters for the values, and each takes its own snapshot.
  changed.push_back(nullptr);
  sd_bus_emit_properties_changed_strv(bus, kObjectPath, kPlayerInterface,
                                      const_cast<char**>(changed.data()));
}

}  // namespace

// Metadata and SetPosition both use this, so a client can send back the id it has read. Track 3
// gives /org/pulsewell/Track/3.
std::string MediaTrackId(int32_t track) {
  return kTrackPathPrefix + std::to_string(track);
}

// The two hooks that the handlers call untested are checked here; seek may be null. The setup is
// copied into the work, so the caller need not keep it. True means that the work is queued: adding
// the object or taking the name can still fail later, which only HostDebug reports.
bool StartMediaSession(const MediaSessionSetup& setup) {
  if (setup.state == nullptr || setup.request == nullptr) return false;
  return SessionBusPost([setup](sd_bus* bus) { Register(bus, setup); });
}

void MediaSessionChanged() {
  SessionBusPost(AnnounceChanges);
}

void MediaSessionSeeked(int64_t positionUs) {
  SessionBusPost([positionUs](sd_bus* bus) {
    // Tested when the work runs, not when it is posted, as the session belongs to the bus thread.
    if (!Running()) return;
    sd_bus_emit_signal(bus, kObjectPath, kPlayerInterface, "Seeked", "x", positionUs);
  });
}

// The bus thread runs what is queued before it ends, so a stop posted just ahead of
// CloseSessionBus still takes effect.
void StopMediaSession() {
  SessionBusPost(Unregister);
}

}  // namespace pulsewell::platform
