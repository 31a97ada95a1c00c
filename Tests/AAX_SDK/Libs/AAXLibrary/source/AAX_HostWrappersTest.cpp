/*
 * Tests the AAX host-side wrappers and helpers: the view-container, controller, transport and
 * collection wrappers, result descriptions and exceptions, the checked-result guard, assert and
 * trace reporting through host services, and CACFUnknown aggregation. Small fake host objects
 * derive from aaxhost::HostObject. Each answers its own interface IDs in Find and passes every
 * other ID to the base. Each wrapper is built over an object that may be null, may lack the
 * interface, or may offer only an older version, and the tests expect AAX_ERROR_NULL_OBJECT or
 * AAX_ERROR_UNIMPLEMENTED in those cases. Once a wrapper is gone, the tests expect Refs() on the
 * fake objects to be back at zero, so a wrapper must release every reference it takes.
 */
#include "AAXTestHost.h"

#include "AAX_Assert.h"
#include "AAX_Exception.h"
#include "AAX_VCollection.h"
#include "AAX_VController.h"
#include "CACFUnknown.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A container that answers only the first view-container interface. It keeps the size passed to
// SetViewSize so the test can check that the wrapper forwards it unchanged.
class ViewContainerV1 : public aaxhost::HostObject<AAX_IViewContainer>
{
public:
  int32_t GetType() override { return 1; }
  void* GetPtr() override { return this; }
  AAX_Result GetModifiers(uint32_t* m) override
  {
    *m = 4;
    return AAX_SUCCESS;
  }
  AAX_Result SetViewSize(AAX_Point& size) override
  {
    mSize = size;
    return AAX_SUCCESS;
  }
  AAX_Point mSize;

protected:
  // Returns the V1 interface pointer for its own ID only, so a query for the V2 interface falls
  // through to the base.
  void* Find(const acfIID& iid) override
  {
    if (iid == IID_AAX_IViewContainer) return static_cast<AAX_IViewContainer*>(this);
    return HostObject::Find(iid);
  }
};

// A container that answers both the V1 and V2 interface IDs with the same V2 pointer, so a wrapper
// finds the newer mouse operations on it.
class ViewContainerV2 : public aaxhost::HostObject<AAX_IViewContainer_V2>
{
public:
  int32_t GetType() override { return 1; }
  void* GetPtr() override { return nullptr; }
  AAX_Result GetModifiers(uint32_t*) override { return AAX_SUCCESS; }
  AAX_Result SetViewSize(AAX_Point&) override { return AAX_SUCCESS; }
  AAX_Result HandleParameterMouseDown(AAX_CParamID, uint32_t) override { return AAX_SUCCESS; }
  AAX_Result HandleParameterMouseDrag(AAX_CParamID, uint32_t) override { return AAX_SUCCESS; }
  // Returns 1 rather than success, so the test can tell that the wrapper passes the container's
  // own result through instead of substituting its own.
  AAX_Result HandleParameterMouseUp(AAX_CParamID, uint32_t) override { return 1; }

protected:
  void* Find(const acfIID& iid) override
  {
    if (iid == IID_AAX_IViewContainer || iid == IID_AAX_IViewContainer_V2)
      return static_cast<AAX_IViewContainer_V2*>(this);
    return HostObject::Find(iid);
  }
};

// A host factory that can refuse one class.
class Factory : public aaxhost::HostObject<IACFComponentFactory>
{
public:
  // Sets *ppv to null first, so every refusal leaves the caller with null. The refused class is
  // checked before the collection class, so refusing CLSID_AAX_Collection wins. The collection is
  // handed out with an AddRef that the caller must release. Any other class, such as a descriptor,
  // gets NoInterface, which is what makes NewDescriptor return null in the test.
  ACFRESULT CreateComponent(const acfCLSID& clsid, IACFUnknown*, const acfIID&, void** ppv) override
  {
    *ppv = nullptr;
    if (clsid == mRefused) return kACFResult_NoInterface;
    if (clsid == CLSID_AAX_Collection)
    {
      *ppv = static_cast<AAX_ICollection*>(&mCollection);
      mCollection.AddRef();
      return kACFResult_OK;
    }
    return kACFResult_NoInterface; // the descriptors themselves are not needed here
  }

  // The embedded collection that the factory hands out. It records the manufacturer name so the
  // test can see that the wrapper's call arrived.
  class Collection : public aaxhost::HostObject<AAX_ICollection>
  {
  public:
    AAX_Result AddEffect(const char*, IACFUnknown*) override { return AAX_SUCCESS; }
    AAX_Result SetManufacturerName(const char* name) override
    {
      mManufacturer = name;
      return AAX_SUCCESS;
    }
    AAX_Result AddPackageName(const char*) override { return AAX_SUCCESS; }
    AAX_Result SetPackageVersion(uint32_t) override { return AAX_SUCCESS; }
    std::string mManufacturer;
  } mCollection;
  // Set this to a class ID to make CreateComponent refuse that class.
  acfCLSID mRefused = {};

protected:
  void* Find(const acfIID& iid) override
  {
    if (iid == IID_IACFComponentFactory) return static_cast<IACFComponentFactory*>(this);
    return HostObject::Find(iid);
  }
};
} // namespace

// Three cases: with no object, every call answers NULL_OBJECT; with a V1 container, only
// SetViewSize works and the mouse calls answer UNIMPLEMENTED; with a V2 container, every result is
// passed through as the container gives it.
TEST(AAXHostWrappers, NewerOperationsDistinguishOlderVersionFromNone)
{
  ViewContainerV1 v1;
  ViewContainerV2 v2;
  struct
  {
    const char* name;
    IACFUnknown* object;
    AAX_Result setSize;
    AAX_Result mouseDown;
    AAX_Result mouseUp;
  } cases[] = {{"none", nullptr, AAX_ERROR_NULL_OBJECT, AAX_ERROR_NULL_OBJECT, AAX_ERROR_NULL_OBJECT},
               {"v1", &v1, AAX_SUCCESS, AAX_ERROR_UNIMPLEMENTED, AAX_ERROR_UNIMPLEMENTED},
               {"v2", &v2, AAX_SUCCESS, AAX_SUCCESS, 1}};
  for (const auto& c : cases)
  {
    // The wrapper lives only for one loop pass, so it has released its references before the Refs
    // checks below.
    AAX_VViewContainer wrapper(c.object);
    AAX_Point size{400.f, 700.f};
    EXPECT_EQ(wrapper.SetViewSize(size), c.setSize) << c.name;
    EXPECT_EQ(wrapper.HandleParameterMouseDown("1", 0), c.mouseDown) << c.name;
    EXPECT_EQ(wrapper.HandleParameterMouseUp("1", 0), c.mouseUp) << c.name;
  }
  // Aggregate initialisation fills vert and then horz, so 400 arrives as the vertical size.
  EXPECT_EQ(v1.mSize.vert, 400.f);
  EXPECT_EQ(v1.mSize.horz, 700.f);
  // Both counts at zero show that each wrapper released whatever it queried.
  EXPECT_EQ(v1.Refs(), 0u);
  EXPECT_EQ(v2.Refs(), 0u);
  EXPECT_EQ(AAX_VViewContainer(nullptr).GetPtr(), nullptr);
}

TEST(AAXHostWrappers, ControllerWithoutInterfaceAnswersNullObject)
{
  // A plain host-services object that does not answer the controller interface, so the controller
  // wrapper has nothing to call.
  aaxhost::HostServices notAController;
  AAX_VController controller(&notAController);
  double rate = 0;
  EXPECT_EQ(controller.GetSampleRate(&rate), AAX_ERROR_NULL_OBJECT);
  EXPECT_EQ(controller.SetSignalLatency(60), AAX_ERROR_NULL_OBJECT);
  AAX_VTransport transport(nullptr);
  EXPECT_EQ(transport.GetCurrentTempo(&rate), AAX_ERROR_NULL_OBJECT);

  // A real host controller, which stores the latency so the call can be seen to arrive.
  aaxhost::HostController host;
  AAX_VController real(&host);
  EXPECT_EQ(real.SetSignalLatency(88), AAX_SUCCESS);
  EXPECT_EQ(host.mLatency, 88);
}

TEST(AAXHostWrappers, CollectionWithoutDescriptorsAnswersNull)
{
  Factory factory;
  {
    AAX_VCollection collection(&factory);
    EXPECT_TRUE(collection.IsSupported());
    EXPECT_EQ(collection.NewDescriptor(), nullptr);
    EXPECT_EQ(collection.SetManufacturerName("Mwfn"), AAX_SUCCESS);
    EXPECT_EQ(collection.AddEffect("id", nullptr), AAX_ERROR_NULL_OBJECT);
  }
  EXPECT_EQ(factory.mCollection.mManufacturer, "Mwfn");
  EXPECT_EQ(factory.Refs(), 0u);
  EXPECT_EQ(factory.mCollection.Refs(), 0u);

  // From now on the factory refuses the collection class, so a new wrapper finds no collection and
  // reports itself unsupported.
  factory.mRefused = CLSID_AAX_Collection;
  AAX_VCollection refused(&factory);
  EXPECT_FALSE(refused.IsSupported());
  EXPECT_EQ(refused.SetPackageVersion(65537), AAX_ERROR_NULL_OBJECT);
}

// The table includes codes in the gaps between known ones (-20002, -20047) and a positive code.
// Each unknown code is described as "<unknown error code>" followed by its number.
TEST(AAXResults, Descriptions)
{
  struct
  {
    AAX_Result code;
    const char* text;
  } cases[] = {{0, "AAX_SUCCESS (0)"},
               {-20001, "AAX_ERROR_INVALID_PARAMETER_ID (-20001)"},
               {-20004, "AAX_ERROR_NULL_OBJECT (-20004)"},
               {-20006, "AAX_ERROR_INVALID_CHUNK_INDEX (-20006)"},
               {-20007, "AAX_ERROR_INVALID_CHUNK_ID (-20007)"},
               {-20009, "AAX_ERROR_UNIMPLEMENTED (-20009)"},
               {-20011, "AAX_ERROR_NOT_INITIALIZED (-20011)"},
               {-20042, "AAX_ERROR_UNKNOWN_EXCEPTION (-20042)"},
               {-20046, "AAX_ERROR_ARGUMENT_BUFFER_OVERFLOW (-20046)"},
               {-20002, "<unknown error code> (-20002)"},
               {-20047, "<unknown error code> (-20047)"},
               {7, "<unknown error code> (7)"}};
  for (const auto& c : cases) EXPECT_EQ(AAX::DescribeResult(c.code), c.text);

  // ResultError builds its text from the code's description, then "func:" and "line:" with the
  // strings it was given.
  const AAX::Exception::ResultError error(-20004, "DescribeAlgorithm", "12");
  EXPECT_EQ(error.What(), "AAX_ERROR_NULL_OBJECT (-20004) func:DescribeAlgorithm line:12");
  EXPECT_EQ(error.Result(), -20004);
  EXPECT_EQ(AAX::Exception::Any("plain").What(), "plain");
}

TEST(AAXResults, CheckedResultThrowsOutsideTheAcceptedSetAndTraces)
{
  // Installs capturing host services for this scope, so the guard's trace can be read back.
  aaxtest::ScopedHostServices host;
  AAX_CheckedResult guard;
  EXPECT_NO_THROW(guard = AAX_SUCCESS);
  try
  {
    // NULL_OBJECT is not in the accepted set, so the assignment throws and FAIL is never reached.
    guard = AAX_ERROR_NULL_OBJECT;
    FAIL() << "no exception";
  }
  catch (const AAX::Exception::ResultError& e)
  {
    EXPECT_EQ(e.Result(), AAX_ERROR_NULL_OBJECT);
  }
  // The throw also logs exactly one trace, naming the result it threw.
  ASSERT_EQ(host.mServices.Traces().size(), 1u);
  EXPECT_EQ(host.mServices.Traces()[0].first, 0x4000000);
  EXPECT_EQ(host.mServices.Traces()[0].second, "AAX_CheckedResult - throwing AAX_ERROR_NULL_OBJECT (-20004)");

  // Once a code is added to the accepted set, assigning it no longer throws and Result() still
  // reports it.
  guard.AddAcceptedResult(AAX_ERROR_UNIMPLEMENTED);
  EXPECT_NO_THROW(guard = AAX_ERROR_UNIMPLEMENTED);
  EXPECT_EQ(guard.Result(), AAX_ERROR_UNIMPLEMENTED);
}

TEST(AAXHostServices, ReportsGoToTheHostAndAreSkippedWithoutIt)
{
  // With no host services installed, the assert and the trace are dropped without effect.
  AAX_ASSERT(1 == 2); // no host services: nothing happens
  AAX_TRACE(AAX::kTracePriority_High, "lost %d", 1);
  {
    aaxtest::ScopedHostServices host;
    // The assert sits on the next line, so __LINE__ + 1 is the line the report must carry.
    const int line = __LINE__ + 1;
    AAX_ASSERT(1 == 2);
    AAX_TRACE(AAX::kTracePriority_High, "value %d", 42);
    ASSERT_EQ(host.mServices.Reports().size(), 1u);
    EXPECT_EQ(host.mServices.Reports()[0].expression, "1 == 2");
    EXPECT_EQ(host.mServices.Reports()[0].line, line);
    EXPECT_NE(host.mServices.Reports()[0].file.find("AAX_HostWrappersTest.cpp"), std::string::npos);
    ASSERT_EQ(host.mServices.Traces().size(), 1u);
    EXPECT_EQ(host.mServices.Traces()[0].second, "value 42");
    EXPECT_EQ(host.mServices.Traces()[0].first, 0x8000000);
    // A second start-up with a host object changes nothing.
    aaxhost::HostServices other;
    // A second Set while a host is installed leaves the installed host in place and takes no
    // reference on the new object.
    AAX_VHostServices* before = AAX_CHostServices::Get();
    AAX_CHostServices::Set(&other);
    EXPECT_EQ(AAX_CHostServices::Get(), before);
    EXPECT_EQ(other.Refs(), 0u);
  }
  // When the scope ends, the installed host is removed again.
  EXPECT_EQ(AAX_CHostServices::Get(), nullptr);
}

namespace
{
// A CACFUnknown that sets *mGone in its destructor, so a test can see that it was deleted without
// touching freed memory.
class Counted : public IACFUnknown, public CACFUnknown
{
public:
  explicit Counted(IACFUnknown* outer, bool* gone) : CACFUnknown(outer), mGone(gone) {}
  ~Counted() override { *mGone = true; }
  ACF_DECLARE_STANDARD_UNKNOWN()

private:
  bool* mGone;
};
} // namespace

// With an outer object, AddRef and Release on the aggregated object count on the outer and leave
// the object's own count at zero. Only its inner unknown counts on the object itself and deletes
// it when that count reaches zero.
TEST(AAXUnknown, AggregatedObjectForwardsToItsOuterObject)
{
  aaxhost::HostServices outer;
  bool gone = false;
  auto* inner = new Counted(&outer, &gone);
  EXPECT_EQ(inner->GetOuterUnknown(), &outer);
  inner->AddRef(); // counts on the outer object
  EXPECT_EQ(outer.Refs(), 1u);
  EXPECT_EQ(inner->GetRefCount(), 0u);
  inner->Release();
  // The owner releases the inner object through its inner unknown.
  inner->GetInnerUnknown()->AddRef();
  // Release through the inner unknown brings the count from 1 to 0, returns 0 and deletes the
  // object.
  EXPECT_EQ(inner->GetInnerUnknown()->Release(), 0u);
  EXPECT_TRUE(gone);
}

// Release at a count of zero returns 0 without deleting. The object is on the stack, so a delete
// there would be fatal.
TEST(AAXUnknown, ReleaseWithoutReferenceDoesNotDelete)
{
  bool gone = false;
  Counted object(nullptr, &gone);
  EXPECT_EQ(object.Release(), 0u);
  EXPECT_FALSE(gone);
  gone = false;
}
