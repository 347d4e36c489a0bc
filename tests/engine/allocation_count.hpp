#pragma once
// Counts the allocations made through the global allocation function on the calling thread while
// counting is on. The replacement lives in allocation_count.cpp, for the whole engine test binary.
#include <cstddef>

namespace engine_test {

void count_allocations(bool on);
std::size_t allocations_counted();

}  // namespace engine_test
