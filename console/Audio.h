#pragma once
// Audio: the tone-block output. A pool of 80 blocks of 1103 samples (16-bit
// mono, 22050 Hz, about 50 ms each) made once when the output opens; the
// controller fills a block right before writing it.
#include "audio/OutputConnection.h"
#include "plan/Sequences.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace zant {

class Audio {
 public:
  static constexpr int kBlockSamples = kToneBlockSamples;
  static constexpr int kBlockBytes = 2 * kBlockSamples;  // 2206
  static constexpr int kBlockCount = 80;

  // The PCM format record of the tone output.
  struct WaveFormatEx {
    std::uint16_t formatTag = 0;  // 1: PCM
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
  };

  // One block of the pool. `held` is true from the write until the output
  // hands the block back; a held block is never refilled or written. Set
  // by the user-interface thread before the write (cleared again when the
  // write fails), cleared by the done notice on the sound thread (or on the
  // user-interface thread inside a reset); read by the user-interface
  // thread before it fills a block.
  struct Block {
    std::unique_ptr<std::uint8_t[]> data;  // 2206 bytes, little-endian samples
    std::uint32_t bufferLength = 0;
    std::uint32_t loops = 0;
    std::atomic<bool> held{false};
  };

  Audio();
  ~Audio();

  void SetWaveFormat();
  // 0 when the output is open and the blocks are ready, -2 when it failed.
  [[nodiscard]] int OpenWaveOut();
  void PrepareBlocks();
  void CloseWaveOut();
  void FreeBlocks();

  void StoreSample(int block, int i, double x);
  void FillToneBlock(int block);
  void FillPilotToneBlock(int block);
  // Queues a filled block on the output; returns at once.
  [[nodiscard]] int WriteBlock(int block);
  // Before a sequence's first block: the output holds what is written until
  // EndSequence, so the sequence sounds whole however long the writes take.
  // An output on its idle buffer first asks for the sending one and waits
  // for the server's answer (at most sound::kAnswerTimeoutMs).
  void HoldSequence();
  // A sequence is likely soon (the operator came to a sending button): an
  // output on its idle buffer asks for the sending one now, so that the
  // sink runs its short cycles when the sequence comes. Never waits.
  void ExpectSequence();
  // While on, the output keeps its sending buffer however long it is idle
  // (remote clients are connected: a command has no pointer to warn of it).
  void KeepPrompt(bool on);
  // After a sequence's last block: the output plays it, and its end sounds
  // at once on every server. A result other than 0: the server refused it.
  [[nodiscard]] int EndSequence();
  // Cuts whatever is playing or queued and hands every block back at once.
  void ResetWaveOut();

  // Blocks exist (the open succeeded) so sequences may fill and write them.
  bool blocksReady() const { return blocksReady_; }
  bool blockHeld(int block) const;
  const std::uint8_t* blockData(int block) const { return blocks_[block].data.get(); }
  std::int16_t sample(int block, int i) const;
  // The reason of the last failed open, for the operator's console output.
  int openError() const { return openError_; }

  // Whether no block is held: nothing of any sequence waits or plays.
  bool outputIdle() const { return heldBlocks_.load(std::memory_order_acquire) == 0; }
  // How often the held blocks have gone down to none so far.
  std::uint64_t idleCount() const { return idleCount_.load(std::memory_order_acquire); }
  // Called each time the last held block comes back (played, cut or
  // refused); nullptr for none. It runs on the sound thread with the
  // main-loop lock held, or on the user-interface thread: it must only
  // post. Set on the user-interface thread.
  void setIdleNotice(std::function<void()> notice);
  sound::OutputConnection& output() { return output_; }
  // For tests and measurements: the next open uses this buffering instead
  // of the console's own, toneBuffering().
  void useBuffering(const sound::OutputBuffering& buffering) { buffering_ = buffering; }
  static sound::OutputBuffering toneBuffering();

  std::int32_t SampleRate = 0;
  WaveFormatEx WaveFormat;
  std::int32_t ToneFrequency = 0;  // Hz of the samples filled next
  std::int32_t SampleCount = 0;    // samples of the sequence before this block

 private:
  StreamFormat streamFormat() const;  // the stream of WaveFormat
  void onBlockDone(std::uint64_t tag);
  // A held block came back; the last one makes the output idle.
  void blockReleased();
  // None held any more, however many were: idle.
  void releaseAllBlocks();

  std::array<Block, kBlockCount> blocks_;
  sound::OutputConnection output_;
  sound::OutputBuffering buffering_;  // of the next open
  bool blocksReady_ = false;
  int openError_ = 0;
  // Written by the user-interface thread (a write, a refused write) and by
  // the sound thread (a done notice): how many blocks are held, and how
  // often that count has gone down to 0. Read by the user-interface thread.
  std::atomic<int> heldBlocks_{0};
  std::atomic<std::uint64_t> idleCount_{0};
  // Set by the user-interface thread under the main-loop lock; called by
  // the sound thread under that lock, or by the user-interface thread.
  std::function<void()> idleNotice_;
};

}  // namespace zant
