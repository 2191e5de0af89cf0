/*
 * Hands out indices into one flat sample buffer from a last-in, first-out free list.
 */
#include "pilot/BlockPool.h"

namespace zant::pilot {

BlockPool::BlockPool(std::size_t blocks, std::size_t samplesPerBlock)
    : samplesPerBlock_(samplesPerBlock), storage_(blocks * samplesPerBlock) {
  free_.reserve(blocks);
  // Pushed in reverse, so block 0 is taken first.
  for (std::size_t i = blocks; i > 0; --i) free_.push_back(int(i - 1));
}

int BlockPool::take() {
  if (free_.empty()) return -1;
  const int index = free_.back();
  free_.pop_back();
  return index;
}

// Give each taken index back once; a duplicate would be handed out twice.
void BlockPool::give(int index) { free_.push_back(index); }

std::span<std::int16_t> BlockPool::block(int index) {
  return {storage_.data() + std::size_t(index) * samplesPerBlock_, samplesPerBlock_};
}

}  // namespace zant::pilot
