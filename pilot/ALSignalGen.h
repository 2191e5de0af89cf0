#pragma once
// TALSignalGen: the 3300 Hz pilot generator. While enabled, its producer
// thread computes one 1024-sample block per signal of its block clock
// (about every 46.44 ms) and hands it downstream on that thread.
#include "audio/StreamReceiver.h"
#include "pilot/BlockClock.h"
#include "pilot/PilotFormat.h"
#include "pilot/ToneBlock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace zant {

namespace pilot {
class TickSource;
}

class TALSignalGen {
 public:
  // Ticks from the process-wide millisecond timer.
  TALSignalGen();
  // Ticks from the given source (tests, measurements); it must outlive
  // the generator.
  explicit TALSignalGen(pilot::TickSource* ticks);
  ~TALSignalGen();
  TALSignalGen(const TALSignalGen&) = delete;
  TALSignalGen& operator=(const TALSignalGen&) = delete;

  bool Enabled() const { return enabled_; }
  // On: phase := Phase, stream start downstream, block clock started.
  // Off: clock stopped and producer joined (no block after this returns),
  // then end of stream downstream, which may throw DeviceError.
  // Called on the user-interface thread.
  void setEnabled(bool on);
  void setOutput(SampleReceiver* out) { output_ = out; }

  // Tone settings, read at each switch-on (changes take effect at the next).
  double Frequency = 3300.0;
  std::int32_t Amplitude = 20000;
  double Phase = 0.0;

 private:
  void start();
  void stop();
  void produce();

  pilot::TickSource* ticks_;
  bool enabled_ = false;  // user-interface thread only
  // Switch-ons so far, naming the run in the sound log: written by the
  // user-interface thread before the producer starts, read by the producer.
  std::int64_t run_ = 0;
  SampleReceiver* output_ = nullptr;
  std::unique_ptr<pilot::BlockClock> clock_;
  std::thread producer_;
  // Guards the tone state: taken by the switch and by each block production.
  std::mutex toneMutex_;
  pilot::ToneBlock tone_;
  // The producer's block, filled and handed on by the producer thread only.
  std::array<std::int16_t, pilot::kBlockSamples> block_{};
};

}  // namespace zant
