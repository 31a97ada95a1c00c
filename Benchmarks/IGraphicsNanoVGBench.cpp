// Frame time of the drawing backend on the offscreen OpenGL context (Mesa's
// llvmpipe here): the editor-sized scene of thirteen film-strip controls over
// the background, redrawn whole at draw scales 1 and 1.5, a frame with one
// dirty knob, and a frame in which only the two meters change. Each
// iteration waits for OpenGL to finish (glFinish), so the figure includes the
// rasterising. Reports the process's CPU time per frame (the rasteriser's
// threads included; less swayed than wall time by other work on the
// machine) and the allocations per frame of the calling thread (operator new
// alone, and with the driver's mallocs).
#include "GlHarness.h"
#include "StripScene.h"

#include "AllocationCounter.h"
#include "IGraphicsEditorDelegate.h"

#include <GL/gl.h>
#include <time.h>
#include <benchmark/benchmark.h>

namespace
{

using namespace iplug_test;

class BenchDelegate : public iplug::igraphics::IGEditorDelegate
{
public:
  BenchDelegate() : IGEditorDelegate(0) {}
  void BeginParamGesture(int) override {}
  void EndParamGesture(int) override {}
};

struct Editor
{
  explicit Editor(float scale)
      : window(static_cast<int>(580 * scale), static_cast<int>(250 * scale)), g(dlg, 580, 250, scale)
  {
    g.OnViewInitialized(nullptr);
    g.DrawResize();
    ok = g.GetDrawContext() && BuildStripScene(g, KESTRINE_BENCH_IMG_DIR, &strips);
  }
  ~Editor()
  {
    g.RemoveAllControls();
    g.OnViewDestroyed();
  }
  TestWindowFramebuffer window;
  BenchDelegate dlg;
  NanoVGTestGraphics g;
  std::vector<StripControl*> strips;
  bool ok = false;
};

bool ContextReady(benchmark::State& state)
{
  std::string error;
  if (kvg_test::MakeTestGlContextCurrent(&error)) return true;
  state.SkipWithError(error.c_str());
  return false;
}

// CPU time of the whole process (the rasteriser's threads included), ms.
double ProcessCpuMs()
{
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

void Count(benchmark::State& state, const kestrine_test::AllocationCounter& counter, double cpuStartMs)
{
  const double frames = static_cast<double>(state.iterations());
  state.counters["new/frame"] = static_cast<double>(counter.NewCount()) / frames;
  state.counters["alloc/frame"] = static_cast<double>(counter.Count()) / frames;
  state.counters["cpu_ms/frame"] = (ProcessCpuMs() - cpuStartMs) / frames;
}

void BM_FullRedraw(benchmark::State& state)
{
  if (!ContextReady(state)) return;
  Editor e(static_cast<float>(state.range(0)) / 100.f);
  if (!e.ok) return state.SkipWithError("scene not built");
  e.g.MarkAllDirty();
  e.g.Tick();
  glFinish();
  kestrine_test::AllocationCounter counter;
  const double cpu = ProcessCpuMs();
  for (auto _ : state)
  {
    for (StripControl* s : e.strips) s->Step();
    e.g.MarkAllDirty();
    e.g.Tick();
    glFinish();
  }
  Count(state, counter, cpu);
}
BENCHMARK(BM_FullRedraw)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OneDirtyKnob(benchmark::State& state)
{
  if (!ContextReady(state)) return;
  Editor e(static_cast<float>(state.range(0)) / 100.f);
  if (!e.ok) return state.SkipWithError("scene not built");
  e.g.MarkAllDirty();
  e.g.Tick();
  glFinish();
  kestrine_test::AllocationCounter counter;
  const double cpu = ProcessCpuMs();
  for (auto _ : state)
  {
    e.strips[0]->Step();
    e.g.Tick();
    glFinish();
  }
  Count(state, counter, cpu);
}
BENCHMARK(BM_OneDirtyKnob)->Arg(100)->Arg(150)->Unit(benchmark::kMillisecond)->UseRealTime();

// The effect's two gain-reduction meters (film strips of 60 frames) over the
// scene, at their places in the editor: a frame in which only they change,
// as while audio plays.
struct MeterEditor : Editor
{
  explicit MeterEditor(float scale) : Editor(scale)
  {
    if (!ok) return;
    const std::string path = std::string(KESTRINE_BENCH_IMG_DIR) + "/meterbar@2x.png";
    APIBitmap* b = g.LoadAPIBitmap(path.c_str(), 2, kAbsolutePath, "png");
    ok = b != nullptr;
    if (!ok) return;
    IBitmapRef meter(b, 60, false, "meterbar@2x.png");
    g.RetainBitmap(meter, "meterbar@2x.png");
    for (float x : {320.f, 362.f})
    {
      auto* c = new StripControl(
          IRect(x, 49.f, x + static_cast<float>(meter.FW()), 49.f + static_cast<float>(meter.FH())), meter);
      g.AddControl(c);
      meters.push_back(c);
    }
  }
  std::vector<StripControl*> meters;
};

// Both meters step a frame; only their regions are drawn. The second
// argument 0 presents the whole framebuffer, 1 only the part drawn.
void BM_MetersOnly(benchmark::State& state)
{
  if (!ContextReady(state)) return;
  MeterEditor e(static_cast<float>(state.range(0)) / 100.f);
  if (!e.ok) return state.SkipWithError("scene not built");
  const bool part = state.range(1) != 0;
  e.g.MarkAllDirty();
  e.g.Tick();
  glFinish();
  kestrine_test::AllocationCounter counter;
  const double cpu = ProcessCpuMs();
  for (auto _ : state)
  {
    for (StripControl* m : e.meters) m->Step();
    e.g.Tick(part);
    glFinish();
  }
  Count(state, counter, cpu);
}
BENCHMARK(BM_MetersOnly)
    ->Args({100, 0})
    ->Args({150, 0})
    ->Args({100, 1})
    ->Args({150, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
