#include "machine/run_record.h"

#include <algorithm>

namespace pcsim {

namespace {
constexpr size_t kTraceRoom = size_t(1) << 21;  // port accesses (32 MiB of address space)
}  // namespace

std::vector<ServiceCall> RunRecord::UnknownServices() const {
  std::vector<ServiceCall> out;
  for (const ServiceCall& c : serviceCalls_)
    if (!c.Known) out.push_back(c);
  return out;
}

// A run records about 170,000 accesses per simulated second. Room for some seconds is
// taken at once: address space costs nothing until written, while growing step by step
// copies the whole trace each time and touches every page twice.
void RunRecord::MakeRoom() { trace_.reserve(std::max(kTraceRoom, 2 * trace_.capacity())); }

}  // namespace pcsim
