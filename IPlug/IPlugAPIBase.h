// The host-neutral service layer between the plug-in's parameters and state,
// its editor delegate and a concrete host binding: host identification, the
// 20 ms framework timer, the queues between the processing and editor sides,
// and the gesture operations the binding turns into host notifications.
//
// Thread tags. Every operation that a host, the audio thread, a timer or
// another thread calls says at the start of its declaration's comment which
// thread runs it, with one of these (two joined by a comma mean either):
// - [ui]     the user-interface thread: the one that made the instance and
//            opens the editor, and the one the framework timer ticks on
//            (its message loop on Windows, Timer::PumpAll elsewhere). The
//            graphics context asserts it in debug builds (AssertUIThread).
// - [audio]  the host's real-time processing thread: no allocation, no
//            lock, no I/O, no editor access.
// - [host]   a host non-real-time thread (parameter, state and notification
//            calls), never the audio thread. It may be the [ui] thread or
//            not, so it must not touch the editor.
// - [init]   construction, initialisation and teardown (and the module's
//            registration), while no block runs; may allocate.
// - [any]    any thread: atomic or read-only, no allocation, no lock.
// A tag on a comment that heads a group ("--- ...", "=====") covers the
// group's declarations that carry none of their own. Debug builds check
// [ui] in the graphics context; the other tags are promises the code keeps
// by construction. The header paragraphs ("Threads:") give the overview.
//
// Threads:
// - TimerTick and OnIdle run on the user-interface thread that started the
//   timer; ticks never overlap.
// - QueueParamForEditor runs on the host's parameter thread or the audio
//   thread: it only pushes (no allocation, no lock).
// - ParamValueFromEditor, the gesture operations, DeferMidiMessage and
//   DeferSysExMessage run on the editor's thread.
// - Each queue has exactly one producer and one consumer thread.
#pragma once

#include "IPlugPluginBase.h"
#include "IPlugQueue.h"
#include "IPlugTimer.h"

#include <memory>
#include <string>
#include <vector>

namespace iplug
{

constexpr int kParamsToEditorQueueSize = 512;
constexpr int kMidiQueueSize = 32;
constexpr int kSysExQueueSize = 4;
constexpr uint32_t kFrameworkTimerMs = 20;

class IPlugAPIBase : public IPluginBase
{
public:
  IPlugAPIBase(const PluginConfig& config, int api);
  ~IPlugAPIBase() override;

  // --- Host identification
  // [any] Host code from the host's name: 0 when no key matches.
  static int FindHostCode(const char* hostName);
  // [init] Sets the host code and version, then PrepareForHost and
  // HostIdentified (the binding's initialisation).
  void SetHost(const char* hostName, VersionWord hostVersion);
  // [any] -1 until SetHost runs.
  int GetHostCode() const { return mHostCode; }

  // --- Virtual operations for bindings and plug-ins
  // [host] True when every parameter value and data[startIdx + i], both as
  // float, differ by less than 1e-5. data holds dataSize bytes of unaligned
  // doubles; too few of them is not a match.
  virtual bool StateMatches(const void* data, int dataSize, int startIdx) const;
  // [init] From SetHost.
  virtual void HostIdentified() {}
  // Appends 0..n-1 when n is below the parameter count.
  virtual void ImportantParams(int n, std::vector<int>& out) const;
  virtual bool AcceptsViewSize(int width, int height) const { return width + height == 0; }
  virtual void ViewSizeSelected(int width, int height)
  {
    (void)width;
    (void)height;
  }
  virtual bool MidiNoteName(int noteNumber, std::string& out)
  {
    (void)noteNumber;
    out.clear();
    return false;
  }
  // [ui] The open graphics context, or nothing.
  virtual igraphics::IGraphics* EditorGraphics() const { return GetUI(); }
  // [ui] Every timer tick, after the queues are drained.
  virtual void OnIdle() {}
  // Copies the host's track name into buf (bufSize bytes); default nothing.
  // The binding's copy is written by a [host] notification, unlocked: read
  // it on that thread, never [audio].
  virtual void GetTrackName(char* buf, int bufSize)
  {
    (void)buf;
    (void)bufSize;
  }
  // [host, audio] The queue's only producer: pushes, never allocates or
  // locks. Drops the value when the queue is full.
  virtual void QueueParamForEditor(int paramIdx, double value, bool isNormalised);
  // [init] From SetHost.
  virtual void PrepareForHost() {}
  // [ui] The editor asks for a new view size (ResizeFromEditor).
  virtual bool ResizeEditorView(int width, int height)
  {
    (void)width;
    (void)height;
    return false;
  }
  // [ui] A control's gesture begins, ends, or moves its value.
  virtual void BeginHostGesture(int paramIdx) { (void)paramIdx; }
  virtual void EndHostGesture(int paramIdx) { (void)paramIdx; }
  virtual void SendValueToHost(int paramIdx, double normalizedValue)
  {
    (void)paramIdx;
    (void)normalizedValue;
  }

  // --- Delegate operations that reach the host. All [ui]: the editor's
  // controls call them.
  // [ui] SendValueToHost for every parameter.
  void InformHostOfAllParams() override;
  // [ui]
  void BeginParamGesture(int paramIdx) override { BeginHostGesture(paramIdx); }
  // [ui] Sets the value, tells the host, then runs both change hooks.
  void ParamValueFromEditor(int paramIdx, double normalizedValue) override;
  // [ui]
  void EndParamGesture(int paramIdx) override { EndHostGesture(paramIdx); }
  // [ui]
  bool ResizeFromEditor(int width, int height, bool needsPlatformResize) override;
  // [ui] Queued for the audio thread.
  void MidiFromEditor(const MidiMessage& msg) override { DeferMidiMessage(msg); }
  // [ui] Queued for the audio thread.
  void SysExFromEditor(const SysExRecord& msg) override { DeferSysExMessage(msg); }
  // [ui]
  void MessageFromEditor(int msgTag, int ctrlTag, int dataSize, const void* pData) override
  {
    EditorMessage(msgTag, ctrlTag, dataSize, pData);
  }
  // [ui] The MIDI queue's only producer; the audio thread pops it.
  void DeferMidiMessage(const MidiMessage& msg) override { mMidiFromEditorQueue.Push(msg); }
  // [ui] The system-exclusive queue's only producer. The size is clamped to
  // 0..512 bytes.
  void DeferSysExMessage(const SysExRecord& msg) override;
  // [ui] data may be null (the record then carries zeros).
  void DeferSysExMessage(int offset, int size, const void* data);

  // --- Timer
  // [init] Starts (or restarts) the 20 ms framework timer that runs
  // TimerTick on the [ui] thread (see Timer::Create).
  void StartTimer(uint32_t periodMs = kFrameworkTimerMs);
  // [ui, host] Waits for a tick running on another thread to end (the
  // timers' lock), so never [audio].
  void StopTimer();
  Timer* GetTimer() const { return mTimer.get(); }
  // [ui] Moves queued values, MIDI and system-exclusive data to the editor
  // (when the plug-in has one), then calls OnIdle. The consumer of the
  // queues to the editor.
  void TimerTick();

  // --- Queues. Producers and consumers as listed; see the class comment.
  RingQueue<ParamChange>& ParamsToEditorQueue() { return mParamsToEditorQueue; }
  RingQueue<MidiMessage>& MidiFromEditorQueue() { return mMidiFromEditorQueue; }
  RingQueue<MidiMessage>& MidiToEditorQueue() { return mMidiToEditorQueue; }
  RingQueue<SysExRecord>& SysExFromEditorQueue() { return mSysExFromEditorQueue; }
  RingQueue<SysExRecord>& SysExToEditorQueue() { return mSysExToEditorQueue; }

private:
  // Declared first so it is destroyed last: the destructor stops it, the
  // queues go, then the timer object.
  std::unique_ptr<Timer> mTimer;
  RingQueue<ParamChange> mParamsToEditorQueue;
  RingQueue<MidiMessage> mMidiFromEditorQueue;
  RingQueue<MidiMessage> mMidiToEditorQueue;
  RingQueue<SysExRecord> mSysExFromEditorQueue;
  RingQueue<SysExRecord> mSysExToEditorQueue;
  int mHostCode = -1;
};

} // namespace iplug
