/*
 * Keeps one run's report directory up to date from its own copy of the plan, the run data and the
 * outcomes by step index. open claims the directory and writes a first JSON, stepDone stores one
 * outcome and rewrites that JSON, and finish fills the gaps and writes the three report files. A
 * non-empty dir_ marks the report as open, and stepDone and finish refuse without it.
 */
#include "report/ReportWriter.h"

#include "audiofile/AudioFile.h"
#include "plan/Blocks.h"
#include "report/FileOutput.h"
#include "report/ReportPdf.h"

#include <system_error>

#include <filesystem>

namespace zant::report {

namespace fs = std::filesystem;

namespace {

constexpr const char* kJson = "report.json";
constexpr const char* kCsv = "report.csv";
constexpr const char* kPdf = "report.pdf";
constexpr const char* kRecording = "recording.flac";

// The outermost of `dir` and its parents that does not exist yet: what
// making `dir` adds, and what a failed open takes away again.
fs::path firstMissing(const fs::path& dir) {
  // Climbs until something exists: with /a present, /a/b/c is noted first, then /a/b, and /a/b is
  // returned. An existing dir gives an empty path.
  fs::path missing;
  std::error_code ec;
  for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing = p;
    // A root is its own parent, so without this the loop would not end if the root were missing.
    if (p == p.parent_path()) break;
  }
  return missing;
}

}  // namespace

std::string ReportWriter::path(const char* name) const { return (fs::path(dir_) / name).string(); }

std::string ReportWriter::recordingPath() const { return path(kRecording); }

std::optional<std::string> ReportWriter::open(const std::string& dir, const check::Plan& plan,
                                              const check::RunInfo& info) {
  if (dir.empty()) return std::string("the report directory has no name");
  std::error_code ec;
  // Has to be found before anything is created, as afterwards no part of the path is missing.
  const fs::path made = firstMissing(fs::path(dir));
  if (made.empty()) {
    if (!fs::is_directory(dir, ec)) return "cannot use " + dir + " for the report: it is not a directory";
    if (!fs::is_empty(dir, ec) || ec)
      return ec ? "cannot use " + dir + " for the report: " + ec.message()
                : "cannot use " + dir + " for the report: it is not empty (nothing is overwritten)";
  } else if (fs::create_directories(dir, ec), ec) {
    return "cannot make " + dir + " for the report: " + ec.message();
  }
  dir_ = dir;
  plan_ = plan;
  info_ = info;
  steps_.assign(plan.steps.size(), std::nullopt);
  if (std::optional<std::string> fault = writeWhole(path(kJson), reportJson(plan_, info_, steps_, false))) {
    std::error_code ignored;  // the fault said above is the one that matters
    // Removes from the outermost new directory down; a directory that was already there stays.
    if (!made.empty()) fs::remove_all(made, ignored);
    dir_.clear();
    return fault;
  }
  return std::nullopt;
}

std::optional<std::string> ReportWriter::stepDone(std::size_t index, const check::StepOutcome& outcome) {
  if (dir_.empty()) return std::string("the report is not open");
  if (index >= steps_.size())
    return "step " + std::to_string(index + 1) + " is not in the plan of " + std::to_string(steps_.size());
  // Stored before the write, so an outcome whose write fails is still in the next JSON.
  steps_[index] = outcome;
  return writeWhole(path(kJson), reportJson(plan_, info_, steps_, false));
}

std::vector<std::int16_t> ReportWriter::readRecording() const {
  std::vector<std::int16_t> samples;
  std::error_code ec;
  if (!fs::exists(recordingPath(), ec)) return samples;
  // A recording cut short (a killed run, a full disk) gives what it holds.
  (void)readAudioFile(recordingPath(), kSampleRate, [&](std::span<const std::int16_t> piece) {
    samples.insert(samples.end(), piece.begin(), piece.end());
  });
  return samples;
}

std::optional<std::string> ReportWriter::finish(const check::RunInfo& info,
                                                const std::vector<check::StepOutcome>& outcomes) {
  if (dir_.empty()) return std::string("the report is not open");
  info_ = info;
  // The outcomes passed in win over stored ones. With 5 steps and 3 outcomes, indexes 3 and 4 keep
  // what stepDone stored, or get a default. Afterwards every step has a value, so the final JSON
  // lists them all.
  for (std::size_t i = 0; i < steps_.size(); ++i)
    if (i < outcomes.size())
      steps_[i] = outcomes[i];
    else if (!steps_[i])
      steps_[i] = check::StepOutcome{};
  std::optional<std::string> first = writeWhole(path(kCsv), reportCsv(plan_, steps_));
  const std::string pdf = reportPdf(plan_, info_, steps_, readRecording());
  std::optional<std::string> fault =
      pdf.empty() ? std::optional<std::string>("cannot draw " + path(kPdf)) : writeWhole(path(kPdf), pdf);
  if (!first) first = fault;
  // Written last, so the JSON says running until the other two files have been tried.
  fault = writeWhole(path(kJson), reportJson(plan_, info_, steps_, true));
  if (!first) first = fault;
  return first;
}

}  // namespace zant::report
