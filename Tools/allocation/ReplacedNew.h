// One definition of every replaceable global operator new and delete form,
// shared by the programs that watch allocations: the tests' allocation
// counter (Tests/Support/AllocationCounter.cpp) and the stand-in host's
// real-time probe (Tools/aaxhost/AAXHostInterpose_linux.cpp). Each form only
// describes the call and forwards it to the two hooks below; a program that
// links kestrine_replaced_new supplies them exactly once, and they decide
// what is counted or recorded and where the memory comes from.
#pragma once

#include <cstddef>

namespace kestrine_alloc
{

// One call of an operator new form.
struct NewRequest
{
  std::size_t size;      // bytes asked for (may be 0)
  std::size_t alignment; // bytes, from the std::align_val_t forms; 0 for the default alignment
  bool array;            // new[] rather than new
  bool nothrow;          // a std::nothrow_t form: a std::bad_alloc thrown by the hook becomes null
};

// Defined beside the forms: the bytes to take for a request (at least one,
// as every allocation answers a distinct pointer). The hooks call it, which
// also makes the object file that defines them bring in every form when it
// is linked from a static library, even where the C++ runtime already
// defines the forms (a sanitizer's shared runtime does).
std::size_t BytesToTake(const NewRequest& request);

// Supplied by the program. Any thread (the caller's). Answers the memory, or
// throws std::bad_alloc; for a nothrow request it may also answer null.
void* ReplacedNew(const NewRequest& request);

// Supplied by the program. Any thread (the caller's). p may be null; aligned
// is true when p came from a request with an alignment.
void ReplacedDelete(void* p, bool aligned) noexcept;

} // namespace kestrine_alloc
