/*
 * Turns a plan, its run data and the outcomes so far into the text of the JSON and CSV reports,
 * without touching the disk. Both forms walk the plan's steps by index and look up the outcome at
 * the same index, so the list of outcomes may be shorter than the plan. They part where an outcome
 * is missing: the JSON leaves the step out, while the CSV gives it a row made from a default
 * outcome.
 */
#include "report/ReportTables.h"

#include "decode/CsvWriter.h"
#include "report/StepText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace zant::report {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The pattern must take exactly one double. %g keeps six significant digits and drops trailing
// zeros, so 30.0 gives 30 and 0.5 gives 0.5; text beyond 63 characters would be cut.
std::string figure(const char* pattern, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, v);
  return buffer;
}

// Stays empty for kinds that are neither wait nor expect, which stepObject takes as the sign to
// leave the limits key out.
QJsonObject limits(const check::Step& step) {
  QJsonObject out;
  if (step.kind == check::StepKind::Wait) out["wait"] = step.waitS;
  if (step.kind != check::StepKind::Expect) return out;
  out["within"] = step.withinS;
  out["hz_tolerance"] = step.hzTolerancePct;
  out["ms_tolerance"] = step.msTolerancePct;
  if (step.levelMinDbfs) out["level_min"] = *step.levelMinDbfs;
  return out;
}

QJsonObject stepObject(std::size_t index, const check::Step& step, const check::StepOutcome& o) {
  QJsonObject out;
  // Steps count from 0 in the code and from 1 in the report: index 0 is written as 1.
  out["index"] = qint64(index + 1);
  out["kind"] = check::stepKindName(step.kind);
  out["text"] = text(step.text);
  if (step.line > 0) out["line"] = step.line;
  const QJsonObject l = limits(step);
  if (!l.isEmpty()) out["limits"] = l;
  out["verdict"] = check::verdictName(o.verdict);
  out["reason"] = text(o.reason);
  // Tests that an answer exists, not what it was: a no is written as false, and only an unanswered
  // step lacks the key.
  if (o.answer) out["answer"] = *o.answer;
  // The recogniser's own JSON of the record, as zant-decode and the
  // journal write it.
  if (o.record) out["record"] = QJsonDocument::fromJson(QByteArray::fromStdString(decode::toJson(*o.record))).object();
  if (o.started) out["started"] = text(decode::isoLocalTime(*o.started));
  if (o.ended) out["ended"] = text(decode::isoLocalTime(*o.ended));
  if (o.recordingStartS) out["recording_start_s"] = *o.recordingStartS;
  if (o.recordingEndS) out["recording_end_s"] = *o.recordingEndS;
  return out;
}

}  // namespace

std::string reportJson(const check::Plan& plan, const check::RunInfo& info, const StepsSoFar& steps, bool finished) {
  QJsonObject out;
  out["title"] = text(info.title);
  out["plan"] = text(info.plan);
  out["mode"] = plan.mode;
  out["operator"] = text(info.operatorName);
  out["radio"] = text(info.radio);
  out["version"] = text(info.version);
  out["sink"] = text(info.sink);
  out["source"] = text(info.source);
  if (info.started) out["started"] = text(decode::isoLocalTime(*info.started));
  if (info.ended) out["ended"] = text(decode::isoLocalTime(*info.ended));
  out["stopped"] = info.stopped;
  out["step_count"] = qint64(plan.steps.size());
  QJsonArray done;
  // The overall verdict is taken over the whole plan, with default outcomes standing in for steps
  // not done, whereas done lists only real ones. With 3 steps and 1 outcome, all holds 3 entries,
  // done holds 1 and step_count says 3.
  std::vector<check::StepOutcome> all;
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const bool has = i < steps.size() && steps[i];
    all.push_back(has ? *steps[i] : check::StepOutcome{});
    if (has) done.append(stepObject(i, plan.steps[i], *steps[i]));
  }
  out["verdict"] =
      finished ? check::verdictName(check::overallVerdict(all)) : check::verdictName(check::Verdict::Running);
  out["steps"] = done;
  return QJsonDocument(out).toJson(QJsonDocument::Indented).toStdString();
}

// The order here must match the row built in reportCsv, field by field. The prefix keeps the
// record's columns apart from the report's own.
std::vector<std::string> reportCsvColumns() {
  std::vector<std::string> out = {"index",
                                  "kind",
                                  "text",
                                  "verdict",
                                  "reason",
                                  "answer",
                                  "within",
                                  "hz_tolerance",
                                  "ms_tolerance",
                                  "level_min",
                                  "started",
                                  "ended",
                                  "recording_start_s",
                                  "recording_end_s"};
  for (const std::string& c : decode::csvColumns()) out.push_back("record_" + c);
  return out;
}

std::string reportCsv(const check::Plan& plan, const StepsSoFar& steps) {
  decode::CsvWriter csv;
  csv.addRow(reportCsvColumns());
  const std::size_t recordColumns = decode::csvColumns().size();
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    const check::Step& s = plan.steps[i];
    const check::StepOutcome o = i < steps.size() && steps[i] ? *steps[i] : check::StepOutcome{};
    // Limits are filled in for expect steps only; a wait's length has no column of its own.
    const bool expect = s.kind == check::StepKind::Expect;
    std::vector<std::string> row = {std::to_string(i + 1),
                                    check::stepKindName(s.kind),
                                    s.text,
                                    check::verdictName(o.verdict),
                                    o.reason,
                                    answerText(o),
                                    expect ? figure("%g", s.withinS) : "",
                                    expect ? figure("%g", s.hzTolerancePct) : "",
                                    expect ? figure("%g", s.msTolerancePct) : "",
                                    expect && s.levelMinDbfs ? figure("%g", *s.levelMinDbfs) : "",
                                    o.started ? decode::isoLocalTime(*o.started) : "",
                                    o.ended ? decode::isoLocalTime(*o.ended) : "",
                                    o.recordingStartS ? figure("%.4f", *o.recordingStartS) : "",
                                    o.recordingEndS ? figure("%.4f", *o.recordingEndS) : ""};
    if (o.record) {
      const std::vector<std::string> fields = decode::csvFields(*o.record);
      row.insert(row.end(), fields.begin(), fields.end());
    } else {
      // Pads with as many blanks as there are record columns, so that the row stays as wide as the
      // header.
      row.insert(row.end(), recordColumns, std::string());
    }
    csv.addRow(row);
  }
  return csv.text();
}

}  // namespace zant::report
