#include "audiofile/SoundFileWriter.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace zant {

namespace {

bool endsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  if (s.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = s[s.size() - n + i];
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != tail[i]) return false;
  }
  return true;
}

// libsndfile's texts may end in a full stop or a line feed.
std::string oneLine(std::string s) {
  std::replace(s.begin(), s.end(), '\n', ' ');
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
  return s;
}

}  // namespace

bool SoundFileWriter::kindOf(const std::string& path, SoundFileKind* kind) {
  if (endsWith(path, ".wav")) {
    *kind = SoundFileKind::Wav;
    return true;
  }
  if (endsWith(path, ".flac")) {
    *kind = SoundFileKind::Flac;
    return true;
  }
  return false;
}

SoundFileWriter::Made SoundFileWriter::create(const std::string& path, int sampleRate) {
  SoundFileKind kind{};
  if (!kindOf(path, &kind)) return {nullptr, Refusal::UnknownFormat, "want a name ending in .flac or .wav"};
  // Made here, not by the library, which would empty a file that exists.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int e = errno;
    if (e == EEXIST) return {nullptr, Refusal::Exists, "the file exists; a recording never overwrites one"};
    return {nullptr, Refusal::Failed, std::strerror(e)};
  }
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 1;
  info.format = (kind == SoundFileKind::Wav ? SF_FORMAT_WAV : SF_FORMAT_FLAC) | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!file) {
    const std::string why = oneLine(sf_strerror(nullptr));
    ::close(fd);
    ::unlink(path.c_str());  // made just now, empty
    return {nullptr, Refusal::Failed, why};
  }
  if (kind == SoundFileKind::Flac) {
    // The fastest of FLAC's levels: what the recording costs matters more
    // here than a few per cent of its size.
    double level = 0.0;
    // A library that cannot set it keeps its default; the file is as good.
    (void)sf_command(file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof level);
  }
  return {std::unique_ptr<SoundFileWriter>(new SoundFileWriter(path, kind, file)), Refusal::None, {}};
}

SoundFileWriter::SoundFileWriter(std::string path, SoundFileKind kind, sf_private_tag* file)
    : path_(std::move(path)), kind_(kind), file_(file) {}

SoundFileWriter::~SoundFileWriter() {
  // An owner that did not close has already reported whatever it could.
  if (file_) (void)close();
}

bool SoundFileWriter::failed(const char* what) {
  fault_ = std::string(what) + ": " + oneLine(sf_strerror(file_));
  return false;
}

bool SoundFileWriter::write(std::span<const std::int16_t> samples) {
  if (!file_ || !fault_.empty()) return false;
  const sf_count_t n = sf_write_short(file_, samples.data(), sf_count_t(samples.size()));
  if (n > 0) frames_ += n;
  if (n != sf_count_t(samples.size())) return failed("write");
  return true;
}

bool SoundFileWriter::writeSilence(std::int64_t count) {
  static constexpr std::array<std::int16_t, 1024> kZeros{};
  while (count > 0) {
    const std::int64_t n = std::min<std::int64_t>(count, std::int64_t(kZeros.size()));
    if (!write(std::span(kZeros.data(), std::size_t(n)))) return false;
    count -= n;
  }
  return true;
}

bool SoundFileWriter::keepReadable() {
  if (!file_ || !fault_.empty()) return false;
  if (kind_ != SoundFileKind::Wav) return true;
  // The command has no result; a failed header write shows as the file's
  // error, which the next write reports too.
  sf_command(file_, SFC_UPDATE_HEADER_NOW, nullptr, 0);
  if (sf_error(file_) != SF_ERR_NO_ERROR) return failed("header");
  return true;
}

bool SoundFileWriter::close() {
  if (!file_) return fault_.empty();
  const int rc = sf_close(file_);
  file_ = nullptr;
  if (rc != 0 && fault_.empty()) fault_ = std::string("close: ") + oneLine(sf_error_number(rc));
  return fault_.empty();
}

}  // namespace zant
