#pragma once
// Writing one file of a report whole or not at all: the bytes go to a
// temporary file beside it, which is flushed to the disk and then renamed
// over the name, so a reader (or a run that is killed) finds either the
// previous contents or the new ones, never a part.
#include <optional>
#include <string>
#include <string_view>

namespace zant::report {

// nullopt when written; else one line naming the file and what the system
// said ("cannot write /x/report.json: No space left on device"). On a
// failure the temporary file is removed and the file keeps what it held.
[[nodiscard]] std::optional<std::string> writeWhole(const std::string& path, std::string_view bytes);

}  // namespace zant::report
