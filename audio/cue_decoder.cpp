/*
 * Decodes sound files through libsndfile's virtual I/O. The library is given five callbacks and a
 * CueDecoderSource, whose position moves with each seek and read while the shared file is read by
 * offset. Callbacks can only return counts, so the text of a failed read is kept in the source,
 * where Open and Read look for it after the library call. Open has to succeed before Read, which
 * hands out stereo whatever the file's channel count.
 */
#include "audio/cue_decoder.h"

#include <sndfile.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace pulsewell {

// libsndfile's view of the file: a position of this decoder's own over the shared file.
struct CueDecoderSource {
  std::shared_ptr<const platform::ReadOnlyFile> file;
  sf_count_t position = 0;
  std::string readError;  // the last failed read's reason
  std::vector<float> scratch;
};

namespace {

CueDecoderSource& SourceOf(void* user) {
  return *static_cast<CueDecoderSource*>(user);
}

sf_count_t Length(void* user) {
  const int64_t size = SourceOf(user).file->Size();
  // The callback returns a length and has no error channel, so an unreadable size is reported as
  // an empty file.
  return size < 0 ? 0 : size;
}

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  CueDecoderSource& source = SourceOf(user);
  // SEEK_SET leaves the base at 0. From position 100, SEEK_CUR with -30 gives 70; a target before
  // the start is refused and the position stays as it was.
  sf_count_t base = 0;
  if (whence == SEEK_CUR) base = source.position;
  if (whence == SEEK_END) base = Length(user);
  if (base + offset < 0) return -1;
  source.position = base + offset;
  return source.position;
}

sf_count_t Read(void* into, sf_count_t count, void* user) {
  CueDecoderSource& source = SourceOf(user);
  if (count <= 0) return 0;
  const int64_t got =
      source.file->ReadAt(source.position, into, static_cast<size_t>(count), &source.readError);
  // End of file and a failed read both reach libsndfile as 0; readError tells them apart
  // afterwards.
  if (got <= 0) return 0;
  source.position += got;
  return got;
}

sf_count_t Write(const void*, sf_count_t, void*) {
  return 0;
}

sf_count_t Tell(void* user) {
  return SourceOf(user).position;
}

SF_VIRTUAL_IO gVirtualIo = {Length, Seek, Read, Write, Tell};

SNDFILE* File(void* handle) {
  return static_cast<SNDFILE*>(handle);
}

}  // namespace

CueDecoder::CueDecoder() = default;

CueDecoder::~CueDecoder() {
  // Members are destroyed after this body, so the source behind the callbacks still exists while
  // sf_close runs.
  if (handle != nullptr) sf_close(File(handle));
}

bool CueDecoder::Open(std::shared_ptr<const platform::ReadOnlyFile> file, std::string& reason) {
  // The old handle is closed before its source is replaced, because libsndfile still holds a
  // pointer to that source.
  if (handle != nullptr) sf_close(File(handle));
  handle = nullptr;
  source = std::make_unique<CueDecoderSource>();
  source->file = std::move(file);
  SF_INFO info = {};
  SNDFILE* opened = sf_open_virtual(&gVirtualIo, SFM_READ, &info, source.get());
  if (opened == nullptr) {
    // A null handle makes sf_strerror describe the failed open. A read error noted by the callback
    // takes precedence, as it is the real cause.
    reason = source->readError.empty() ? "not a sound file in a format this program reads (" +
                                             std::string(sf_strerror(nullptr)) + ")"
                                       : source->readError;
    return false;
  }
  // Stored before the checks below, so that the handle of a refused file is still closed by the
  // destructor or the next Open.
  handle = opened;
  if (info.channels < 1 || info.channels > kMaxCueChannels) {
    reason = std::to_string(info.channels) + " channels are not supported (mono or stereo only)";
    return false;
  }
  if (info.samplerate < kMinDecodedCueRate || info.samplerate > kMaxDecodedCueRate) {
    reason =
        "a rate of " + std::to_string(info.samplerate) + " Hz is not supported (4000 to 768000 Hz)";
    return false;
  }
  if (info.frames <= 0) {
    reason = "it holds no samples";
    return false;
  }
  channels = info.channels;
  rate = info.samplerate;
  declaredFrames = info.frames;
  // Clipped rather than wrapped where a float file goes past full scale.
  sf_command(opened, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  return true;
}

int64_t CueDecoder::Read(float* stereo, size_t frames, std::string& reason) {
  if (handle == nullptr || channels == 0) return -1;
  float* into = stereo;
  if (channels == 1) {
    // A mono file yields one float per frame, so it is decoded aside and then spread over both
    // channels of the caller's buffer.
    source->scratch.resize(frames);
    into = source->scratch.data();
  }
  const sf_count_t got = sf_readf_float(File(handle), into, static_cast<sf_count_t>(frames));
  // Checked after every read: a damaged FLAC frame (its check fails) still gives frames, with
  // the bad frame's silence among them, and only the error says so.
  const int error = sf_error(File(handle));
  if (error != SF_ERR_NO_ERROR || !source->readError.empty()) {
    reason = !source->readError.empty() ? source->readError : sf_error_number(error);
    return -1;
  }
  if (got <= 0) return 0;
  if (channels == 1) {
    for (sf_count_t i = 0; i < got; ++i) stereo[2 * i] = stereo[2 * i + 1] = into[i];
  }
  return got;
}

bool CueDecoder::Rewind(std::string& reason) {
  if (handle == nullptr) return false;
  // sf_seek returns the frame it landed on, so 0 is success here and -1 a failure.
  if (sf_seek(File(handle), 0, SEEK_SET) == 0) return true;
  reason = "it cannot be played again from its start";
  return false;
}

}  // namespace pulsewell
