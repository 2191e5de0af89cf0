#pragma once
// Recogniser: hears the console's sequences in a stream of 16-bit samples
// at the tone output's rate and reports each once it has ended.
//
// Every 1024 samples a Hann-windowed 2048-point spectrum of the newest
// samples finds the tones present (peaks above the median noise floor of
// 250–3600 Hz). A tone seen in one spectrum opens a line at its frequency;
// the line follows the tone chunk by chunk (512 samples, demodulated at the
// line's frequency, averaged over as many chunks as the noise needs) and
// closes when the tone's level has dropped to less than half. A closed
// line is measured again from the held samples (decode/ToneFit): frequency
// from the phase slope, level, steadiness, harmonics, edges to the sample.
// Tones that follow each other without a gap form a sequence; a sequence is
// classified by its tones and their lengths against the console's own
// table (decode/CallTable) once no further tone can belong to it. Whatever
// fits nothing and is made of one or two steady tones is "unknown"; a
// sequence with a doubtful part gives no record at all.
//
// The stages live apart: the spectrum and its peaks (Recogniser.cpp),
// lines followed into tones (RecogniserLines.cpp), the closed tones
// cleaned of products, harmonics and splatter and joined at their switches
// (RecogniserCleaning.cpp), sequences classified against the plan and
// reported (RecogniserClassify.cpp).
//
// All memory is made in the constructor; feeding never allocates except
// when a record is reported.
#include "decode/CallTable.h"
#include "decode/Record.h"
#include "decode/SampleHistory.h"
#include "decode/ToneFit.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace zant {
class FftwRealPlan;
}

namespace zant::decode {

class Recogniser {
 public:
  using Sink = std::function<void(const Record&)>;
  static constexpr int kHop = 1024;
  static constexpr int kWindow = 2048;
  static constexpr int kChunk = 512;

  // Records go to the sink on the feeding thread. Makes the transform plan.
  explicit Recogniser(Sink sink);
  ~Recogniser();
  Recogniser(const Recogniser&) = delete;
  Recogniser& operator=(const Recogniser&) = delete;

  // What the recogniser decided on the way, one line a step, on the
  // feeding thread: for whoever studies a recording. Nothing is written
  // while no trace is set.
  enum class TraceStep {
    LineClosed,  // a line stopped following its tone
    Wandering,   // a line far from the plan whose level wanders: kept doubtful, not measured
    ToneJudged,  // a tone measured and judged (reliable, steady, pure)
    Junction,    // the switch between two tones found against both
    Sequence,    // tones taken as one sequence, about to be classified
  };
  using Trace = std::function<void(TraceStep, std::string_view)>;
  void setTrace(Trace trace) { trace_ = std::move(trace); }

  bool valid() const;  // the transform plan exists
  // A new input: sample 0 is the next one fed.
  void reset();
  // Samples of any count; each 1024 completed is analysed at once.
  void feed(std::span<const std::int16_t> samples);
  // End of the input: whatever is still sounding ends here; every sequence
  // not yet reported is classified now.
  void finish();
  std::int64_t position() const { return history_.end(); }

 private:
  struct Peak {
    double hz = 0, power = 0;
    bool taken = false;
  };
  struct Line {
    bool open = false;
    double hz = 0;            // newest spectral estimate, for matching peaks
    double hzSum = 0;         // of every matched estimate
    std::int64_t opened = 0;  // the hop that opened it (kept when it restarts)
    double omega0 = 0;        // demodulation frequency, fixed at the opening
    std::int64_t firstHop = 0, lastMatch = 0, nextChunk = 0;
    int hits = 0;
    std::array<Phasor, 16> recent{};  // newest chunk phasors, ring
    int chunks = 0;                   // chunks demodulated since firstHop
    double ampSum = 0;
    int ampCount = 0;
    Phasor turn;  // Σ z_k conj(z_k−1): the phase advance per chunk
    // Noise behind the line: the mean over spectra wholly inside the tone
    // (those holding an edge see its splatter), else the least seen.
    std::array<double, 4> recentNoise{};
    double noiseSum = 0, noiseLeast = 0;
    int noiseCount = 0, hops = 0;
    bool startKnown = false;
    std::int64_t start = 0;
    int turnedAway = 0;          // chunks in a row whose phase advance left the line's
    int jumpCount = 0;           // chunks in a row whose advance left it a little, and
    double jumpSum = 0;          // by how much in all
    std::int64_t jumpNear = -1;  // where the phase jumped that restarted it; −1: none
  };
  struct Segment {
    std::int64_t s = 0, e = 0;
    ToneFit fit;
    std::int64_t fitFrom = 0, fitTo = 0;  // the inside it was measured on
    double hz = 0, noiseVar = 0, edgeStd = 0;
    double junctionSpread = 0;                  // how far a switch to or from a neighbour may lie off, in samples
    bool reliable = false;                      // both edges found inside their search ranges
    bool startFound = false, endFound = false;  // each of them
    bool valid = false;                         // reliable, significant, steady and pure
    bool pilot = false;                         // near the pilot's frequency
    bool dropped = false;
    bool joined = false;       // its start was found against the tone before it
    bool shaped = false;       // its inside keeps clear of shaped edges too
    std::int64_t dropout = 0;  // samples of silence bridged inside it
    ToneHole hole;             // the one its fit leaves out
    // Near which sample its phase jumped (a sequence cut by a new one on the
    // same frequency), at its end or its start; −1: none.
    std::int64_t jumpNear = -1;
    bool beforeJump = false;
  };
  struct Interval {
    std::int64_t s = 0, e = 0;
    bool mix = false;  // carried (or may have carried) the 3300 Hz mix
    double hz = 0;
    bool valid = false;  // judged a good tone
  };

  // Spectrum and peaks (Recogniser.cpp).
  void hop();
  void spectrum(std::int64_t b);
  void findPeaks();
  void traceLine(TraceStep step, const char* format, ...) const;
  // Lines into tones (RecogniserLines.cpp).
  void followLines(std::int64_t b);
  void matchPeaks(std::int64_t b);
  void openLines(std::int64_t b);
  void followChunks(Line& line, std::int64_t b);
  void restartLine(Line& line, std::int64_t c0, std::int64_t b, bool jump = false);
  void recentre(Line& line);
  void closeLine(Line& line, std::int64_t endHint, std::int64_t b, bool beforeJump = false);
  bool wanders(const Line& line, std::int64_t a, std::int64_t interiorEnd, const ToneFit& fit) const;
  void keepWandering(const Line& line, std::int64_t a, std::int64_t interiorEnd, const ToneFit& fit);
  bool findEdges(const Line& line, std::int64_t a, std::int64_t interiorEnd, std::int64_t endHint, std::int64_t b,
                 const ToneFit& fit, Segment& seg) const;
  bool measureInside(const Line& line, const ToneFit& fit, Segment& seg) const;
  // The model an edge is searched against: the tone's own, or where its
  // phase wandered over a long inside [from, to), the nearest part's.
  ToneFit edgeModel(const ToneFit& fit, std::int64_t from, std::int64_t to, bool atStart) const;
  bool locateStart(const Line& line, std::int64_t interiorEnd, std::int64_t* start) const;
  // Whether the segment stands out of the noise; sets its valid flag.
  bool judge(Segment& seg) const;
  // judge, and when only the edges' shape can have made the tone
  // unsteady, again on an inside clear of it.
  void judgeShaped(Segment& seg);
  // judge, and when the tone went silent for a moment inside (a radio
  // channel's dropout), again with that stretch left out of its measure.
  void judgeDropout(Segment& seg);
  bool lineMayJoin(const Segment& last) const;
  double noiseOf(const Line& line) const;
  // Cleaning the closed tones (RecogniserCleaning.cpp).
  void dropProducts();
  bool isProduct(const Segment& t, const Segment& u) const;
  bool besideTone(const Segment& t, const Segment& u) const;
  bool tooShort(const Segment& t) const;
  bool restOfReported(const Segment& t) const;
  void markHarmonics();
  void bridgeDropouts();
  void joinTones();
  bool joinPair(Segment& p, Segment& t);
  bool partAtJump(Segment& p, Segment& t);
  void refit(Segment& t, bool force = false);
  bool isOvertone(const Segment& pilot) const;
  bool clips(std::int64_t a, std::int64_t b) const;  // a sample of [a, b) at full scale
  // Classifying and reporting (RecogniserClassify.cpp).
  void report(std::int64_t b, bool final);
  bool collectRun();
  bool dropBeside();
  bool runReady(std::int64_t b, bool final) const;
  void traceRun(std::int64_t b) const;
  void reportPilots(std::int64_t b, bool final);
  void classifyRun(const std::vector<int>& run);
  bool runDoubtful(const std::vector<int>& run) const;
  ToneEvidence evidence(const Segment& t) const;
  static bool edgesSure(const Segment& t);
  const CallTemplate* pairAt(const std::vector<int>& run, std::size_t k, CallTable::Fit how) const;
  const CallTemplate* singleAt(const std::vector<int>& run, std::size_t k, double* mixPower, bool* undecided);
  void publishCall(const CallTemplate& found, const std::vector<int>& run, std::size_t k, double mixPower);
  Segment* mixPartner(const Segment& t);
  void alignWithPartner(Segment& t);
  MixState measureMix(Segment& t, double shift, double* mixPower);
  void remember(const Segment& t, bool mix);
  void publish(Record& r);
  void emitUnknown(const std::vector<int>& run, std::size_t from, std::size_t count);
  // One tone's measures; the pause before it when it follows `before`.
  void fillTone(Record& r, int index, const Segment& t, const Segment* before = nullptr) const;

  Sink sink_;
  Trace trace_;
  CallTable table_;
  SampleHistory history_;
  std::unique_ptr<FftwRealPlan> plan_;
  std::vector<double> window_;
  double windowPower_ = 0;  // Σ w²
  int binLo_ = 0, binHi_ = 0;
  std::vector<double> power_, scratch_;
  double floor_ = 0;     // mean noise power of one bin
  double noiseVar_ = 0;  // noise per sample behind it
  std::array<Peak, 8> peaks_{};
  int peakCount_ = 0;
  std::array<Line, 8> lines_{};
  bool crowded_ = false;          // the newest spectrum showed a tone for which no line was free
  std::vector<Segment> pending_;  // closed, not yet reported; capacity fixed
  // Tones of the newest sequences classified: enough for the seconds of
  // speech whose pieces may be classified while a 4 s call is pending.
  std::array<Interval, 64> recent_{};
  int recentNext_ = 0;
  // Scratch of the reporting, sized once.
  std::vector<int> order_, run_;
};

}  // namespace zant::decode
