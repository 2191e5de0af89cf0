#pragma once
// RecordSource: the calls the console recognised, for the DECode commands;
// each record is one JSON line (without its line feed). Used on the
// user-interface thread only.
#include <cstddef>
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
};

}  // namespace zant::scpi
