#pragma once
// FftwRealPlan: one FFTW real-to-complex plan of fixed length together with
// the input and output arrays it was planned for.
#include <fftw3.h>

#include <mutex>

namespace zant {

// FFTW's planner and its plan destruction are not thread-safe; every planner
// call in the process goes through this one mutex (only fftw_execute is free).
std::mutex& fftwPlannerMutex();

class FftwRealPlan {
 public:
  // Allocates the arrays and plans the unscaled forward transform of `points`
  // real values. valid() is false when FFTW could not make it.
  explicit FftwRealPlan(int points);
  ~FftwRealPlan();
  FftwRealPlan(const FftwRealPlan&) = delete;
  FftwRealPlan& operator=(const FftwRealPlan&) = delete;

  bool valid() const { return plan_ != nullptr; }
  int points() const { return points_; }
  double* input() { return input_; }                      // points() values
  const fftw_complex* output() const { return output_; }  // points()/2 + 1 bins
  // Transforms input() into output(); thread-safe for distinct plans.
  void execute() { fftw_execute(plan_); }

 private:
  void release();

  int points_;
  double* input_ = nullptr;
  fftw_complex* output_ = nullptr;
  fftw_plan plan_ = nullptr;
};

}  // namespace zant
