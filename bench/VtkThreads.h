// The peer library's choice of threads for its parallel filters, for volume_bench.
#pragma once

namespace zynbench {

// Makes the peer's filters run on its default parallel back end with all the threads it takes
// (threaded), or on one thread; returns the number of threads it then estimates.
int UseVtkThreads(bool threaded);

} // namespace zynbench
