// libsndfile's virtual I/O over a file descriptor that keeps the errno of the first failed
// read, write or seek. libsndfile's Ogg writer loses the system's reason ("No space left on
// device" becomes "Unspecified internal error"); with this the writer can still name it.
#pragma once

#include <sndfile.h>

namespace pulsewell::render {

class DescriptorIo {
 public:
  explicit DescriptorIo(int descriptor) : fd(descriptor) {}

  // The callbacks, each taking this object as user data.
  static SF_VIRTUAL_IO Callbacks();
  // The errno of the first failed operation, 0 while none has failed.
  int FirstError() const { return firstError; }

 private:
  static sf_count_t Length(void* self);
  static sf_count_t Seek(sf_count_t offset, int whence, void* self);
  static sf_count_t Read(void* buffer, sf_count_t count, void* self);
  static sf_count_t Write(const void* buffer, sf_count_t count, void* self);
  static sf_count_t Tell(void* self);
  void Note(int error);

  int fd;
  int firstError = 0;
};

}  // namespace pulsewell::render
