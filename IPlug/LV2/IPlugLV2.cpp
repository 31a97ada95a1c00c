/*
 * Implements the LV2 instance. Create and CreateEditorSide read the host's features (URID map,
 * log, options), build the effect through the description's factory and size the port tables from
 * the port layout. ConnectPort stores the host's port pointers. Run applies changed control ports,
 * cuts the host's call into pieces no longer than the reserved block size and sends each piece
 * through the processing frame (RunBlock, or PassThrough when bypassed), then writes the latency
 * and meter ports. The editor side forwards gestures, values and size requests to the host's
 * user-interface functions, and state travels as one fixed-length chunk through SaveState and
 * LoadState.
 */
#include "IPlugLV2.h"

#include "IPlugByteChunk.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

namespace iplug
{

namespace
{
// One line to the host's log, or to standard error when it offers none.
// Without a URID map the line's type is 0 (no type can be named).
void LogLine(const LV2_Log_Log* log, LV2_URID type, const char* format, va_list args)
{
  // Longer messages are cut by vsnprintf to 511 characters plus the terminator, so the host always
  // receives a terminated line.
  char text[512];
  std::vsnprintf(text, sizeof(text), format, args);
  // The printf member is checked as well, so a log feature with a null function falls back to
  // standard error instead of calling through null.
  if (log && log->printf)
    log->printf(log->handle, type, "Kestrine LV2: %s\n", text);
  else
    std::fprintf(stderr, "Kestrine LV2: %s\n", text);
}

// Format indices count the free function's own parameters: the format string is the third and the
// checked arguments begin at the fourth.
void LogLine(const LV2_Log_Log* log, LV2_URID type, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
// Packs the arguments into a va_list and forwards them. The va_list overload is chosen because an
// exact match beats the ellipsis.
void LogLine(const LV2_Log_Log* log, LV2_URID type, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  LogLine(log, type, format, args);
  va_end(args);
}

// The host's longest block from its options (bufsz:maxBlockLength as an
// atom:Int), or 0 when it states none.
int MaxBlockFromOptions(const LV2_Options_Option* options, LV2_URID_Map* map)
{
  // Both are needed: option keys are URIDs, so without a map no key can be recognised.
  if (!options || !map) return 0;
  const LV2_URID maxBlock = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
  // The host's option array ends at the first entry whose key is 0.
  for (const LV2_Options_Option* o = options; o->key; ++o)
  {
    // Only an atom:Int of exactly four bytes counts. A maxBlockLength of any other type is
    // skipped, and 0 results if no other entry matches. A non-positive value can be returned, and
    // Create treats it as stating nothing.
    if (o->key == maxBlock && o->type == atomInt && o->size == sizeof(int32_t) && o->value)
      return *static_cast<const int32_t*>(o->value);
  }
  return 0;
}
} // namespace

IPlugLV2::IPlugLV2(const InstanceInfo& info, const PluginConfig& config)
    : IPlugAPIBase(config, kAPILV2), IPlugProcessor(config)
{
  // For a stereo-in, stereo-out effect, widest is 2: a request for 1 channel gives 1, and a
  // request for 6 gives 2. With no inputs, widest is 0 and max(widest, 1) still allows one
  // channel. The cap of 2 keeps mAudioIn and mAudioOut indices in range.
  const int widest = std::min({MaxNChannels(kInput), MaxNChannels(kOutput), 2});
  mNChannels = std::clamp(info.nChannels, 1, std::max(widest, 1));
  // Every channel starts connected. RunPiece sets the real connections again for each piece.
  SetChannelsConnected(kInput, 0, MaxNChannels(kInput), true);
  SetChannelsConnected(kOutput, 0, MaxNChannels(kOutput), true);
  // Without inputs there is nothing to delay, so the delay is not created and the configured
  // latency is not applied here.
  if (MaxNChannels(kInput) > 0)
  {
    CreateLatencyDelay(MaxNChannels(kInput), MaxNChannels(kOutput));
    // Runs after CreateLatencyDelay so that the new delay is sized for the configured latency.
    IPlugProcessor::SetLatency(config.latency);
  }
  // Reserves a first block size. Create replaces it with the host's stated maximum.
  SetBlockSize(kDefaultMaxBlock);
  StartTimer(kFrameworkTimerMs);
}

IPlugLV2::~IPlugLV2()
{
  // No tick may reach the derived plug-in while it is being torn down.
  StopTimer();
}

IPlugLV2* IPlugLV2::Create(const LV2PlugInDescription& description, int variant, double sampleRate,
                           const LV2_Feature* const* features)
{
  if (!features)
  {
    // Even a host that offers nothing passes an empty, terminated list.
    LogLine(nullptr, 0, "refused: the host passed no feature list (a null pointer, not an empty list)");
    return nullptr;
  }
  const LV2_Log_Log* log = nullptr;
  LV2_URID_Map* map = nullptr;
  const LV2_Options_Option* options = nullptr;
  // The feature list ends at a null entry. Entries with a null URI are skipped so strcmp never
  // receives null.
  for (const LV2_Feature* const* f = features; *f; ++f)
  {
    if (!(*f)->URI) continue;
    if (!std::strcmp((*f)->URI, LV2_URID__map))
      map = static_cast<LV2_URID_Map*>((*f)->data);
    else if (!std::strcmp((*f)->URI, LV2_LOG__log))
      log = static_cast<const LV2_Log_Log*>((*f)->data);
    else if (!std::strcmp((*f)->URI, LV2_OPTIONS__options))
      options = static_cast<const LV2_Options_Option*>((*f)->data);
  }
  // A map feature without a function is treated as absent, so no later map call goes through null.
  if (map && !map->map) map = nullptr;
  // Without a map, error lines carry type 0.
  const LV2_URID errorType = map ? map->map(map->handle, LV2_LOG__Error) : 0;
  if (variant < 0 || variant >= description.nVariants || !description.create)
  {
    LogLine(log, errorType, "refused: no plug-in %d in this module", variant);
    return nullptr;
  }
  // If the host states 1024, 1024 is reserved. If it states 100000, the value is capped at 65536.
  // If it states nothing, or 0 or less, 4096 is used. Without a map the options cannot be read.
  const int requested = map ? MaxBlockFromOptions(options, map) : 0;
  const int maxBlock = requested > 0 ? std::min(requested, kLargestMaxBlock) : kDefaultMaxBlock;

  // Declared outside the try block so that the catch can delete a half-configured instance.
  IPlugLV2* instance = nullptr;
  try
  {
    InstanceInfo info;
    info.nChannels = description.variants[variant].nChannels;
    instance = description.create(info);
    if (!instance)
    {
      LogLine(log, errorType, "refused: the effect could not be made");
      return nullptr;
    }
    // The rate and meter checks come before any setup, so a refused instance is deleted without
    // being reset.
    if (!instance->SupportsSampleRate(sampleRate))
    {
      LogLine(log, errorType, "refused: the effect does not run at %g Hz", sampleRate);
      delete instance;
      return nullptr;
    }
    // The port numbers come from the description, so a meter count that differs from the effect's
    // would shift every port after the meters.
    if (description.nMeters != instance->NLevelMeters())
    {
      LogLine(log, errorType, "refused: the description names %d meters, the effect has %d",
              description.nMeters, instance->NLevelMeters());
      delete instance;
      return nullptr;
    }
    instance->mLog = log;
    instance->mURIDError = errorType;
    // Without a map, the state key and chunk type stay 0, and SaveChunk and RestoreChunk refuse on
    // that zero key.
    if (map)
    {
      // Without a map (lv2apply offers none) the effect runs, but has no
      // state interface: it cannot name its key or type.
      instance->mURIDWarning = map->map(map->handle, LV2_LOG__Warning);
      const std::string key = std::string(description.baseURI) + "#state";
      instance->mURIDStateKey = map->map(map->handle, key.c_str());
      instance->mURIDChunk = map->map(map->handle, LV2_ATOM__Chunk);
    }
    // The layout fixes every port number from the parameter count, meter count and channel count,
    // and ConnectPort and PortEventFromHost decode ports through it.
    instance->mLayout = LV2PortLayout{instance->NParams(), instance->NLevelMeters(), instance->mNChannels};
    instance->mParamPorts.assign(static_cast<size_t>(instance->NParams()), nullptr);
    // NaN never compares equal, so the first Run applies every connected control port.
    instance->mLastPortValue.assign(static_cast<size_t>(instance->NParams()),
                                    std::numeric_limits<float>::quiet_NaN());
    instance->mMeterPorts.assign(static_cast<size_t>(instance->NLevelMeters()), nullptr);
    instance->SetHost("", 0);
    instance->SetSampleRate(sampleRate);
    // The block size is set before OnReset, which is documented to follow a change of rate or
    // block size.
    instance->SetBlockSize(maxBlock);
    instance->OnReset();
    // The caller owns the instance.
    return instance;
  }
  catch (...) // nothing may leave the module
  {
    LogLine(log, errorType, "refused: out of memory making the effect");
    delete instance;
    return nullptr;
  }
}

IPlugLV2* IPlugLV2::CreateEditorSide(const LV2PlugInDescription& description, const LV2_Log_Log* log,
                                     LV2_URID_Map* map)
{
  if (map && !map->map) map = nullptr;
  const LV2_URID errorType = map ? map->map(map->handle, LV2_LOG__Error) : 0;
  // The editor side always uses the first variant's channel count; its control ports do not depend
  // on it.
  if (description.nVariants < 1 || !description.create)
  {
    LogLine(log, errorType, "editor refused: this module describes no plug-in");
    return nullptr;
  }
  IPlugLV2* instance = nullptr;
  try
  {
    InstanceInfo info;
    info.nChannels = description.variants[0].nChannels;
    instance = description.create(info);
    if (!instance)
    {
      LogLine(log, errorType, "editor refused: the effect could not be made");
      return nullptr;
    }
    instance->mLog = log;
    instance->mURIDError = errorType;
    instance->mURIDWarning = map ? map->map(map->handle, LV2_LOG__Warning) : 0;
    // No rate, block size or reset is set here, because this instance never processes.
    instance->mLayout = LV2PortLayout{instance->NParams(), instance->NLevelMeters(), instance->mNChannels};
    return instance;
  }
  catch (...) // nothing may leave the module
  {
    LogLine(log, errorType, "editor refused: out of memory making the effect");
    delete instance;
    return nullptr;
  }
}

void IPlugLV2::PortEventFromHost(uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
  // Only format 0 with exactly one float is a plain port value. Events of any other format are
  // dropped.
  if (format != 0 || size != sizeof(float) || !buffer) return;
  const float v = *static_cast<const float*>(buffer);
  if (std::isnan(v)) return;
  // Parameter ports come first in the layout, so a port below Enabled() is a parameter index. A
  // reported value sets the parameter directly in plain units.
  if (port < mLayout.Enabled())
  {
    IParam* p = GetParam(static_cast<int>(port));
    p->SetValue(static_cast<double>(v));
    // To the editor at the next timer tick, as a host's change is.
    QueueParamForEditor(static_cast<int>(port), p->GetNormal(), true);
  }
  else if (port >= mLayout.Meter(0) && port < mLayout.AudioIn(0))
  {
    LevelMeterFromHost(static_cast<int>(port - mLayout.Meter(0)), v);
  }
}

// The ui:touch feature is optional: without it, and for any parameter index out of range, the
// gesture is dropped.
void IPlugLV2::BeginHostGesture(int paramIdx)
{
  if (paramIdx < 0 || paramIdx >= NParams() || !mUIHost.touch || !mUIHost.touch->touch) return;
  mUIHost.touch->touch(mUIHost.touch->handle, mLayout.Param(paramIdx), true);
}

void IPlugLV2::EndHostGesture(int paramIdx)
{
  if (paramIdx < 0 || paramIdx >= NParams() || !mUIHost.touch || !mUIHost.touch->touch) return;
  mUIHost.touch->touch(mUIHost.touch->handle, mLayout.Param(paramIdx), false);
}

void IPlugLV2::SendValueToHost(int paramIdx, double normalizedValue)
{
  // The host's write function is optional; without it the editor's edit goes nowhere.
  if (paramIdx < 0 || paramIdx >= NParams() || !mUIHost.write) return;
  // Control ports carry plain values.
  const float value = static_cast<float>(GetParam(paramIdx)->ValueFromNormal(normalizedValue));
  // Format 0 with one float is the same form that PortEventFromHost accepts back.
  mUIHost.write(mUIHost.controller, mLayout.Param(paramIdx), sizeof(float), 0, &value);
}

bool IPlugLV2::ResizeEditorView(int width, int height)
{
  // Resizing is requested only when the size changes or no graphics exist yet, which covers the
  // first opening. The editor size is set and true is returned whether or not the host offered
  // ui:resize.
  if (!HasUI()) return true;
  if (mUIHost.resize && mUIHost.resize->ui_resize &&
      (width != GetEditorWidth() || height != GetEditorHeight() || !EditorGraphics()))
    mUIHost.resize->ui_resize(mUIHost.resize->handle, width, height);
  SetEditorSize(width, height);
  return true;
}

void IPlugLV2::Log(bool error, const char* format, ...)
{
  va_list args;
  va_start(args, format);
  // Without a map, both types are 0.
  LogLine(mLog, error ? mURIDError : mURIDWarning, format, args);
  va_end(args);
}

void IPlugLV2::ConnectPort(uint32_t port, void* data)
{
  const LV2PortLayout& l = mLayout;
  // Order matters: the enabled and latency ports are tested before the `< AudioIn(0)` range, so
  // they are never taken as meters.
  if (port < l.Enabled())
    mParamPorts[port] = static_cast<const float*>(data);
  else if (port == l.Enabled())
    mEnabledPort = static_cast<const float*>(data);
  else if (port == l.Latency())
    mLatencyPort = static_cast<float*>(data);
  else if (port < l.AudioIn(0))
    mMeterPorts[port - l.Meter(0)] = static_cast<float*>(data);
  else if (port < l.AudioOut(0))
    mAudioIn[port - l.AudioIn(0)] = static_cast<const float*>(data);
  else if (port < l.Count())
    mAudioOut[port - l.AudioOut(0)] = static_cast<float*>(data);
  // Anything beyond the layout names no port of this plug-in: ignored.
}

void IPlugLV2::Activate()
{
  // The flag makes activate and deactivate pair up, so OnActivate never sees two calls with the
  // same value in a row.
  if (mActive)
  {
    Log(false, "activate refused: the instance is active already (no deactivate since)");
    return;
  }
  mActive = true;
  OnActivate(true);
}

void IPlugLV2::Deactivate()
{
  // A deactivate without an earlier activate does nothing.
  if (!mActive) return;
  mActive = false;
  OnActivate(false);
}

void IPlugLV2::ReadControls()
{
  const int n = NParams();
  for (int i = 0; i < n; ++i)
  {
    const float* port = mParamPorts[static_cast<size_t>(i)];
    if (!port) continue; // unconnected: the value stays
    const float v = *port;
    float& last = mLastPortValue[static_cast<size_t>(i)];
    // If a port reads 0.5 while the last value is NaN, the change is applied. If the next block
    // also reads 0.5, it is skipped. The editor queue and OnParamChange therefore see only real
    // changes.
    if (std::isnan(v) || v == last) continue;
    last = v;
    IParam* p = GetParam(i);
    p->SetValue(static_cast<double>(v));
    QueueParamForEditor(i, p->GetNormal(), true);
    OnParamChange(i, kHost, -1);
  }
}

void IPlugLV2::RunPiece(int offset, int nFrames, bool bypassed)
{
  // Two entries are enough because mNChannels is at most 2. Adding the offset points the frame at
  // this piece inside the host's buffers.
  float* in[2] = {nullptr, nullptr};
  float* out[2] = {nullptr, nullptr};
  for (int c = 0; c < mNChannels; ++c)
  {
    // The frame only reads its input buffers.
    in[c] = const_cast<float*>(mAudioIn[c]) + offset;
    out[c] = mAudioOut[c] + offset;
  }
  // For a mono instance of a stereo effect, channel 0 is connected and channel 1 is marked
  // unconnected. The frame needs this before AttachHostBuffers.
  SetChannelsConnected(kInput, 0, mNChannels, true);
  SetChannelsConnected(kInput, mNChannels, MaxNChannels(kInput) - mNChannels, false);
  SetChannelsConnected(kOutput, 0, mNChannels, true);
  SetChannelsConnected(kOutput, mNChannels, MaxNChannels(kOutput) - mNChannels, false);
  AttachHostBuffers(kInput, 0, mNChannels, in, nFrames);
  AttachHostBuffers(kOutput, 0, mNChannels, out, nFrames);
  if (bypassed)
  {
    PassThrough(nFrames);
  }
  else
  {
    // This binding reads no position from the host, so each piece gets a default TransportInfo.
    SetTransportInfo(TransportInfo{});
    RunBlock(nFrames);
  }
}

void IPlugLV2::Run(uint32_t nFrames)
{
  ReadControls();
  // lv2:enabled: 0 is the host's bypass; an unconnected port means enabled.
  const bool bypassed = mEnabledPort && *mEnabledPort < 0.5f;
  bool audioConnected = true;
  for (int c = 0; c < mNChannels; ++c)
    if (!mAudioIn[c] || !mAudioOut[c]) audioConnected = false;

  if (audioConnected && mActive)
  {
    // The piece length is kept at 1 or more so that a block size of 0 cannot stall the loop. For
    // example, 10000 frames with a 4096 block run as 4096, 4096 and 1808 frames at offsets 0, 4096
    // and 8192.
    const int piece = std::max(GetBlockSize(), 1);
    for (uint32_t offset = 0; offset < nFrames;)
    {
      const int n = static_cast<int>(std::min<uint32_t>(nFrames - offset, static_cast<uint32_t>(piece)));
      RunPiece(static_cast<int>(offset), n, bypassed);
      offset += static_cast<uint32_t>(n);
    }
  }
  else
  {
    // Refused (an audio port not connected, or not activated): silence on
    // whatever output is connected.
    for (int c = 0; c < mNChannels; ++c)
      if (mAudioOut[c]) std::fill(mAudioOut[c], mAudioOut[c] + nFrames, 0.f);
  }

  // The latency and meter ports are written on every call, including refused ones and calls with 0
  // frames.
  if (mLatencyPort) *mLatencyPort = static_cast<float>(GetLatency());
  for (int i = 0; i < static_cast<int>(mMeterPorts.size()); ++i)
    if (float* port = mMeterPorts[static_cast<size_t>(i)]) *port = LevelMeterValue(i);
}

bool IPlugLV2::SendMidiMessage(const MidiMessage&)
{
  // The message is dropped and false is returned.
  return false;
}

// --- State -----------------------------------------------------------------------

LV2_State_Status IPlugLV2::SaveChunk(LV2_State_Store_Function store, LV2_State_Handle handle)
{
  if (!store)
  {
    Log(true, "state save refused: the host passed no store function");
    return LV2_STATE_ERR_UNKNOWN;
  }
  if (!mURIDStateKey)
  {
    Log(true, "state save refused: the host offered no URID map (%s) at instantiation", LV2_URID__map);
    return LV2_STATE_ERR_NO_FEATURE;
  }
  try
  {
    ByteChunk state;
    if (!SaveState(state)) return LV2_STATE_ERR_UNKNOWN;
    // The host's own status is returned unchanged.
    return store(handle, mURIDStateKey, state.Data(), static_cast<size_t>(state.Size()), mURIDChunk,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
  }
  catch (...) // nothing may leave the module
  {
    Log(true, "state save failed: out of memory");
    return LV2_STATE_ERR_UNKNOWN;
  }
}

LV2_State_Status IPlugLV2::RestoreChunk(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
{
  if (!retrieve)
  {
    Log(true, "state refused: the host passed no retrieve function");
    return LV2_STATE_ERR_UNKNOWN;
  }
  if (!mURIDStateKey)
  {
    Log(true, "state refused: the host offered no URID map (%s) at instantiation", LV2_URID__map);
    return LV2_STATE_ERR_NO_FEATURE;
  }
  size_t size = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  const void* data = retrieve(handle, mURIDStateKey, &size, &type, &flags);
  // A state holding only port values (a host's default state, a preset) has
  // no chunk: nothing to restore, and nothing wrong.
  if (!data) return LV2_STATE_SUCCESS;
  if (type != mURIDChunk)
  {
    Log(true, "state refused: the chunk's type is not atom:Chunk (URID %u)", type);
    return LV2_STATE_ERR_BAD_TYPE;
  }
  try
  {
    // The current state serves two purposes: its length is the only length accepted, and it is the
    // copy put back if loading fails.
    ByteChunk current;
    if (!SaveState(current)) return LV2_STATE_ERR_UNKNOWN;
    if (size != static_cast<size_t>(current.Size()))
    {
      Log(true, "state refused: the chunk holds %zu bytes, this version's state is %d", size, current.Size());
      return LV2_STATE_ERR_UNKNOWN;
    }
    ByteChunk state;
    state.PutBytes(data, static_cast<int>(size));
    // Loading starts at position 0, and a negative result means the chunk could not be read.
    if (LoadState(state, 0) < 0)
    {
      // Cannot happen at the right length; put the values back as they were.
      LoadState(current, 0);
      Log(true, "state refused: the chunk could not be read");
      return LV2_STATE_ERR_UNKNOWN;
    }
    // Queues every parameter for the editor, since the loaded values may differ from anything the
    // editor showed before.
    for (int i = 0; i < NParams(); ++i) QueueParamForEditor(i, GetParam(i)->GetNormal(), true);
    // The host's control ports stay the controls' truth: the next block
    // applies every connected one again (a host restores their values
    // beside the chunk), so what the host shows is what runs.
    std::fill(mLastPortValue.begin(), mLastPortValue.end(), std::numeric_limits<float>::quiet_NaN());
    StateRestored();
    return LV2_STATE_SUCCESS;
  }
  catch (...) // nothing may leave the module
  {
    Log(true, "state restore failed: out of memory");
    return LV2_STATE_ERR_UNKNOWN;
  }
}

} // namespace iplug
