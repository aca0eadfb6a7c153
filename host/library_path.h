// The file a loaded library was loaded from, found by an address inside it
// (dladdr, or GetModuleHandleEx on Windows).
#pragma once
#include <string>

namespace hf::host {

// The path of the library holding `address`; empty when it cannot be known.
std::string LibraryPathOf(const void *address);

}  // namespace hf::host
