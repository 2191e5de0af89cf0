/*
 * Opens a recording with libsndfile and turns it block by block into mono 16-bit samples, which go
 * to the callback as they are made. Each block is averaged over its channels and, where the file's
 * rate differs from the wanted one, passes through a soxr stream that keeps state between blocks
 * and must be flushed after the last. Failures come back as text, so the checks after the loop
 * decide whether the reading stopped at a real end.
 */
#include "decode/AudioFile.h"

#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace zant::decode {

namespace {

constexpr sf_count_t kFrames = 16384;  // frames read at a time

struct SndFileCloser {
  void operator()(SNDFILE* f) const { sf_close(f); }
};
struct SoxrDeleter {
  void operator()(soxr* s) const { soxr_delete(s); }
};

// libsndfile scales 16-bit samples by 1/32768 into floats; the same factor
// back gives them exactly.
void toSamples(const float* in, std::size_t n, std::vector<std::int16_t>& out) {
  out.resize(n);
  // Clamped because positive full scale does not fit: 1.0 gives 32768 and becomes 32767, while
  // -1.0 gives -32768 and fits.
  for (std::size_t i = 0; i < n; ++i) out[i] = std::int16_t(std::clamp(std::lrint(in[i] * 32768.0f), -32768L, 32767L));
}

}  // namespace

std::string readAudioFile(const std::string& path, int rate,
                          const std::function<void(std::span<const std::int16_t>)>& piece) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) return sf_strerror(nullptr);
  if (info.channels < 1 || info.samplerate < 1) return "no channels or no sample rate";
  if (info.frames == 0) return "no samples";
  // A file cut short keeps the length its header promised; libsndfile reads
  // what is there and says so in its log ("data : N (should be M)").
  char log[4096] = {};
  sf_command(file.get(), SFC_GET_LOG_INFO, log, sizeof log);
  // Kept for the end, so that a short file still delivers the samples it has before it is
  // reported.
  const bool truncated = std::strstr(log, "(should be") != nullptr;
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
  // Room for one block at the new rate with slack, as the division rounds down: from 8000 to 48000
  // Hz it is 16384 × (6 + 2) + 64 = 131136 samples.
  std::vector<float> resampled(std::size_t(kFrames) * std::size_t(rate / std::max(1, info.samplerate) + 2) + 64);
  std::vector<std::int16_t> samples;
  sf_count_t total = 0;
  std::string fault;
  auto hand = [&](const float* x, std::size_t n) {
    if (n == 0) return;
    toSamples(x, n, samples);
    // The span points into a buffer the next call overwrites, so the callback must copy what it
    // wants to keep.
    piece(samples);
  };
  // Output of a resampler step: as many as it gives, until it gives none.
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
      // Null input tells soxr that the stream has ended; the tail is out once a call yields
      // nothing.
      if (!in && outDone == 0) return;
      // A full output buffer may mean that more is waiting, so the loop goes on even with the
      // input used up.
      if (in && used >= n && outDone < resampled.size()) return;
    } while (true);
  };
  for (;;) {
    const sf_count_t got = sf_readf_float(file.get(), frames.data(), kFrames);
    if (got <= 0) break;
    for (sf_count_t f = 0; f < got; ++f) {
      double s = 0;
      for (std::size_t c = 0; c < channels; ++c) s += frames[std::size_t(f) * channels + c];
      // Finite floats summed in double cannot overflow here, so a non-finite sum comes from the
      // file's own samples.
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
  // The read loop stops alike at the end and on an error; this tells them apart.
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) return sf_strerror(file.get());
  if (total == 0) return "no samples";
  if (truncated || (info.frames != SF_COUNT_MAX && total < info.frames))
    return "truncated: the file ends before its header says (" + std::to_string(total) + " frames read)";
  return "";
}

}  // namespace zant::decode
