#pragma once
// TSLScope: a small chart view of the latest block (waveform) or the latest
// magnitude spectrum, refreshed by a 100 ms timer.
//
// Threads: the data calls come on the capture thread and only copy the values
// under the view lock; the refresh, the range and all drawing run on the UI
// thread. What depends only on the size (colours, border, vertical grid, the
// frequency axis) is drawn once into a pixmap; a repaint blits it and adds
// the horizontal grid, the zero lines and the red line.
//
// Layout (pixels between the view's edge and its plot area):
//   waveform  6 on every side, black around the plot;
//   spectrum  12 left and right, 6 top, 22 bottom for the frequency axis
//             (green border 1 px outside the plot, white axis line under
//             it, 4 px ticks, labels 6 px below the axis line).
#include "audio/StreamReceiver.h"
#include "monitor/ScopeRange.h"
#include "monitor/ScopeTrace.h"

#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <mutex>
#include <vector>

namespace zant {

class TSLScope : public QWidget, public SampleReceiver, public SpectrumReceiver {
  Q_OBJECT
 public:
  enum Kind { Waveform, Spectrum };
  explicit TSLScope(Kind kind, QWidget* parent = nullptr);

  static constexpr int kRefreshMs = 100;

  // Stream calls of channel 0 (one override serves both receivers where the
  // signatures agree). Data calls arrive on the capture thread.
  void streamStart(const StreamFormat& format) override;
  void streamData(std::span<const std::int16_t> samples) override;
  void streamData(std::span<const double> magnitudes) override;
  void streamEnd() override;

  // The timer's work, public so tests can drive it: with new data since the
  // last call it takes the newest, updates the vertical range and asks for
  // one repaint. Returns whether it asked.
  bool refresh();

  // Counters for tests: repaints asked by refresh(), paint events handled.
  int repaintRequests() const { return repaintRequests_; }
  int paintCount() const { return paintCount_; }

  QSize sizeHint() const override;
  QRect plotRect() const;
  double lowerBound() const { return range_.lower(); }
  double upperBound() const { return range_.upper(); }
  int shownCount() const { return static_cast<int>(shown_.size()); }
  bool carriesSpectrum() const { return spectrumChannel_; }
  const QTimer& refreshTimer() const { return timer_; }

  // Frequency labels of the spectrum view: tick column and text.
  struct AxisLabel {
    int x;
    QString text;
  };
  std::vector<AxisLabel> axisLabels() const;
  QRect axisLabelRect(const AxisLabel& label) const;
  int axisLineY() const { return plotRect().bottom() + 2; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void leaveEvent(QEvent*) override;

 private:
  template <typename T>
  void store(std::span<const T> values);
  int xCount() const;
  double labelMax() const;
  void paintCache();
  void paintLabel(QPainter& p, const AxisLabel& label) const;
  void paintRangeLines(QPainter& p, const QRect& plot);
  void paintTrace(QPainter& p, const QRect& plot);
  void setTrackX(int x);
  QRect trackRect() const;

  const Kind kind_;

  // Capture thread writes, UI thread takes at refresh: the latest hand-off,
  // one double per sample or magnitude. Guarded by lock_ with the flags.
  std::mutex lock_;
  std::vector<double> incoming_;
  bool newData_ = false;
  bool accepting_ = true;   // false after the end of the stream until a new start
  bool restarted_ = false;  // a stream start since the last refresh
  bool ended_ = false;      // a stream end since the last refresh
  int incomingRate_ = kSampleRate;
  bool incomingSpectrum_ = false;

  // UI thread only.
  std::vector<double> shown_;  // the data on screen
  int lastCount_ = 0;          // sample count of the latest data, for the X scale
  int rate_ = kSampleRate;
  bool spectrumChannel_ = false;
  ScopeRange range_;
  ScopeTrace trace_;
  std::vector<QRect> runs_;  // the red runs of the current paint
  QTimer timer_;
  QPixmap cache_;
  bool cacheValid_ = false;
  int trackX_ = -1;  // column of the pointer mark, -1 when none
  int repaintRequests_ = 0;
  int paintCount_ = 0;
};

}  // namespace zant
