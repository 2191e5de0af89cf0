#pragma once
// SilentServer: a sound server's socket that takes every connection and
// never answers. The socket listens in a directory of its own; connections
// wait in its backlog, so a client's connect succeeds and every question it
// then asks goes unanswered.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace zant::test {

class SilentServer {
 public:
  SilentServer() {
    char dir[] = "/tmp/zant-silent.XXXXXX";
    if (!mkdtemp(dir)) return;
    dir_ = dir;
    path_ = dir_ + "/native";
    fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path_.c_str(), sizeof addr.sun_path - 1);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 16) != 0) {
      if (fd_ >= 0) close(fd_);
      fd_ = -1;
    }
  }
  ~SilentServer() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  bool ok() const { return fd_ >= 0; }
  // The address to put in PULSE_SERVER.
  std::string address() const { return "unix:" + path_; }

 private:
  int fd_ = -1;
  std::string dir_, path_;
};

}  // namespace zant::test
