// Writes what each button of the console sends in each mode and what the
// status display then shows, read from the console itself: its tone plan,
// its sequences, its status texts and the captions of its window. The README
// and the manual page carry this text, so they cannot drift from the code.
//   console_tables --markdown               the README's tables
//   console_tables --man TEMPLATE OUTPUT    the manual page, its console-tables line replaced
#include "console/StatusText.h"
#include "console/Unit4.h"
#include "controls/FreeButton.h"
#include "plan/Sequences.h"

#include <QApplication>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using zant::ToneSequence;

// The first column names the channel or button, the others follow the mode numbers. A row must not
// be longer than head, since roffList() looks up head by a row's cell index.
struct Table {
  std::vector<std::string> head;
  std::vector<std::vector<std::string>> rows;
};

std::string ms(int blocks) {
  const double v = blocks * double(zant::Audio::kBlockSamples) * 1000.0 / zant::kSampleRate;
  return std::to_string(long(std::lround(v))) + " ms";
}

std::string seconds(int blocks) {
  const double v = blocks * double(zant::Audio::kBlockSamples) / zant::kSampleRate;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f s", v);
  return buf;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// One tone, or two tones one after the other, with their lengths.
std::string sends(const ToneSequence& s) {
  std::string out;
  // A negative switchBlock marks a single tone, timed over the whole sequence. Otherwise one
  // length, that of the first part, is given for both tones.
  if (s.switchBlock < 0) {
    out = std::to_string(s.firstHz) + " Hz for " + seconds(s.blocks);
  } else {
    out =
        std::to_string(s.firstHz) + " Hz then " + std::to_string(s.secondHz) + " Hz, " + ms(s.firstBlocks()) + " each";
  }
  if (s.pilotMix) out += ", 3300 Hz mixed in";
  return out;
}

std::string caption(zant::TForm1& form, int button) { return form.FreeButton(button)->Caption().toStdString(); }

Table channelTable(zant::TForm1& form) {
  Table t;
  t.head = {"Channel"};
  for (int m = 0; m < zant::kModeCount; ++m) t.head.push_back(caption(form, zant::button::mode(m)));
  for (int n = 1; n <= zant::kChannelCount; ++n) {
    std::vector<std::string> row{std::to_string(n)};
    for (int m = 0; m < zant::kModeCount; ++m) {
      // Tested first, so channelSequence() is called here only for channels in use. The dash still
      // fills the column and keeps later modes under their own heads.
      if (zant::channelVacant(m, n)) {
        row.push_back("-");
        continue;
      }
      const ToneSequence s = zant::channelSequence(m, n);
      row.push_back(std::to_string(s.firstHz) + "/" + std::to_string(s.secondHz));
    }
    t.rows.push_back(row);
  }
  return t;
}

Table otherTable(zant::TForm1& form) {
  Table t;
  t.head = {"Button"};
  for (int m = 0; m < zant::kModeCount; ++m) t.head.push_back(caption(form, zant::button::mode(m)));
  auto row = [&](const std::string& button, auto cell) {
    std::vector<std::string> r{button};
    for (int m = 0; m < zant::kModeCount; ++m) r.push_back(cell(m));
    t.rows.push_back(r);
  };
  for (int tag = 1; tag <= 4; ++tag) {
    row(caption(form, zant::button::kFirstService + tag - 1),
        [&](int m) { return sends(zant::serviceSequence(m, tag)) + "; " + quoted(zant::serviceStatus(tag)); });
  }
  row(caption(form, zant::button::kClear),
      [&](int m) { return sends(zant::clearSequence(m)) + "; " + quoted(zant::clearStatus(m)); });
  row(caption(form, zant::button::kTransmit), [&](int m) {
    // In mode 0 this button switches a continuous stream, so there is no sequence to describe; the
    // other modes share one, as transmitSequence() takes no mode.
    if (m == 0) return "the 3300 Hz pilot stream on; " + quoted(zant::transmitStatus(m));
    return sends(zant::transmitSequence()) + "; " + quoted(zant::transmitStatus(m));
  });
  row(caption(form, zant::button::kReceive), [&](int m) {
    if (m == 0) return "the pilot stream off; " + quoted(zant::receiveStatus(m));
    return sends(zant::receiveSequence()) + "; " + quoted(zant::receiveStatus(m));
  });
  row(caption(form, zant::button::kTalk) + " (held)", [&](int m) {
    // Spelled out as std::string because a lambda without a declared return type needs its returns
    // to agree, and the other one yields a std::string.
    if (m == 0) return std::string("the pilot stream while held");
    return caption(form, zant::button::kTransmit) + " when pressed, " + caption(form, zant::button::kReceive) +
           " when released";
  });
  // One row serves all three mode buttons: column m tells what pressing button m does, not what
  // happens while mode m is on.
  row(caption(form, zant::button::mode(0)) + ", " + caption(form, zant::button::mode(1)) + ", " +
          caption(form, zant::button::mode(2)),
      [&](int m) { return "selects this mode; " + quoted(zant::modeStatus(m)); });
  return t;
}

// The lengths are read from channel 1, with mode 1 speaking for the other two, so the sentence
// holds as long as a mode's channels share one length and the last two modes agree.
std::string channelNote() {
  const ToneSequence m0 = zant::channelSequence(0, 1), m1 = zant::channelSequence(1, 1);
  return "Each channel button sends its two tones one after the other, " + ms(m0.firstBlocks()) +
         " each in the first mode and " + ms(m1.firstBlocks()) +
         " each in the other two; the status display then shows the channel and its tones (" +
         quoted(zant::channelStatus(12, zant::channelSequence(0, 12))) +
         "). A \"-\" marks a channel whose button is disabled in that mode.";
}

void markdownTable(std::ostream& out, const Table& t) {
  auto line = [&](const std::vector<std::string>& cells) {
    out << "|";
    for (const std::string& c : cells) out << " " << c << " |";
    out << "\n";
  };
  line(t.head);
  out << "|";
  for (std::size_t i = 0; i < t.head.size(); ++i) out << "---|";
  out << "\n";
  for (const auto& r : t.rows) line(r);
}

// Works character by character, so the backslashes it adds are not escaped again. A backslash
// becomes \e, which prints as one, and a dash becomes \-, which keeps roff from setting it as a
// hyphen: a-b gives a\-b.
std::string roffEscape(const std::string& s) {
  std::string e;
  for (char c : s) {
    if (c == '\\')
      e += "\\e";
    else if (c == '-')
      e += "\\-";
    else
      e += c;
  }
  return e;
}

// A roff table (tbl) of short cells, one row a line, cells separated by tabs.
void roffTable(std::ostream& out, const Table& t) {
  out << ".TS\nallbox;\n";
  // tbl wants the layout before the data: the first format line sets the head bold, the second,
  // closed by a period, covers the rows that remain. Two columns give "lb lb" and then "l l.".
  for (std::size_t i = 0; i < t.head.size(); ++i) out << (i ? " " : "") << "lb";
  out << "\n";
  for (std::size_t i = 0; i < t.head.size(); ++i) out << (i ? " " : "") << "l";
  out << ".\n";
  auto line = [&](const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size(); ++i) out << (i ? "\t" : "") << roffEscape(cells[i]);
    out << "\n";
  };
  line(t.head);
  for (const auto& r : t.rows) line(r);
  out << ".TE\n";
}

// A mode's caption, quoted, kept on one line.
std::string modeName(const std::string& caption) {
  // Escapes first and protects the spaces afterwards; in the other order roffEscape() would escape
  // the backslash of each protected space, and the name could break across lines.
  std::string name;
  for (char c : roffEscape(caption)) name += c == ' ' ? std::string("\\ ") : std::string(1, c);
  return "\\(lq" + name + "\\(rq";
}

// Long cells read better as a list: one item a button, one line a mode,
// modes that do the same on one line.
void roffList(std::ostream& out, const Table& t) {
  for (const auto& r : t.rows) {
    out << ".TP\n.B " << roffEscape(r[0]) << "\n";
    for (std::size_t m = 1; m < r.size(); ++m) {
      std::string modes = modeName(t.head[m]);
      std::size_t last = m;
      // Only neighbours merge: cells A, B, B give one line for the first mode and one for the
      // other two, while A, B, A stay three lines.
      while (last + 1 < r.size() && r[last + 1] == r[m]) {
        ++last;
        modes += ", " + modeName(t.head[last]);
      }
      if (m > 1) out << ".br\n";
      out << modes << ": " << roffEscape(r[m]) << ".\n";
      m = last;
    }
  }
}

std::string markdown(zant::TForm1& form) {
  std::ostringstream out;
  out << channelNote() << "\n\n";
  markdownTable(out, channelTable(form));
  out << "\nThe other buttons:\n\n";
  markdownTable(out, otherTable(form));
  return out.str();
}

std::string roff(zant::TForm1& form) {
  std::ostringstream out;
  out << ".PP\n" << channelNote() << "\n.PP\n";
  roffTable(out, channelTable(form));
  out << ".PP\nThe other buttons:\n";
  roffList(out, otherTable(form));
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (!(mode == "--markdown" && argc == 2) && !(mode == "--man" && argc == 4)) {
    std::fprintf(stderr, "usage: console_tables --markdown | --man TEMPLATE OUTPUT\n");
    return 2;
  }
  // The window is made only to read its captions; it is never shown.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication picks its platform when it is constructed, so the variable has to be set by then,
  // and the form's widgets need the application to exist first.
  QApplication app(argc, argv);
  zant::TForm1 form;
  if (mode == "--markdown") {
    std::fputs(markdown(form).c_str(), stdout);
    return 0;
  }
  std::ifstream in(argv[2]);
  std::stringstream text;
  text << in.rdbuf();
  std::string page = text.str();
  const std::string mark = ".\\\" console-tables";
  const auto at = page.find(mark);
  // A template that cannot be opened ends here too. The output is opened only after this test, so
  // on failure an earlier manual page stays as it was.
  if (!in || at == std::string::npos) {
    std::fprintf(stderr, "console_tables: %s has no console-tables line\n", argv[2]);
    return 1;
  }
  // Removes the mark's line with its line break, since the roff text ends in one of its own: a
  // mark at 100 with the break at 120 takes out 21 characters.
  page.replace(at, page.find('\n', at) + 1 - at, roff(form));
  std::ofstream out(argv[3]);
  out << page;
  return out ? 0 : 1;
}
