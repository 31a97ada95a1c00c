/*
 * Implements the host-side objects a module talks to: the services that collect its assertion and
 * trace messages, the property maps, component, effect and collection descriptors it fills in
 * while it describes itself, the root factory that makes those descriptors, and the per-instance
 * automation, transport, controller and MIDI node. Assertion and trace messages pass through a
 * fixed lock-free ring that any thread can fill and only the user-interface thread drains, in
 * Flush. Each descriptor object records what it is told and any malformed request in mProblems for
 * the host to read afterwards. The descriptors the root makes share the root's mFailure, so a
 * failure set there can make chosen description calls fail. Automation requests and controller
 * packets are queued under a mutex and taken out whole by the host.
 */
#include "AAXHostObjects.h"
#include "AAX_IEffectParameters.h"

#include <algorithm>
#include <cstring>

namespace aaxhost
{

// ---------------------------------------------------------------------------
// HostServices

void HostServices::Push(bool assertion, const char* file, int32_t number, int32_t flags,
                        const char* text) const
{
  // Any thread: claims a free slot without blocking; a full ring drops the message.
  const uint32_t index = mWrite.fetch_add(1);
  // The write counter only grows, so slots are reused in turn; its wrap past the largest uint32_t
  // still lands on a slot in range.
  Slot& slot = mSlots[index % kSlots];
  // A slot is 0 while free, 1 while one producer writes it and 2 once it is ready to read; this
  // exchange lets only one producer own a free slot.
  int expected = 0;
  if (!slot.state.compare_exchange_strong(expected, 1))
  {
    // The slot is still being written or still waiting to be read, so the ring has gone all the
    // way round; the message is lost and only counted.
    mDropped.fetch_add(1);
    return;
  }
  slot.assertion = assertion;
  slot.number = number;
  slot.flags = flags;
  // Copying through "%s" cuts the strings to the slot's arrays and always ends them, so a long
  // path or message cannot run past them.
  std::snprintf(slot.file, sizeof(slot.file), "%s", file);
  std::snprintf(slot.text, sizeof(slot.text), "%s", text);
  // Marked ready only after every field is written, so Flush never reads a half-written slot.
  slot.state.store(2);
}

AAX_Result HostServices::HandleAssertFailure(const char* file, int32_t line, const char* expression,
                                             int32_t flags) const
{
  // Counted even when the ring drops the message, so the count shows every assertion, not only the
  // ones printed.
  mAssertions.fetch_add(1);
  Push(true, file ? file : "?", line, flags, expression ? expression : "?");
  return AAX_SUCCESS;
}

AAX_Result HostServices::Trace(int32_t priority, const char* message) const
{
  mTraces.fetch_add(1);
  // A trace keeps its priority in the number field; Flush prints it in hex in place of a line
  // number.
  Push(false, "", priority, 0, message ? message : "");
  return AAX_SUCCESS;
}

void HostServices::Flush(FILE* out)
{
  // User-interface thread only (the single consumer).
  for (;;)
  {
    // Reads in write order and stops at the first slot that is not ready, so messages are printed
    // in order even when a later slot is already complete.
    Slot& slot = mSlots[mRead % kSlots];
    if (slot.state.load() != 2) break;
    char line[1024];
    if (slot.assertion)
    {
      std::snprintf(line, sizeof(line), "%s:%d: %s (flags %d)", slot.file, static_cast<int>(slot.number),
                    slot.text, static_cast<int>(slot.flags));
      // Only the newest assertion's text is kept in mLastAssertion; older ones remain in
      // mReportsKept.
      mLastAssertion = line;
      // mReportsKept and mTracesKept each hold at most kKept entries: the oldest goes before a new
      // one is added.
      if (mReportsKept.size() == kKept) mReportsKept.erase(mReportsKept.begin());
      mReportsKept.push_back({slot.file, slot.number, slot.text, slot.flags});
    }
    else
    {
      std::snprintf(line, sizeof(line), "[0x%x] %s", static_cast<unsigned>(slot.number), slot.text);
      if (mTracesKept.size() == kKept) mTracesKept.erase(mTracesKept.begin());
      mTracesKept.emplace_back(slot.number, slot.text);
    }
    if (out)
    {
      // Trailing line breaks of traces are the module's; print one of our own.
      std::string text = line;
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      // Example: a trace with priority 16 and text "hi\n" prints as "aaxhost: trace [0x10] hi".
      std::fprintf(out, "aaxhost: %s %s\n", slot.assertion ? "assertion failed:" : "trace", text.c_str());
    }
    // Frees the slot before moving on, so a producer may claim it again.
    slot.state.store(0);
    ++mRead;
  }
  // The dropped count is reset even when out is null, so drops seen by Reports or Traces are never
  // printed later.
  const int dropped = mDropped.exchange(0);
  if (out && dropped) std::fprintf(out, "aaxhost: %d host-service messages dropped\n", dropped);
}

std::vector<Report>& HostServices::Reports()
{
  // Draining with no stream takes every pending message into the kept lists without printing it,
  // so a later Flush to a stream will not show these messages.
  Flush(nullptr);
  return mReportsKept;
}

std::vector<std::pair<int32_t, std::string>>& HostServices::Traces()
{
  Flush(nullptr);
  return mTracesKept;
}

void* HostServices::Find(const acfIID& iid)
{
  // Each Find answers its own interface and passes any other identifier to HostObject::Find.
  if (iid == IID_AAX_IHostServices) return static_cast<AAX_IHostServices*>(this);
  return HostObject::Find(iid);
}

// ---------------------------------------------------------------------------
// Description objects

AAX_Result HostPropertyMap::AddProperty(AAX_CPropertyID id, AAX_CPropertyValue value)
{
  // Identifiers stay unique: adding one that is already there replaces its value, so the list
  // never holds two entries for one identifier.
  for (auto& p : mProperties)
    if (p.first == id)
    {
      p.second = value;
      return AAX_SUCCESS;
    }
  mProperties.emplace_back(id, value);
  return AAX_SUCCESS;
}

AAX_Result HostPropertyMap::GetProperty(AAX_CPropertyID id, AAX_CPropertyValue* value,
                                        AAX_CBoolean* found) const
{
  // An identifier that is absent is not an error: the call succeeds with found 0 and value left
  // unchanged.
  if (!value || !found) return AAX_ERROR_NULL_OBJECT;
  *found = 0;
  for (const auto& p : mProperties)
    if (p.first == id)
    {
      *value = p.second;
      *found = 1;
    }
  return AAX_SUCCESS;
}

AAX_Result HostPropertyMap::RemoveProperty(AAX_CPropertyID id)
{
  // Removing an identifier that is absent succeeds and changes nothing.
  mProperties.erase(std::remove_if(mProperties.begin(), mProperties.end(),
                                   [id](const std::pair<int32_t, int32_t>& p) { return p.first == id; }),
                    mProperties.end());
  return AAX_SUCCESS;
}

std::map<AAX_CPropertyID, AAX_CPropertyValue> HostPropertyMap::Values() const
{
  return std::map<AAX_CPropertyID, AAX_CPropertyValue>(mProperties.begin(), mProperties.end());
}

void* HostPropertyMap::Find(const acfIID& iid)
{
  if (iid == IID_AAX_IPropertyMap) return static_cast<AAX_IPropertyMap*>(this);
  return HostObject::Find(iid);
}

AAX_Result HostComponentDescriptor::AddField(const char* call, FieldRecord r)
{
  // When the shared failure object is set, its answer for this call's name is returned before
  // anything is checked or recorded, so an injected failure leaves the descriptor unchanged.
  if (mFailure)
    if (AAX_Result failed = mFailure->Check(call)) return failed;
  // Indices 0 to 1023 are accepted; an index outside them is noted as a problem and refused.
  if (r.index < 0 || r.index > 1023)
  {
    mProblems.push_back("field index " + std::to_string(r.index) + " out of range for " + r.kind);
    return AAX_ERROR_INVALID_PARAMETER_ID;
  }
  // Two fields may not share an index: AddAudioIn(0) then AddAudioOut(0) notes "field 0 described
  // twice (audio_in, audio_out)" and refuses the second.
  for (const auto& f : mFields)
    if (f.index == r.index)
    {
      mProblems.push_back("field " + std::to_string(r.index) + " described twice (" + f.kind + ", " + r.kind +
                          ")");
      return AAX_ERROR_INVALID_PARAMETER_ID;
    }
  mFields.push_back(std::move(r));
  return AAX_SUCCESS;
}

AAX_Result HostComponentDescriptor::Clear()
{
  // Clears what was described but keeps mProblems, so problems noted before Clear are still
  // reported.
  mFields.clear();
  mAuxStems.clear();
  mProcs.clear();
  return AAX_SUCCESS;
}

namespace
{
FieldRecord Field(AAX_CFieldIndex index, const char* kind)
{
  FieldRecord r;
  r.index = index;
  r.kind = kind;
  return r;
}
} // namespace

AAX_Result HostComponentDescriptor::AddAudioIn(AAX_CFieldIndex field)
{
  return AddField("AddAudioIn", Field(field, "audio_in"));
}
AAX_Result HostComponentDescriptor::AddAudioOut(AAX_CFieldIndex field)
{
  return AddField("AddAudioOut", Field(field, "audio_out"));
}
AAX_Result HostComponentDescriptor::AddAudioBufferLength(AAX_CFieldIndex field)
{
  return AddField("AddAudioBufferLength", Field(field, "buffer_length"));
}
AAX_Result HostComponentDescriptor::AddClock(AAX_CFieldIndex field)
{
  return AddField("AddClock", Field(field, "clock"));
}
AAX_Result HostComponentDescriptor::AddSideChainIn(AAX_CFieldIndex field)
{
  return AddField("AddSideChainIn", Field(field, "side_chain_in"));
}

AAX_Result HostComponentDescriptor::AddMIDINode(AAX_CFieldIndex field, AAX_EMIDINodeType nodeType,
                                                const char* name, uint32_t channelMask)
{
  FieldRecord r = Field(field, "midi_node");
  r.nodeType = nodeType;
  r.name = name ? name : "";
  r.mask = channelMask;
  // The node type is checked before AddField, so a bad type is noted and refused even when an
  // injected failure would have answered first.
  if (nodeType < AAX_eMIDINodeType_LocalInput || nodeType > AAX_eMIDINodeType_Transport)
  {
    mProblems.push_back("field " + std::to_string(field) + ": unknown MIDI node type " +
                        std::to_string(nodeType));
    return AAX_ERROR_INVALID_PARAMETER_ID;
  }
  return AddField("AddMIDINode", std::move(r));
}

AAX_Result HostComponentDescriptor::AddPrivateData(AAX_CFieldIndex field, int32_t dataSize, uint32_t options)
{
  FieldRecord r = Field(field, "private_data");
  r.size = dataSize;
  r.options = options;
  // Sizes from 0 to 16777216 bytes are accepted.
  if (dataSize < 0 || dataSize > (1 << 24))
  {
    mProblems.push_back("field " + std::to_string(field) + ": private data size " + std::to_string(dataSize));
    return AAX_ERROR_INVALID_PARAMETER_ID;
  }
  return AddField("AddPrivateData", std::move(r));
}

AAX_Result HostComponentDescriptor::AddDataInPort(AAX_CFieldIndex field, uint32_t packetSize,
                                                  int32_t portType)
{
  FieldRecord r = Field(field, "data_in_port");
  r.size = static_cast<int32_t>(packetSize);
  r.portType = portType;
  // Packet sizes up to 1048576 bytes are accepted; the unsigned size cannot be negative.
  if (packetSize > (1u << 20))
  {
    mProblems.push_back("field " + std::to_string(field) + ": packet size " + std::to_string(packetSize));
    return AAX_ERROR_INVALID_PARAMETER_ID;
  }
  return AddField("AddDataInPort", std::move(r));
}

AAX_Result HostComponentDescriptor::AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIDs,
                                              uint32_t meterCount)
{
  FieldRecord r = Field(field, "meters");
  // A count over 1024 is refused with the same null-object result as a missing list; a count of 0
  // with no list gives an empty meter list.
  if (meterCount > 1024 || (meterCount && !meterIDs))
  {
    mProblems.push_back("field " + std::to_string(field) + ": bad meter list");
    return AAX_ERROR_NULL_OBJECT;
  }
  r.meterIDs.assign(meterIDs, meterIDs + meterCount);
  return AddField("AddMeters", std::move(r));
}

AAX_Result HostComponentDescriptor::AddAuxOutputStem(AAX_CFieldIndex field, AAX_EStemFormat format,
                                                     const char* name)
{
  // The stem is recorded before the failure check, so it stays described even when that check
  // fails the call.
  mAuxStems.push_back({field, format, name ? name : ""});
  return mFailure ? mFailure->Check("AddAuxOutputStem") : AAX_Result(AAX_SUCCESS);
}

AAX_Result HostComponentDescriptor::AddProcessProc_Native(AAX_CProcessProc processProc,
                                                          IACFUnknown* properties,
                                                          AAX_CInstanceInitProc initProc,
                                                          AAX_CBackgroundProc backgroundProc)
{
  if (mFailure)
    if (AAX_Result failed = mFailure->Check("AddProcessProc_Native")) return failed;
  // A process procedure is required; the init and background procedures may be null.
  if (!processProc) return AAX_ERROR_NULL_OBJECT;
  ProcessProc p;
  p.proc = processProc;
  p.init = initProc;
  p.background = backgroundProc;
  // Only a property map made by this host is kept; the added reference is the one Adopt takes
  // over, so the descriptor holds the map for as long as the procedure.
  if (HostPropertyMap* map = HostImplementation<HostPropertyMap>(properties))
  {
    map->AddRef();
    p.properties = Ref<HostPropertyMap>::Adopt(map);
  }
  else if (properties)
    mProblems.push_back("process procedure with a property map the host did not make");
  // A map the host did not make is noted as a problem, but the procedure is still added and the
  // call succeeds.
  mProcs.push_back(std::move(p));
  return AAX_SUCCESS;
}

std::map<AAX_CFieldIndex, std::string> HostComponentDescriptor::Described() const
{
  std::map<AAX_CFieldIndex, std::string> out;
  // Each field gives one line of text by its index; example: private data of size 64 with options
  // 0 reads "private 64 0".
  for (const FieldRecord& f : mFields)
  {
    std::string& text = out[f.index];
    if (f.kind == "audio_in")
      text = "audio in";
    else if (f.kind == "audio_out")
      text = "audio out";
    else if (f.kind == "buffer_length")
      text = "length";
    else if (f.kind == "clock")
      text = "clock";
    else if (f.kind == "side_chain_in")
      text = "side chain";
    else if (f.kind == "midi_node")
      text = "midi " + std::to_string(f.nodeType) + " " + f.name + " " + std::to_string(f.mask);
    else if (f.kind == "private_data")
      text = "private " + std::to_string(f.size) + " " + std::to_string(f.options);
    else if (f.kind == "data_in_port")
      text = "data in " + std::to_string(f.size) + " " + std::to_string(f.portType);
    else if (f.kind == "meters")
      text = "meters " + std::to_string(f.meterIDs.size());
    else
      text = f.kind;
  }
  // Since AddField refuses duplicate indices, no entry here is written twice.
  return out;
}

void* HostComponentDescriptor::Find(const acfIID& iid)
{
  if (iid == IID_AAX_IComponentDescriptor) return static_cast<AAX_IComponentDescriptor*>(this);
  return HostObject::Find(iid);
}

AAX_Result HostEffectDescriptor::AddComponent(IACFUnknown* component)
{
  if (mFailure)
    if (AAX_Result failed = mFailure->Check("AddComponent")) return failed;
  // Only component descriptors this host made are accepted; anything else, null included, is
  // refused.
  HostComponentDescriptor* c = HostImplementation<HostComponentDescriptor>(component);
  if (!c) return AAX_ERROR_NULL_OBJECT;
  // The added reference is the one Adopt takes over, so the effect keeps the component alive.
  c->AddRef();
  mComponents.push_back(Ref<HostComponentDescriptor>::Adopt(c));
  return AAX_SUCCESS;
}

AAX_Result HostEffectDescriptor::AddName(const char* name)
{
  if (!name) return AAX_ERROR_NULL_OBJECT;
  // The name is kept before the failure check, so it stays even when that check fails the call.
  mNames.emplace_back(name);
  return mFailure ? mFailure->Check("AddName") : AAX_Result(AAX_SUCCESS);
}

AAX_Result HostEffectDescriptor::AddCategory(uint32_t category)
{
  // Categories are kept in order, repeats included.
  mCategories.push_back(category);
  return AAX_SUCCESS;
}

AAX_Result HostEffectDescriptor::AddProcPtr(AAX_CProcPtr procPtr, AAX_CPropertyID procID)
{
  if (!procPtr) return AAX_ERROR_NULL_OBJECT;
  mProcPtrs.emplace_back(procID, procPtr);
  return AAX_SUCCESS;
}

std::map<AAX_CPropertyID, AAX_CProcPtr> HostEffectDescriptor::Procs() const
{
  std::map<AAX_CPropertyID, AAX_CProcPtr> out;
  // When one identifier was given more than once, the pointer added last wins.
  for (const auto& p : mProcPtrs) out[p.first] = p.second;
  return out;
}

void* HostEffectDescriptor::Find(const acfIID& iid)
{
  if (iid == IID_AAX_IEffectDescriptor) return static_cast<AAX_IEffectDescriptor*>(this);
  return HostObject::Find(iid);
}

AAX_Result HostCollection::AddEffect(const char* effectID, IACFUnknown* effect)
{
  HostEffectDescriptor* e = HostImplementation<HostEffectDescriptor>(effect);
  // Both the effect identifier and a host-made effect descriptor are required; the reference taken
  // is the collection's own.
  if (!e || !effectID) return AAX_ERROR_NULL_OBJECT;
  e->AddRef();
  mEffects.emplace_back(effectID, Ref<HostEffectDescriptor>::Adopt(e));
  return AAX_SUCCESS;
}

AAX_Result HostCollection::SetManufacturerName(const char* name)
{
  if (!name) return AAX_ERROR_NULL_OBJECT;
  mManufacturerName = name;
  return AAX_SUCCESS;
}

AAX_Result HostCollection::AddPackageName(const char* name)
{
  if (!name) return AAX_ERROR_NULL_OBJECT;
  mPackageNames.emplace_back(name);
  return AAX_SUCCESS;
}

AAX_Result HostCollection::SetPackageVersion(uint32_t version)
{
  mPackageVersion = version;
  // Records that a version was set, so a version of 0 can be told apart from none set.
  mVersionSet = true;
  return AAX_SUCCESS;
}

void* HostCollection::Find(const acfIID& iid)
{
  // The collection is also the plug-in definition the registration hands back.
  if (iid == IID_AAX_ICollection || iid == IID_IACFPluginDefinition)
    return static_cast<AAX_ICollection*>(this);
  return HostObject::Find(iid);
}

// The services are made once with the root and handed out for the root's whole life.
HostRoot::HostRoot() : mServices(MakeRef<HostServices>()) {}

ACFRESULT HostRoot::CreateComponent(const acfCLSID& clsid, IACFUnknown* outer, const acfIID& iid, void** ppv)
{
  // The output pointer is cleared before any other check, so each later refusal leaves it null.
  if (!ppv) return kACFResult_NoInterface;
  *ppv = nullptr;
  if (outer) return kACFResult_NoInterface; // no aggregation
  if (clsid == CLSID_AAX_Collection)
  {
    Ref<HostCollection> c = MakeRef<HostCollection>();
    // The root keeps each collection it makes, so the host can read it after the module has filled
    // it in.
    mCollections.push_back(c);
    return c->QueryInterface(iid, ppv);
  }
  // When mRefuseEffectDescriptors is set, an effect descriptor request falls through to the
  // no-interface result, as for an unknown class.
  if (clsid == CLSID_AAX_EffectDescriptor && !mRefuseEffectDescriptors)
    return MakeRef<HostEffectDescriptor>(&mFailure)->QueryInterface(iid, ppv);
  if (clsid == CLSID_AAX_ComponentDescriptor)
    return MakeRef<HostComponentDescriptor>(&mFailure)->QueryInterface(iid, ppv);
  if (clsid == CLSID_AAX_PropertyMap) return MakeRef<HostPropertyMap>()->QueryInterface(iid, ppv);
  return kACFResult_NoInterface;
}

void* HostRoot::Find(const acfIID& iid)
{
  if (iid == IID_IACFComponentFactory) return static_cast<IACFComponentFactory*>(this);
  // The services are reachable from the root itself, not only from the objects it makes.
  if (iid == IID_AAX_IHostServices) return static_cast<AAX_IHostServices*>(mServices.get());
  return HostObject::Find(iid);
}

// ---------------------------------------------------------------------------
// Per-instance objects

AAX_Result HostAutomation::RegisterParameter(AAX_CParamID id)
{
  if (!id) return AAX_ERROR_NULL_OBJECT;
  std::lock_guard<std::mutex> lock(mMutex);
  // Registrations are counted per identifier, so one registered twice needs two unregistrations.
  mRegistered[id]++;
  return AAX_SUCCESS;
}

AAX_Result HostAutomation::UnregisterParameter(AAX_CParamID id)
{
  if (!id) return AAX_ERROR_NULL_OBJECT;
  std::lock_guard<std::mutex> lock(mMutex);
  auto it = mRegistered.find(id);
  // Unregistering an identifier that was never registered, or once too often, is refused and
  // leaves the count unchanged.
  if (it == mRegistered.end() || it->second <= 0) return AAX_ERROR_INVALID_PARAMETER_ID;
  --it->second;
  return AAX_SUCCESS;
}

AAX_Result HostAutomation::PostSetValueRequest(AAX_CParamID id, double normalizedValue) const
{
  if (!id) return AAX_ERROR_NULL_OBJECT;
  std::lock_guard<std::mutex> lock(mMutex);
  // Requests are queued in arrival order under the mutex, so posts from several threads keep one
  // order.
  mRequests.push_back({"set", id, normalizedValue});
  return AAX_SUCCESS;
}

AAX_Result HostAutomation::PostCurrentValue(AAX_CParamID id, double normalizedValue) const
{
  if (!id) return AAX_ERROR_NULL_OBJECT;
  std::lock_guard<std::mutex> lock(mMutex);
  mRequests.push_back({"current", id, normalizedValue});
  return AAX_SUCCESS;
}

AAX_Result HostAutomation::PostTouchRequest(AAX_CParamID id)
{
  if (!id) return AAX_ERROR_NULL_OBJECT;
  // Touches and releases are also counted outside the queue, so the totals survive TakeRequests.
  mTouches.fetch_add(1);
  std::lock_guard<std::mutex> lock(mMutex);
  mRequests.push_back({"touch", id, 0});
  return AAX_SUCCESS;
}

AAX_Result HostAutomation::PostReleaseRequest(AAX_CParamID id)
{
  if (!id) return AAX_ERROR_NULL_OBJECT;
  mReleases.fetch_add(1);
  std::lock_guard<std::mutex> lock(mMutex);
  mRequests.push_back({"release", id, 0});
  return AAX_SUCCESS;
}

std::vector<HostAutomation::Request> HostAutomation::TakeRequests()
{
  std::vector<Request> taken;
  std::lock_guard<std::mutex> lock(mMutex);
  // Swapping with an empty vector takes every queued request in one step and leaves the queue
  // empty for new posts.
  taken.swap(mRequests);
  return taken;
}

std::vector<std::pair<std::string, double>> HostAutomation::TakeSetRequests()
{
  std::vector<std::pair<std::string, double>> out;
  for (auto& r : TakeRequests())
    if (r.kind == "set") out.emplace_back(std::move(r.id), r.value);
  return out;
}

void HostAutomation::AnswerSetRequests(AAX_IACFEffectParameters& effect)
{
  // TakeSetRequests has released the mutex before the module is called, so a module that posts
  // again from inside UpdateParameterNormalizedValue does not deadlock; such posts wait for the
  // next take.
  for (const auto& r : TakeSetRequests())
    effect.UpdateParameterNormalizedValue(r.first.c_str(), r.second, AAX_eUpdateSource_Parameter);
}

int HostAutomation::NumRegistered() const
{
  std::lock_guard<std::mutex> lock(mMutex);
  int n = 0;
  // Each identifier counts as many times as it is still registered.
  for (const auto& r : mRegistered) n += std::max(0, r.second);
  return n;
}

void* HostAutomation::Find(const acfIID& iid)
{
  if (iid == IID_AAX_IAutomationDelegate) return static_cast<AAX_IAutomationDelegate*>(this);
  return HostObject::Find(iid);
}

AAX_Result HostTransport::GetCurrentTempo(double* bpm) const
{
  if (!bpm) return AAX_ERROR_NULL_OBJECT;
  *bpm = mTempo;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentMeter(int32_t* numerator, int32_t* denominator) const
{
  if (!numerator || !denominator) return AAX_ERROR_NULL_OBJECT;
  *numerator = mNumerator;
  *denominator = mDenominator;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::IsTransportPlaying(bool* isPlaying) const
{
  if (!isPlaying) return AAX_ERROR_NULL_OBJECT;
  *isPlaying = mPlaying;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentTickPosition(int64_t* ticks) const
{
  if (!ticks) return AAX_ERROR_NULL_OBJECT;
  *ticks = mTicks;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentLoopPosition(bool* looping, int64_t* loopStartTick,
                                                 int64_t* loopEndTick) const
{
  if (!looping || !loopStartTick || !loopEndTick) return AAX_ERROR_NULL_OBJECT;
  *looping = mLooping;
  *loopStartTick = mLoopStart;
  *loopEndTick = mLoopEnd;
  return AAX_SUCCESS;
}

AAX_Result HostTransport::GetCurrentNativeSampleLocation(int64_t* sampleLocation) const
{
  if (!sampleLocation) return AAX_ERROR_NULL_OBJECT;
  *sampleLocation = mSample;
  return AAX_SUCCESS;
}

void HostTransport::SetPosition(int64_t sample, double sampleRate)
{
  // The tick position is worked out from the sample position at the current tempo; it assumes the
  // tempo never changed before that point.
  mSample = sample;
  // Quarter notes so far at the current tempo, in ticks.
  const double quarters = sampleRate > 0. ? static_cast<double>(sample) / sampleRate * mTempo / 60. : 0.;
  // Example: sample 96000 at 48000 Hz and 120 beats per minute is 2 seconds, 4 quarter notes, so 4
  // × kTicksPerQuarter ticks; the fraction is cut off, and a rate of 0 or less gives 0.
  mTicks = static_cast<int64_t>(quarters * static_cast<double>(kTicksPerQuarter));
}

void* HostTransport::Find(const acfIID& iid)
{
  if (iid == IID_AAX_ITransport) return static_cast<AAX_ITransport*>(this);
  return HostObject::Find(iid);
}

AAX_Result HostController::GetSampleRate(double* sampleRate) const
{
  if (!sampleRate) return AAX_ERROR_NULL_OBJECT;
  *sampleRate = mSampleRate;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetInputStemFormat(AAX_EStemFormat* format) const
{
  if (!format) return AAX_ERROR_NULL_OBJECT;
  *format = mInputStemFormat;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetOutputStemFormat(AAX_EStemFormat* format) const
{
  if (!format) return AAX_ERROR_NULL_OBJECT;
  *format = mOutputStemFormat;
  return AAX_SUCCESS;
}

AAX_Result HostController::GetSignalLatency(int32_t* samples) const
{
  if (!samples) return AAX_ERROR_NULL_OBJECT;
  *samples = mLatency.load();
  return AAX_SUCCESS;
}

AAX_Result HostController::SetSignalLatency(int32_t samples)
{
  mLatency.store(samples);
  // Counts every report, even one that repeats the current latency.
  mLatencyReports.fetch_add(1);
  return AAX_SUCCESS;
}

AAX_Result HostController::PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size)
{
  // No data with size 0 is an empty packet; no data with a size is refused.
  if (!data && size) return AAX_ERROR_NULL_OBJECT;
  // Packets over 1048576 bytes are refused before the lock is taken.
  if (size > (1u << 20)) return AAX_ERROR_ARGUMENT_BUFFER_OVERFLOW;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  std::lock_guard<std::mutex> lock(mPacketMutex);
  mPackets.emplace_back();
  Packet& packet = mPackets.back();
  packet.field = field;
  packet.size = size;
  // Packets of up to Packet::kInline bytes are copied into the packet itself; larger ones go to
  // largeBytes.
  if (size <= Packet::kInline)
  {
    if (size) std::memcpy(packet.inlineBytes, bytes, size);
  }
  else
    packet.largeBytes.assign(bytes, bytes + size);
  // Only an 8-byte packet on the state field updates mStateNum; other packets on that field are
  // only queued.
  if (field == mStateField && size == sizeof(int64_t)) std::memcpy(&mStateNum, bytes, sizeof(int64_t));
  return AAX_SUCCESS;
}

std::vector<HostController::Packet> HostController::TakePackets()
{
  // Taking swaps out the whole queue under the lock, in the order the packets were posted.
  std::lock_guard<std::mutex> lock(mPacketMutex);
  std::vector<Packet> out;
  out.swap(mPackets);
  return out;
}

void* HostController::Find(const acfIID& iid)
{
  if (iid == IID_AAX_IController) return static_cast<AAX_IController*>(this);
  // Automation and transport are reachable through the controller only once they are set; until
  // then the lookup falls through to HostObject::Find.
  if (iid == IID_AAX_IAutomationDelegate && mAutomation)
    return static_cast<AAX_IAutomationDelegate*>(mAutomation);
  if (iid == IID_AAX_ITransport && mTransport) return static_cast<AAX_ITransport*>(mTransport);
  // The effect parameters are answered with whatever mEffect holds, null included, without falling
  // through to HostObject::Find.
  if (iid == IID_AAX_IACFEffectParameters) return mEffect.load();
  return HostObject::Find(iid);
}

AAX_Result HostMIDINode::PostMIDIPacket(AAX_CMidiPacket* packet)
{
  if (!packet) return AAX_ERROR_NULL_OBJECT;
  // Only a local output node accepts packets; the packet is only counted, its contents are not
  // kept.
  if (mType != AAX_eMIDINodeType_LocalOutput) return AAX_ERROR_UNIMPLEMENTED;
  mPosted.fetch_add(1);
  return AAX_SUCCESS;
}

AAX_ITransport* HostMIDINode::GetTransport()
{
  // Every request is counted, but only a transport-type node answers with the transport; any other
  // type gets null.
  mTransportRequests.fetch_add(1);
  return mType == AAX_eMIDINodeType_Transport ? mTransport : nullptr;
}

} // namespace aaxhost
