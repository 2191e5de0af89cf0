#include "fft/FftwRealPlan.h"

namespace zant {

std::mutex& fftwPlannerMutex() {
  static std::mutex mutex;
  return mutex;
}

FftwRealPlan::FftwRealPlan(int points) : points_(points) {
  if (points < 2) return;
  std::lock_guard lock(fftwPlannerMutex());
  input_ = fftw_alloc_real(static_cast<std::size_t>(points));
  output_ = fftw_alloc_complex(static_cast<std::size_t>(points / 2 + 1));
  if (input_ && output_) {
    // FFTW_ESTIMATE leaves the arrays alone while planning and picks the same
    // algorithm every run, so results do not vary from start to start.
    plan_ = fftw_plan_dft_r2c_1d(points, input_, output_, FFTW_ESTIMATE);
  }
  if (!plan_) release();
}

FftwRealPlan::~FftwRealPlan() {
  std::lock_guard lock(fftwPlannerMutex());
  release();
}

// Caller holds fftwPlannerMutex().
void FftwRealPlan::release() {
  if (plan_) fftw_destroy_plan(plan_);
  if (output_) fftw_free(output_);
  if (input_) fftw_free(input_);
  plan_ = nullptr;
  output_ = nullptr;
  input_ = nullptr;
}

}  // namespace zant
