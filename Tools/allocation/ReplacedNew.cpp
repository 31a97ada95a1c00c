// Every replaceable form of the global operator new and delete, forwarding to
// the program's hooks (ReplacedNew.h). Nothing here counts or allocates by
// itself, so the two programs that link it keep their own rules.
#include "ReplacedNew.h"

#include <new>

namespace
{

using kestrine_alloc::NewRequest;

// Forwards a throwing request with nothrow false. Whatever the hook throws, such as
// std::bad_alloc, reaches the caller of operator new unchanged. An alignment of 0 tells the hook
// to use the default alignment.
void* New(std::size_t size, std::size_t alignment, bool array)
{
  return kestrine_alloc::ReplacedNew(NewRequest{size, alignment, array, false});
}

// The catch-all turns any exception from the hook into a null answer, so the noexcept nothrow
// forms can never end the program through a throw. The request still says nothrow, so the hook may
// also answer null by itself.
void* NewNothrow(std::size_t size, std::size_t alignment, bool array) noexcept
{
  try
  {
    return kestrine_alloc::ReplacedNew(NewRequest{size, alignment, array, true});
  }
  catch (...)
  {
    return nullptr;
  }
}

// std::align_val_t is an enumeration whose value is the alignment in bytes, so the cast gives the
// byte count the request carries.
std::size_t Bytes(std::align_val_t align)
{
  return static_cast<std::size_t>(align);
}

} // namespace

// A zero-byte request takes one byte, so new char[0] still gets a pointer distinct from every
// other live allocation; any nonzero size passes through unchanged.
std::size_t kestrine_alloc::BytesToTake(const NewRequest& request)
{
  return request.size ? request.size : 1;
}

// The four unaligned new forms pass alignment 0; only the std::align_val_t forms below pass a byte
// count.
void* operator new(std::size_t size)
{
  return New(size, 0, false);
}
void* operator new[](std::size_t size)
{
  return New(size, 0, true);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  return NewNothrow(size, 0, false);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  return NewNothrow(size, 0, true);
}
void* operator new(std::size_t size, std::align_val_t align)
{
  return New(size, Bytes(align), false);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
  return New(size, Bytes(align), true);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
  return NewNothrow(size, Bytes(align), false);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
  return NewNothrow(size, Bytes(align), true);
}

// The size that the sized delete forms receive is dropped; the hook learns only whether the form
// has a std::align_val_t, as the aligned flag.
void operator delete(void* p) noexcept
{
  kestrine_alloc::ReplacedDelete(p, false);
}
void operator delete[](void* p) noexcept
{
  kestrine_alloc::ReplacedDelete(p, false);
}
void operator delete(void* p, std::size_t) noexcept
{
  kestrine_alloc::ReplacedDelete(p, false);
}
void operator delete[](void* p, std::size_t) noexcept
{
  kestrine_alloc::ReplacedDelete(p, false);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
  kestrine_alloc::ReplacedDelete(p, false);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
  kestrine_alloc::ReplacedDelete(p, false);
}
// Every delete form taking std::align_val_t passes aligned true, so the hook can release memory
// that came from an aligned request in the matching way.
void operator delete(void* p, std::align_val_t) noexcept
{
  kestrine_alloc::ReplacedDelete(p, true);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
  kestrine_alloc::ReplacedDelete(p, true);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
  kestrine_alloc::ReplacedDelete(p, true);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
  kestrine_alloc::ReplacedDelete(p, true);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
  kestrine_alloc::ReplacedDelete(p, true);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
  kestrine_alloc::ReplacedDelete(p, true);
}
