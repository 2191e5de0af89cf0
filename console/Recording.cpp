/*
 * Runs one recording at a time through a recorder hooked onto the capture. The start calls refuse
 * or make a file, then meet in startMade, which sets the state and emits changed; stop and a
 * reported write failure both leave through ended. Failures pass through failures_, so that failed
 * changes running_ and file_ on this object's thread and not on the writer's.
 */
#include "console/Recording.h"

#include "monitor/ALAudioIn.h"
#include "monitor/CaptureRecorder.h"

#include <csignal>
#include <cstdio>

namespace zant {

Recording::Recording(TALAudioIn& capture, QString folder) : folder_(std::move(folder)) {
  // A file size limit met is a failed write, as a full disk is, not the
  // end of the console (the signal's default).
  std::signal(SIGXFSZ, SIG_IGN);
  recorder_ =
      std::make_unique<CaptureRecorder>([this](std::uint64_t number, const std::string& path, const std::string& why) {
        failures_.post([this, number, path, why] { failed(number, path, why); });
      });
  capture.addOutput(recorder_.get());
}

Recording::~Recording() {
  // ended rather than stop, so that no changed signal leaves an object being destroyed.
  if (running_) ended();
}

bool Recording::plainName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    // Compared as unsigned: where char is signed, a UTF-8 byte such as 0xD0 would be -48, below
    // 0x20, and Cyrillic names would be refused.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

Recording::Started Recording::startFile(const std::string& path) { return startInto(path, path); }

Recording::Started Recording::startInto(const std::string& path, const std::string& shown) {
  // Checked before the file is made, so a start refused here leaves no empty file behind.
  if (running_) return {Refusal::Running, "a recording runs into " + file_};
  SoundFileWriter::Made made = SoundFileWriter::create(path, kSampleRate);
  if (!made.file) {
    const Refusal r = made.refusal == SoundFileWriter::Refusal::Exists          ? Refusal::Exists
                      : made.refusal == SoundFileWriter::Refusal::UnknownFormat ? Refusal::UnknownFormat
                                                                                : Refusal::Failed;
    return {r, path + ": " + made.why};
  }
  startMade(std::move(made.file), shown);
  return {};
}

void Recording::startMade(std::unique_ptr<SoundFileWriter> file) {
  const std::string path = file->path();
  startMade(std::move(file), path);
}

void Recording::startMade(std::unique_ptr<SoundFileWriter> file, const std::string& shown) {
  file_ = shown;
  // Read before the recorder starts: ended subtracts it, so 3 before and 5 after means 2 blocks
  // lost in this recording.
  droppedBefore_ = recorder_->dropped();
  number_ = recorder_->start(std::move(file));
  running_ = true;
  emit changed({});
}

Recording::Started Recording::startNamed(const std::string& name) {
  if (!plainName(name)) return {Refusal::BadName, "want a plain file name, not \"" + name + "\""};
  const std::string path = (folder_.isEmpty() ? std::string() : folder_.toStdString() + "/") + name;
  return startInto(path, name);
}

void Recording::stop() {
  if (!running_) return;
  ended();
  emit changed({});
}

void Recording::ended() {
  recorder_->stop();
  running_ = false;
  const std::uint64_t lost = recorder_->dropped() - droppedBefore_;
  if (lost > 0)
    std::fprintf(stderr, "zant: recording into %s: %llu blocks came too fast for the disk; silence in their place\n",
                 file_.c_str(), static_cast<unsigned long long>(lost));
  file_.clear();
}

void Recording::waitWritten() { recorder_->waitIdle(); }

double Recording::recordedSeconds() const { return running_ ? recorder_->recordedSeconds() : 0.0; }

std::optional<double> Recording::position(double streamSeconds) const {
  if (!running_) return std::nullopt;
  return recorder_->position(streamSeconds);
}

void Recording::failed(std::uint64_t number, const std::string& path, const std::string& why) {
  std::fprintf(stderr, "zant: recording into %s stopped: %s\n", path.c_str(), why.c_str());
  // A report may arrive after its recording was stopped and another begun; the number keeps it
  // from ending the newer one. The failure is signalled either way.
  if (running_ && number == number_) ended();
  emit changed(QString::fromStdString(path + ": " + why));
}

}  // namespace zant
