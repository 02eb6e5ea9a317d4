#include "cli/document_memory.h"

#include <cstdint>
#include <cstdlib>
#include <pugixml.hpp>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace orv::cli {

void* DocumentRegion::allocate(std::size_t size) {
  const std::size_t rounded = (size + kAlignment - 1) / kAlignment * kAlignment;
  if (rounded < size || rounded > memory_.size() - used_) return nullptr;
  void* p = memory_.data() + used_;
  used_ += rounded;
  ++live_;
  return p;
}

bool DocumentRegion::deallocate(void* p) {
  if (!owns(p)) return false;
  // Everything handed out has come back: the next document starts at the front again, on pages
  // that are already there.
  if (--live_ == 0) used_ = 0;
  return true;
}

bool DocumentRegion::owns(const void* p) const {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  const auto begin = reinterpret_cast<std::uintptr_t>(memory_.data());
  return p != nullptr && address >= begin && address < begin + memory_.size();
}

namespace {

DocumentRegion region;

void* allocate(std::size_t size) {
  void* p = region.allocate(size);
  return p != nullptr ? p : std::malloc(size);
}

void deallocate(void* p) {
  if (!region.deallocate(p)) std::free(p);
}

}  // namespace

bool use_document_region() {
#if defined(__linux__)
  // Two huge pages: the largest document and its tree take one, the second takes what is more.
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  constexpr std::size_t kSize = 2 * kHugePage;
  // One huge page more than needed, so that the region can start on a huge page boundary.
  void* mapped = ::mmap(nullptr, kSize + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return false;
  auto* begin = static_cast<std::byte*>(mapped);
  begin += (kHugePage - reinterpret_cast<std::uintptr_t>(begin) % kHugePage) % kHugePage;
  // A request only: without huge pages the region is made of ordinary pages.
  (void)::madvise(begin, kSize, MADV_HUGEPAGE);
  region = DocumentRegion({begin, kSize});
  pugi::set_memory_management_functions(allocate, deallocate);
  return true;
#else
  return false;
#endif
}

}  // namespace orv::cli
