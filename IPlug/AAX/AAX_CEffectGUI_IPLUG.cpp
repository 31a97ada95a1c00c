/*
 * The host's editor object for one instance. CreateViewContents finds the IPlugAAX instance
 * through IPlugAAX::FromHostObject. CreateViewContainer then opens the framework editor in the
 * host's native window and wraps the host's container, so the editor can ask for its size and
 * modifiers. DeleteViewContainer undoes this in the reverse order: it detaches the wrapper from
 * the view, closes the editor, and only then frees the wrapper, so the editor never keeps a
 * pointer to a freed container.
 */
#include "AAX_CEffectGUI_IPLUG.h"

#include "IGraphics.h"
#include "IPlugAAX.h"
#include "IPlugLogger.h"

#include <cstdlib>
#include <new>
#include <string>

namespace iplug
{

// The host's view container behind the editor's host-view interface.
class IPlugAAXViewContainer final : public igraphics::IHostViewContainer
{
public:
  // Keeps a reference only, so the host's container must outlive this object; mHostView exists
  // only while the editor is open.
  explicit IPlugAAXViewContainer(AAX_VViewContainer& container) : mContainer(container) {}

  int GetModifiers(uint32_t* modifiers) override { return mContainer.GetModifiers(modifiers); }
  int HandleParameterMouseDown(const char* paramID, uint32_t modifiers) override
  {
    return mContainer.HandleParameterMouseDown(paramID, modifiers);
  }
  int SetViewSize(int width, int height) override
  {
    AAX_Point size;
    // The editor's width goes to the horizontal field and its height to the vertical one.
    size.vert = static_cast<float>(height);
    size.horz = static_cast<float>(width);
    return mContainer.SetViewSize(size);
  }

private:
  AAX_VViewContainer& mContainer;
};

AAX_CEffectGUI_IPLUG::AAX_CEffectGUI_IPLUG() = default;

AAX_CEffectGUI_IPLUG::~AAX_CEffectGUI_IPLUG()
{
  // An editor that is still open is closed here, through Uninitialize, before the object goes
  // away.
  Uninitialize();
}

IACFUnknown* AAX_CEffectGUI_IPLUG::Create()
{
  // With nothrow, a failed allocation returns null instead of throwing, so no exception leaves the
  // module through the factory.
  AAX_CEffectGUI_IPLUG* gui = new (std::nothrow) AAX_CEffectGUI_IPLUG();
  return gui ? static_cast<AAX_IEffectGUI*>(gui) : nullptr;
}

void AAX_CEffectGUI_IPLUG::CreateViewContents()
{
  // Only an instance this module made: the host's object is never cast
  // before it is found among them.
  mPlug = IPlugAAX::FromHostObject(GetEffectParameters());
  if (!mPlug && GetEffectParameters())
    Trace(TRACELOC, "the host's effect-parameters object is not an instance of this module: no editor");
}

void AAX_CEffectGUI_IPLUG::CreateViewContainer()
{
  AAX_VViewContainer* container = GetViewContainer();
  void* window = container ? container->GetPtr() : nullptr;
  // Without a window, a found instance or an editor in the plug-in, nothing is opened and no
  // wrapper is made.
  if (!window || !mPlug || !mPlug->HasUI()) return;
  mPlug->OpenEditor(window);
  // The wrapper is made only when OpenEditor actually produced a view.
  if (igraphics::IGraphics* view = mPlug->EditorGraphics())
  {
    mHostView = std::make_unique<IPlugAAXViewContainer>(*container);
    view->SetViewContainer(mHostView.get());
  }
}

void AAX_CEffectGUI_IPLUG::DeleteViewContainer()
{
  if (!mPlug) return;
  // The view stops using the container before the editor closes, and the wrapper is freed last.
  if (igraphics::IGraphics* view = mPlug->EditorGraphics()) view->SetViewContainer(nullptr);
  mPlug->CloseEditor();
  mHostView.reset();
}

AAX_Result AAX_CEffectGUI_IPLUG::GetViewSize(AAX_Point* size) const
{
  if (!size) return AAX_ERROR_NULL_OBJECT;
  // Without an instance or an editor, the size is left untouched but success is still returned.
  if (mPlug && mPlug->HasUI())
  {
    size->horz = static_cast<float>(mPlug->GetEditorWidth());
    size->vert = static_cast<float>(mPlug->GetEditorHeight());
  }
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::TimerWakeup()
{
  PumpFrameworkTimersFromHost();
  return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI_IPLUG::GetCustomLabel(AAX_EPlugInStrings, AAX_IString*) const
{
  // This object has no custom labels: every request is answered with an error.
  return AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectGUI_IPLUG::SetControlHighlightInfo(AAX_CParamID identifier, AAX_CBoolean isHighlighted,
                                                         AAX_EHighlightColor color)
{
  igraphics::IGraphics* view = mPlug ? mPlug->EditorGraphics() : nullptr;
  if (!view) return AAX_ERROR_INVALID_PARAMETER_ID;
  // Framework parameter i has the identifier i + 1; the master bypass's
  // empty identifier gives -1.
  const int paramIdx = (identifier ? std::atoi(identifier) : 0) - 1;
  view->SetAutomationHighlight(paramIdx, isHighlighted != 0, color);
  return AAX_SUCCESS;
}

} // namespace iplug
