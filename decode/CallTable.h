#pragma once
// CallTable: every sequence the console can send, built from its own
// tables (plan/Sequences.h, plan/TonePlan.h), with the modes that
// send each, and the matching of measured tones against them.
#include "decode/Record.h"

#include <cstdint>
#include <vector>

namespace zant::decode {

struct CallTemplate {
  Kind kind = Kind::Unknown;
  int number = 0;  // channel 1..30 or service tag 1..4
  unsigned modes = 0;
  int toneCount = 0;
  std::int32_t hz[2] = {0, 0};
  std::int64_t samples[2] = {0, 0};  // length of each tone at the tone output's rate
  bool mix = false;                  // the 3300 Hz pilot mixed into the tone
};

// One measured tone as the classification sees it.
struct ToneEvidence {
  double hz = 0.0;
  std::int64_t samples = 0;    // measured length
  double lengthTolerance = 0;  // samples either way, from the measurement's noise
};

// The mix of a one-tone sequence as measured: present, absent, or not
// decidable (then no call that depends on it is reported).
enum class MixState { Absent, Present, Undecided };

class CallTable {
 public:
  // Shift of a whole call (a sound card's or a radio's clock) taken as the
  // same call; and how far the shifts of a call's two tones may differ.
  // Pairs 2.1 % apart (1547/1649 and 1581/1683) shifted by 1 % lie 1.04 %
  // and 1.17 % from each other's tones: 1.1 % keeps them apart.
  // Each tone on its own may be off by the shift tolerance (an encoder
  // with a generator a tone); where that leaves two calls, the one whose
  // tones are shifted alike is taken (one clock), else neither.
  static constexpr double kShiftTolerance = 0.011;
  static constexpr double kShiftSpread = 0.0015;
  // The plan's lengths (100, 250, 750 ms, 1.55 s, 4 s) lie far apart: a
  // tone's length is taken by its class, this far either way of the plan's
  // (other encoders time their tones their own way).
  static constexpr double kLengthClass = 0.2;

  CallTable();
  const std::vector<CallTemplate>& templates() const { return templates_; }

  // How a measured tone fits a template's: exactly (the console's own
  // lengths, both tones shifted alike by one clock), or by class (lengths
  // within kLengthClass, each tone's frequency on its own).
  enum class Fit { Exactly, ByClass };
  // The one template the tones fit (kinds with a mix only when the mix
  // state says so); nullptr when none fits or several different ones do.
  // A one-tone call that could be told only by its mix asks for it
  // through needsMix first.
  const CallTemplate* match(const ToneEvidence* tones, int count, MixState mix, Fit how = Fit::ByClass) const;
  // Whether some one-tone template of these tones has a mixed and an
  // unmixed variant, or is mixed: the mix must then be measured.
  bool needsMix(const ToneEvidence& tone) const;
  // Whether a frequency is within the shift tolerance of the tone of a
  // call that mixes in the pilot.
  bool nearMixTone(double hz) const;
  // Whether a frequency is within the shift tolerance of the pilot.
  static bool nearPilot(double hz);
  // Whether a frequency could be a tone of some call or the pilot (within
  // half as much again as the shift tolerance).
  bool nearAnyTone(double hz) const;
  // Whether a tone of this length (give or take the tolerance) is shorter
  // than any tone of a call may be, read by class.
  bool shorterThanAnyTone(std::int64_t samples, double tolerance) const;
  // The relative shift of a measured frequency from a nominal one.
  static double shift(double measured, double nominal) { return measured / nominal - 1.0; }

 private:
  bool fits(const CallTemplate& t, const ToneEvidence* tones, int count, Fit how) const;
  static bool shiftedAlike(const CallTemplate& t, const ToneEvidence* tones, int count);

  std::vector<CallTemplate> templates_;
  std::int64_t shortestTone_ = 0;  // samples of the shortest tone of any call
};

}  // namespace zant::decode
