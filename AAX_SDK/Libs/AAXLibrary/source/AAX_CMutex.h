// Mutex that remembers its owner thread: Lock is skipped (answers false)
// when the calling thread already owns it, and Unlock does nothing unless
// the calling thread owns it. On the real-time thread only as the push lock
// of a queue whose only producer it is (AAX_CAtomicQueue), never contended
// there.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class AAX_CMutex
{
public:
  AAX_CMutex() = default;
  AAX_CMutex(const AAX_CMutex&) = delete;
  AAX_CMutex& operator=(const AAX_CMutex&) = delete;

  // [host] True when this call took the lock (and must be paired with
  // Unlock). Blocks while another thread holds it.
  bool Lock();
  // [host] The owning thread only.
  void Unlock();
  // [host] Never blocks.
  bool Try_Lock();

private:
  std::mutex mMutex;
  std::atomic<std::thread::id> mOwner{};
};

// Takes the lock for a scope unless this thread holds it already.
class AAX_StLock_Guard
{
public:
  explicit AAX_StLock_Guard(AAX_CMutex& mutex) : mMutex(mutex), mTaken(mutex.Lock()) {}
  ~AAX_StLock_Guard()
  {
    if (mTaken) mMutex.Unlock();
  }
  AAX_StLock_Guard(const AAX_StLock_Guard&) = delete;
  AAX_StLock_Guard& operator=(const AAX_StLock_Guard&) = delete;

private:
  AAX_CMutex& mMutex;
  bool mTaken;
};
