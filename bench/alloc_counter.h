// Every benchmark binary counts allocations process-wide, so a benchmark can report how many a
// steady-state frame makes: read Allocations() before and after.
#pragma once

namespace hushwing::bench {
long Allocations();
}
