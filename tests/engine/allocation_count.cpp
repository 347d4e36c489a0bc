/*
 * Backs global new and delete with malloc and free, counting per thread while switched on;
 * switching off keeps the count for reading.
 */
#include "allocation_count.hpp"

#include <cstdlib>
#include <new>

namespace {
thread_local bool counting = false;
thread_local std::size_t counted = 0;
}  // namespace

namespace engine_test {

void count_allocations(bool on) {
  counting = on;
  if (on) counted = 0;
}

std::size_t allocations_counted() { return counted; }

}  // namespace engine_test

void* operator new(std::size_t size) {
  if (counting) ++counted;
  // malloc(0) may return null, which would throw here.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
