/*
 * Lays out the report of a run on A4 pages and returns the PDF as a string of bytes. reportPdf()
 * draws the heading, the table of steps and the closing verdict in that order, all through one
 * Pages object whose y() is where the next thing goes. The parts measure their text, draw at y()
 * and advance by the height used, so the order of calls is the order on paper. Each step's row and
 * the closing part ask room() for space before they draw, since a new page moves y() back to the
 * top.
 */
#include "report/ReportPdf.h"

#include "plan/Blocks.h"
#include "report/CallPicture.h"
#include "report/StepText.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <array>
#include <cmath>

namespace zant::report {

namespace {

constexpr int kDpi = 300;
// A4 is 210 mm wide, so two margins of 15 mm leave 180 mm, which is the sum of the column widths
// below. A change to either has to keep that sum.
constexpr double kMarginMm = 15;
// The table's columns: number, step, measured, limits, verdict, picture.
constexpr std::array<double, 6> kColumnMm = {8, 36, 47, 26, 28, 35};
constexpr double kPictureHeightMm = 14;
constexpr double kPaddingMm = 1.0;
// The fonts in the console's Debian stack with Cyrillic letters.
const char* const kFontFamily = "DejaVu Sans";

// Millimetres to the painter's units at kDpi: 15 mm become about 177.2.
double mm(double v) { return v * kDpi / 25.4; }

QString text(const std::string& s) { return QString::fromStdString(s); }

QString verdictWords(const check::StepOutcome& o) {
  QString out = QString(check::verdictName(o.verdict)).toUpper();
  if (!o.reason.empty()) out += "\n" + text(o.reason);
  return out;
}

// The page being filled: its painter, and how far down the next thing goes.
class Pages {
 public:
  Pages(QPdfWriter& writer, QPainter& painter) : writer_(writer), p_(painter) {
    // The writer has no margins of its own, so the viewport is the whole sheet and the margins
    // come off here. bottom_ lies 6 mm above the lower margin, at 276 mm on A4, and the page
    // number is drawn below it.
    const QRect page = p_.viewport();
    width_ = page.width() - 2 * mm(kMarginMm);
    bottom_ = page.height() - mm(kMarginMm) - mm(6);
    y_ = mm(kMarginMm);
    footer();
  }
  QPainter& painter() { return p_; }
  double left() const { return mm(kMarginMm); }
  double width() const { return width_; }
  double y() const { return y_; }
  void advance(double h) { y_ += h; }
  // True when a new page was begun for `h` more.
  bool room(double h) {
    // Begins at most one new page, however large h is. The caller must repeat whatever belongs at
    // the top of a page when this returns true.
    if (y_ + h <= bottom_) return false;
    writer_.newPage();
    y_ = mm(kMarginMm);
    ++page_;
    footer();
    return true;
  }

 private:
  void footer() {
    // A page can begin in the middle of another part's drawing, so the font set for the page
    // number must not stay behind.
    p_.save();
    p_.setFont(QFont(kFontFamily, 7));
    p_.drawText(QRectF(left(), bottom_ + mm(2), width_, mm(5)), Qt::AlignRight | Qt::AlignVCenter,
                QString("page %1").arg(page_));
    p_.restore();
  }
  QPdfWriter& writer_;
  QPainter& p_;
  double width_ = 0, bottom_ = 0, y_ = 0;
  int page_ = 1;
};

void drawHeading(Pages& pages, const check::RunInfo& info, int mode) {
  QPainter& p = pages.painter();
  QFont big(kFontFamily, 15, QFont::Bold);
  p.setFont(big);
  const QString title = text(info.title.empty() ? "Check of a radio" : info.title);
  // The title is measured before it is drawn, so one that wraps to several lines pushes the rows
  // below it down.
  QRectF box = p.boundingRect(QRectF(pages.left(), pages.y(), pages.width(), mm(40)), Qt::TextWordWrap, title);
  p.drawText(box, Qt::TextWordWrap, title);
  pages.advance(box.height() + mm(3));
  p.setFont(QFont(kFontFamily, 9));
  const auto when = [](const std::optional<decode::WallMicros>& t) {
    return t ? text(decode::isoLocalTime(*t)).replace('T', ' ') : QString("\u2014");
  };
  const std::array<std::pair<QString, QString>, 7> rows = {{
      {"Date and time", when(info.started) + "  to  " + when(info.ended)},
      {"Operator", text(info.operatorName)},
      {"Radio", text(info.radio)},
      {"Plan", text(info.plan) + QString(" (console mode %1)").arg(mode)},
      {"Console version", text(info.version)},
      {"Sound output", text(info.sink)},
      {"Sound input", text(info.source)},
  }};
  for (const auto& [label, value] : rows) {
    // Labels take 38 mm and the value wraps in the rest. A row takes at least 4.5 mm, so an empty
    // value still leaves its label a line.
    const QRectF valueArea(pages.left() + mm(38), pages.y(), pages.width() - mm(38), mm(30));
    const QRectF valueBox = p.boundingRect(valueArea, Qt::TextWordWrap, value);
    p.drawText(QRectF(pages.left(), pages.y(), mm(38), valueBox.height()), Qt::AlignLeft, label + ":");
    p.drawText(valueBox, Qt::TextWordWrap, value);
    pages.advance(std::max(valueBox.height(), mm(4)) + mm(0.5));
  }
  pages.advance(mm(3));
}

// One row of cells; the picture (if any) goes in the last column.
struct Row {
  // The last column's text only in the heading; below it, the picture.
  std::array<QString, 6> cells;
  // Not owned: the record, like the samples below, must outlive the row.
  const decode::Record* picture = nullptr;
  std::span<const std::int16_t> samples;
  bool heading = false;
};

// Measures with the painter's current font, so the caller sets the font the row will be drawn in
// first. With a picture the row is at least 14 + 2 * 1 = 16 mm high.
double rowHeight(QPainter& p, const Row& row) {
  double h = row.picture ? mm(kPictureHeightMm) : 0;
  for (std::size_t c = 0; c < row.cells.size(); ++c) {
    const QRectF area(0, 0, mm(kColumnMm[c] - 2 * kPaddingMm), mm(200));
    h = std::max(h, p.boundingRect(area, Qt::TextWordWrap, row.cells[c]).height());
  }
  return h + 2 * mm(kPaddingMm);
}

void drawRow(Pages& pages, const Row& row, double h) {
  QPainter& p = pages.painter();
  double x = pages.left();
  const double y = pages.y();
  // The shading goes first, or it would cover the text.
  if (row.heading) p.fillRect(QRectF(x, y, pages.width(), h), QColor(230, 230, 230));
  for (std::size_t c = 0; c < kColumnMm.size(); ++c) {
    const QRectF cell(x, y, mm(kColumnMm[c]), h);
    if (c + 1 < kColumnMm.size() || !row.picture)
      p.drawText(cell.adjusted(mm(kPaddingMm), mm(kPaddingMm), -mm(kPaddingMm), -mm(kPaddingMm)), Qt::TextWordWrap,
                 row.cells[c]);
    else
      drawCallPicture(p, cell.adjusted(mm(kPaddingMm), mm(kPaddingMm), -mm(kPaddingMm), -mm(kPaddingMm)), *row.picture,
                      row.samples);
    p.setPen(QPen(Qt::black, mm(0.15)));
    p.drawRect(cell);
    x += mm(kColumnMm[c]);
  }
  pages.advance(h);
}

// The recording's samples the picture of a record shows; empty when the
// recording does not reach them.
std::span<const std::int16_t> pictureSamples(const decode::Record& r, const std::vector<std::int16_t>& recording) {
  if (!r.recordingAt || recording.empty()) return {};
  const PictureAxes axes = pictureAxes(r);
  // Rounded down to a whole sample. A call 0.1 s into the recording would start its picture at
  // -0.05 s, sample -1103, and so gets no samples; drawCallPicture() then draws the tone track.
  const auto first = std::int64_t(std::floor(pictureFirstSecond(r, axes) * kSampleRate));
  const auto count = std::int64_t(std::ceil(axes.seconds * kSampleRate));
  if (first < 0 || first + count > std::int64_t(recording.size())) return {};
  return std::span<const std::int16_t>(recording).subspan(std::size_t(first), std::size_t(count));
}

void drawTable(Pages& pages, const check::Plan& plan, const StepsSoFar& steps,
               const std::vector<std::int16_t>& recording) {
  QPainter& p = pages.painter();
  Row heading;
  heading.cells = {"No.", "Step", "Measured", "Limits", "Verdict", "Received call"};
  heading.heading = true;
  p.setFont(QFont(kFontFamily, 8, QFont::Bold));
  // Measured once in the bold font and used again for the heading on later pages.
  const double headingHeight = rowHeight(p, heading);
  drawRow(pages, heading, headingHeight);
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const check::Step& s = plan.steps[i];
    // A step without an outcome gets a default one, so the table still shows every step of the
    // plan.
    const check::StepOutcome o = i < steps.size() && steps[i] ? *steps[i] : check::StepOutcome{};
    Row row;
    row.cells = {QString::number(i + 1), text(stepTitle(s)), text(measuredText(s, o)),
                 text(limitsText(s)),    verdictWords(o),    QString()};
    if (s.kind == check::StepKind::Expect && o.record) {
      // o is a local copy declared before row, so it outlives the pointer taken here.
      row.picture = &*o.record;
      row.samples = pictureSamples(*o.record, recording);
    }
    p.setFont(QFont(kFontFamily, 8));
    const double h = rowHeight(p, row);
    // A row is never split: when it does not fit, it moves to a new page under a repeated heading.
    // The regular font is then set again, because h was measured with it.
    if (pages.room(h)) {
      p.setFont(QFont(kFontFamily, 8, QFont::Bold));
      drawRow(pages, heading, headingHeight);
      p.setFont(QFont(kFontFamily, 8));
    }
    drawRow(pages, row, h);
  }
  pages.advance(mm(5));
}

void drawEnd(Pages& pages, const check::RunInfo& info, const StepsSoFar& steps, std::size_t stepCount) {
  QPainter& p = pages.painter();
  // Takes in every step of the plan, with a default outcome for those that have none, so the
  // verdict does not rest only on the steps that ran.
  std::vector<check::StepOutcome> all;
  for (std::size_t i = 0; i < stepCount; ++i)
    all.push_back(i < steps.size() && steps[i] ? *steps[i] : check::StepOutcome{});
  const check::Verdict verdict = check::overallVerdict(all);
  // Asks for the whole closing part at once, so the verdict and the signing lines stay on one
  // page. The result is not needed, as there is no heading to repeat.
  pages.room(mm(40));
  p.setFont(QFont(kFontFamily, 12, QFont::Bold));
  QString words = QString("Overall verdict: %1").arg(QString(check::verdictName(verdict)).toUpper());
  if (info.stopped) words += " (the run was stopped)";
  p.drawText(QRectF(pages.left(), pages.y(), pages.width(), mm(8)), Qt::AlignLeft | Qt::AlignVCenter, words);
  // The verdict's box is 8 mm high, so 10 mm remain above the lines; the labels take the lower 5
  // mm of that.
  pages.advance(mm(18));
  p.setFont(QFont(kFontFamily, 9));
  p.setPen(QPen(Qt::black, mm(0.2)));
  const double half = pages.width() / 2;
  for (int c = 0; c < 2; ++c) {
    // Each half is 90 mm wide: the label takes the first 25 mm, and the line runs from there to 82
    // mm.
    const double x = pages.left() + c * half;
    p.drawLine(QPointF(x + mm(25), pages.y()), QPointF(x + half - mm(8), pages.y()));
    p.drawText(QRectF(x, pages.y() - mm(5), mm(25), mm(5)), Qt::AlignLeft | Qt::AlignBottom,
               c == 0 ? "Operator:" : "Date:");
  }
  p.drawText(QRectF(pages.left() + mm(25), pages.y() + mm(0.5), half, mm(5)), Qt::AlignLeft | Qt::AlignTop,
             text(info.operatorName));
}

}  // namespace

std::string reportPdf(const check::Plan& plan, const check::RunInfo& info, const StepsSoFar& steps,
                      const std::vector<std::int16_t>& recording) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    // The inner block ends the painter, then the writer, before the buffer is read, since the
    // closing part of a PDF is written only when painting ends.
    QPdfWriter writer(&buffer);
    // Page layout and resolution are set before the painter begins, because Pages takes its
    // measures from the painter's viewport.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    writer.setResolution(kDpi);
    writer.setTitle(QString::fromStdString(info.title));
    writer.setCreator("zant");
    QPainter painter(&writer);
    // An empty string tells the caller that painting could not begin.
    if (!painter.isActive()) return {};
    Pages pages(writer, painter);
    drawHeading(pages, info, plan.mode);
    drawTable(pages, plan, steps, recording);
    drawEnd(pages, info, steps, plan.steps.size());
  }
  return buffer.data().toStdString();
}

}  // namespace zant::report
