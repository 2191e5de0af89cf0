#pragma once
// Recording: the capture input written to a file while the console runs,
// started by --record at start-up, from the journal window or by a remote
// client, one recording at a time. The recorder is one more consumer of
// the capture; the file is written on its own thread. What a file that
// cannot be written does: one line on standard error, the recording stops,
// the console goes on. An existing file is never overwritten.
#include "audiofile/SoundFileWriter.h"
#include "threads/CrossThreadCall.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zant {

class CaptureRecorder;
class TALAudioIn;

class Recording : public QObject {
  Q_OBJECT
 public:
  // Why a recording did not start.
  enum class Refusal { None, Running, BadName, Exists, UnknownFormat, Failed };
  struct Started {
    Refusal refusal = Refusal::None;
    std::string why;  // one line, when refused
  };

  // Before the capture starts: the recorder becomes one of its consumers.
  // `folder` is where names given without a path go.
  Recording(TALAudioIn& capture, QString folder);
  ~Recording() override;

  // Into the file at `path` (as the operator or --record names it), made
  // new; the first sample is the next block the capture hands on.
  Started startFile(const std::string& path);
  // Into an open file (--record makes it before anything else).
  void startMade(std::unique_ptr<SoundFileWriter> file);
  // Into `name` in the recording folder: a plain file name, nothing that
  // leads out of the folder.
  Started startNamed(const std::string& name);
  // The running recording ends; its file is finished by the writer.
  void stop();

  // Returns once the writer has written every block handed to it and
  // finished the file of every stopped recording: for a reader of the
  // whole file right after stop(). Waits on the disk, so only where the
  // file must be whole now.
  void waitWritten();

  bool running() const { return running_; }
  // The running recording's file as it was given; "" when none runs.
  const std::string& file() const { return file_; }
  const QString& folder() const { return folder_; }
  // Seconds of sound handed to the running recording so far.
  double recordedSeconds() const;
  // Where the stream's moment `streamSeconds` (a record's start) is in
  // the running recording, seconds from its file's start.
  std::optional<double> position(double streamSeconds) const;
  // Whether `name` is a plain file name: not empty, no '/', not "." or
  // "..", no control characters.
  static bool plainName(const std::string& name);

 signals:
  // The recording started, stopped or failed; `failure` says which file
  // failed and why ("PATH: WHY"), empty for a start or a stop asked for.
  void changed(const QString& failure);

 private:
  // `shown` is the file as file() gives it.
  Started startInto(const std::string& path, const std::string& shown);
  void startMade(std::unique_ptr<SoundFileWriter> file, const std::string& shown);
  void failed(std::uint64_t number, const std::string& path, const std::string& why);
  void ended();

  QString folder_;
  bool running_ = false;
  std::uint64_t number_ = 0;
  std::uint64_t droppedBefore_ = 0;
  std::string file_;
  // Written by the writer thread (post), run on this object's thread; one
  // element is one failed recording's report.
  threads::CrossThreadCall failures_;
  // Last, so that it goes first: its writer thread ends before what it
  // posts to.
  std::unique_ptr<CaptureRecorder> recorder_;
};

}  // namespace zant
