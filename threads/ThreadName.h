#pragma once
// Names the calling thread as the system shows it (top -H, /proc/*/task),
// so each of the console's threads can be told apart when measured. At
// most 15 characters; a longer name is cut.
namespace zant::threads {

void nameCurrentThread(const char* name);

}  // namespace zant::threads
