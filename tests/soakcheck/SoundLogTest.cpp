// The sound log the soak's check reads: every kind of event reads back from
// its line as it was recorded, and a session writes what the two recording
// threads record, each in its own order, and nothing once it has ended.
#include "audio/SoundLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using zant::sound::SoundEvent;
using zant::sound::SoundEventKind;
using zant::sound::SoundLog;

// Compares the whole event, not only the fields its kind writes, so a parser that drops a field,
// or fills in one absent from the line, is caught. A field added to SoundEvent stays untested
// until it is compared here too.
bool sameFields(const SoundEvent& a, const SoundEvent& b) {
  return a.kind == b.kind && a.usec == b.usec && a.id == b.id && a.pos == b.pos && a.block == b.block && a.n == b.n &&
         a.bytes == b.bytes && a.hz == b.hz && a.hz2 == b.hz2 && a.blocks == b.blocks &&
         a.switchBlock == b.switchBlock && a.mix == b.mix && a.amp == b.amp && a.rc == b.rc && a.count == b.count;
}

TEST(SoundEventLine, EveryKindReadsBackAsWritten) {
  // Fields left out here keep their defaults and must come back as such; the negative pos and rc
  // check that a sign survives.
  const std::vector<SoundEvent> events = {
      {.kind = SoundEventKind::ToneReset, .usec = 1, .id = 7},
      {.kind = SoundEventKind::ToneStart,
       .usec = 12345678,
       .id = 7,
       .pos = 4412,
       .hz = 2227,
       .hz2 = 2295,
       .blocks = 4,
       .switchBlock = 2,
       .mix = 0},
      {.kind = SoundEventKind::ToneStart,
       .usec = 2,
       .id = 8,
       .pos = -1,
       .hz = 1400,
       .hz2 = 1400,
       .blocks = 80,
       .mix = 1},
      {.kind = SoundEventKind::ToneBlock, .usec = 3, .id = 7, .pos = 6618, .block = 1, .n = 1103, .hz = 2227, .rc = -3},
      {.kind = SoundEventKind::ToneRelease, .usec = 4, .id = 7, .pos = 13332},
      {.kind = SoundEventKind::PilotGenOn, .usec = 5, .id = 2, .hz = 3300, .amp = 20000},
      {.kind = SoundEventKind::PilotGenBlock, .usec = 6, .id = 2, .block = 41},
      {.kind = SoundEventKind::PilotGenOff, .usec = 7, .id = 2},
      {.kind = SoundEventKind::PilotOpen, .usec = 8, .id = 3},
      {.kind = SoundEventKind::PilotBlock, .usec = 9, .id = 3, .pos = 2048, .bytes = 2048},
      {.kind = SoundEventKind::PilotPlay, .usec = 10, .id = 3, .pos = 14336},
      {.kind = SoundEventKind::PilotEnd, .usec = 11, .id = 3, .pos = 20480},
      {.kind = SoundEventKind::PilotOff, .usec = 12, .id = 3},
      {.kind = SoundEventKind::PilotClose, .usec = 13, .id = 3, .pos = 20480},
      {.kind = SoundEventKind::Lost, .usec = 14, .count = 5},
  };
  for (const SoundEvent& e : events) {
    const std::string line = zant::sound::formatSoundEvent(e);
    const auto back = zant::sound::parseSoundEvent(line);
    ASSERT_TRUE(back.has_value()) << line;
    EXPECT_TRUE(sameFields(e, *back)) << line << " reads back as " << zant::sound::formatSoundEvent(*back);
  }
  // The round trip alone would still pass if writer and parser changed together, so one line is
  // pinned as text: 12345678 µs is written as 12.345678 seconds.
  EXPECT_EQ(zant::sound::formatSoundEvent(events[1]),
            "12.345678 tone-start seq=7 hz=2227 hz2=2295 blocks=4 switch=2 mix=0 pos=4412");
  // Each line breaks one thing: no text, no kind, no field, an empty value, trailing text, another
  // field's key, a time that is no number, an unknown kind.
  for (const char* bad : {"", "1.0", "1.0 tone-reset", "1.0 tone-reset seq=", "1.0 tone-reset seq=1 more",
                          "1.0 tone-reset id=1", "x tone-reset seq=1", "1.0 nothing seq=1"})
    EXPECT_FALSE(zant::sound::parseSoundEvent(bad).has_value()) << bad;
}

TEST(SoundLogSession, WritesWhatBothThreadsRecordInTheirOrder) {
  EXPECT_FALSE(SoundLog::on());
  // The process id keeps test programs running at the same time out of each other's file.
  const std::string path = testing::TempDir() + "sound-log-" + std::to_string(getpid()) + ".log";
  constexpr int kEach = 3000;
  {
    // The session ends with this block, so the file is read back only afterwards.
    auto session = SoundLog::start(path.c_str());
    ASSERT_TRUE(session);
    ASSERT_TRUE(SoundLog::on());
    EXPECT_FALSE(SoundLog::start(path.c_str())) << "one session at a time";
    // Each thread records under its own Thread value while the other may be running, and i numbers
    // its events so their order can be checked.
    std::thread producer([] {
      for (int i = 0; i < kEach; ++i)
        SoundLog::record(SoundLog::Thread::PilotProducer, {.kind = SoundEventKind::PilotGenBlock, .id = 1, .block = i});
    });
    for (int i = 0; i < kEach; ++i)
      SoundLog::record(SoundLog::Thread::UserInterface, {.kind = SoundEventKind::ToneReset, .id = i});
    // Joined inside the block, so that every record is made before the session ends.
    producer.join();
  }
  EXPECT_FALSE(SoundLog::on());
  std::ifstream in(path);
  std::vector<std::int64_t> resets, blocks;
  // The two threads' lines may interleave in any way, so they are split by kind and only the order
  // within each list is checked.
  for (std::string line; std::getline(in, line);) {
    const auto e = zant::sound::parseSoundEvent(line);
    ASSERT_TRUE(e.has_value()) << line;
    (e->kind == SoundEventKind::ToneReset ? resets : blocks)
        .push_back(e->kind == SoundEventKind::ToneReset ? e->id : e->block);
  }
  std::remove(path.c_str());
  // The loop below indexes both lists up to kEach, so a short one must stop the test first.
  ASSERT_EQ(resets.size(), std::size_t(kEach));
  ASSERT_EQ(blocks.size(), std::size_t(kEach));
  for (int i = 0; i < kEach; ++i) {
    // With the count right, value i at place i rules out a lost, repeated or swapped event.
    EXPECT_EQ(resets[std::size_t(i)], i);
    EXPECT_EQ(blocks[std::size_t(i)], i);
  }
}

}  // namespace
