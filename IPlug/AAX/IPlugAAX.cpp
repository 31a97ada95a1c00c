/*
 * Connects a framework plug-in to the AAX effect-parameters interface. A process-wide set of live
 * instances lets host objects be recognised before they are cast. EffectInit registers the master
 * bypass, then one AAX parameter per framework parameter, with identifier index + 1. RenderBlock,
 * on the real-time thread, maps the host's buffers, MIDI and transport into the framework, runs
 * the block and posts queued MIDI out. Parameter updates from the host reach the IParam and the
 * editor queue, and the state is saved and restored as a single chunk keyed by the plug-in's
 * unique ID.
 */
#include "IPlugAAX.h"

#include "AAX_Assert.h"
#include "AAX_CBinaryDisplayDelegate.h"
#include "AAX_CBinaryTaperDelegate.h"
#include "AAX_CIPlugTaperDelegate.h"
#include "AAX_CLinearTaperDelegate.h"
#include "AAX_CNumberDisplayDelegate.h"
#include "AAX_CStringDisplayDelegate.h"
#include "AAX_CUnitDisplayDelegateDecorator.h"
#include "AAX_VController.h"
#include "IGraphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>

namespace iplug
{

namespace
{
// Framework index of an AAX identifier: its decimal value minus 1; -1 for
// anything that is not a plain decimal number (the bypass's empty identifier).
int FrameworkIndexFromID(AAX_CParamID identifier)
{
  // For example, "12" gives 11. "0" gives -1, the same as the empty identifier, and "1a" gives -1.
  if (!identifier || !*identifier) return -1;
  long value = 0;
  for (const char* c = identifier; *c; ++c)
  {
    // The cap is checked before the next digit is added, so the value can never overflow a long.
    if (*c < '0' || *c > '9' || value > 1000000) return -1;
    value = value * 10 + (*c - '0');
  }
  return static_cast<int>(value) - 1;
}
} // namespace

namespace
{
// The module's live instances, by the effect-parameters address the host
// sees. Construction, destruction and lookups run on host non-real-time
// threads; never the audio thread.
struct LiveInstances
{
  // Guards objects: each insert, erase and lookup holds it.
  std::mutex lock;
  std::set<const AAX_IACFEffectParameters*> objects;
};
LiveInstances& Live()
{
  // A function-local static is built on first use, and C++ makes that first construction
  // thread-safe.
  static LiveInstances live;
  return live;
}
} // namespace

IPlugAAX* IPlugAAX::FromHostObject(const AAX_IACFEffectParameters* object)
{
  if (!object) return nullptr;
  LiveInstances& live = Live();
  std::lock_guard<std::mutex> guard(live.lock);
  // Only an address this module registered is ever cast; any other pointer gives null.
  if (!live.objects.count(object)) return nullptr;
  // The casts walk down from the host's interface to IPlugAAX. They are valid because the
  // constructor registered this same object's interface address.
  return static_cast<IPlugAAX*>(static_cast<AAX_CEffectParameters*>(
      static_cast<AAX_IEffectParameters*>(const_cast<AAX_IACFEffectParameters*>(object))));
}

IPlugAAX::IPlugAAX(const InstanceInfo&, const PluginConfig& config)
    : IPlugAPIBase(config, kAPIAAX), IPlugProcessor(config), AAX_CIPlugParameters()
{
  {
    LiveInstances& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    // Stored as the interface pointer, the same form in which FromHostObject receives host
    // objects.
    live.objects.insert(static_cast<const AAX_IACFEffectParameters*>(this));
  }
  // Capacity is reserved up front, so SendMidiMessage only grows the buffer once it has filled.
  mMidiOut.resize(kInitialMidiOutCapacity);
  // Every channel starts connected; RenderBlock narrows the inputs to the host's stem format on
  // each block.
  SetChannelsConnected(kInput, 0, MaxNChannels(kInput), true);
  SetChannelsConnected(kOutput, 0, MaxNChannels(kOutput), true);
  // The latency delay and the configured latency are set only for plug-ins that have inputs.
  if (MaxNChannels(kInput) > 0)
  {
    CreateLatencyDelay(MaxNChannels(kInput), MaxNChannels(kOutput));
    IPlugProcessor::SetLatency(config.latency);
  }
  // An initial block size. RenderBlock raises it whenever the host sends a larger block.
  SetBlockSize(512);
  // The channel slot where RenderBlock attaches the side-chain input.
  mMainInputBusWidth = MaxNChannelsForBus(kInput, 0);
  StartTimer(kFrameworkTimerMs);
}

IPlugAAX::~IPlugAAX()
{
  {
    LiveInstances& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    live.objects.erase(static_cast<const AAX_IACFEffectParameters*>(this));
  }
  // No tick may reach the derived plug-in while it is being torn down.
  StopTimer();
}

const char* IPlugAAX::ParamIdentifier(int paramIdx) const
{
  // An out-of-range index gives an empty identifier instead of reading past the vector.
  if (paramIdx < 0 || paramIdx >= static_cast<int>(mParamIDs.size())) return "";
  // Each string sits behind its own unique_ptr, so the c_str pointers handed to AAX parameters
  // stay valid when the vector reallocates.
  return mParamIDs[static_cast<size_t>(paramIdx)]->c_str();
}

// --- Initialisation ---------------------------------------------------------

AAX_Result IPlugAAX::EffectInit()
{
  try
  {
    // A host code of -1 is replaced with ProTools, version 0.
    if (GetHostCode() == -1) SetHost("ProTools", 0);

    // Nothing is registered yet, so the host is told the empty identifier.
    AAX_CString bypassID;
    GetMasterBypassParameter(&bypassID);
    // Owned here until the manager takes it (it does not when it refuses or runs out of memory).
    std::unique_ptr<AAX_CParameter<bool>> bypass(new AAX_CParameter<bool>(
        bypassID.Get(), AAX_CString("Master Bypass"), false, AAX_CBinaryTaperDelegate<bool>(),
        AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true));
    // Two steps, discrete: on or off.
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    // On success the manager owns the parameter; release() hands it over.
    if (mParameterManager.AddParameter(bypass.get()))
      mBypassParameter = bypass.release();
    else
    {
      // A repeated Initialize: the parameters of the first one are still registered.
      bypass.reset();
      // If the registered parameter is not a bool parameter, dynamic_cast gives null, and
      // RenderBlock then never reads a bypass.
      mBypassParameter =
          dynamic_cast<AAX_CParameter<bool>*>(mParameterManager.GetParameterByID(bypassID.Get()));
    }

    // Rebuilt on each init so that position i always holds the identifier "i+1".
    mParamIDs.clear();
    for (int i = 0; i < NParams(); ++i) RegisterFrameworkParameter(i);

    double sampleRate = 0.0;
    // The sample rate is taken only when the controller answers with a positive rate; otherwise
    // the current one stays.
    if (Controller() && Controller()->GetSampleRate(&sampleRate) == AAX_SUCCESS && sampleRate > 0.0)
      SetSampleRate(sampleRate);
    // OnReset runs after the rate is known, so the plug-in resets with it.
    OnReset();
    return AAX_SUCCESS;
  }
  catch (...) // nothing may leave the module
  {
    // Any exception, including one from a failed allocation, becomes an AAX error code.
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}

void IPlugAAX::RegisterFrameworkParameter(int paramIdx)
{
  const IParam* p = GetParam(paramIdx);
  // The identifier is pushed before the null check, so positions in mParamIDs keep matching
  // framework indices even when a parameter is missing.
  mParamIDs.push_back(std::make_unique<std::string>(std::to_string(paramIdx + 1)));
  if (!p) return;
  const char* id = mParamIDs.back()->c_str();
  const AAX_CString name(p->GetName());
  const bool automatable = p->GetCanAutomate();
  const char* unitLabel = p->UnitLabel();
  const AAX_CString unit(unitLabel ? unitLabel : "");

  // Owned here until the manager takes it (it does not when it refuses or runs out of memory).
  std::unique_ptr<AAX_IParameter> parameter;
  switch (p->Type())
  {
  case kTypeDouble:
    // The taper delegate defers to the IParam for range and shape; the display shows the number
    // followed by the unit label.
    parameter.reset(new AAX_CParameter<double>(
        id, name, p->GetDefault(), AAX_CIPlugTaperDelegate<double>(*p),
        AAX_CUnitDisplayDelegateDecorator<double>(AAX_CNumberDisplayDelegate<double, 2, 0>(), unit),
        automatable));
    // 128 steps for the host's continuous controls.
    parameter->SetNumberOfSteps(128);
    parameter->SetType(AAX_eParameterType_Continuous);
    break;
  case kTypeInt:
    // Integer parameters use a linear taper from the truncated min to the truncated max, in steps
    // of 1.
    parameter.reset(new AAX_CParameter<int>(
        id, name, static_cast<int>(p->GetDefault()),
        AAX_CLinearTaperDelegate<int, 1>(static_cast<int>(p->GetMin()), static_cast<int>(p->GetMax())),
        AAX_CUnitDisplayDelegateDecorator<int>(AAX_CNumberDisplayDelegate<int, 0, 0>(), unit), automatable));
    parameter->SetNumberOfSteps(128);
    parameter->SetType(AAX_eParameterType_Continuous);
    break;
  case kTypeEnum:
  case kTypeBool:
  {
    // Keyed by integer value: display texts whose values round to the same integer keep only the
    // first text.
    std::map<int, AAX_CString> texts;
    for (int j = 0; j < p->DisplayTextCount(); ++j)
    {
      double value = 0.0;
      const char* text = p->DisplayTextAt(j, &value);
      texts.emplace(static_cast<int>(value), AAX_CString(text ? text : "")); // first entry per key wins
    }
    parameter.reset(new AAX_CParameter<int>(
        id, name, static_cast<int>(p->GetDefault()),
        AAX_CLinearTaperDelegate<int, 1>(static_cast<int>(p->GetMin()), static_cast<int>(p->GetMax())),
        AAX_CStringDisplayDelegate<int>(texts), automatable));
    // One step per display text.
    parameter->SetNumberOfSteps(static_cast<uint32_t>(p->DisplayTextCount()));
    parameter->SetType(AAX_eParameterType_Discrete);
    break;
  }
  default:
    return; // no AAX parameter; the identifier stays taken
  }
  // The pointer is released only once the manager has taken it; otherwise the unique_ptr deletes
  // it at scope end.
  if (mParameterManager.AddParameter(parameter.get())) parameter.release();
}

// --- Rendering (real-time thread) --------------------------------------------

void IPlugAAX::RenderBlock(AAX_SIPlugRenderInfo* renderInfo, const ParamValuePair* const[], int32_t)
{
  // Without a sample count or a controller, the block is skipped entirely.
  if (!renderInfo || !renderInfo->mNumSamples || !Controller()) return;
  const int n = *renderInfo->mNumSamples;
  if (n < 0) return;

  bool bypass = false;
  // The bypass is read once per block; if the read fails, bypass stays false.
  if (mBypassParameter) mBypassParameter->GetValueAsBool(&bypass);

  AAX_EStemFormat inFormat = AAX_eStemFormat_None;
  AAX_EStemFormat outFormat = AAX_eStemFormat_None;
  Controller()->GetInputStemFormat(&inFormat);
  Controller()->GetOutputStemFormat(&outFormat);
  const int maxIn = MaxNChannels(kInput);
  const int maxOut = MaxNChannels(kOutput);
  // A host claiming more channels than the plug-in has gets only those.
  const int nIn = std::min(AAX_StemFormatChannelCount(inFormat), maxIn);
  const int nOut = std::min(AAX_StemFormatChannelCount(outFormat), maxOut);

  // Each incoming packet is handled by the plug-in and also forwarded to the editor.
  if (DoesMIDIIn() && renderInfo->mInputNode)
  {
    if (const AAX_CMidiStream* stream = renderInfo->mInputNode->GetNodeBuffer())
    {
      for (uint32_t i = 0; stream->mBuffer && i < stream->mBufferSize; ++i)
      {
        const AAX_CMidiPacket& packet = stream->mBuffer[i];
        MidiMessage msg;
        // The packet's timestamp is used as the message's sample offset within this block.
        msg.mOffset = static_cast<int32_t>(packet.mTimestamp);
        msg.mStatus = packet.mData[0];
        msg.mData1 = packet.mData[1];
        msg.mData2 = packet.mData[2];
        ProcessMidiMessage(msg);
        MidiToEditorQueue().Push(msg); // dropped when full
      }
    }
  }

  // The transport is valid only for this block; it is cleared at the end of RenderBlock.
  mTransport = renderInfo->mTransportNode ? renderInfo->mTransportNode->GetTransport() : nullptr;

  // The block size only ever grows. For example, a 1024-sample block after 512 sets 1024 and calls
  // OnReset so buffers fit.
  if (n > GetBlockSize())
  {
    SetBlockSize(n);
    OnReset();
  }

  if (!IsInstrument())
  {
    SetChannelsConnected(kInput, 0, nIn, true);
    // Inputs beyond the host's format are marked as unconnected. For example, maxIn 2 with nIn 1
    // turns channel 1 off.
    SetChannelsConnected(kInput, nIn, maxIn - nIn, false);
    // Field 26 exists only in contexts described with a side chain (two or
    // more input buses): a plug-in without one must not read past field 25.
    const bool hasSideChain = MaxNBuses(kInput) >= 2;
    // The side-chain field holds an index into the host's input array; 0 means no side chain is
    // connected.
    const int32_t sideChain = hasSideChain && renderInfo->mSideChainP ? *renderInfo->mSideChainP : 0;
    if (hasSideChain && sideChain != 0 && renderInfo->mAudioInputs)
    {
      SetChannelsConnected(kInput, mMainInputBusWidth, 1, true);
      AttachHostBuffers(kInput, 0, nIn, renderInfo->mAudioInputs, n);
      // The host's side-chain channel is attached at the slot just after the main input bus.
      AttachHostBuffers(kInput, mMainInputBusWidth, 1, &renderInfo->mAudioInputs[sideChain], n);
    }
    else
    {
      AttachHostBuffers(kInput, 0, nIn, renderInfo->mAudioInputs, n);
    }
  }

  // With a single output bus, channels beyond the host's format are unconnected; with several
  // buses, all stay connected.
  SetChannelsConnected(kOutput, 0, maxOut, true);
  if (MaxNBuses(kOutput) == 1) SetChannelsConnected(kOutput, nOut, maxOut - nOut, false);
  AttachHostBuffers(kOutput, 0, maxOut, renderInfo->mAudioOutputs, n);

  if (bypass)
  {
    // While bypassed, the transport is not rebuilt and MIDI from the editor stays queued for a
    // later block.
    PassThrough(n);
  }
  else
  {
    BuildTransportInfo();
    MidiMessage msg;
    while (MidiFromEditorQueue().Pop(msg)) ProcessMidiMessage(msg);
    // The editor's MIDI is processed before RunBlock, so it takes effect in this block.
    RunBlock(n);
  }

  // MIDI output is posted whether or not the block was bypassed.
  PostMidiOutput(renderInfo);
  mTransport = nullptr;
}

void IPlugAAX::BuildTransportInfo()
{
  TransportInfo info; // tempo 120, positions -1, 4/4, stopped, no loop
  if (AAX_ITransport* transport = mTransport)
  {
    // Failed calls leave the defaults.
    transport->GetCurrentTempo(&info.mTempo);
    transport->IsTransportPlaying(&info.mTransportIsRunning);
    int32_t numerator = info.mNumerator;
    int32_t denominator = info.mDenominator;
    // Numerator and denominator are taken together, only when the call succeeds.
    if (transport->GetCurrentMeter(&numerator, &denominator) == AAX_SUCCESS)
    {
      info.mNumerator = numerator;
      info.mDenominator = denominator;
    }
    int64_t ticks = 0;
    if (transport->GetCurrentTickPosition(&ticks) == AAX_SUCCESS)
      info.mPPQPos = std::max(static_cast<double>(ticks) / kTicksPerQuarter, 0.0);
    int64_t sampleLocation = 0;
    if (transport->GetCurrentNativeSampleLocation(&sampleLocation) == AAX_SUCCESS)
      info.mSamplePos = static_cast<double>(sampleLocation);
    bool looping = false;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    if (transport->GetCurrentLoopPosition(&looping, &loopStart, &loopEnd) == AAX_SUCCESS)
    {
      info.mTransportLoopEnabled = looping;
      // Loop bounds use the same tick-to-quarter-note conversion as the play position.
      info.mCycleStart = static_cast<double>(loopStart) / kTicksPerQuarter;
      info.mCycleEnd = static_cast<double>(loopEnd) / kTicksPerQuarter;
    }
  }
  SetTransportInfo(info);
}

void IPlugAAX::PostMidiOutput(AAX_SIPlugRenderInfo* renderInfo)
{
  AAX_IMIDINode* node = DoesMIDIOut() ? renderInfo->mOutputNode : nullptr;
  if (!node) return;
  // Queued messages go out in buffer order, which SendMidiMessage keeps sorted by offset; the
  // indices are then reset so the buffer is reused.
  for (; mMidiOutFront < mMidiOutBack; ++mMidiOutFront)
  {
    const MidiMessage& msg = mMidiOut[mMidiOutFront];
    AAX_CMidiPacket packet;
    packet.mTimestamp = static_cast<uint32_t>(msg.mOffset);
    packet.mLength = 3;
    packet.mData[0] = msg.mStatus;
    packet.mData[1] = msg.mData1;
    packet.mData[2] = msg.mData2;
    packet.mIsImmediate = 1;
    node->PostMIDIPacket(&packet);
  }
  mMidiOutFront = mMidiOutBack = 0;

  // A SysEx message is split into packets of up to 4 bytes with the same timestamp. For example,
  // 10 bytes give packets of 4, 4 and 2.
  while (SysExFromEditorQueue().Pop(mSysExBuffer))
  {
    // A size outside 0..kMaxSize is clamped, so the copy stays within mData.
    const int size = std::clamp(mSysExBuffer.mSize, 0, SysExRecord::kMaxSize);
    for (int pos = 0; pos < size; pos += 4)
    {
      AAX_CMidiPacket packet;
      packet.mTimestamp = static_cast<uint32_t>(mSysExBuffer.mOffset);
      packet.mLength = static_cast<uint32_t>(std::min(4, size - pos));
      std::memcpy(packet.mData, mSysExBuffer.mData + pos, packet.mLength);
      packet.mIsImmediate = 1;
      node->PostMIDIPacket(&packet);
    }
  }
}

bool IPlugAAX::SendMidiMessage(const MidiMessage& msg)
{
  // When the buffer is full, the part already sent is dropped first; the buffer is doubled only
  // when nothing has been sent yet.
  if (mMidiOutBack == mMidiOut.size())
  {
    if (mMidiOutFront > 0)
    {
      // Drop the part already sent.
      std::move(mMidiOut.begin() + static_cast<std::ptrdiff_t>(mMidiOutFront),
                mMidiOut.begin() + static_cast<std::ptrdiff_t>(mMidiOutBack), mMidiOut.begin());
      mMidiOutBack -= mMidiOutFront;
      mMidiOutFront = 0;
    }
    else
    {
      // An empty buffer grows to kInitialMidiOutCapacity, since doubling zero gives zero.
      mMidiOut.resize(std::max<size_t>(mMidiOut.size() * 2, kInitialMidiOutCapacity));
    }
  }
  // After every queued message with an offset <= its own.
  size_t pos = mMidiOutBack;
  // This is an insertion by offset. For example, with queued offsets 0, 5 and 9, a new message at
  // 5 lands after the existing 5 and before the 9.
  while (pos > mMidiOutFront && mMidiOut[pos - 1].mOffset > msg.mOffset)
  {
    mMidiOut[pos] = mMidiOut[pos - 1];
    --pos;
  }
  mMidiOut[pos] = msg;
  ++mMidiOutBack;
  // Always reports success; the buffer grows instead of refusing a message.
  return true;
}

void IPlugAAX::SetLatency(int samples)
{
  // The host is told the new latency first, then the framework's own record is updated.
  if (Controller()) Controller()->SetSignalLatency(samples);
  IPlugProcessor::SetLatency(samples);
}

// --- Parameters ----------------------------------------------------------------

AAX_Result IPlugAAX::UpdateParameterNormalizedValue(AAX_CParamID identifier, double value, AAX_EUpdateSource)
{
  AAX_IParameter* parameter = mParameterManager.GetParameterByID(identifier);
  if (!parameter) return AAX_ERROR_INVALID_PARAMETER_ID;
  try
  {
    // The AAX parameter takes the value first; the framework side follows.
    parameter->UpdateNormalizedValue(value);

    const int paramIdx = FrameworkIndexFromID(identifier);
    // The bypass and any identifier without a framework index update only the AAX parameter.
    if (paramIdx >= 0 && paramIdx < NParams())
    {
      IParam* p = GetParam(paramIdx);
      // The framework keeps a real value, so the normalized value is converted through the IParam.
      p->SetValue(p->ValueFromNormal(value));
      QueueParamForEditor(paramIdx, value, true);
      OnParamChange(paramIdx, kHost, -1);
    }
    MarkSynchronizedDirty(parameter);

    const AAX_Result result = mPacketDispatcher.SetDirty(identifier);
    // Counts changes made on the plug-in side.
    ++mNumPlugInChanges;
    return result;
  }
  catch (...) // nothing may leave the module (the dirty set or the dispatcher ran out of memory)
  {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}

void IPlugAAX::BeginHostGesture(int paramIdx)
{
  // Asserts in debug builds; the check is repeated so release builds ignore a bad index.
  AAX_ASSERT(paramIdx >= 0 && paramIdx < static_cast<int>(mParamIDs.size()));
  if (paramIdx >= 0 && paramIdx < static_cast<int>(mParamIDs.size()))
    TouchParameter(ParamIdentifier(paramIdx));
}

void IPlugAAX::SendValueToHost(int paramIdx, double normalizedValue)
{
  AAX_ASSERT(paramIdx >= 0 && paramIdx < static_cast<int>(mParamIDs.size()));
  if (paramIdx >= 0 && paramIdx < static_cast<int>(mParamIDs.size()))
    SetParameterNormalizedValue(ParamIdentifier(paramIdx), normalizedValue);
}

void IPlugAAX::EndHostGesture(int paramIdx)
{
  AAX_ASSERT(paramIdx >= 0 && paramIdx < static_cast<int>(mParamIDs.size()));
  if (paramIdx >= 0 && paramIdx < static_cast<int>(mParamIDs.size()))
    ReleaseParameter(ParamIdentifier(paramIdx));
}

// --- State chunk ------------------------------------------------------------------

AAX_Result IPlugAAX::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* chunkID) const
{
  if (!chunkID) return AAX_ERROR_NULL_OBJECT;
  // There is a single chunk, at index 0, whose ID is the plug-in's unique ID.
  if (index != 0)
  {
    *chunkID = 0;
    return AAX_ERROR_INVALID_CHUNK_INDEX;
  }
  *chunkID = static_cast<AAX_CTypeID>(GetUniqueID());
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunkSize(AAX_CTypeID chunkID, uint32_t* size) const
{
  if (!size) return AAX_ERROR_NULL_OBJECT;
  if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID()))
  {
    *size = 0;
    return AAX_ERROR_INVALID_CHUNK_ID;
  }
  try
  {
    ByteChunk chunk;
    // The state is serialized only to measure its size. GetChunk serializes it again, so both must
    // give the same size, and *size is written only when SaveState succeeds.
    if (SaveState(chunk)) *size = static_cast<uint32_t>(chunk.Size());
  }
  catch (...) // nothing may leave the module
  {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::GetChunk(AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const
{
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID())) return AAX_ERROR_INVALID_CHUNK_ID;
  try
  {
    ByteChunk state;
    if (!SaveState(state)) return AAX_ERROR_INVALID_CHUNK_ID;
    chunk->fSize = state.Size();
    // Copies state.Size() bytes, so fData must hold the size reported by GetChunkSize.
    if (state.Size() > 0) std::memcpy(chunk->fData, state.Data(), static_cast<size_t>(state.Size()));
  }
  catch (...) // nothing may leave the module
  {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::SetChunk(AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk)
{
  if (!chunk) return AAX_ERROR_NULL_OBJECT;
  if (chunkID != static_cast<AAX_CTypeID>(GetUniqueID())) return AAX_ERROR_INVALID_CHUNK_ID;
  // A negative size is a damaged record: nothing to read.
  if (chunk->fSize < 0) return AAX_ERROR_INVALID_CHUNK_ID;
  try
  {
    ByteChunk state;
    state.PutBytes(chunk->fData, chunk->fSize);
    // Reads the host's bytes starting at position 0.
    LoadState(state, 0);
    // Each AAX parameter receives its restored normalized value, so the host sees the loaded
    // state.
    for (int i = 0; i < NParams(); ++i)
      SetParameterNormalizedValue(ParamIdentifier(i), GetParam(i)->GetNormal());
    StateRestored();
    ++mNumPlugInChanges;
  }
  catch (...) // nothing may leave the module
  {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  return AAX_SUCCESS;
}

AAX_Result IPlugAAX::CompareActiveChunk(const AAX_SPlugInChunk* chunk, AAX_CBoolean* isEqual) const
{
  if (!chunk || !isEqual) return AAX_ERROR_NULL_OBJECT;
  // A chunk with any other ID is reported as equal.
  if (chunk->fChunkID == static_cast<AAX_CTypeID>(GetUniqueID()))
    *isEqual = StateMatches(chunk->fData, chunk->fSize, 0) ? 1 : 0;
  else
    *isEqual = 1;
  return AAX_SUCCESS;
}

// --- Notifications and other framework hooks ----------------------------------------

AAX_Result IPlugAAX::NotificationReceived(AAX_CTypeID type, const void* data, uint32_t size)
{
  if (type == kNotificationOffline)
    SetRenderingOffline(true);
  else if (type == kNotificationOnline)
    SetRenderingOffline(false);
  else if (type == kNotificationTrackName && data)
  {
    // For a track-name notification, data is read as an AAX_IString.
    const char* text = static_cast<const AAX_IString*>(data)->Get();
    try
    {
      mTrackName = text ? text : "";
    }
    catch (...) // nothing may leave the module: the old name stays
    {
      return AAX_ERROR_UNKNOWN_EXCEPTION;
    }
  }
  // Every notification, handled here or not, is also passed on to the base class.
  return AAX_CIPlugParameters::NotificationReceived(type, data, size);
}

void IPlugAAX::GetTrackName(char* buf, int bufSize)
{
  if (!buf || bufSize <= 0) return;
  // The name is truncated to bufSize - 1 bytes, plus the terminator. For example, "Drums" with
  // bufSize 4 gives "Dru".
  const size_t n = std::min(mTrackName.size(), static_cast<size_t>(bufSize - 1));
  std::memcpy(buf, mTrackName.data(), n);
  buf[n] = '\0';
}

bool IPlugAAX::ResizeEditorView(int width, int height)
{
  // Without an editor there is nothing to resize, and success is reported.
  if (!HasUI()) return true;
  // The view object holds the host's container while the host's editor
  // object has a window open.
  igraphics::IGraphics* view = EditorGraphics();
  // The host is asked only when the size actually changes and an open editor holds a container.
  if (view && (width != GetEditorWidth() || height != GetEditorHeight()))
  {
    if (igraphics::IHostViewContainer* container = view->GetViewContainer())
      container->SetViewSize(width, height);
  }
  // The new size is recorded even when the host was not asked.
  SetEditorSize(width, height);
  return true;
}

} // namespace iplug
