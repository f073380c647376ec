// The processors this process may run on: its affinity, so that a process
// held to some of them (taskset, a container's share) gets no more parallel
// parts than they can run. The one count the library's crew, the program's
// thread tools and the benchmarks size their threads by.
#pragma once

namespace kelvora {

// At least 1.
int UsableCores();

}  // namespace kelvora
