// Devices chosen by name, against a null sink of its own loaded on the
// private server (and unloaded again): the devices dialog lists the
// server's outputs and inputs by description, says which input records
// which output, follows a device being added and removed while it is open,
// and saves the choice; the capture on a named input that is unloaded
// hands nothing on until it is loaded again, and the journal says both.
#include "audio/PulseContext.h"
#include "console/CallRecords.h"
#include "console/DeviceChoice.h"
#include "console/DevicesDialog.h"
#include "console/JournalWindow.h"
#include "console/Options.h"
#include "monitor/ALAudioIn.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace zant::test {
namespace {

using namespace std::chrono_literals;

// A null sink loaded on the private server for one test and unloaded at its
// end, whatever happens. Through the console's own connection, not pactl:
// a child process forked beside the sound thread blinds the thread
// sanitizer to the hand-overs that follow.
class ExtraSink {
 public:
  ExtraSink(std::string name, std::string description) : name_(std::move(name)), description_(std::move(description)) {
    load();
  }
  ~ExtraSink() { unload(); }
  void load() {
    const std::string arguments = "sink_name=" + name_ + " rate=22050 channels=1 format=s16le norewinds=1 " +
                                  "sink_properties=device.description=" + description_;
    module_ = PA_INVALID_INDEX;
    run([&](pa_context* c, Answer* a) {
      return pa_context_load_module(c, "module-null-sink", arguments.c_str(), &ExtraSink::onLoaded, a);
    });
  }
  void unload() {
    if (module_ == PA_INVALID_INDEX) return;
    const std::uint32_t module = module_;
    module_ = PA_INVALID_INDEX;
    run([&](pa_context* c, Answer* a) { return pa_context_unload_module(c, module, &ExtraSink::onUnloaded, a); });
  }
  bool loaded() const { return module_ != PA_INVALID_INDEX; }

 private:
  struct Answer {
    bool done = false;
    ExtraSink* sink = nullptr;
  };
  static void onLoaded(pa_context*, std::uint32_t index, void* answer) {
    auto* a = static_cast<Answer*>(answer);
    a->sink->module_ = index;
    a->done = true;
    sound::PulseContext::instance().signal();
  }
  static void onUnloaded(pa_context*, int, void* answer) {
    static_cast<Answer*>(answer)->done = true;
    sound::PulseContext::instance().signal();
  }
  // Asks the server and waits for its answer, at most five seconds.
  void run(const std::function<pa_operation*(pa_context*, Answer*)>& ask) {
    sound::PulseContext& pc = sound::PulseContext::instance();
    ASSERT_EQ(pc.connect(), 0) << "private sound server not reachable";
    sound::LoopLock lock;
    Answer answer{false, this};
    pa_operation* op = ask(pc.context(), &answer);
    ASSERT_NE(op, nullptr) << pa_strerror(pa_context_errno(pc.context()));
    if (!pc.waitUntil([&] { return answer.done; }, 5000)) pa_operation_cancel(op);
    pa_operation_unref(op);
  }

  std::string name_;
  std::string description_;
  std::uint32_t module_ = PA_INVALID_INDEX;
};

// The row of the list whose device has this name, or -1.
int rowOf(const QListWidget& list, const QString& name) {
  for (int i = 0; i < list.count(); ++i)
    if (list.item(i)->data(Qt::UserRole).toString() == name) return i;
  return -1;
}

// How many colours the widget shows where it is drawn: a list with its rows
// of text has many, an empty one a few.
int colours(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  QSet<QRgb> seen;
  for (int y = 0; y < image.height(); y += 1)
    for (int x = 0; x < image.width(); x += 1) seen.insert(image.pixel(x, y));
  return int(seen.size());
}

TEST(DevicesDialog, ListsTheServersDevicesAndFollowsOneAddedAndRemoved) {
  // The dialog saves into a settings folder of this test's own.
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  const DeviceChoice before = rememberedDevices();
  ASSERT_EQ(sound::PulseContext::instance().connect(), 0);
  DevicesDialog dialog;
  dialog.show();
  ASSERT_TRUE(waitUntil([&] { return dialog.listings() >= 1; }, 5s, Events::Run)) << "no list from the server";
  // The default first, then the private server's sink and its monitor
  // (their descriptions are the server's own).
  EXPECT_EQ(dialog.outputs()->item(0)->data(Qt::UserRole).toString(), QString());
  EXPECT_EQ(dialog.inputs()->item(0)->data(Qt::UserRole).toString(), QString());
  EXPECT_GE(rowOf(*dialog.outputs(), "zant_sink"), 1);
  EXPECT_GE(rowOf(*dialog.inputs(), "zant_sink.monitor"), 1);

  // A device that comes while the dialog is open shows up, and goes again.
  {
    ExtraSink extra("zant_dialog_card", "Radio-card");
    ASSERT_TRUE(extra.loaded());
    ASSERT_TRUE(waitUntil([&] { return rowOf(*dialog.inputs(), "zant_dialog_card.monitor") >= 0; }, 5s, Events::Run))
        << "the added device is not listed";
    const int added = rowOf(*dialog.outputs(), "zant_dialog_card");
    ASSERT_GE(added, 0);
    EXPECT_EQ(dialog.outputs()->item(added)->text(), "Radio-card");
    // Its monitor says which output it records.
    const int monitor = rowOf(*dialog.inputs(), "zant_dialog_card.monitor");
    EXPECT_TRUE(dialog.inputs()->item(monitor)->text().endsWith("звук выхода «Radio-card»"))
        << dialog.inputs()->item(monitor)->text().toStdString();
    const int emptyColours = [&] {
      QListWidget empty;
      empty.resize(dialog.outputs()->size());
      return colours(empty);
    }();
    EXPECT_GT(colours(*dialog.outputs()), emptyColours + 4) << "the outputs' rows are not drawn";
    // Chosen and saved: the next start finds it.
    dialog.outputs()->setCurrentRow(added);
    dialog.inputs()->setCurrentRow(monitor);
    dialog.save();
    EXPECT_EQ(rememberedDevices(), (DeviceChoice{"zant_dialog_card", "zant_dialog_card.monitor"}));
  }
  // Gone from the server: the choice stays, marked as missing.
  ASSERT_TRUE(waitUntil(
      [&] {
        const int row = rowOf(*dialog.outputs(), "zant_dialog_card");
        return row >= 0 && dialog.outputs()->item(row)->text().contains("нет на сервере");
      },
      5s, Events::Run))
      << "the removed device is not marked";
  EXPECT_EQ(dialog.selected(), (DeviceChoice{"zant_dialog_card", "zant_dialog_card.monitor"}));
  rememberDevices(before);
}

TEST(NamedInput, UnloadedPausesTheCaptureAndLoadedAgainResumesItWithJournalLines) {
  ExtraSink input("zant_input_card", "Input-card");
  ASSERT_TRUE(input.loaded());
  sound::PulseContext::instance().chooseDevices({}, "zant_input_card.monitor");
  struct Restore {
    ~Restore() { sound::PulseContext::instance().chooseDevices({}, {}); }
  } restore;
  TALAudioIn capture;
  ConsoleOptions options;
  options.journal = true;
  CallRecords calls(options, capture);
  JournalWindow* journal = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* j = qobject_cast<JournalWindow*>(w)) journal = j;
  ASSERT_NE(journal, nullptr);
  capture.Start();
  ASSERT_TRUE(waitUntil([&] { return capture.blocksHandedOn() >= 3; }, 5s)) << "no capture from the named input";

  input.unload();
  ASSERT_TRUE(waitUntil([&] { return capture.inputAway(); }, 5s)) << "the capture did not see its input go";
  const std::uint64_t atGone = capture.blocksHandedOn();
  ASSERT_TRUE(waitUntil([&] { return journal->inputLine()->text().contains("is gone"); }, 5s, Events::Run));
  EXPECT_TRUE(journal->inputLine()->text().contains("zant_input_card.monitor"));
  // The default input (the private server's monitor) runs on meanwhile:
  // nothing of it may reach the capture.
  EXPECT_EQ(capture.blocksHandedOn(), atGone);

  input.load();
  ASSERT_TRUE(input.loaded());
  ASSERT_TRUE(waitUntil([&] { return !capture.inputAway(); }, 5s)) << "the capture did not resume";
  ASSERT_TRUE(waitUntil([&] { return journal->inputLine()->text().contains("is back"); }, 5s, Events::Run));
  EXPECT_TRUE(waitUntil([&] { return capture.blocksHandedOn() >= atGone + 3; }, 5s)) << "no blocks after the return";
  capture.Stop();
}

}  // namespace
}  // namespace zant::test
