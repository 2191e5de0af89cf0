// The capture recorder with real files: what reaches the file is exactly
// the blocks handed on between start and stop, positions count from the
// file's start, a file left open reads to its last header update, a file
// that cannot be written ends its recording with one report, and a file
// that exists is never touched.
#include "audiofile/AudioFile.h"
#include "audiofile/SoundFileWriter.h"
#include "monitor/CaptureRecorder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace zant::test {
namespace {

// Block b of a made-up capture: full-scale noise, which FLAC cannot make
// much smaller, different in every block.
std::vector<std::int16_t> block(int b) {
  std::vector<std::int16_t> v(kCaptureBlockSamples);
  std::uint32_t x = 2463534242u + std::uint32_t(b) * 7919u;
  for (std::int16_t& s : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s = std::int16_t(x >> 16);
  }
  return v;
}

std::vector<std::int16_t> readBack(const std::string& path, std::string* fault = nullptr) {
  std::vector<std::int16_t> got;
  const std::string f = readAudioFile(
      path, kSampleRate, [&](std::span<const std::int16_t> s) { got.insert(got.end(), s.begin(), s.end()); });
  if (fault) *fault = f;
  return got;
}

struct Failures {
  std::mutex lock;
  std::vector<std::string> why;
  CaptureRecorder::Failure sink() {
    return [this](std::uint64_t, const std::string&, const std::string& w) {
      std::lock_guard l(lock);
      why.push_back(w);
    };
  }
};

std::unique_ptr<SoundFileWriter> made(const std::string& path) {
  SoundFileWriter::Made m = SoundFileWriter::create(path, kSampleRate);
  EXPECT_TRUE(m.file) << path << ": " << m.why;
  return std::move(m.file);
}

const char* const kKinds[] = {"wav", "flac"};

TEST(CaptureRecorder, FileHoldsExactlyTheBlocksBetweenStartAndStop) {
  for (const char* kind : kKinds) {
    SCOPED_TRACE(kind);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QString("r.") + kind).toStdString();
    Failures failures;
    CaptureRecorder recorder(failures.sink());
    recorder.streamStart({});
    // The test thread plays both the capture thread and the operator's.
    for (int b = 0; b < 10; ++b) recorder.streamData(block(b));
    EXPECT_FALSE(recorder.position(1.0));
    recorder.start(made(path));
    for (int b = 10; b < 30; ++b) recorder.streamData(block(b));
    EXPECT_DOUBLE_EQ(recorder.recordedSeconds(), 20.0 * 1024 / kSampleRate);
    // Stream time at block 12 is two blocks into the file; before it, nothing.
    ASSERT_TRUE(recorder.position(12.0 * 1024 / kSampleRate));
    EXPECT_NEAR(*recorder.position(12.0 * 1024 / kSampleRate), 2.0 * 1024 / kSampleRate, 1e-12);
    EXPECT_FALSE(recorder.position(9.0 * 1024 / kSampleRate));
    recorder.stop();
    EXPECT_FALSE(recorder.position(12.0 * 1024 / kSampleRate));
    for (int b = 30; b < 35; ++b) recorder.streamData(block(b));
    recorder.waitIdle();
    std::vector<std::int16_t> want;
    for (int b = 10; b < 30; ++b) {
      const auto v = block(b);
      want.insert(want.end(), v.begin(), v.end());
    }
    std::string fault;
    EXPECT_EQ(readBack(path, &fault), want);
    EXPECT_EQ(fault, "");
    EXPECT_TRUE(failures.why.empty());
    EXPECT_EQ(recorder.dropped(), 0u);
  }
}

// What a killed console leaves: the file is never closed. A WAV reads to
// its last header update (half a second of sound at most behind); FLAC's
// frames are there as they are encoded.
TEST(CaptureRecorder, FileLeftOpenReadsToWithinHalfASecond) {
  for (const char* kind : kKinds) {
    SCOPED_TRACE(kind);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QString("open.") + kind).toStdString();
    Failures failures;
    CaptureRecorder recorder(failures.sink());
    recorder.streamStart({});
    recorder.start(made(path));
    constexpr int kBlocks = 60;  // 2.8 s
    for (int b = 0; b < kBlocks; ++b) recorder.streamData(block(b));
    recorder.waitIdle();
    const std::vector<std::int16_t> got = readBack(path);
    const std::size_t fed = std::size_t(kBlocks) * kCaptureBlockSamples;
    std::printf("%s: %zu of %zu samples readable from the open file\n", kind, got.size(), fed);
    EXPECT_GE(got.size() + std::size_t(CaptureRecorder::kHeaderEverySamples), fed);
    recorder.stop();
  }
}

// A file size limit meets the writer as a full disk would: a short write.
TEST(CaptureRecorder, FailedWriteEndsTheRecordingWithOneReport) {
  for (const char* kind : kKinds) {
    SCOPED_TRACE(kind);
    QTemporaryDir dir;
    const std::string path = dir.filePath(QString("full.") + kind).toStdString();
    Failures failures;
    CaptureRecorder recorder(failures.sink());
    recorder.streamStart({});
    recorder.start(made(path));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    for (int b = 0; b < 80; ++b) recorder.streamData(block(b));  // 160 kB of samples
    recorder.waitIdle();
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(failures.why.size(), 1u);
    EXPECT_NE(failures.why[0].find("File too large"), std::string::npos) << failures.why[0];
    // Later blocks of the failed recording go nowhere, and say nothing more.
    for (int b = 80; b < 90; ++b) recorder.streamData(block(b));
    recorder.stop();
    recorder.waitIdle();
    EXPECT_EQ(failures.why.size(), 1u);
    EXPECT_GT(readBack(path).size(), 0u);
  }
}

TEST(SoundFileWriter, RefusesFilesThatExistAndFormatsItDoesNotWrite) {
  QTemporaryDir dir;
  const std::string exists = dir.filePath("exists.wav").toStdString();
  std::ofstream(exists) << "keep me";
  struct Case {
    std::string path;
    SoundFileWriter::Refusal refusal;
  };
  const Case table[] = {
      {exists, SoundFileWriter::Refusal::Exists},
      {dir.filePath("calls.mp3").toStdString(), SoundFileWriter::Refusal::UnknownFormat},
      {dir.filePath("calls").toStdString(), SoundFileWriter::Refusal::UnknownFormat},
      {dir.filePath("no/such/folder.wav").toStdString(), SoundFileWriter::Refusal::Failed},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.path);
    const SoundFileWriter::Made m = SoundFileWriter::create(c.path, kSampleRate);
    EXPECT_FALSE(m.file);
    EXPECT_EQ(m.refusal, c.refusal);
    EXPECT_FALSE(m.why.empty());
  }
  std::ifstream in(exists);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  // Upper-case extensions are the same formats.
  EXPECT_TRUE(SoundFileWriter::create(dir.filePath("LOUD.FLAC").toStdString(), kSampleRate).file);
}

}  // namespace
}  // namespace zant::test
