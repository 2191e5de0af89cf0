#pragma once
// BlockPool: the output's blocks of 1024 samples, allocated once. A block
// is taken for each write and given back when the device hands it back, so
// queueing never allocates. Not thread-safe: the output's connection lock
// guards it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace zant::pilot {

class BlockPool {
 public:
  BlockPool(std::size_t blocks, std::size_t samplesPerBlock);
  // A free block's index, or -1 when every block is out.
  int take();
  void give(int index);
  std::span<std::int16_t> block(int index);
  std::size_t capacity() const { return free_.capacity(); }
  std::size_t available() const { return free_.size(); }
  std::size_t blockSamples() const { return samplesPerBlock_; }

 private:
  std::size_t samplesPerBlock_;
  std::vector<std::int16_t> storage_;
  std::vector<int> free_;  // indices of free blocks, reserved to the full count
};

}  // namespace zant::pilot
