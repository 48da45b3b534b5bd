#pragma once

#include <tbb/blocked_range.h>

// Body of the parallel search loop; it carries only the run it belongs to. Kept in its own
// file so that the thread checker can tell the loop's copy of it from the engine's code.
template <class Run>
struct CSearchBody {
    Run* run;
    void operator()(const tbb::blocked_range<int>& r) const { run->Loop(r); }
};
