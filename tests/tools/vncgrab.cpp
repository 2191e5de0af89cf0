// vncgrab HOST PORT OUT.png: connects to a VNC server without a password,
// asks for the whole screen in raw 32-bit pixels and writes it as a PNG.
// Prints "WIDTHxHEIGHT" on success; exit code 1 on any failure.
#include <QImage>

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Holds one blocking TCP socket for the life of the object and reads exact byte counts from it.
// Any failure is thrown, so handshake() and grab() contain no error returns and main() reports
// everything in one place.
class Connection {
 public:
  Connection(const char* host, const char* port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, port, &hints, &found) != 0 || !found) throw std::runtime_error("cannot resolve host");
    fd_ = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    const bool ok = fd_ >= 0 && connect(fd_, found->ai_addr, found->ai_addrlen) == 0;
    freeaddrinfo(found);
    if (!ok) throw std::runtime_error("cannot connect");
    // A silent server must not hang the caller.
    timeval tv{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  }
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }

  // Loops because recv may return fewer bytes than asked for. Zero means the peer closed, and a
  // negative result includes the 10 s timeout, which applies to each recv and not to the whole
  // read. With n 0 nothing is received.
  void read(void* to, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(to);
    while (n > 0) {
      const ssize_t got = recv(fd_, p, n, 0);
      if (got <= 0) throw std::runtime_error("connection closed or timed out");
      p += got;
      n -= std::size_t(got);
    }
  }
  std::uint8_t u8() {
    std::uint8_t v;
    read(&v, 1);
    return v;
  }
  std::uint16_t u16() {
    std::uint8_t b[2];
    read(b, 2);
    // The protocol sends the high byte first: bytes 4 and 0 give 1024.
    return std::uint16_t(b[0] << 8 | b[1]);
  }
  std::uint32_t u32() {
    std::uint8_t b[4];
    read(b, 4);
    return std::uint32_t(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
  }
  // Unwanted bytes still have to be consumed, or the next field would be read from the wrong
  // place.
  void skip(std::size_t n) {
    std::vector<std::uint8_t> sink(n);
    read(sink.data(), n);
  }

  void write(const std::vector<std::uint8_t>& bytes) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a fatal SIGPIPE.
    // A partial send also counts as failure.
    if (send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) != ssize_t(bytes.size()))
      throw std::runtime_error("send failed");
  }

 private:
  int fd_ = -1;
};

void put16(std::vector<std::uint8_t>& v, unsigned x) {
  v.push_back(std::uint8_t(x >> 8));
  v.push_back(std::uint8_t(x));
}

// Version and security: protocol 3.7 or 3.8, security type "none".
void handshake(Connection& c) {
  // One byte more than is read, so the text stays zero-terminated for atoi.
  char version[13] = {};
  c.read(version, 12);
  if (std::strncmp(version, "RFB 003.", 8) != 0) throw std::runtime_error("not a VNC server");
  const int minor = std::atoi(version + 8);
  if (minor < 7) throw std::runtime_error("protocol older than 3.7");
  // A newer minor version is answered with 3.8: 889 gets "003.008", while 7 gets "003.007".
  const std::string reply = minor >= 8 ? "RFB 003.008\n" : "RFB 003.007\n";
  c.write(std::vector<std::uint8_t>(reply.begin(), reply.end()));
  const int count = c.u8();
  if (count == 0) throw std::runtime_error("server refused the connection");
  bool none = false;
  // Reads the whole list even after a match, since the rest would otherwise be taken for the next
  // reply.
  for (int i = 0; i < count; ++i) none |= c.u8() == 1;
  if (!none) throw std::runtime_error("server wants a password");
  c.write({1});
  // Version 3.7 sends no result for security type "none"; waiting for one there would swallow the
  // start of the screen size.
  if (minor >= 8 && c.u32() != 0) throw std::runtime_error("security handshake failed");
}

QImage grab(Connection& c) {
  // 1. Shared session; the server names its screen size.
  c.write({1});
  const int w = c.u16(), h = c.u16();
  // The server's own pixel format is dropped because the client sets its own below; the
  // length-prefixed desktop name follows it.
  c.skip(16);
  c.skip(c.u32());
  // 2. 32-bit true colour, red in bits 16-23; raw encoding only.
  std::vector<std::uint8_t> fmt = {0, 0, 0, 0, 32, 24, 0, 1};
  put16(fmt, 255);
  put16(fmt, 255);
  put16(fmt, 255);
  // Shifts for red, green and blue, then padding. With the little-endian flag above they fix the
  // byte order the pixel loop relies on.
  fmt.insert(fmt.end(), {16, 8, 0, 0, 0, 0});
  c.write(fmt);
  c.write({2, 0, 0, 1, 0, 0, 0, 0});
  // 3. The whole screen, not just what changed.
  std::vector<std::uint8_t> request = {3, 0};
  put16(request, 0);
  put16(request, 0);
  put16(request, unsigned(w));
  put16(request, unsigned(h));
  c.write(request);

  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::black);
  // Marks each pixel once, so overlapping or repeated rectangles do not end the loop early. A
  // screen of zero area needs no update at all.
  std::vector<bool> seen(std::size_t(w) * std::size_t(h), false);
  std::size_t covered = 0;
  while (covered < seen.size()) {
    const int type = c.u8();
    if (type == 2) continue;  // bell
    if (type == 3) {
      c.skip(3);
      c.skip(c.u32());
      continue;
    }  // cut text
    if (type == 1) {
      c.skip(3);
      c.u16();
      // Each colour entry is three 16-bit values, so 256 entries take 1536 bytes.
      c.skip(std::size_t(c.u16()) * 6);
      continue;
    }  // colour map
    if (type != 0) throw std::runtime_error("unexpected server message " + std::to_string(type));
    c.skip(1);
    const int rects = c.u16();
    for (int r = 0; r < rects; ++r) {
      const int x = c.u16(), y = c.u16(), rw = c.u16(), rh = c.u16();
      const std::int32_t encoding = std::int32_t(c.u32());
      if (encoding != 0) throw std::runtime_error("server sent a non-raw rectangle");
      // Must come before the pixels are stored, as x, y and the size index both image and seen.
      // The sums of 16-bit values fit an int.
      if (x + rw > w || y + rh > h) throw std::runtime_error("rectangle outside the screen");
      std::vector<std::uint8_t> px(std::size_t(rw) * std::size_t(rh) * 4);
      c.read(px.data(), px.size());
      for (int j = 0; j < rh; ++j) {
        for (int i = 0; i < rw; ++i) {
          const std::uint8_t* p = &px[(std::size_t(j) * std::size_t(rw) + std::size_t(i)) * 4];
          // Little-endian 32-bit pixel: blue, green, red, unused.
          image.setPixel(x + i, y + j, qRgb(p[2], p[1], p[0]));
          const std::size_t k = std::size_t(y + j) * std::size_t(w) + std::size_t(x + i);
          if (!seen[k]) {
            seen[k] = true;
            ++covered;
          }
        }
      }
    }
    // An update may cover only part of the screen, so the full request is repeated until no pixel
    // is missing.
    if (covered < seen.size()) c.write(request);
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vncgrab HOST PORT OUT.png\n");
    return 2;
  }
  try {
    Connection c(argv[1], argv[2]);
    handshake(c);
    const QImage image = grab(c);
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) throw std::runtime_error("cannot write the PNG");
    std::printf("%dx%d\n", image.width(), image.height());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vncgrab: %s\n", e.what());
    return 1;
  }
}
