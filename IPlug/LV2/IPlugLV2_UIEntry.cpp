// The LV2 user-interface module's one export, lv2ui_descriptor: the effect's
// own editor as an X11 user interface. The host hands the window to open in
// (ui:parent), pumps the editor's clock through ui:idleInterface, learns the
// size through ui:resize and takes the editor's edits through its write
// function, framed by ui:touch; the host's changes arrive as port events.
//
// Threads: every callback runs on the host's user-interface thread.
#include "IPlugLV2.h"
#include "IPlugTimer.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
using iplug::IPlugLV2;

IPlugLV2* Instance(LV2UI_Handle handle)
{
  return static_cast<IPlugLV2*>(handle);
}

void Refuse(const LV2_Log_Log* log, LV2_URID_Map* map, const char* text)
{
  const LV2_URID type = map && map->map ? map->map(map->handle, LV2_LOG__Error) : 0;
  if (log && log->printf)
    log->printf(log->handle, type, "Kestrine LV2: editor refused: %s\n", text);
  else
    std::fprintf(stderr, "Kestrine LV2: editor refused: %s\n", text);
}

// The host's ui:scaleFactor (an atom:Float option), or 0 when it states none.
float ScaleFromOptions(const LV2_Options_Option* options, LV2_URID_Map* map)
{
  if (!options || !map || !map->map) return 0.f;
  const LV2_URID key = map->map(map->handle, LV2_UI__scaleFactor);
  const LV2_URID atomFloat = map->map(map->handle, LV2_ATOM__Float);
  for (const LV2_Options_Option* o = options; o->key; ++o)
    if (o->key == key && o->type == atomFloat && o->size == sizeof(float) && o->value)
      return *static_cast<const float*>(o->value);
  return 0.f;
}

LV2UI_Handle Instantiate(const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write,
                         LV2UI_Controller controller, LV2UI_Widget* widget,
                         const LV2_Feature* const* features)
{
  if (!features)
  {
    Refuse(nullptr, nullptr, "the host passed no feature list");
    return nullptr;
  }
  void* parent = nullptr;
  const LV2_Log_Log* log = nullptr;
  LV2_URID_Map* map = nullptr;
  const LV2_Options_Option* options = nullptr;
  iplug::LV2UIHost host;
  host.write = write;
  host.controller = controller;
  for (const LV2_Feature* const* f = features; *f; ++f)
  {
    const char* uri = (*f)->URI;
    if (!uri) continue;
    if (!std::strcmp(uri, LV2_UI__parent))
      parent = (*f)->data;
    else if (!std::strcmp(uri, LV2_UI__resize))
      host.resize = static_cast<const LV2UI_Resize*>((*f)->data);
    else if (!std::strcmp(uri, LV2_UI__touch))
      host.touch = static_cast<const LV2UI_Touch*>((*f)->data);
    else if (!std::strcmp(uri, LV2_LOG__log))
      log = static_cast<const LV2_Log_Log*>((*f)->data);
    else if (!std::strcmp(uri, LV2_URID__map))
      map = static_cast<LV2_URID_Map*>((*f)->data);
    else if (!std::strcmp(uri, LV2_OPTIONS__options))
      options = static_cast<const LV2_Options_Option*>((*f)->data);
  }
  if (!parent)
  {
    Refuse(log, map, "the host offers no window to open in (ui:parent)");
    return nullptr;
  }
  if (!widget)
  {
    Refuse(log, map, "the host passed nowhere to put the editor's window");
    return nullptr;
  }
  IPlugLV2* instance = IPlugLV2::CreateEditorSide(iplug::GetLV2PlugInDescription(), log, map);
  if (!instance) return nullptr;
  instance->AttachUIHost(host);
  void* window = nullptr;
  try
  {
    window = instance->OpenEditor(parent);
  }
  catch (...) // nothing may leave the module
  {
    window = nullptr;
  }
  if (!window)
  {
    Refuse(log, map, "the editor's window could not be opened");
    delete instance;
    return nullptr;
  }
  const float scale = ScaleFromOptions(options, map);
  if (scale > 0.f) instance->SetScreenScale(scale);
  *widget = window;
  if (host.resize && host.resize->ui_resize)
    host.resize->ui_resize(host.resize->handle, instance->GetEditorWidth(), instance->GetEditorHeight());
  return instance;
}

void Cleanup(LV2UI_Handle handle)
{
  if (!handle) return;
  Instance(handle)->CloseEditor();
  delete Instance(handle);
}

void PortEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
  if (handle) Instance(handle)->PortEventFromHost(port, size, format, buffer);
}

// Runs the framework timers: the editor's display clock (its X events and
// drawing) and the 20 ms parameter and meter refresh. 0: keep the editor.
int Idle(LV2UI_Handle handle)
{
  if (handle) iplug::Timer::PumpAll();
  return 0;
}

const LV2UI_Idle_Interface kIdleInterface = {&Idle};

const void* ExtensionData(const char* uri)
{
  if (uri && !std::strcmp(uri, LV2_UI__idleInterface)) return &kIdleInterface;
  return nullptr;
}

const LV2UI_Descriptor& Descriptor()
{
  static const LV2UI_Descriptor descriptor{iplug::GetLV2PlugInDescription().uiURI, &Instantiate, &Cleanup,
                                           &PortEvent, &ExtensionData};
  return descriptor;
}
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
  return index == 0 && iplug::GetLV2PlugInDescription().uiURI ? &Descriptor() : nullptr;
}
