#pragma once
// RecordSource: the calls the console recognised, for the DECode commands;
// each record is one JSON line (without its line feed). Used on the
// user-interface thread only.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace zant::scpi {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // The oldest record not read yet, now read; nothing when all are read.
  virtual std::optional<std::string> next() = 0;
  // Records not read yet.
  virtual std::size_t count() const = 0;
  // Forgets every record not read yet.
  virtual void clear() = 0;
  // Installs what is called (on the user-interface thread, from inside
  // whatever added the record) when a record has come, and when an unread
  // one was dropped to make room: once, until a record is read or the
  // records are cleared. nullptr removes either.
  virtual void setNotices(std::function<void()> arrived, std::function<void()> dropped) = 0;
};

}  // namespace zant::scpi
