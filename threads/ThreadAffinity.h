#pragma once
// Keeping a thread on one processor. Threads that hand work along a chain
// (one wakes the next, which then runs a few microseconds) cost least on
// one processor: a wake-up across processors sends an interrupt to the
// other one and, on a virtual machine, makes the host run both virtual
// processors, which costs several times the work itself.
namespace zant::threads {

// The processor the calling thread runs on now; -1 when unknown.
int currentProcessor();
// Keeps the calling thread on that processor from now on. False, and
// nothing changed, when processor is -1 or the system refuses.
bool keepCurrentThreadOn(int processor);

}  // namespace zant::threads
