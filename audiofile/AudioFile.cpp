#include "audiofile/AudioFile.h"

#include "plan/TonePlan.h"

#include <fcntl.h>
#include <sndfile.h>
#include <soxr.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace zant {

static_assert(kLowestFileRate > 2 * PilotTone, "the lowest rate carries every tone of the plan");

namespace {

constexpr sf_count_t kFrames = 16384;            // frames read at a time
constexpr std::size_t kResampledFrames = 16384;  // frames the resampler gives at a time, whatever the ratio

struct SndFileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
struct SoxrDeleter {
  void operator()(soxr* s) const { soxr_delete(s); }
};
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// libsndfile scales 16-bit samples by 1/32768 into floats; the same factor
// back gives them exactly.
void toSamples(const float* in, std::size_t n, std::vector<std::int16_t>& out) {
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = std::int16_t(std::clamp(std::lrint(in[i] * 32768.0f), -32768L, 32767L));
}

// The first bytes of a pipe, left in it: tee() copies them out without
// taking them. A writer that has put fewer bytes in so far is given a
// moment to write more. Empty when `fd` is no pipe.
std::string peekPipe(int fd, std::size_t n) {
  int copy[2];
  if (pipe2(copy, O_CLOEXEC) != 0) return {};
  std::string head;
  for (int attempt = 0; attempt < 100 && head.size() < n; ++attempt) {
    const ssize_t got = tee(fd, copy[1], n, 0);
    if (got <= 0) break;  // the pipe's end, or no pipe
    head.resize(std::size_t(got));
    if (read(copy[0], head.data(), head.size()) != got) {
      head.clear();
      break;
    }
    if (head.size() < n) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(copy[0]);
  close(copy[1]);
  return head;
}

// Standard input copied whole into an unnamed temporary file, at its start.
std::unique_ptr<std::FILE, FileCloser> spoolStandardInput(std::string* fault) {
  std::unique_ptr<std::FILE, FileCloser> spool(std::tmpfile());
  if (!spool) {
    *fault = std::string("cannot make a temporary file: ") + std::strerror(errno);
    return nullptr;
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 || std::fwrite(buffer.data(), 1, std::size_t(got), spool.get()) != std::size_t(got)) {
      *fault = std::string(got < 0 ? "cannot read standard input: " : "cannot write a temporary file: ") +
               std::strerror(errno);
      return nullptr;
    }
  }
  if (std::fflush(spool.get()) != 0 || std::fseek(spool.get(), 0, SEEK_SET) != 0) {
    *fault = std::string("cannot write a temporary file: ") + std::strerror(errno);
    return nullptr;
  }
  return spool;
}

// An open recording: libsndfile's handle, and the temporary copy of
// standard input it reads when there is one.
struct Opened {
  std::unique_ptr<std::FILE, FileCloser> spool;
  std::unique_ptr<SNDFILE, SndFileCloser> file;
};

Opened openRecording(const std::string& path, SF_INFO* info, std::string* fault) {
  Opened o;
  if (path != kStandardInput) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      *fault = "is a directory";
      return o;
    }
    o.file.reset(sf_open(path.c_str(), SFM_READ, info));
    if (!o.file) *fault = sf_strerror(nullptr);
    return o;
  }
  // From a pipe libsndfile reads front to back, having taken the header's
  // first bytes to tell the format; FLAC's and Ogg's decoders then miss
  // the stream's start, so those go through a temporary file.
  const std::string head = peekPipe(STDIN_FILENO, 4);
  int fd = STDIN_FILENO;
  if (head == "fLaC" || head == "OggS") {
    if (!(o.spool = spoolStandardInput(fault))) return o;
    fd = fileno(o.spool.get());
  }
  o.file.reset(sf_open_fd(fd, SFM_READ, info, SF_FALSE));
  if (!o.file) *fault = sf_strerror(nullptr);
  return o;
}

// The length a chunk of the header gives, as libsndfile read it; none when
// the file has no such chunk (or its format keeps no chunk list).
std::optional<std::uint32_t> chunkSize(SNDFILE* file, const char* id, std::vector<unsigned char>* data = nullptr) {
  SF_CHUNK_INFO want{};
  std::strncpy(want.id, id, sizeof want.id - 1);
  want.id_size = unsigned(std::strlen(want.id));
  SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file, &want);
  if (!it) return std::nullopt;
  SF_CHUNK_INFO got{};
  if (sf_get_chunk_size(it, &got) != SF_ERR_NO_ERROR) return std::nullopt;
  if (data) {
    data->assign(got.datalen, 0);
    got.data = data->data();
    if (sf_get_chunk_data(it, &got) != SF_ERR_NO_ERROR) return std::nullopt;
  }
  return got.datalen;
}

// Bytes of one sample of the fixed-size encodings; 0 for the compressed ones.
int sampleBytes(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_ULAW:
    case SF_FORMAT_ALAW:
      return 1;
    case SF_FORMAT_PCM_16:
      return 2;
    case SF_FORMAT_PCM_24:
      return 3;
    case SF_FORMAT_PCM_32:
    case SF_FORMAT_FLOAT:
      return 4;
    case SF_FORMAT_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// The frames the file's header promises, when it says. libsndfile cuts a
// WAV's or an AIFF's length down to what the file holds, so for those the
// promise is the length of the chunk of sound (for a compressed WAV the
// fact chunk's frame count); FLAC's stream information keeps its own count.
// A file written where its writer could not go back to fill in the length
// (into a pipe: arecord writes 0xFFFFFFFF, sox 0x7FFFF000 or 0x7F0000xx,
// others 0) promises nothing: no length, or one near 2 GiB and more, is
// taken as unknown.
std::optional<sf_count_t> promisedFrames(SNDFILE* file, const SF_INFO& info) {
  constexpr std::uint32_t kPlaceholder = 0x7F000000u;
  const int major = info.format & SF_FORMAT_TYPEMASK;
  const bool wav = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
  if (wav || major == SF_FORMAT_AIFF) {
    // An AIFF's sound chunk starts with 8 bytes of offset and block size.
    const std::uint32_t before = wav ? 0 : 8;
    const std::optional<std::uint32_t> bytes = chunkSize(file, wav ? "data" : "SSND");
    if (!bytes || *bytes <= before || *bytes >= kPlaceholder) return std::nullopt;
    if (const int width = sampleBytes(info.format))
      return sf_count_t((*bytes - before) / (std::uint32_t(width) * std::uint32_t(info.channels)));
    std::vector<unsigned char> fact;
    if (!wav || chunkSize(file, "fact", &fact).value_or(0) < 4) return std::nullopt;
    const bool big = (info.format & SF_FORMAT_ENDMASK) == SF_ENDIAN_BIG;
    std::uint32_t frames = 0;
    for (int i = 0; i < 4; ++i) frames |= std::uint32_t(fact[std::size_t(big ? 3 - i : i)]) << (8 * i);
    return sf_count_t(frames);
  }
  // Other formats: the count libsndfile gives for a file it could measure.
  if (info.seekable && info.frames > 0 && info.frames < SF_COUNT_MAX) return info.frames;
  return std::nullopt;
}

}  // namespace

std::string readAudioFile(const std::string& path, int rate,
                          const std::function<void(std::span<const std::int16_t>)>& piece) {
  SF_INFO info{};
  std::string fault;
  const Opened opened = openRecording(path, &info, &fault);
  SNDFILE* const file = opened.file.get();
  if (!file) return fault;
  if (info.channels < 1 || info.samplerate < 1) return "no channels or no sample rate";
  if (info.samplerate < kLowestFileRate)
    return "sample rate " + std::to_string(info.samplerate) + " Hz is below " + std::to_string(kLowestFileRate) +
           " Hz, too low for the console's tones";
  if (info.frames == 0) return "no samples";
  const std::optional<sf_count_t> promised = promisedFrames(file, info);
  std::unique_ptr<soxr, SoxrDeleter> resampler;
  if (info.samplerate != rate) {
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    resampler.reset(soxr_create(info.samplerate, rate, 1, &error, &io, &quality, nullptr));
    if (!resampler || error) return std::string("cannot resample: ") + (error ? error : "unknown");
  }
  const auto channels = std::size_t(info.channels);
  std::vector<float> frames(std::size_t(kFrames) * channels);
  std::vector<float> mono(static_cast<std::size_t>(kFrames));
  std::vector<float> resampled(kResampledFrames);
  std::vector<std::int16_t> samples;
  sf_count_t total = 0;
  auto hand = [&](const float* x, std::size_t n) {
    if (n == 0) return;
    toSamples(x, n, samples);
    piece(samples);
  };
  // A resampler step's output, a bounded piece at a time: as much as it
  // gives, until it has taken all of `n` and gives less than a full piece
  // (or, flushing, until it gives nothing).
  auto drain = [&](const float* in, std::size_t n) {
    std::size_t used = 0;
    do {
      std::size_t inDone = 0, outDone = 0;
      const soxr_error_t e = soxr_process(resampler.get(), in ? in + used : nullptr, in ? n - used : 0, &inDone,
                                          resampled.data(), resampled.size(), &outDone);
      if (e) {
        fault = std::string("cannot resample: ") + e;
        return;
      }
      used += inDone;
      hand(resampled.data(), outDone);
      if (!in && outDone == 0) return;
      if (in && used >= n && outDone < resampled.size()) return;
    } while (true);
  };
  for (;;) {
    const sf_count_t got = sf_readf_float(file, frames.data(), kFrames);
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      double s = 0;
      for (std::size_t c = 0; c < channels; ++c) s += frames[std::size_t(f) * channels + c];
      if (!std::isfinite(s)) {
        return "sample " + std::to_string(total + f) + " is not a number (NaN or infinite)";
      }
      mono[std::size_t(f)] = float(s / double(channels));
    }
    total += got;
    if (resampler) {
      drain(mono.data(), std::size_t(got));
      if (!fault.empty()) return fault;
    } else {
      hand(mono.data(), std::size_t(got));
    }
  }
  if (resampler) drain(nullptr, 0);
  if (!fault.empty()) return fault;
  // A file cut short may also trip its decoder (FLAC loses sync): the
  // shortfall against the header is the plainer reason.
  if (promised && total < *promised)
    return "truncated: the file ends before its header says (" + std::to_string(total) + " of " +
           std::to_string(*promised) + " frames read)";
  if (sf_error(file) != SF_ERR_NO_ERROR) return sf_strerror(file);
  if (total == 0) return "no samples";
  return "";
}

}  // namespace zant
