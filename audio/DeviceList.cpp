/*
 * Asks the sound server for its sinks and sources in two queries and joins the replies into one
 * answer. request() clears the gathered state and starts both; the replies add entries on the
 * sound thread, and listEnded() runs the callback once both have ended. The main-loop lock guards
 * that state throughout. listNow() wraps the same path in a bounded wait, while the text and
 * lookup helpers work on finished lists.
 */
#include "audio/DeviceList.h"

#include "audio/PulseContext.h"
#include "audio/Result.h"

#include <algorithm>

namespace zant::sound {

namespace {

// The pointer refers into the list itself, so it lasts only until that list changes or goes; null
// when no name matches.
const SoundDevice* findIn(const std::vector<SoundDevice>& list, const std::string& name) {
  const auto it = std::find_if(list.begin(), list.end(), [&](const SoundDevice& d) { return d.name == name; });
  return it == list.end() ? nullptr : &*it;
}

// Building a std::string from a null pointer is undefined, so a missing text becomes an empty one.
std::string text(const char* s) { return s ? s : ""; }

}  // namespace

const SoundDevice* SoundDevices::findSink(const std::string& name) const { return findIn(sinks, name); }
const SoundDevice* SoundDevices::findSource(const std::string& name) const { return findIn(sources, name); }

std::string deviceListText(const SoundDevices& devices) {
  std::string out = "outputs (--sink):\n";
  for (const SoundDevice& d : devices.sinks) out += "  " + d.name + "  (" + d.description + ")\n";
  if (devices.sinks.empty()) out += "  (none)\n";
  out += "inputs (--source):\n";
  for (const SoundDevice& d : devices.sources) {
    out += "  " + d.name + "  (" + d.description;
    if (!d.monitorOf.empty()) out += "; records output " + d.monitorOf;
    out += ")\n";
  }
  if (devices.sources.empty()) out += "  (none)\n";
  return out;
}

DeviceList::DeviceList(Listed listed) : listed_(std::move(listed)) { PulseContext::instance(); }

DeviceList::~DeviceList() {
  LoopLock lock;
  cancel();
}

void DeviceList::cancel() {
  for (pa_operation** op : {&sinkOp_, &sourceOp_}) {
    if (!*op) continue;
    pa_operation_cancel(*op);
    pa_operation_unref(*op);
    *op = nullptr;
  }
}

int DeviceList::request() {
  PulseContext& pc = PulseContext::instance();
  LoopLock lock;
  cancel();
  if (!pc.context() || pa_context_get_state(pc.context()) != PA_CONTEXT_READY) return kNotOpen;
  // Replies run under the lock held here, so none is counted before the counters are reset and
  // both operations stored.
  gathered_ = {};
  ended_ = 0;
  failure_ = kOk;
  sinkOp_ = pa_context_get_sink_info_list(pc.context(), &DeviceList::onSink, this);
  sourceOp_ = sinkOp_ ? pa_context_get_source_info_list(pc.context(), &DeviceList::onSource, this) : nullptr;
  if (!sinkOp_ || !sourceOp_) {
    const int err = pa_context_errno(pc.context());
    cancel();
    return err ? err : PA_ERR_UNKNOWN;
  }
  return kOk;
}

// Runs once per sink with eol 0, then a last time with eol nonzero and no entry.
void DeviceList::onSink(pa_context*, const pa_sink_info* info, int eol, void* self) {
  auto* me = static_cast<DeviceList*>(self);
  if (eol == 0 && info) me->gathered_.sinks.push_back({text(info->name), text(info->description), {}});
  if (eol != 0) me->listEnded(eol);
}

void DeviceList::onSource(pa_context*, const pa_source_info* info, int eol, void* self) {
  auto* me = static_cast<DeviceList*>(self);
  if (eol == 0 && info)
    me->gathered_.sources.push_back(
        {text(info->name), text(info->description),
         info->monitor_of_sink != PA_INVALID_INDEX ? text(info->monitor_of_sink_name) : std::string()});
  if (eol != 0) me->listEnded(eol);
}

// One list ended (eol > 0) or failed (eol < 0); after both, the answer.
void DeviceList::listEnded(int eol) {
  // The first failure is kept; the other list is still awaited, so one answer covers both.
  if (eol < 0 && failure_ == kOk) {
    const int err = pa_context_errno(PulseContext::instance().context());
    failure_ = err ? err : PA_ERR_UNKNOWN;
  }
  if (++ended_ < 2) return;
  for (pa_operation** op : {&sinkOp_, &sourceOp_}) {
    if (*op) pa_operation_unref(*op);
    *op = nullptr;
  }
  if (listed_) listed_(failure_, gathered_);
  PulseContext::instance().signal();
}

int DeviceList::listNow(SoundDevices* devices) {
  PulseContext& pc = PulseContext::instance();
  if (const int rc = pc.connect(); rc != kOk) return rc;
  bool answered = false;
  int result = kOk;
  // The callback writes to locals by reference: list is declared after them, so it is destroyed
  // first, and its destructor cancels a request that timed out.
  DeviceList list([&](int rc, const SoundDevices& found) {
    answered = true;
    result = rc;
    *devices = found;
  });
  if (const int rc = list.request(); rc != kOk) return rc;
  LoopLock lock;
  if (!pc.waitUntil([&answered] { return answered; }, kAnswerTimeoutMs)) return kTimeout;
  return result;
}

}  // namespace zant::sound
