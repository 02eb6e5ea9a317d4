// Where orvendal-cli keeps its XML documents. A command reads one document after the other, each
// file's text and its tree, up to about 1.1 MiB for the largest KNX object table; fresh memory
// costs a process the kernel's zeroing of every 4 KiB page, one fault at a time. The documents
// are therefore given one region of their own, handed out front to back, started over once all
// of it has been freed (one document is freed before the next is read), and backed by 2 MiB pages
// where the system offers them (Linux: transparent huge pages on request).
#pragma once

#include <cstddef>
#include <span>

namespace orv::cli {

// The bookkeeping of the region, over memory the caller provides.
class DocumentRegion {
 public:
  static constexpr std::size_t kAlignment = alignof(std::max_align_t);

  DocumentRegion() = default;
  explicit DocumentRegion(std::span<std::byte> memory) : memory_(memory) {}

  // `size` bytes aligned to kAlignment, or nullptr when they do not fit in what is left.
  void* allocate(std::size_t size);

  // Gives back a block of allocate(); false, doing nothing, for a pointer from elsewhere.
  bool deallocate(void* p);

  bool owns(const void* p) const;
  std::size_t used() const { return used_; }

 private:
  std::span<std::byte> memory_;
  std::size_t used_ = 0;
  std::size_t live_ = 0;  // blocks not yet given back
};

// Maps the region and routes pugixml's memory through it; what does not fit comes from malloc.
// Called once at the start of the program, before any document is read; false (nothing changed)
// when the region cannot be mapped or the system is not Linux.
bool use_document_region();

}  // namespace orv::cli
