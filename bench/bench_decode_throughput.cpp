// zant-decode's speed on 10-minute recordings: a quiet one (noise at
// changing levels, a call a minute) and one dense with calls (every
// sequence of the three modes after another, 0.36 s apart, at 30 dB), as
// 22050 Hz mono WAV files, and the dense one again at 48000 Hz in stereo
// (resampled and mixed down). Each file is decoded five times by the real
// program; the median wall time against the 600 s the recording lasts.
//   bench_decode_throughput ZANT_DECODE
// Prints "quiet 22050 Hz mono: median 0.412 s wall, 0.401 s CPU, 1456 x real time, 10 records".
#include "tests/decode/decode_support.h"
#include "tests/decode/false_inputs.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace zant::decode;
using namespace zant::decode::test;

constexpr double kSeconds = 600.0;

bool writeWav(const std::string& path, const std::vector<double>& mono, int rate, int channels) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<short> frames;
  frames.reserve(mono.size() * std::size_t(channels));
  for (const double x : mono) {
    const short s = short(std::clamp(std::lrint(x), -32768L, 32767L));
    for (int c = 0; c < channels; ++c) frames.push_back(s);
  }
  const bool ok = sf_write_short(f, frames.data(), sf_count_t(frames.size())) == sf_count_t(frames.size());
  sf_close(f);
  return ok;
}

// The dense recording at another rate: each sample of the 22050 Hz one
// taken at the new rate's instants by linear interpolation of a sound that
// holds nothing near the new Nyquist frequency.
std::vector<double> atRate(const std::vector<double>& x, int rate) {
  std::vector<double> out(std::size_t(double(x.size()) * rate / zant::kSampleRate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = double(i) * zant::kSampleRate / rate;
    const std::size_t k = std::size_t(t);
    const double f = t - double(k);
    out[i] = k + 1 < x.size() ? (1 - f) * x[k] + f * x[k + 1] : x.back();
  }
  return out;
}

struct Run {
  double wall, cpu;
  int records;
};

Run decodeOnce(const std::string& program, const std::string& file) {
  const std::string out = file + ".out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> args = {program, "--json", file};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = 0;
  Run run{0, 0, -1};
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return run;
  run.records = 0;
  if (FILE* f = std::fopen(out.c_str(), "r")) {
    for (int c; (c = std::fgetc(f)) != EOF;) run.records += c == '\n';
    std::fclose(f);
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_decode_throughput ZANT_DECODE\n");
    return 2;
  }
  const std::string program = argv[1];
  char dirTemplate[] = "/tmp/zant-decode-bench.XXXXXX";
  if (!mkdtemp(dirTemplate)) return 1;
  const std::filesystem::path dir(dirTemplate);
  const auto total = std::size_t(kSeconds * zant::kSampleRate);

  // 1. Quiet: noise with a channel call of mode 0 each minute.
  std::vector<double> quiet(total);
  {
    WhiteNoise noise(41);
    for (std::size_t i = 0; i < total; i += 1024)
      noise.fill(std::span<double>(quiet).subspan(i, std::min<std::size_t>(1024, total - i)));
    std::vector<double> call;
    appendSequence(call, zant::channelSequence(0, 12));
    for (std::size_t at = std::size_t(30 * zant::kSampleRate); at + call.size() < total;
         at += std::size_t(60 * zant::kSampleRate))
      for (std::size_t i = 0; i < call.size(); ++i) quiet[at + i] += call[i];
  }
  // 2. Dense: every sequence after another, over and over, at 30 dB.
  std::vector<double> dense;
  for (std::uint32_t seed = 1; dense.size() < total; ++seed) {
    std::vector<Sent> seqs = sendable();
    const std::vector<double> part = noisyRecording(seqs, 8000, 30.0, seed);
    dense.insert(dense.end(), part.begin(), part.end());
  }
  dense.resize(total);

  struct File {
    const char* name;
    std::string path;
  };
  const std::vector<File> files = {{"quiet 22050 Hz mono", (dir / "quiet.wav").string()},
                                   {"dense 22050 Hz mono", (dir / "dense.wav").string()},
                                   {"dense 48000 Hz stereo", (dir / "dense48k.wav").string()}};
  if (!writeWav(files[0].path, quiet, zant::kSampleRate, 1) || !writeWav(files[1].path, dense, zant::kSampleRate, 1) ||
      !writeWav(files[2].path, atRate(dense, 48000), 48000, 2)) {
    std::fprintf(stderr, "cannot write the recordings in %s\n", dir.c_str());
    return 1;
  }
  int rc = 0;
  for (const File& f : files) {
    std::vector<double> walls, cpus;
    int records = 0;
    for (int k = 0; k < 5; ++k) {
      const Run r = decodeOnce(program, f.path);
      if (r.records < 0) {
        std::fprintf(stderr, "%s: zant-decode failed\n", f.name);
        rc = 1;
        break;
      }
      walls.push_back(r.wall);
      cpus.push_back(r.cpu);
      records = r.records;
    }
    if (walls.empty()) continue;
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    const double wall = walls[walls.size() / 2], cpu = cpus[cpus.size() / 2];
    std::printf("%s: median %.3f s wall, %.3f s CPU, %.0f x real time, %d records\n", f.name, wall, cpu,
                kSeconds / wall, records);
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return rc;
}
