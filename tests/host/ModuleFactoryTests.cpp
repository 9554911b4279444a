// The module as a host's scanner meets it: entry points, factory and class info.

#include "VstModule.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace Steinberg;

// The order of classCases is the factory's index order, processor at 0 and controller at 1, and
// the tests index both by the same number.
struct ClassCase
{
    const char* category;
    qv::test::ClassId classId;
};

const ClassCase classCases[] {
    { "Audio Module Class", qv::test::componentClassId },
    { "Component Controller Class", qv::test::controllerClassId },
};

class ModuleFactory : public ::testing::Test
{
protected:
    // A failed ASSERT in SetUp ends the test before its body runs, so factory() never dereferences
    // a null factory. The load error is printed with the failure.
    void SetUp() override { ASSERT_NE (module.getFactory(), nullptr) << module.getError(); }

    IPluginFactory& factory() { return *module.getFactory(); }

    // Loaded when the fixture is constructed, so the load happens before SetUp checks it.
    qv::test::VstModule module { juce::File (QV_BUNDLE_PATH) };
};

TEST_F (ModuleFactory, ReportsTheVendor)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory().getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "Quillmere");
    EXPECT_STREQ (info.url, QV_VENDOR_WEBSITE);
    EXPECT_STREQ (info.email, "");
}

TEST_F (ModuleFactory, HasTheProcessorAndTheControllerInThisOrder)
{
    // The ASSERT stops the test before the loop if the count differs, so the loop never reads past
    // the two entries of classCases.
    ASSERT_EQ (factory().countClasses(), 2);

    for (int32 index = 0; index < 2; ++index)
    {
        const auto& expected = classCases[index];
        SCOPED_TRACE (expected.category);

        PClassInfo info {};
        ASSERT_EQ (factory().getClassInfo (index, &info), kResultOk);

        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "Quillscope");
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        // The comparison covers the whole 16-byte TUID, so a single differing byte fails the
        // check.
        EXPECT_EQ (0, std::memcmp (info.cid, expected.classId.data(), sizeof (TUID)));
    }
}

TEST_F (ModuleFactory, SecondFactoryVersionAddsCategoriesVersionsAndNoFlags)
{
    IPluginFactory2* factory2 = nullptr;
    // On success queryInterface adds a reference. The release at the end gives that reference
    // back.
    ASSERT_EQ (factory().queryInterface (IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)),
               kResultOk);

    for (int32 index = 0; index < 2; ++index)
    {
        const auto& expected = classCases[index];
        SCOPED_TRACE (expected.category);

        PClassInfo2 info {};
        ASSERT_EQ (factory2->getClassInfo2 (index, &info), kResultOk);

        EXPECT_STREQ (info.category, expected.category);
        EXPECT_STREQ (info.name, "Quillscope");
        EXPECT_STREQ (info.subCategories, "Fx|Analyzer");
        EXPECT_STREQ (info.vendor, "Quillmere");
        EXPECT_STREQ (info.version, "1.0.0");
        EXPECT_STREQ (info.sdkVersion, "VST 3.8.0");
        // Zero means the class sets no class flags at all.
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_EQ (0, std::memcmp (info.cid, expected.classId.data(), sizeof (TUID)));
    }

    factory2->release();
}

TEST_F (ModuleFactory, TheProcessorNamesTheControllerClassThatTheFactoryCreates)
{
    auto* component = module.createInstance<Vst::IComponent> (classCases[0].classId.data());
    ASSERT_NE (component, nullptr);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);

    TUID controllerId {};
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    // The processor must report the id that the factory lists at index 1.
    EXPECT_EQ (0, std::memcmp (controllerId, classCases[1].classId.data(), sizeof (TUID)));

    // Creating an instance from the reported id shows that the factory can build the class the
    // processor names.
    auto* controller = module.createInstance<Vst::IEditController> (controllerId);
    EXPECT_NE (controller, nullptr);

    // EXPECT rather than ASSERT lets the test reach the cleanup below. Only an instance that was
    // actually created is released.
    if (controller != nullptr)
        controller->release();

    // Terminate pairs with initialize and comes before the final release.
    component->terminate();
    component->release();
}
} // namespace
