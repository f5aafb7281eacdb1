// Any-value container: one property value of any BACnet type, as the ordered primitive values (and nested
// constructed values) found between a context opening tag and its closing tag.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bacnetapi/BACnetPrimitiveBase.h"
#include "bacnetapi/BACnetPrimitiveDateTime.h"
#include "bacnetapi/BACnetPrimitiveNumeric.h"
#include "bacnetapi/BACnetPrimitiveObjectIdentifier.h"
#include "bacnetapi/BACnetPrimitiveString.h"
#include "bacnetapi/BACnetValuePool.h"
#include "bacnetapi/linked_ptr.h"

namespace HCWBACnetAPI
{

// One element of a container: the value object and the data type it was stored with
// (0..12 the application tag of its class, 16 a nested container).
struct BACnetAbstractSyntaxTypeDataType
{
    linked_ptr<BACnetPrimitiveBase> value;
    uint8_t dataType = 0;
};

// The elements are shared, not copied: copies of a container hold the same element records, so a record
// changed through one (Set with an index) changes for all; Insert and Reset change only their own list.
class BACnetAbstractSyntaxType : public BACnetPrimitiveBase
{
  public:
    BACnetAbstractSyntaxType() { BACnetAbstractSyntaxType::Reset(); }
    // Takes ownership of value (a null value leaves the container empty).
    BACnetAbstractSyntaxType(BACnetPrimitiveBase* value, uint8_t dataType);
    // Validity, encoding tag and the shared element records.
    BACnetAbstractSyntaxType(const BACnetAbstractSyntaxType& other);
    BACnetAbstractSyntaxType& operator=(const BACnetAbstractSyntaxType& other);
    ~BACnetAbstractSyntaxType() override { BACnetAbstractSyntaxType::Reset(); }

    // Slot 0: not valid, application type 0, tag (application, 0), no elements.
    void Reset() override;
    // Slot 2: the element's type elements inside "abstract_syntax_type".
    int ToXML(char* buf, uint32_t len, const char* elementName) override;
    // Slot 3: from the opening tag to its closing tag; octets consumed, 0 on failure. The elements share
    // a few pool blocks rather than taking a heap allocation each.
    uint16_t Decode(const uint8_t* data, uint16_t len) override;
    // As Decode, the elements made in pool, which the caller shares among the values of one message.
    uint16_t Decode(const uint8_t* data, uint16_t len, BACnetValuePool& pool);
    // Slot 4: opening tag, elements, closing tag, under the context tag the owner set.
    uint16_t Encode(uint8_t* buf, uint16_t len) override;
    // Slot 5: the element texts joined by ","; -1 when they do not fit.
    int ToString(char* buf, int len) override;

    uint16_t GetCount() const { return static_cast<uint16_t>(elements.size()); }
    // Every element holds a valid value object (true for an empty container).
    bool IsValueValid() const;
    // Appends value with dataType; the container owns value from here on, also when this fails.
    bool Insert(BACnetPrimitiveBase* value, uint8_t dataType);
    // Puts value at index (an empty container takes index 0); never appends to a non-empty container.
    // The container owns value from here on, also when this fails.
    bool Set(BACnetPrimitiveBase* value, uint16_t index);
    // Shares the source's element records after a Reset.
    bool Set(const BACnetAbstractSyntaxType* source);
    // Validity, encoding tag and the shared element records of source.
    bool Assign(const BACnetAbstractSyntaxType* source);

    // The data type at index; 0 too when there is no valid value there.
    uint8_t GetDataType(uint16_t index) const;
    bool IsDataType(uint8_t dataType, uint16_t index) const;
    int GetTypeName(char* buf, int len) const;
    // The text of the value as propertyId shows it: bit and enumeration names where the property has them.
    // A decoded constructed value (nested or context-tagged data) is shown as it was received: its elements
    // in order, context-tagged data as "[tag] octets in hex", nested values in braces. An empty bit string
    // shows as an empty text. -1 when the text does not fit (buf then holds as much as fits).
    int ToEnumeratedString(char* buf, int len, uint32_t propertyId);

    // Element index as its class, or null unless the element has that data type, holds a valid value and the
    // value really is of that class.
    BACnetPrimitiveNULL* GetPrimitiveNULL(uint16_t index) const { return Get<BACnetPrimitiveNULL>(0, index); }
    BACnetPrimitiveBOOL* GetPrimitiveBOOL(uint16_t index) const { return Get<BACnetPrimitiveBOOL>(1, index); }
    BACnetPrimitiveUINT* GetPrimitiveUINT(uint16_t index) const { return Get<BACnetPrimitiveUINT>(2, index); }
    BACnetPrimitiveINT* GetPrimitiveINT(uint16_t index) const { return Get<BACnetPrimitiveINT>(3, index); }
    BACnetPrimitiveREAL* GetPrimitiveREAL(uint16_t index) const { return Get<BACnetPrimitiveREAL>(4, index); }
    BACnetPrimitiveDOUBLE* GetPrimitiveDOUBLE(uint16_t index) const
    {
        return Get<BACnetPrimitiveDOUBLE>(5, index);
    }
    BACnetPrimitiveOctSTRING* GetPrimitiveOctSTRING(uint16_t index) const
    {
        return Get<BACnetPrimitiveOctSTRING>(6, index);
    }
    BACnetPrimitiveCharSTRING* GetPrimitiveCharSTRING(uint16_t index) const
    {
        return Get<BACnetPrimitiveCharSTRING>(7, index);
    }
    BACnetPrimitiveBitSTRING* GetPrimitiveBitSTRING(uint16_t index) const
    {
        return Get<BACnetPrimitiveBitSTRING>(8, index);
    }
    BACnetPrimitiveENUM* GetPrimitiveENUM(uint16_t index) const { return Get<BACnetPrimitiveENUM>(9, index); }
    BACnetPrimitiveDATE* GetPrimitiveDATE(uint16_t index) const
    {
        return Get<BACnetPrimitiveDATE>(10, index);
    }
    BACnetPrimitiveTIME* GetPrimitiveTIME(uint16_t index) const
    {
        return Get<BACnetPrimitiveTIME>(11, index);
    }
    BACnetPrimitiveObjectIdentifier* GetPrimitiveObjectIdentifier(uint16_t index) const
    {
        return Get<BACnetPrimitiveObjectIdentifier>(12, index);
    }

    // Nested constructed values deeper than this are refused by Decode, so hostile input cannot exhaust the
    // stack.
    static constexpr int kMaxNesting = 32;

  private:
    using Record = BACnetAbstractSyntaxTypeDataType;

    // The element list. Most property values have one element, which is held inline; the rest follow in a
    // vector, so a single value costs no list allocation.
    class ElementList
    {
      public:
        size_t size() const { return first ? 1 + rest.size() : 0; }
        const linked_ptr<Record>& operator[](size_t i) const { return i == 0 ? first : rest[i - 1]; }
        void push_back(const linked_ptr<Record>& record);
        // Releases every record; the vector keeps its capacity for the next decode.
        void clear();

      private:
        linked_ptr<Record> first;
        std::vector<linked_ptr<Record>> rest;
    };

    uint16_t DecodeNested(const uint8_t* data, uint16_t len, int depth, BACnetValuePool& pool);
    // The top-level decode: DecodeNested, then the octets kept for a constructed value.
    uint16_t DecodeTop(const uint8_t* data, uint16_t len, BACnetValuePool& pool);
    // The element texts joined by ",", with nested containers in braces and empty bit strings empty.
    void AppendElementsText(std::string& text) const;
    // Decodes the application-tagged primitive at data and appends it; octets consumed, 0 on failure.
    uint16_t DecodeElement(const uint8_t* data, uint16_t len, uint8_t tagNumber, BACnetValuePool& pool);
    // Decodes the nested value whose opening tag is at data and appends it; octets consumed, 0 on failure.
    uint16_t DecodeNestedElement(const uint8_t* data, uint16_t len, uint8_t tagNumber, int depth,
                                 BACnetValuePool& pool);
    // Appends a record, made in pool, that holds value with dataType; false when memory runs out.
    bool InsertDecoded(linked_ptr<BACnetPrimitiveBase>&& value, uint8_t dataType, BACnetValuePool& pool);
    // The record at index holding a valid value, or null.
    const Record* ValidRecord(uint16_t index) const;

    template <class T> T* Get(uint8_t dataType, uint16_t index) const
    {
        if (!IsDataType(dataType, index))
            return nullptr;
        // The data type is what the inserter declared; only the value's real class decides the cast.
        return dynamic_cast<T*>(elements[index]->value.get());
    }

    ElementList elements;
    // The octets of a decoded value that held nested or context-tagged data, for its text; null otherwise.
    // Shared between copies like the elements; dropped when the elements are changed.
    std::shared_ptr<const std::vector<uint8_t>> received;
    // Set by a decode that met a nested value or context-tagged data at its own level.
    bool constructedSeen = false;
};

} // namespace HCWBACnetAPI
