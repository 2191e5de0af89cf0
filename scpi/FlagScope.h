#pragma once
// FlagScope: a flag set for one scope and cleared when it ends (a session
// executing, a connection busy), also when the scope is left by a return.

namespace zant::scpi {

class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace zant::scpi
