// Object base and local device object: guarded properties, defaults, object list, children.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "bacnetapi/BACnetObjectDevice.h"

using namespace HCWBACnetAPI;

namespace
{

// Tests the property store of the object base and the device object that builds on it. The helpers
// create heap objects for the store and read texts back out. The base tests settle which values a
// property accepts; the device tests then rely on that for defaults, identity, vendor and
// versions. The device also keeps child objects by index and derives its object list from itself
// and their identifiers, so a child without an identifier can be held but not listed.
BACnetPrimitiveCharSTRING* Text(const char* text)
{
    return new BACnetPrimitiveCharSTRING(text, static_cast<uint16_t>(std::strlen(text)));
}

std::string TextOf(BACnetObjectBase& object, uint16_t property)
{
    const BACnetPrimitiveCharSTRING* text = object.GetPrimitiveCharSTRING(property);
    return text == nullptr ? "<none>" : std::string(text->text, text->length);
}

BACnetObjectBase* ObjectWithId(uint32_t type, uint32_t instance)
{
    auto* object = new BACnetObjectBase();
    // FindObject and the object list go by this property, so a child made without it is not
    // listed.
    object->SetProperty(kPropObjectIdentifier, new BACnetPrimitiveObjectIdentifier(type, instance));
    return object;
}

} // namespace

TEST(ObjectBase, TypedPropertiesKeepTheirDataTypeAndRefusalsKeepTheOldValue)
{
    BACnetObjectBase object;
    EXPECT_TRUE(object.SetProperty(kPropObjectName, Text("Boiler")));
    EXPECT_EQ(TextOf(object, kPropObjectName), "Boiler");
    EXPECT_EQ(object.GetPrimitiveUINT(kPropObjectName), nullptr);

    // Name and description take character strings and the identifier takes an object identifier.
    // Each refusal leaves the store as it was: "Boiler" remains, and the identifier is still
    // absent.
    EXPECT_FALSE(object.SetProperty(kPropObjectName, new BACnetPrimitiveUINT(5)));
    EXPECT_FALSE(object.SetProperty(kPropDescription, new BACnetPrimitiveREAL(1.0f)));
    EXPECT_FALSE(object.SetProperty(kPropObjectIdentifier, Text("x")));
    EXPECT_EQ(TextOf(object, kPropObjectName), "Boiler");
    EXPECT_EQ(object.GetProperty(kPropObjectIdentifier), nullptr);

    EXPECT_FALSE(object.SetProperty(85, new BACnetPrimitiveUINT())); // never set: not valid
    // The casts pick the overload, since a bare nullptr would fit several.
    EXPECT_FALSE(object.SetProperty(85, static_cast<BACnetPrimitiveREAL*>(nullptr)));
    EXPECT_FALSE(object.SetProperty(85, static_cast<BACnetAbstractSyntaxType*>(nullptr)));
    EXPECT_FALSE(object.SetProperty(85, new BACnetAbstractSyntaxType()));
    EXPECT_FALSE(object.HasProperty(85));
}

TEST(ObjectBase, ListIdentifiersAndObjectListAreNeverStored)
{
    BACnetObjectBase object;
    for (uint16_t property : {kPropAll, kPropObjectList, kPropOptional, kPropRequired})
    {
        // The value is valid, so the refusal can come just from the property number.
        EXPECT_FALSE(object.SetProperty(property, new BACnetPrimitiveUINT(1))) << property;
        EXPECT_EQ(object.GetProperty(property), nullptr) << property;
    }
}

TEST(ObjectBase, SecondStoreReplacesAndClearEmpties)
{
    BACnetObjectBase object;
    EXPECT_TRUE(object.SetProperty(85, new BACnetPrimitiveREAL(1.5f)));
    EXPECT_TRUE(object.HasProperty(85));
    // Same number and type as before; the typed getter must now return the second value.
    EXPECT_TRUE(object.SetProperty(85, new BACnetPrimitiveREAL(2.5f)));
    ASSERT_NE(object.GetPrimitiveREAL(85), nullptr);
    EXPECT_EQ(object.GetPrimitiveREAL(85)->value, 2.5f);
    object.SetValid(true);
    object.Clear();
    EXPECT_EQ(object.GetProperty(85), nullptr);
    EXPECT_FALSE(object.IsValid());
}

TEST(ObjectDevice, DefaultsAndRequiredProperties)
{
    BACnetObjectDevice device;
    // The constructor loads the defaults but does not make the device valid. HasRequiredProperties
    // does that when it succeeds, so it has to be called before IsValid can be true.
    EXPECT_FALSE(device.IsValid());
    EXPECT_EQ(TextOf(device, kPropObjectName), "Device");
    EXPECT_EQ(TextOf(device, kPropVendorName), "Halvorn Control Works");
    ASSERT_NE(device.GetPrimitiveUINT(kPropMaxApduLengthAccepted), nullptr);
    EXPECT_EQ(device.GetPrimitiveUINT(kPropMaxApduLengthAccepted)->value, 1476u);
    ASSERT_NE(device.GetPrimitiveUINT(kPropVendorIdentifier), nullptr);
    EXPECT_EQ(device.GetPrimitiveUINT(kPropVendorIdentifier)->value,
              static_cast<uint32_t>(QUARROW_VENDOR_ID));
    ASSERT_NE(device.GetPrimitiveENUM(kPropSegmentationSupported), nullptr);
    EXPECT_EQ(device.GetPrimitiveENUM(kPropSegmentationSupported)->value, 3u);
    EXPECT_TRUE(device.HasRequiredProperties());
    EXPECT_TRUE(device.IsValid());

    device.SetProperty(kPropObjectName, Text("Renamed"));
    // Puts the default name back over the new one and takes the validity away, so the required
    // properties must be checked again afterwards.
    device.LoadDefaults();
    EXPECT_EQ(TextOf(device, kPropObjectName), "Device");
    EXPECT_FALSE(device.IsValid());
}

TEST(ObjectDevice, ConfirmedServiceChoicesMapToTheirOwnBits)
{
    BACnetObjectDevice device;
    // These choices have equal bit numbers in the services bit string, so they would pass even
    // without a mapping; 26 in the next loop is the one that needs it.
    for (int service : {12, 14, 15})
        EXPECT_EQ(device.IsServiceSupported(static_cast<uint8_t>(service)), 1) << service;
    // 26 is readRange, whose bit is 35; bit 26 stands for I-Am, which the device does support.
    for (int service : {0, 13, 16, 26, 27, 29, 30, 255})
        EXPECT_EQ(device.IsServiceSupported(static_cast<uint8_t>(service)), 0) << service;
}

TEST(ObjectDevice, ObjectListAndFindObject)
{
    BACnetObjectDevice device;
    {
        // The device builds this list for the call and the caller owns it, which is why each use
        // ends in a delete.
        BACnetAbstractSyntaxType* list = device.GetProperty(static_cast<uint32_t>(kPropObjectList));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetCount(), 1);
        EXPECT_EQ(list->GetPrimitiveObjectIdentifier(0)->objectType, 8u);
        EXPECT_EQ(list->GetPrimitiveObjectIdentifier(0)->instance, 1u);
        delete list;
    }
    EXPECT_NE(device.GetPrimitiveObjectIdentifier(kPropObjectIdentifier), nullptr);

    device.AddObject(ObjectWithId(0, 5), 7);
    // Still takes child index 1. The list therefore has the device at 0, child 0 at 1 and child 2
    // at 2, while FindObject below returns the child at index 2.
    device.AddObject(new BACnetObjectBase(), 0); // no identifier: left out of the list
    device.AddObject(ObjectWithId(3, 2), 0);
    BACnetAbstractSyntaxType* list = device.GetProperty(static_cast<uint32_t>(kPropObjectList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 3);
    EXPECT_EQ(list->GetPrimitiveObjectIdentifier(1)->instance, 5u);
    EXPECT_EQ(list->GetPrimitiveObjectIdentifier(2)->objectType, 3u);
    delete list;

    BACnetPrimitiveObjectIdentifier self(8, 1), child(3, 2), other(3, 3);
    // Searching for the device's own identifier, type 8 and instance 1, gives the device itself
    // and not a child.
    EXPECT_EQ(device.FindObject(&self), &device);
    EXPECT_EQ(device.FindObject(&child), device.GetObject(2));
    EXPECT_EQ(device.FindObject(&other), nullptr);
    EXPECT_EQ(device.FindObject(nullptr), nullptr);
    EXPECT_EQ(device.GetObjectFlag(0), 7);
    EXPECT_FALSE(device.IsObjectIndexValid(device.GetObjectCount()));
    EXPECT_EQ(device.GetObject(device.GetObjectCount()), nullptr);
    auto* refused = new BACnetObjectBase();
    // The last argument is the index. Three children use 0 to 2, so index 3 is refused: SetObject
    // replaces and does not append.
    EXPECT_FALSE(device.SetObject(refused, 1, 3));
    delete refused; // a refused object stays with the caller
    EXPECT_TRUE(device.SetObject(ObjectWithId(2, 9), 4, 1));
    EXPECT_EQ(device.GetObjectFlag(1), 4);
}

TEST(ObjectDevice, IdentityVendorAndVersions)
{
    BACnetObjectDevice device;
    // The missing name refuses the whole call, so the network number is not taken over either.
    EXPECT_FALSE(device.SetIdentity(1234, nullptr, 5));
    EXPECT_EQ(device.networkNumber, 0);
    EXPECT_TRUE(device.SetIdentity(1234, "Plant", 5));
    EXPECT_EQ(device.networkNumber, 5);
    EXPECT_EQ(TextOf(device, kPropObjectName), "Plant");
    BACnetAbstractSyntaxType* list = device.GetProperty(static_cast<uint32_t>(kPropObjectList));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetPrimitiveObjectIdentifier(0)->instance, 1234u);
    delete list;
    // 4194303 is 2^22 - 1, the highest number the instance field can hold. The call still returns
    // true, so the result does not tell a caller that the instance was ignored.
    EXPECT_TRUE(device.SetIdentity(4194303, "Plant", 5)); // not a valid instance: the old one stays
    EXPECT_EQ(device.GetPrimitiveObjectIdentifier(kPropObjectIdentifier)->instance, 1234u);

    EXPECT_FALSE(device.SetVendor(7, nullptr));
    EXPECT_TRUE(device.SetVendor(7, "Maker"));
    EXPECT_EQ(device.GetPrimitiveUINT(kPropVendorIdentifier)->value, 7u);
    // One null among the three refuses all of them: the model name "m" comes first and is still
    // not stored.
    EXPECT_FALSE(device.SetVersions("m", nullptr, "a"));
    EXPECT_EQ(TextOf(device, kPropModelName), "HCW BACnet API");
    EXPECT_TRUE(device.SetVersions("m", "f", "a"));
    EXPECT_EQ(TextOf(device, kPropFirmwareRevision), "f");
}
