// The tests' host: the stand-in host's own objects (AAXHostObjects.h, the
// aaxhost_objects library), the transport the tests render with, and a
// helper that installs host services as the library's process-wide ones for
// the life of a test.
#pragma once

#include "AAXHostObjects.h"
#include "AAX_VHostServices.h"

namespace aaxtest
{

// The transport the tests render with: playing at 90 beats per minute in
// 3/8, looping from quarter note 1 to 4 (in ticks of 1/960000 quarter), at
// sample 12345; a test moves mTicks itself.
inline void UseTestTransport(aaxhost::HostTransport& transport)
{
  transport.mTempo = 90.0;
  transport.mNumerator = 3;
  transport.mDenominator = 8;
  transport.mPlaying = true;
  transport.mLooping = true;
  transport.mLoopStart = aaxhost::HostTransport::kTicksPerQuarter;
  transport.mLoopEnd = 4 * aaxhost::HostTransport::kTicksPerQuarter;
  transport.mSample = 12345;
  transport.mTicks = 0;
}

// Installs host services that keep every report and trace, for the life of a
// test (user-interface thread).
class ScopedHostServices
{
public:
  ScopedHostServices() { AAX_CHostServices::Set(&mServices); }
  ~ScopedHostServices() { AAX_CHostServices::Clear(); }
  ScopedHostServices(const ScopedHostServices&) = delete;
  ScopedHostServices& operator=(const ScopedHostServices&) = delete;
  aaxhost::HostServices mServices; // the owner's reference, never given back
};

} // namespace aaxtest
