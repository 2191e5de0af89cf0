#pragma once
// TILSegmentText: text shown as sixteen- or seven-segment LED characters in a
// fixed grid of cells; lit segments glow yellow-green, unlit ones stay dim.
#include "controls/SegmentDisplayCache.h"
#include "controls/SegmentSettings.h"

#include <QWidget>

#include <cstdint>
#include <memory>

namespace zant {

// Set and painted on the user-interface thread only.
class TILSegmentText : public QWidget {
  Q_OBJECT
 public:
  enum SegmentsType { stSixteen, stSeven };

  explicit TILSegmentText(QWidget* parent = nullptr);
  ~TILSegmentText() override;

  QString Text() const { return text_; }
  void setText(const QString& t);  // repaints only when the text changes
  int Cols() const { return cols_; }
  void setCols(int c);
  int Rows() const { return rows_; }
  void setRows(int r);
  SegmentsType segmentsType() const { return type_; }
  void setSegmentsType(SegmentsType t);

  const TSegmentsSettings& Segments() const { return segments_; }
  void setSegments(const TSegmentsSettings& s);
  const TDecimalPointSettings& DecimalPoint() const { return decimalPoint_; }
  void setDecimalPoint(const TDecimalPointSettings& d);
  const TIndents& Indents() const { return indents_; }
  void setIndents(const TIndents& i);
  QColor FaceColor() const { return faceColor_; }
  void setFaceColor(const QColor& c);
  bool AntiAlias() const { return antiAlias_; }
  void setAntiAlias(bool on);

  // What a paint at the current size and settings uses: kind, geometry of
  // one cell and the origin of each cell.
  SegmentKind segmentKind() const;
  SegmentDisplaySetup displaySetup() const;
  // How often the size-dependent images were built (once per size/settings).
  int cacheBuilds() const { return cacheBuilds_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void settingsChanged();

  QString text_;
  int cols_ = 1;
  int rows_ = 1;
  SegmentsType type_ = stSixteen;
  TSegmentsSettings segments_;
  TDecimalPointSettings decimalPoint_;
  TIndents indents_;
  QColor faceColor_{Qt::black};
  bool antiAlias_ = true;
  std::unique_ptr<SegmentDisplayCache> cache_;
  int cacheBuilds_ = 0;
};

}  // namespace zant
