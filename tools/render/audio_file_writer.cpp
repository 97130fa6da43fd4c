/*
 * Takes interleaved 16-bit stereo frames down one of three paths chosen in Open. A WAV that cannot
 * seek gets a ready header and then raw samples, with no libsndfile handle; a seekable WAV goes
 * through libsndfile on the target's descriptor; the other formats go through libsndfile with
 * DescriptorIo callbacks, Opus after conversion to 48 kHz. The calls run SetTags, Open, Write as
 * often as needed, then Commit, which flushes the encoder before the target is committed. Errors
 * end up in the target, whose text Error returns.
 */
#include "tools/render/audio_file_writer.h"

#include <cstring>

#include "base/wav_header.h"

namespace pulsewell::render {

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;
constexpr int kOpusRate = 48000;

int SndfileFormat(OutputFormat format) {
  switch (format) {
    case OutputFormat::Wav:
      return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    case OutputFormat::Ogg:
      return SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    case OutputFormat::Mp3:
      return SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    case OutputFormat::Opus:
      return SF_FORMAT_OGG | SF_FORMAT_OPUS;
    case OutputFormat::Flac:
      break;  // FlacWriter's; libsndfile refuses a format of 0
  }
  return 0;
}

// libsndfile's text for a failed system call, "System error : No space left on device.",
// as the plain reason.
std::string Reason(const char* sndfileMessage) {
  std::string reason = sndfileMessage;
  const std::string prefix = "System error : ";
  if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  return reason;
}

}  // namespace

int64_t MaxWavFrames() {
  // Integer division, so only whole frames of 4 bytes count. Open relies on this limit when it
  // casts the data size to 32 bits.
  return kMaxWavDataBytes / kBytesPerFrame;
}

AudioFileWriter::~AudioFileWriter() {
  CloseFile();
}

std::string AudioFileWriter::FailureReason(SNDFILE* failed, int code) const {
  // The first system error seen by the callbacks outranks libsndfile's own, which may only be a
  // consequence of it.
  if (io && io->FirstError() != 0) return std::strerror(io->FirstError());
  const int number = code != 0 ? code : sf_error(failed);
  // libsndfile prints to standard output when asked for the text of a number it does not know.
  if (number < 0) return "error " + std::to_string(number) + " in libsndfile";
  return Reason(code != 0 ? sf_error_number(code) : sf_strerror(failed));
}

// Both pointers are cleared, so a second call, such as the destructor's after a failed write, does
// nothing. The target is left alone.
void AudioFileWriter::CloseFile() {
  if (file != nullptr) sf_close(file);
  file = nullptr;
  if (converter != nullptr) soxr_delete(converter);
  converter = nullptr;
}

bool AudioFileWriter::Open(const std::string& path, OutputFormat format, int64_t frames) {
  if (!target.Open(path)) return false;
  if (format == OutputFormat::Wav && !target.Seekable()) {
    uint8_t header[kWavHeaderBytes];
    WriteWavHeader(header, kChannels, kRate, static_cast<uint32_t>(frames * kBytesPerFrame));
    // Leaving file null here is what makes Write pass samples straight through and Commit skip the
    // closing steps.
    return target.WriteAll(header, sizeof header);
  }
  SF_INFO info{};
  info.samplerate = format == OutputFormat::Opus ? kOpusRate : kRate;
  info.channels = kChannels;
  info.format = SndfileFormat(format);
  if (format == OutputFormat::Opus) {
    const soxr_io_spec_t samples = soxr_io_spec(SOXR_INT16_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    converter = soxr_create(kRate, kOpusRate, kChannels, &error, &samples, &quality, &runtime);
    if (converter == nullptr) return target.Fail(std::string("rate converter: ") + error);
  }
  if (format != OutputFormat::Wav) {
    // libsndfile keeps the pointer to io until the handle is closed, so io is a member and the
    // destructor closes the file before the members go.
    io.emplace(target.Descriptor());
    SF_VIRTUAL_IO callbacks = DescriptorIo::Callbacks();
    file = sf_open_virtual(&callbacks, SFM_WRITE, &info, &*io);
  } else {
    // SF_FALSE leaves the descriptor open after sf_close; the target still needs it to commit.
    file = sf_open_fd(target.Descriptor(), SFM_WRITE, &info, SF_FALSE);
  }
  if (file == nullptr) return target.Fail(FailureReason(nullptr));
  // Before the first frame: Ogg writes its comments into the stream's first pages.
  if (format != OutputFormat::Wav) {
    if (!tags.title.empty()) sf_set_string(file, SF_STR_TITLE, tags.title.c_str());
    if (!tags.comment.empty()) sf_set_string(file, SF_STR_COMMENT, tags.comment.c_str());
  }
  return true;
}

bool AudioFileWriter::WriteConverted(const int16_t* interleaved, size_t frames, bool last) {
  // Room for what a block of input gives at 48 kHz, and what the converter still holds.
  converted.resize((frames * kOpusRate / kRate + 1024) * kChannels);
  const size_t room = converted.size() / kChannels;
  size_t used = 0;
  // The converter may take only part of the input or fill the buffer, so a normal block repeats
  // until all its frames are taken. The last call passes null, which tells soxr the input has
  // ended, and repeats until nothing more comes out.
  do {
    size_t made = 0;
    size_t taken = 0;
    const soxr_error_t error =
        soxr_process(converter, last ? nullptr : interleaved + used * kChannels, frames - used,
                     &taken, converted.data(), room, &made);
    if (error != nullptr) {
      CloseFile();
      return target.Fail(std::string("rate converter: ") + error);
    }
    used += taken;
    const auto count = static_cast<sf_count_t>(made);
    if (made > 0 && sf_writef_float(file, converted.data(), count) != count) {
      // Read before CloseFile, because the error text belongs to the open handle.
      const std::string reason = FailureReason(file);
      CloseFile();
      return target.Fail(reason);
    }
    if (last && made == 0) break;
  } while (last || used < frames);
  return true;
}

bool AudioFileWriter::Write(const int16_t* interleaved, size_t frames) {
  if (file == nullptr) return target.WriteAll(interleaved, frames * kBytesPerFrame);
  if (converter != nullptr) {
    if (!WriteConverted(interleaved, frames, false)) return false;
    target.KeepDiskWriting();
    return true;
  }
  // sf_write_short counts single samples, two per frame, whereas sf_writef_float above counts
  // frames.
  const auto samples = static_cast<sf_count_t>(frames * kChannels);
  if (sf_write_short(file, interleaved, samples) == samples) {
    target.KeepDiskWriting();
    return true;
  }
  const std::string reason = FailureReason(file);
  CloseFile();
  return target.Fail(reason);
}

bool AudioFileWriter::Commit() {
  // The converter still holds the tail of the sound; it must reach the encoder before the file is
  // closed.
  if (converter != nullptr && file != nullptr && !WriteConverted(nullptr, 0, true)) return false;
  if (file != nullptr) {
    // Closing writes the final header and the encoder's last blocks; it must succeed too.
    const int error = sf_error(file);
    const std::string reason = error ? FailureReason(file) : "";
    const int closed = sf_close(file);
    file = nullptr;
    if (error != 0) return target.Fail(reason);
    // The handle is gone by now, so the code returned by sf_close is what names the error.
    if (closed != 0) return target.Fail(FailureReason(nullptr, closed));
    // The last pages written at close can fail without libsndfile saying so.
    if (io && io->FirstError() != 0) return target.Fail(FailureReason(nullptr));
  }
  return target.Commit();
}

}  // namespace pulsewell::render
