#pragma once
// DeviceList: the server's outputs (sinks) and inputs (sources), asked for
// without waiting: the answer comes to a callback on the sound thread.
// listNow() waits for it, bounded, for start-up only.
#include <pulse/pulseaudio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zant::sound {

struct SoundDevice {
  std::string name;         // what --sink and --source take
  std::string description;  // what the server shows a person
  // For an input that records an output (a monitor): that output's name.
  std::string monitorOf;
};

struct SoundDevices {
  std::vector<SoundDevice> sinks;
  std::vector<SoundDevice> sources;
  const SoundDevice* findSink(const std::string& name) const;
  const SoundDevice* findSource(const std::string& name) const;
};

// The devices as lines for a person: "  NAME  (DESCRIPTION)", one a line,
// outputs then inputs under their headings.
std::string deviceListText(const SoundDevices& devices);

class DeviceList {
 public:
  // Runs on the sound thread with the lock held, once per request that
  // was answered: 0 and the lists, or a result code. It must only post.
  using Listed = std::function<void(int rc, const SoundDevices& devices)>;

  explicit DeviceList(Listed listed);
  // Cancels a request still under way; its callback is not called.
  ~DeviceList();
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;

  // Asks the server for both lists and returns at once; a request still
  // under way is cancelled. Fails (kNotOpen) without a connected server.
  [[nodiscard]] int request();

  // Connects if need be and waits for both lists, at most
  // kAnswerTimeoutMs for each step; for start-up, before any window.
  [[nodiscard]] static int listNow(SoundDevices* devices);

 private:
  static void onSink(pa_context*, const pa_sink_info* info, int eol, void* self);
  static void onSource(pa_context*, const pa_source_info* info, int eol, void* self);
  void listEnded(int eol);
  void cancel();

  Listed listed_;
  // The rest under the main-loop lock: the request under way, its
  // operations, the lists gathered so far and how many have ended.
  pa_operation* sinkOp_ = nullptr;
  pa_operation* sourceOp_ = nullptr;
  SoundDevices gathered_;
  int ended_ = 0;
  int failure_ = 0;
};

}  // namespace zant::sound
