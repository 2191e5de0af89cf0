#pragma once
// SoundFileWriter: a recording being written, 16-bit mono at the console's
// rate, as WAV or FLAC by its name's extension (libsndfile). The file is
// made new: one that exists is never opened, let alone overwritten. Every
// write goes to the system at once, so a process that is killed leaves
// what the last header update covers (see keepReadable).
#include <cstdint>
#include <memory>
#include <span>
#include <string>

struct sf_private_tag;

namespace zant {

enum class SoundFileKind { Wav, Flac };

class SoundFileWriter {
 public:
  // Why a file could not be made: it exists, its name says no format we
  // write, or the system or the library refused (the text says why).
  enum class Refusal { None, Exists, UnknownFormat, Failed };
  struct Made {
    std::unique_ptr<SoundFileWriter> file;  // null when refused
    Refusal refusal = Refusal::None;
    std::string why;  // one line, when refused
  };

  // The kind the name's extension asks for (.wav, .flac in any case).
  static bool kindOf(const std::string& path, SoundFileKind* kind);
  // Makes the file, which must not exist yet.
  static Made create(const std::string& path, int sampleRate);
  ~SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;

  // Appends the samples; false (and fault() says why) when the system took
  // fewer: the disk is full, the file system went away.
  [[nodiscard]] bool write(std::span<const std::int16_t> samples);
  // Appends `count` zero samples (what was lost before it reached the file).
  [[nodiscard]] bool writeSilence(std::int64_t count);
  // WAV: the header's sizes rewritten to cover every sample written, so a
  // reader finds them even if the file is never closed. FLAC keeps no sizes
  // that a reader needs: its frames go out as they are encoded.
  [[nodiscard]] bool keepReadable();
  // Finishes the file (the header's final sizes, FLAC's stream
  // information); false when that failed.
  [[nodiscard]] bool close();

  const std::string& path() const { return path_; }
  SoundFileKind kind() const { return kind_; }
  std::int64_t framesWritten() const { return frames_; }
  const std::string& fault() const { return fault_; }

 private:
  SoundFileWriter(std::string path, SoundFileKind kind, sf_private_tag* file);
  bool failed(const char* what);

  std::string path_;
  SoundFileKind kind_;
  sf_private_tag* file_;
  std::int64_t frames_ = 0;
  std::string fault_;
};

}  // namespace zant
