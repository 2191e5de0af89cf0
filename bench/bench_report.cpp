// Report generation at the end of a run: finish() for a plan of 100
// expect steps, each with its record and a picture drawn from the run's
// recording (3.3 minutes of FLAC, read whole), writing report.csv,
// report.pdf and report.json. Each repetition writes into a new directory
// (the recording and the steps' report.json written while the clock is
// stopped). Counters: the report's bytes (the three files) and the PDF's.
#include "audiofile/AudioFile.h"
#include "audiofile/SoundFileWriter.h"
#include "plan/Blocks.h"
#include "report/ReportWriter.h"
#include "tests/report/report_support.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

using namespace zant;
using namespace zant::report;
namespace fs = std::filesystem;

// The run's calls as its recording, written whole into `path`.
bool writeRecording(const std::string& path, const test::PlanRun& run) {
  SoundFileWriter::Made made = SoundFileWriter::create(path, kSampleRate);
  return made.file && made.file->write(test::callsRecording(run)) && made.file->close();
}

void BM_FinishHundredSteps(benchmark::State& state) {
  const test::PlanRun run = test::expectRun(100);
  QTemporaryDir tmp;
  const std::string recording = tmp.path().toStdString() + "/recording.flac";
  if (!writeRecording(recording, run)) {
    state.SkipWithError("cannot write the recording");
    return;
  }
  int round = 0;
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string dir = tmp.path().toStdString() + "/run" + std::to_string(round++);
    ReportWriter writer;
    if (writer.open(dir, run.plan, run.info)) {
      state.SkipWithError("cannot open the report");
      break;
    }
    fs::copy_file(recording, writer.recordingPath());
    for (std::size_t i = 0; i < run.outcomes.size(); ++i)
      if (writer.stepDone(i, run.outcomes[i])) {
        state.SkipWithError("a step's report.json was not written");
        break;
      }
    state.ResumeTiming();
    if (const std::optional<std::string> fault = writer.finish(run.info, run.outcomes)) {
      state.SkipWithError(fault->c_str());
      break;
    }
    state.PauseTiming();
    bytes = 0;
    for (const char* f : {"report.json", "report.csv", "report.pdf"}) bytes += fs::file_size(dir + "/" + f);
    state.counters["pdf_bytes"] = double(fs::file_size(dir + "/report.pdf"));
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["report_bytes"] = double(bytes);
}
BENCHMARK(BM_FinishHundredSteps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The baseline in the same run: reading that recording whole, which any
// report with pictures from it must do.
void BM_ReadRecording(benchmark::State& state) {
  const test::PlanRun run = test::expectRun(100);
  QTemporaryDir tmp;
  const std::string recording = tmp.path().toStdString() + "/recording.flac";
  if (!writeRecording(recording, run)) {
    state.SkipWithError("cannot write the recording");
    return;
  }
  for (auto _ : state) {
    std::size_t samples = 0;
    const std::string fault =
        readAudioFile(recording, kSampleRate, [&](std::span<const std::int16_t> piece) { samples += piece.size(); });
    if (!fault.empty()) {
      state.SkipWithError(fault.c_str());
      break;
    }
    benchmark::DoNotOptimize(samples);
  }
}
BENCHMARK(BM_ReadRecording)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
