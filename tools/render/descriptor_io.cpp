/*
 * Lets libsndfile work on a plain descriptor. Each callback recovers its object from the user
 * data, makes the system call and passes a failure's errno to Note. Read and Write continue after
 * partial transfers and return the bytes done, so a failure shows as a short count.
 */
#include "tools/render/descriptor_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pulsewell::render {

namespace {

DescriptorIo& Of(void* self) {
  return *static_cast<DescriptorIo*>(self);
}

}  // namespace

SF_VIRTUAL_IO DescriptorIo::Callbacks() {
  return SF_VIRTUAL_IO{Length, Seek, Read, Write, Tell};
}

void DescriptorIo::Note(int error) {
  // Later failures leave the first errno in place, since they may only follow from it.
  if (firstError == 0) firstError = error;
}

sf_count_t DescriptorIo::Length(void* self) {
  struct stat status {};
  if (fstat(Of(self).fd, &status) != 0) {
    Of(self).Note(errno);
    return -1;
  }
  return status.st_size;
}

sf_count_t DescriptorIo::Seek(sf_count_t offset, int whence, void* self) {
  const off_t at = lseek(Of(self).fd, offset, whence);
  // libsndfile asks a pipe where it is too; the Ogg writer never seeks back, so that is no
  // failure of the output.
  if (at < 0 && errno != ESPIPE) Of(self).Note(errno);
  return at;
}

sf_count_t DescriptorIo::Read(void* buffer, sf_count_t count, void* self) {
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t got =
        read(Of(self).fd, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Of(self).Note(errno);
    // Zero is the end of the file: it ends the loop with a short count but is not noted as an
    // error.
    if (got <= 0) break;
    done += got;
  }
  return done;
}

sf_count_t DescriptorIo::Write(const void* buffer, sf_count_t count, void* self) {
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t put = write(Of(self).fd, static_cast<const char*>(buffer) + done,
                              static_cast<size_t>(count - done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      // A write that returns 0 sets no errno, so EIO is noted to keep FirstError() from staying 0.
      Of(self).Note(put < 0 ? errno : EIO);
      break;
    }
    done += put;
  }
  return done;
}

sf_count_t DescriptorIo::Tell(void* self) {
  return Seek(0, SEEK_CUR, self);
}

}  // namespace pulsewell::render
