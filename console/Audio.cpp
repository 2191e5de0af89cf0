#include "console/Audio.h"

#include "audio/PulseContext.h"
#include "audio/Result.h"
#include "plan/ToneSynth.h"

#include <cmath>

namespace zant {

namespace {
// Sending, a server buffer of 80 ms (sound::kPromptLatencyUsec): the sink
// then runs in 20 ms cycles, so a call is heard within about 15 ms of its
// first write, and its start-up threshold (about 40 ms) stays below one
// block. A held sequence waits whole in the connection: the longest, 80
// blocks of about 50 ms, with the silence behind it.
// Idle, five seconds after the last block came back or the operator last
// came to a sending button: a buffer of 140 ms, on which the sink runs in
// 50 ms cycles (PipeWire's graph in 1024-frame ones), as long as those a
// plain recorder of 46 ms fragments asks for. The 20 ms cycles of the
// sending buffer, kept while nothing is sent, made the sink, every other
// program playing into it and everything recording its monitor wake more
// than twice as often. Not longer: a sink that rewinds what it has mixed
// ahead may hold a whole idle buffer's worth of silence when the sending
// buffer comes, and where that shrinks how far it may rewind (PulseAudio's
// null sink), a call's first sample would wait behind the silence.
constexpr sound::OutputBuffering kToneBuffering{sound::kPromptLatencyUsec, 2000, false, 0, 4200000, 140000, 5000000};
}  // namespace

sound::OutputBuffering Audio::toneBuffering() { return kToneBuffering; }

Audio::Audio() : output_("ZANT tones", [this](std::uint64_t tag) { onBlockDone(tag); }), buffering_(kToneBuffering) {}

Audio::~Audio() { CloseWaveOut(); }

void Audio::SetWaveFormat() {
  SampleRate = kSampleRate;
  WaveFormat.formatTag = 1;
  WaveFormat.channels = 1;
  WaveFormat.samplesPerSec = std::uint32_t(SampleRate);
  WaveFormat.bitsPerSample = 16;
  WaveFormat.blockAlign = std::uint16_t(WaveFormat.bitsPerSample / 8 * WaveFormat.channels);
  WaveFormat.avgBytesPerSec = WaveFormat.blockAlign * WaveFormat.samplesPerSec;
  WaveFormat.extraSize = 0;
}

StreamFormat Audio::streamFormat() const {
  StreamFormat format;
  format.sampleRate = std::int32_t(WaveFormat.samplesPerSec);
  format.channels = WaveFormat.channels;
  format.bitsPerSample = WaveFormat.bitsPerSample;
  return format;
}

int Audio::OpenWaveOut() {
  openError_ = output_.open(streamFormat(), false, buffering_);
  if (openError_ != sound::kOk) return -2;
  PrepareBlocks();
  return 0;
}

void Audio::PrepareBlocks() {
  for (Block& b : blocks_) {
    b.data = std::make_unique<std::uint8_t[]>(kBlockBytes);
    b.bufferLength = kBlockBytes;
    b.loops = 1;
    b.held.store(false, std::memory_order_relaxed);
  }
  releaseAllBlocks();
  blocksReady_ = true;
}

void Audio::CloseWaveOut() {
  // Closed right after: what the reset cannot cut goes with the stream.
  [[maybe_unused]] const int reset = output_.reset();
  output_.close();
  FreeBlocks();
}

void Audio::FreeBlocks() {
  blocksReady_ = false;
  for (Block& b : blocks_) b.data.reset();
  releaseAllBlocks();
}

bool Audio::blockHeld(int block) const { return blocks_[block].held.load(std::memory_order_acquire); }

std::int16_t Audio::sample(int block, int i) const {
  const std::uint8_t* d = blocks_[block].data.get();
  return std::int16_t(std::uint16_t(d[2 * i] | (d[2 * i + 1] << 8)));
}

void Audio::StoreSample(int block, int i, double x) { storeSample(blocks_[block].data.get(), i, x); }

void Audio::FillToneBlock(int block) {
  fillTone(blocks_[block].data.get(), kBlockSamples, ToneFrequency, SampleCount, SampleRate);
}

void Audio::FillPilotToneBlock(int block) {
  fillToneWithPilot(blocks_[block].data.get(), kBlockSamples, ToneFrequency, SampleCount, SampleRate);
}

int Audio::WriteBlock(int block) {
  Block& b = blocks_[block];
  heldBlocks_.fetch_add(1, std::memory_order_acq_rel);
  b.held.store(true, std::memory_order_release);
  const int rc = output_.write(b.data.get(), b.bufferLength, std::uint64_t(block));
  if (rc != sound::kOk && b.held.exchange(false, std::memory_order_acq_rel)) blockReleased();
  return rc;
}

void Audio::HoldSequence() { output_.hold(); }

void Audio::ExpectSequence() {
  if (blocksReady_) output_.prepare();
}

void Audio::KeepPrompt(bool on) { output_.keepPrompt(on); }

int Audio::EndSequence() {
  const int padded = output_.padEnd();
  const int released = output_.release();
  return released != sound::kOk ? released : padded;
}

void Audio::ResetWaveOut() {
  // A stream that is gone has nothing to cut; its blocks come back anyway.
  [[maybe_unused]] const int reset = output_.reset();
  // The output died with a sound server that has come back since: a fresh
  // connection for this sequence. Never waits for a server that is away.
  if (blocksReady_ && !output_.isOpen() && sound::PulseContext::instance().ready()) {
    openError_ = output_.open(streamFormat(), false, buffering_);
  }
}

// On the sound thread: the block has played (or was cut off) and may be reused.
void Audio::onBlockDone(std::uint64_t tag) {
  if (tag < blocks_.size() && blocks_[tag].held.exchange(false, std::memory_order_acq_rel)) blockReleased();
}

// The count goes up after the held blocks went to 0: whoever reads the
// count and then finds blocks held sees the count change when they are back.
void Audio::blockReleased() {
  if (heldBlocks_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  idleCount_.fetch_add(1, std::memory_order_acq_rel);
  if (idleNotice_) idleNotice_();
}

void Audio::releaseAllBlocks() {
  if (heldBlocks_.exchange(0, std::memory_order_acq_rel) == 0) return;
  idleCount_.fetch_add(1, std::memory_order_acq_rel);
  if (idleNotice_) idleNotice_();
}

void Audio::setIdleNotice(std::function<void()> notice) {
  sound::LoopLock lock;
  idleNotice_ = std::move(notice);
}

}  // namespace zant
