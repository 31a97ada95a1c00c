/*
 * Loads a plug-in module, starts and registers it, and builds instances of its effects that render
 * on an audio thread of their own. Session::Open loads the module, runs startup and registration,
 * and records the description from the last collection registered. The destructor undoes these
 * steps in reverse order. Session::CreateInstance picks an effect and a component, and
 * Instance::Init makes the effect-parameters object, initialises it and lays out the render
 * context. Process hands each block to the audio thread through mAudioState (0 idle, 1 waiting, 2
 * done, 3 quit). The non-real-time calls take mHostLock, and changes are followed by
 * DeliverAutomation, which drains the requests the module posted.
 */
#include "AAXHostSession.h"
#include "AAXHostRealtime.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace aaxhost
{

namespace
{
// The result as a plain integer, for error lines.
std::string ResultText(ACFRESULT r)
{
  return std::to_string(static_cast<long long>(r));
}

// Compares character by character with std::tolower; strings of different length never match.
bool EqualNoCase(const std::string& a, const std::string& b)
{
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Strips only spaces and tabs from both ends; text that is all blank gives an empty string.
std::string Trim(const std::string& text)
{
  const char* space = " \t";
  const size_t first = text.find_first_not_of(space);
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Length of the plain decimal number at the start of text ([+-] digits [.
// digits]): no exponent, no hexadecimal, no inf or nan. 0 when there is none.
size_t DecimalPrefix(const std::string& text)
{
  // digits counts the digits on both sides of the point, so "5." and ".5" are accepted while "-"
  // or "." alone give 0. Example: "-12.5 dB" reads the sign, then "12", the point and "5", and
  // returns 5.
  size_t i = 0, digits = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
  return digits ? i : 0;
}
} // namespace

bool ParseValueText(const std::string& text, const std::string& unit, double& value)
{
  // Example: text " 3.5 HZ" with unit "Hz" trims to "3.5 HZ" and has a prefix of 3. The rest,
  // "HZ", matches the unit ignoring case, so value is 3.5. With an empty unit, any trailing text
  // is refused.
  const std::string t = Trim(text);
  const size_t n = DecimalPrefix(t);
  if (n == 0) return false;
  const std::string rest = Trim(t.substr(n));
  if (!rest.empty() && !EqualNoCase(rest, unit)) return false;
  // strtod only sees the checked prefix; a prefix too large for a double overflows to infinity and
  // is refused.
  value = std::strtod(t.substr(0, n).c_str(), nullptr);
  return std::isfinite(value);
}

// ---------------------------------------------------------------------------
// Session

std::unique_ptr<Session> Session::Open(const std::string& path, std::string& error, FILE* messages)
{
  // The session exists before the module loads, so every later failure runs its destructor. If
  // Module::Open fails, mModule stays null and the destructor does nothing.
  std::unique_ptr<Session> s(new Session);
  s->mMessages = messages;
  s->mModule = Module::Open(path, error);
  if (!s->mModule) return nullptr;
  s->mRoot = MakeRef<HostRoot>();
  const ModuleExports& ex = s->mModule->Exports();

  ACFRESULT r = ex.startup(s->mRoot.get());
  if (r != kACFResult_OK)
  {
    error = "ACFStartup failed with " + ResultText(r) + ": " + path;
    return nullptr; // the destructor shuts the module down
  }
  // The SDK version and its result are kept whether or not registration succeeds.
  s->mDescription.sdkVersionResult = ex.getSDKVersion(&s->mDescription.sdkVersion);

  IACFPluginDefinition* definition = nullptr;
  r = ex.registerPlugin(s->mRoot.get(), &definition);
  // The definition is stored before r is checked, so the destructor releases it even when
  // registration fails.
  s->mDefinition = definition;
  s->mDescription.registerResult = r;
  s->mRoot->Services().Flush(messages);
  // Only the last collection registered is described. Rebuilding from it would drop the register
  // and SDK results gathered so far, so they are copied across.
  if (!s->mRoot->mCollections.empty())
  {
    HostCollection* collection = s->mRoot->mCollections.back().get();
    s->mDescription = [&]
    {
      Description d = Description::FromCollection(*collection);
      d.registerResult = r;
      d.sdkVersion = s->mDescription.sdkVersion;
      d.sdkVersionResult = s->mDescription.sdkVersionResult;
      return d;
    }();
    // True only when the definition handed back is the very host collection that was described.
    s->mDescription.definitionReturned =
        definition && HostImplementation<HostCollection>(definition) == collection;
  }
  if (r != kACFResult_OK)
  {
    error = "ACFRegisterPlugin failed with " + ResultText(r) + ": " + path;
    return nullptr; // the destructor shuts the module down
  }
  // A registration that succeeds but describes no effect is refused as well.
  if (s->mDescription.effects.empty())
  {
    error = "the module described no effect: " + path;
    return nullptr;
  }
  return s;
}

Session::~Session()
{
  // Releases the definition and collections first, then shuts the module down with its root,
  // flushes the last messages and only then unloads the module.
  if (!mModule) return;
  ReleaseDescriptionObjects();
  if (mRoot)
  {
    mModule->Exports().shutdown(mRoot.get());
    mRoot->Services().Flush(mMessages);
  }
  mModule.reset();
}

void Session::ReleaseDescriptionObjects()
{
  if (mDefinition)
  {
    mDefinition->Release();
    mDefinition = nullptr;
  }
  // Dropping the collections drops the host's references to them.
  if (mRoot) mRoot->mCollections.clear();
}

ACFRESULT Session::CanUnloadNow()
{
  return mModule->Exports().canUnloadNow(mRoot.get());
}

void Session::PumpUserInterface()
{
  mModule->PumpUserInterface();
  mRoot->Services().Flush(mMessages);
}

std::unique_ptr<Instance> Session::CreateInstance(int channels, double sampleRate, std::string& error,
                                                  int effectIndex)
{
  // Refuses any index outside the recorded effects, negative ones included.
  if (effectIndex < 0 || effectIndex >= static_cast<int>(mDescription.effects.size()))
  {
    error = "no effect " + std::to_string(effectIndex);
    return nullptr;
  }
  const EffectRecord& effect = mDescription.effects[static_cast<size_t>(effectIndex)];
  // A negative answer means no component of the effect accepts this channel count.
  const int component = effect.ComponentForChannels(channels);
  if (component < 0)
  {
    error = "the effect has no configuration for " + std::to_string(channels) + " channels";
    return nullptr;
  }
  AAX_CProcPtr create = effect.ProcPtr(0);
  if (!create)
  {
    error = "the effect registered no factory callback for its parameters (proc id 0)";
    return nullptr;
  }
  // The constructor is private to Session. If Init fails, the partly built instance is destroyed;
  // its destructor copes because the audio thread has not started and mInitialized is still false.
  std::unique_ptr<Instance> instance(
      new Instance(*this, effect, effect.components[static_cast<size_t>(component)], sampleRate));
  if (!instance->Init(create, error)) return nullptr;
  return instance;
}

// ---------------------------------------------------------------------------
// Instance

Instance::Instance(Session& session, const EffectRecord& effect, const ComponentRecord& component,
                   double sampleRate)
    : mSession(session), mEffectRecord(effect), mComponent(component), mSampleRate(sampleRate)
{
  // Init refuses the instance when either of these counts is below one.
  mInChannels = AAX_StemFormatChannelCount(component.InputStemFormat());
  mOutChannels = AAX_StemFormatChannelCount(component.OutputStemFormat());
  mAutomation = MakeRef<HostAutomation>();
  mTransport = MakeRef<HostTransport>();
  mController = MakeRef<HostController>(mAutomation.get(), mTransport.get());
  mController->mSampleRate = sampleRate;
  mController->mInputStemFormat = component.InputStemFormat();
  mController->mOutputStemFormat = component.OutputStemFormat();
  // Starting the pump clock here puts the first pump while rendering 20 ms after construction.
  mLastPump = std::chrono::steady_clock::now();
}

void* Instance::NewBlock(size_t bytes)
{
  // Rounds up to whole 8-byte words, zero-filled, with at least one word. Example: 13 bytes gives
  // (13+7)/8 = 2 words, or 16 bytes. mBlocks owns the block until the instance goes.
  const size_t words = std::max<size_t>(1, (bytes + 7) / 8);
  mBlocks.emplace_back(new uint64_t[words]());
  return mBlocks.back().get();
}

bool Instance::Init(AAX_CProcPtr create, std::string& error)
{
  if (!mComponent.processProc)
  {
    error = "the configuration has no render callback";
    return false;
  }
  if (mInChannels < 1 || mOutChannels < 1)
  {
    error = "the configuration describes no input or output stem format";
    return false;
  }
  // The factory answers an object without a reference; the query takes the host's.
  AAX_IEffectParameters* made = reinterpret_cast<AAX_CCreateEffectParametersProc>(create)();
  if (!made)
  {
    error = "the factory callback made no object";
    return false;
  }
  void* p = nullptr;
  if (made->QueryInterface(IID_AAX_IACFEffectParameters, &p) != kACFResult_OK || !p)
  {
    error = "the factory's object does not answer the effect-parameters interface";
    return false;
  }
  // mEffect holds the reference the query took; the destructor releases it.
  mEffect = static_cast<AAX_IACFEffectParameters*>(p);
  // An editor finds the instance through its controller.
  mController->SetEffect(mEffect);

  {
    // mInitialized is set only on success, so the destructor uninitialises only what Initialize
    // accepted.
    std::lock_guard<std::mutex> lock(mHostLock);
    const AAX_Result r = mEffect->Initialize(static_cast<AAX_IController*>(mController.get()));
    mSession.Services().Flush(mSession.Messages());
    if (r != AAX_SUCCESS)
    {
      error = "Initialize failed with " + std::to_string(r);
      return false;
    }
    mInitialized = true;
  }

  // The render context exactly as the component described it.
  mContext.assign(static_cast<size_t>(mComponent.NumContextFields()), nullptr);
  mInPtrs.assign(static_cast<size_t>(mInChannels), nullptr);
  mOutPtrs.assign(static_cast<size_t>(mOutChannels), nullptr);
  for (const FieldRecord& f : mComponent.fields)
  {
    void*& slot = mContext[static_cast<size_t>(f.index)];
    // The audio slots point at the pointer arrays, which PrepareBlock refills for each block, so
    // the slots never need rewriting. The length, clock and side-chain slots point at members of
    // the instance.
    if (f.kind == "audio_in")
      slot = mInPtrs.data();
    else if (f.kind == "audio_out")
      slot = mOutPtrs.data();
    else if (f.kind == "buffer_length")
      slot = &mBufferLength;
    else if (f.kind == "clock")
      slot = &mClock;
    else if (f.kind == "side_chain_in")
      slot = &mSideChain;
    else if (f.kind == "midi_node")
    {
      // mNodes owns each MIDI node; the slot holds its AAX_IMIDINode view.
      mNodes.emplace_back(new HostMIDINode(static_cast<AAX_EMIDINodeType>(f.nodeType), mTransport.get()));
      slot = static_cast<AAX_IMIDINode*>(mNodes.back().get());
    }
    else if (f.kind == "private_data")
    {
      // The module resets its private data under the host lock. A failure ends Init before the
      // audio thread exists.
      slot = NewBlock(static_cast<size_t>(f.size));
      std::lock_guard<std::mutex> lock(mHostLock);
      const AAX_Result r = mEffect->ResetFieldData(f.index, slot, static_cast<uint32_t>(f.size));
      if (r != AAX_SUCCESS)
      {
        error = "ResetFieldData(" + std::to_string(f.index) + ") failed with " + std::to_string(r);
        return false;
      }
    }
    else if (f.kind == "data_in_port")
    {
      // PrepareBlock copies posted packets for this field into the block remembered here.
      slot = NewBlock(static_cast<size_t>(f.size));
      mDataInField = f.index;
      mDataInSize = static_cast<uint32_t>(f.size);
      mDataIn = slot;
    }
    else if (f.kind == "meters")
      slot = NewBlock(f.meterIDs.size() * sizeof(float));
  }
  // Answers requests that Initialize or ResetFieldData posted before any rendering starts.
  DeliverAutomation();
  // Started last, the thread waits for state 1 before calling the render callback.
  mAudio = std::thread([this] { AudioThreadMain(); });
  return true;
}

Instance::~Instance()
{
  // State 3 makes the audio thread return. It is joined before the effect is released, because the
  // render callback may still be using it.
  if (mAudio.joinable())
  {
    {
      std::lock_guard<std::mutex> lock(mAudioMutex);
      mAudioState = 3;
    }
    mAudioCv.notify_all();
    mAudio.join();
  }
  if (mEffect)
  {
    std::lock_guard<std::mutex> lock(mHostLock);
    // Detaching the effect from the controller first keeps editor lookups away from an object
    // about to go.
    mController->SetEffect(nullptr);
    if (mInitialized) mEffect->Uninitialize();
    mEffect->Release();
    mEffect = nullptr;
  }
  mSession.Services().Flush(mSession.Messages());
}

void Instance::AudioThreadMain()
{
  DisableFlushToZero();
  // A single context, with contexts + 1 as the end of the range.
  void* contexts[1] = {mContext.empty() ? nullptr : mContext.data()};
  for (;;)
  {
    bool watch = false;
    {
      std::unique_lock<std::mutex> lock(mAudioMutex);
      // mWatch is read under the mutex, once per block.
      mAudioCv.wait(lock, [this] { return mAudioState == 1 || mAudioState == 3; });
      if (mAudioState == 3) return;
      watch = mWatch;
    }
    // The probe runs only when watching is on and RealtimeProbe::Get answers one.
    RealtimeProbe* probe = watch ? RealtimeProbe::Get() : nullptr;
    if (probe) probe->BeginWatch();
    // Runs holding neither the host lock nor the audio mutex.
    mComponent.processProc(contexts, contexts + 1);
    if (probe) probe->EndWatch();
    {
      std::lock_guard<std::mutex> lock(mAudioMutex);
      // State 2 releases the Process call waiting for this block.
      mAudioState = 2;
    }
    mAudioCv.notify_all();
  }
}

void Instance::PrepareBlock(const float* const* in, float* const* out, int n, int64_t stateBehind)
{
  {
    std::lock_guard<std::mutex> lock(mHostLock);
    // Runs on the calling thread, not the audio thread.
    mEffect->GenerateCoefficients();
  }
  // The posted state number goes into the data-in port of the context.
  for (auto& packet : mController->TakePackets())
  {
    // Only packets for the data-in field are used, cut to the port's size. A packet of exactly 8
    // bytes is also taken as the latest state number.
    if (packet.field != mDataInField || !mDataIn) continue;
    const size_t bytes = std::min<size_t>(packet.size, mDataInSize);
    std::memcpy(mDataIn, packet.Data(), bytes);
    if (bytes == sizeof(int64_t)) std::memcpy(&mLastState, packet.Data(), sizeof(int64_t));
  }
  // Example: last state 10 with stateBehind 3 writes 7. This happens only when the port is exactly
  // 8 bytes.
  if (stateBehind > 0 && mDataIn && mDataInSize == sizeof(int64_t))
  {
    // A host whose render call lags behind the coefficient generation.
    const int64_t older = mLastState - stateBehind;
    std::memcpy(mDataIn, &older, sizeof(older));
  }
  for (int c = 0; c < mInChannels; ++c) mInPtrs[static_cast<size_t>(c)] = const_cast<float*>(in[c]);
  for (int c = 0; c < mOutChannels; ++c) mOutPtrs[static_cast<size_t>(c)] = out[c];
  // Length and transport position are set before the render; FinishBlock advances the position
  // afterwards.
  mBufferLength = n;
  mTransport->SetPosition(mPosition, mSampleRate);
}

void Instance::ProcessTogether(const std::vector<Instance*>& instances,
                               const std::vector<const float* const*>& in,
                               const std::vector<float* const*>& out, int n)
{
  // in and out need at least as many entries as instances.
  if (instances.empty()) return;
  std::vector<void*> contexts;
  for (size_t i = 0; i < instances.size(); ++i)
  {
    instances[i]->PrepareBlock(in[i], out[i], n, 0);
    contexts.push_back(instances[i]->mContext.data());
  }
  // One call to the first instance's render callback with every context, so all instances must
  // share that component.
  instances[0]->mComponent.processProc(contexts.data(), contexts.data() + contexts.size());
  for (Instance* instance : instances) instance->FinishBlock(n);
}

void Instance::Process(const float* const* in, float* const* out, int n, int64_t stateBehind)
{
  // The caller blocks from state 1 until the audio thread sets 2, then returns the state to 0 for
  // the next block.
  PrepareBlock(in, out, n, stateBehind);
  {
    std::unique_lock<std::mutex> lock(mAudioMutex);
    mAudioState = 1;
    mAudioCv.notify_all();
    mAudioCv.wait(lock, [this] { return mAudioState == 2; });
    mAudioState = 0;
  }
  FinishBlock(n);
}

void Instance::FinishBlock(int n)
{
  // The position and the context's clock advance by the frames rendered.
  mPosition += n;
  mClock += n;
  if (!mPumpWhileRendering) return;
  const auto now = std::chrono::steady_clock::now();
  // Pumping goes by wall time, not frames: at most once per 20 ms however small the blocks are.
  if (now - mLastPump >= std::chrono::milliseconds(20))
  {
    mLastPump = now;
    PumpUserInterface();
  }
}

void Instance::PumpUserInterface()
{
  {
    std::lock_guard<std::mutex> lock(mHostLock);
    // TimerWakeup runs under the host lock. The session pump and DeliverAutomation come after it,
    // since timers or the editor may post requests.
    mEffect->TimerWakeup();
  }
  mSession.PumpUserInterface();
  DeliverAutomation();
}

void Instance::DeliverAutomation()
{
  // Requests are collected under the lock, and listeners are called after it is released. A
  // listener may then call back into methods that take the lock, which a std::mutex would
  // otherwise deadlock on.
  std::vector<HostAutomation::Request> delivered;
  {
    std::lock_guard<std::mutex> lock(mHostLock);
    // An update may post further requests; bounded so that a module that
    // answers every update with a new request cannot hang the host.
    for (int round = 0; round < 16; ++round)
    {
      auto requests = mAutomation->TakeRequests();
      if (requests.empty()) break;
      for (const auto& r : requests)
        if (r.kind == "set")
          mEffect->UpdateParameterNormalizedValue(r.id.c_str(), r.value, AAX_eUpdateSource_Parameter);
      // Requests are kept for the listeners only when at least one is set.
      if (mAutomationListener || mGestureListener)
        delivered.insert(delivered.end(), requests.begin(), requests.end());
    }
  }
  for (const auto& r : delivered)
    if (r.kind == "set" && mAutomationListener)
      mAutomationListener(r.id, r.value);
    else if ((r.kind == "touch" || r.kind == "release") && mGestureListener)
      mGestureListener(r.id, r.kind == "touch");
}

// An index whose identifier cannot be read is skipped. Failures of the other getters leave the
// ParameterInfo defaults, such as steps 0 and discrete false.
std::vector<ParameterInfo> Instance::Parameters()
{
  std::lock_guard<std::mutex> lock(mHostLock);
  std::vector<ParameterInfo> out;
  int32_t n = 0;
  if (mEffect->GetNumberOfParameters(&n) != AAX_SUCCESS) return out;
  for (int32_t i = 0; i < n; ++i)
  {
    ParameterInfo info;
    HostString id, name;
    if (mEffect->GetParameterIDFromIndex(i, &id) != AAX_SUCCESS) continue;
    info.id = id.Str();
    mEffect->GetParameterName(info.id.c_str(), &name);
    info.name = name.Str();
    mEffect->GetParameterNumberOfSteps(info.id.c_str(), &info.steps);
    AAX_EParameterType type = AAX_eParameterType_Continuous;
    info.discrete = mEffect->GetParameterType(info.id.c_str(), &type) == AAX_SUCCESS &&
                    type == AAX_eParameterType_Discrete;
    mEffect->GetParameterDefaultNormalizedValue(info.id.c_str(), &info.defaultValue);
    out.push_back(std::move(info));
  }
  return out;
}

// Three passes: exact name, name ignoring case, then identifier. A name therefore wins over an
// identifier that happens to equal another parameter's name, and an empty text never matches an
// identifier.
bool Instance::FindParameter(const std::string& nameOrID, std::string& id)
{
  const auto params = Parameters();
  for (const auto& p : params)
    if (p.name == nameOrID)
    {
      id = p.id;
      return true;
    }
  for (const auto& p : params)
    if (EqualNoCase(p.name, nameOrID))
    {
      id = p.id;
      return true;
    }
  for (const auto& p : params)
    if (!nameOrID.empty() && p.id == nameOrID)
    {
      id = p.id;
      return true;
    }
  return false;
}

bool Instance::CheckValueText(const std::string& id, const std::string& text, std::string& moduleText,
                              std::string& error)
{
  // An unknown identifier leaves info at its defaults, not discrete, so it takes the numeric path.
  ParameterInfo info;
  for (const auto& p : Parameters())
    if (p.id == id) info = p;
  if (info.discrete)
  {
    // The texts of its steps, matched ignoring case like the names.
    std::string accepted;
    // Example: 3 steps try normalised values 0, 0.5 and 1; 0 or 1 step tries 0 alone.
    const int32_t steps = std::max<int32_t>(info.steps, 1);
    for (int32_t k = 0; k < steps; ++k)
    {
      const std::string t = ValueText(id, steps > 1 ? double(k) / double(steps - 1) : 0.);
      if (EqualNoCase(t, Trim(text)))
      {
        moduleText = t;
        return true;
      }
      accepted += (k ? ", " : "") + t;
    }
    error = "accepted texts: " + accepted;
    return false;
  }
  // A number in the parameter's own text, with or without its unit: the unit
  // is what follows the number in the displayed value.
  const std::string shown = Trim(ValueText(id, GetNormalized(id)));
  // The unit is whatever follows the number in the current display. Example: shown "-6.0 dB" has a
  // prefix of 4, so the unit is "dB". If nothing numeric is shown, the whole shown text is the
  // unit.
  const std::string unit = Trim(shown.substr(DecimalPrefix(shown)));
  double value = 0., low = 0., high = 0.;
  if (!ParseValueText(text, unit, value))
  {
    error = "not a plain decimal number" + (unit.empty() ? std::string() : " (in " + unit + ")");
    return false;
  }
  const std::string lowText = ValueText(id, 0.), highText = ValueText(id, 1.);
  // The range is checked only when both ends parse in the same unit. min and max allow ranges
  // whose low end shows the larger number.
  if (ParseValueText(lowText, unit, low) && ParseValueText(highText, unit, high) &&
      (value < std::min(low, high) || value > std::max(low, high)))
  {
    error = "outside " + lowText + " to " + highText;
    return false;
  }
  // Only the number, without its unit, goes to the module's own conversion.
  moduleText = Trim(text).substr(0, DecimalPrefix(Trim(text)));
  return true;
}

bool Instance::SetParameterFromText(const std::string& id, const std::string& text, std::string& error)
{
  std::string moduleText;
  if (!CheckValueText(id, text, moduleText, error)) return false;
  double value = 0.;
  {
    // The conversion holds the lock; SetNormalized takes it again separately and then delivers
    // automation.
    std::lock_guard<std::mutex> lock(mHostLock);
    HostString s(moduleText.c_str());
    const AAX_Result r = mEffect->GetParameterValueFromString(id.c_str(), &value, s);
    if (r != AAX_SUCCESS)
    {
      error = "not a value the parameter accepts (" + std::to_string(r) + ")";
      return false;
    }
  }
  const AAX_Result r = SetNormalized(id, value);
  if (r != AAX_SUCCESS)
  {
    error = "SetParameterNormalizedValue failed with " + std::to_string(r);
    return false;
  }
  return true;
}

AAX_Result Instance::SetNormalized(const std::string& id, double value)
{
  AAX_Result r;
  {
    std::lock_guard<std::mutex> lock(mHostLock);
    // The lock is released before DeliverAutomation, which takes it itself.
    r = mEffect->SetParameterNormalizedValue(id.c_str(), value);
  }
  DeliverAutomation();
  return r;
}

double Instance::GetNormalized(const std::string& id)
{
  std::lock_guard<std::mutex> lock(mHostLock);
  double v = -1.;
  // -1 marks a failure, a value no normalised value can have.
  if (mEffect->GetParameterNormalizedValue(id.c_str(), &v) != AAX_SUCCESS) return -1.;
  return v;
}

std::string Instance::ValueText(const std::string& id, double normalized)
{
  std::lock_guard<std::mutex> lock(mHostLock);
  HostString s;
  // Asks for at most 31 characters; a failure gives an empty string.
  if (mEffect->GetParameterStringFromValue(id.c_str(), normalized, &s, 31) != AAX_SUCCESS)
    return std::string();
  return s.Str();
}

bool Instance::SaveState(std::vector<uint8_t>& data, std::string& error)
{
  std::lock_guard<std::mutex> lock(mHostLock);
  int32_t count = 0;
  // Only the first chunk is saved.
  if (mEffect->GetNumberOfChunks(&count) != AAX_SUCCESS || count < 1)
  {
    error = "the instance has no state chunk";
    return false;
  }
  AAX_CTypeID chunkID = 0;
  AAX_Result r = mEffect->GetChunkIDFromIndex(0, &chunkID);
  if (r != AAX_SUCCESS)
  {
    error = "GetChunkIDFromIndex failed with " + std::to_string(r);
    return false;
  }
  uint32_t size = 0;
  r = mEffect->GetChunkSize(chunkID, &size);
  // Chunks over 64 MiB are refused.
  if (r != AAX_SUCCESS || size > (64u << 20))
  {
    error = "GetChunkSize failed with " + std::to_string(r);
    return false;
  }
  // Header, data and a guard word the module must not touch.
  std::vector<uint64_t> record((kAAXChunkHeaderSize + size + 8 + 7) / 8 + 1, 0);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
  chunk->fSize = static_cast<int32_t>(size);
  chunk->fChunkID = chunkID;
  r = mEffect->GetChunk(chunkID, chunk);
  if (r != AAX_SUCCESS)
  {
    error = "GetChunk failed with " + std::to_string(r);
    return false;
  }
  // A size written back that is negative or larger than the space given is refused.
  if (chunk->fSize < 0 || static_cast<uint32_t>(chunk->fSize) > size)
  {
    error =
        "GetChunk wrote " + std::to_string(chunk->fSize) + " bytes into a chunk of " + std::to_string(size);
    return false;
  }
  const char* bytes = reinterpret_cast<const char*>(record.data()) + kAAXChunkHeaderSize;
  data.assign(bytes, bytes + chunk->fSize);
  return true;
}

AAX_Result Instance::RestoreState(const uint8_t* data, size_t size)
{
  AAX_Result r;
  {
    std::lock_guard<std::mutex> lock(mHostLock);
    AAX_CTypeID chunkID = 0;
    r = mEffect->GetChunkIDFromIndex(0, &chunkID);
    if (r != AAX_SUCCESS) return r;
    // The same layout as in SaveState, without the guard word: header and data rounded up to whole
    // words, plus one word.
    std::vector<uint64_t> record((kAAXChunkHeaderSize + size + 7) / 8 + 1, 0);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
    chunk->fSize = static_cast<int32_t>(size);
    chunk->fChunkID = chunkID;
    if (size) std::memcpy(reinterpret_cast<char*>(record.data()) + kAAXChunkHeaderSize, data, size);
    r = mEffect->SetChunk(chunkID, chunk);
  }
  // SetChunk may post automation, which is answered after the lock is released.
  DeliverAutomation();
  return r;
}

AAX_Result Instance::CompareState(const uint8_t* data, size_t size, bool& equal)
{
  std::lock_guard<std::mutex> lock(mHostLock);
  AAX_CTypeID chunkID = 0;
  AAX_Result r = mEffect->GetChunkIDFromIndex(0, &chunkID);
  if (r != AAX_SUCCESS) return r;
  std::vector<uint64_t> record((kAAXChunkHeaderSize + size + 7) / 8 + 1, 0);
  auto* chunk = reinterpret_cast<AAX_SPlugInChunk*>(record.data());
  chunk->fSize = static_cast<int32_t>(size);
  chunk->fChunkID = chunkID;
  if (size) std::memcpy(reinterpret_cast<char*>(record.data()) + kAAXChunkHeaderSize, data, size);
  AAX_CBoolean isEqual = 0;
  // The module sets isEqual; it stays 0 unless the module writes it.
  r = mEffect->CompareActiveChunk(chunk, &isEqual);
  equal = isEqual != 0;
  return r;
}

} // namespace aaxhost
