#include "report/FileOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zant::report {

namespace {

std::string fault(const std::string& path, int error) { return "cannot write " + path + ": " + std::strerror(error); }

}  // namespace

std::optional<std::string> writeWhole(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".partial";
  // A temporary that a killed run left goes first; O_EXCL then makes sure
  // the bytes go into a file made here, not through a link put in its place.
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return fault(path, errno);
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += std::size_t(n);
  }
  // A full disk may show only when the data reach it.
  if (!error && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && !error) error = errno;
  if (!error && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temporary.c_str());
    return fault(path, error);
  }
  return std::nullopt;
}

}  // namespace zant::report
