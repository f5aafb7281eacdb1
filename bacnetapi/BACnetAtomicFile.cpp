// AtomicReadFile and AtomicWriteFile requests: the file identifier, then the members of the access method
// between its opening and closing tag.
#include "bacnetapi/BACnetAtomicFile.h"

#include "bacnetapi/BACnetApplicationMembers.h"
#include "bacnetapi/BACnetServiceCodec.h"

namespace HCWBACnetAPI
{

namespace
{

// Decodes, encodes and dumps requests that read or write a file either as a stream of octets or as
// records. The access method is also the number of the context tag around its members, so one
// value both picks the members in use and frames them. ReadFileAccessStart and WriteFileAccess
// handle the file identifier and that frame for both requests, and each class adds its own members
// between. Decode resets the object first and sets valid only after the closing tag, so the
// members of the unused method stay reset.
bool IsAccessMethod(int32_t accessMethod)
{
    return accessMethod == kFileStreamAccess || accessMethod == kFileRecordAccess;
}

// The file identifier and the opening tag of the access method, whose number gives accessMethod. Anything
// else where the opening tag belongs (an application tag too) fails.
bool ReadFileAccessStart(DecodeCursor& at, BACnetPrimitiveObjectIdentifier& file, int32_t& accessMethod)
{
    BACnetTag tag;
    // The tag is only looked at here, because its number must be known before it can be skipped.
    // Anything but the two access methods ends the read.
    if (!DecodeApplicationMember(at, file) || at.Peek(tag) == 0 || !IsAccessMethod(tag.tagNumber))
        return false;
    // Set before the opening tag is confirmed, so after a false return the value must not be
    // relied on.
    accessMethod = tag.tagNumber;
    return at.SkipOpening(tag.tagNumber);
}

// The members of the access method, each under its own application tag, with the enclosing tags.
// writeMembers(MemberWriter&) writes the members.
template <class Members>
uint16_t WriteFileAccess(uint8_t* buf, uint16_t len, BACnetPrimitiveObjectIdentifier& file,
                         int32_t accessMethod, Members&& writeMembers)
{
    // The access method is checked before it is narrowed to a tag number; 256, for example, would
    // become 0 in a uint8_t. The plain 0 returned here lets each caller report the failure under
    // its own name.
    if (buf == nullptr || len == 0 || !IsAccessMethod(accessMethod))
        return 0;
    MemberWriter out(buf, len);
    ApplicationMember(out, file, kAppTagObjectIdentifier);
    out.OpeningTag(static_cast<uint8_t>(accessMethod));
    // The members go through the same writer as the enclosing tags, so the one result at the end
    // covers the whole request.
    writeMembers(out);
    out.ClosingTag(static_cast<uint8_t>(accessMethod));
    return out.Result();
}

} // namespace

// ---- AtomicReadFile ----

void BACnetAtomicReadFileRequest::Reset()
{
    // Clears the members of both access methods. accessMethod itself is not changed here; Decode
    // takes it from the opening tag.
    BACnetDataTypesBase::Reset();
    fileIdentifier.Reset();
    fileStartPosition.Reset();
    requestedOctetCount.Reset();
    fileStartRecord.Reset();
    requestedRecordCount.Reset();
}

int BACnetAtomicReadFileRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "atomic_read_file_request");
}

bool BACnetAtomicReadFileRequest::Assign(const BACnetAtomicReadFileRequest* source)
{
    // Both pairs of members are copied whatever the access method is, so the target matches the
    // source in the unused pair as well. A failure part of the way leaves a mixed object.
    if (!BACnetDataTypesBase::Assign(source) || !fileIdentifier.Assign(&source->fileIdentifier))
        return false;
    accessMethod = source->accessMethod;
    return fileStartPosition.Assign(&source->fileStartPosition) &&
           requestedOctetCount.Assign(&source->requestedOctetCount) &&
           fileStartRecord.Assign(&source->fileStartRecord) &&
           requestedRecordCount.Assign(&source->requestedRecordCount);
}

uint16_t BACnetAtomicReadFileRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetAtomicReadFileRequest::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    if (!ReadFileAccessStart(at, fileIdentifier, accessMethod))
        return ServiceFail("BACnetAtomicReadFileRequest::Decode - No access method");
    // ReadFileAccessStart lets just two values through, so anything that is not stream access is
    // record access from here on.
    const bool stream = accessMethod == kFileStreamAccess;
    // The start comes first and the count second in both methods, so only the targets differ. The
    // closing tag must carry the same number as the opening one.
    if (!DecodeApplicationSequence(at, {stream ? &fileStartPosition : &fileStartRecord,
                                        stream ? &requestedOctetCount : &requestedRecordCount}) ||
        !at.SkipClosing(static_cast<uint8_t>(accessMethod)))
        return ServiceFail("BACnetAtomicReadFileRequest::Decode - Could not decode the access method");
    valid = true;
    return at.pos;
}

uint16_t BACnetAtomicReadFileRequest::Encode(uint8_t* buf, uint16_t len)
{
    // Worked out before the access method has been checked, which does no harm: WriteFileAccess
    // refuses any other value before it calls the lambda.
    const bool stream = accessMethod == kFileStreamAccess;
    const uint16_t written = WriteFileAccess(
        buf, len, fileIdentifier, accessMethod,
        [&](MemberWriter& out)
        {
            // The start is written as a signed value and the count as an unsigned one, for both
            // access methods.
            ApplicationMember(out, stream ? fileStartPosition : fileStartRecord, kAppTagSigned);
            ApplicationMember(out, stream ? requestedOctetCount : requestedRecordCount, kAppTagUnsigned);
        });
    return written != 0 ? written : ServiceFail("BACnetAtomicReadFileRequest::Encode - Could not encode");
}

int BACnetAtomicReadFileRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    char typeName[100];
    if (buf == nullptr || GetTypeName(typeName, sizeof typeName) <= 0)
        return 0;
    // The element carries the access method as an attribute, so its opening text is built here.
    // The longest case is 1 + 24 + 15 + 11 + 2 = 53 characters, with the 24 of the type name and
    // 11 for the lowest int32_t, well within the array.
    char opening[140];
    if (FormatText(opening, sizeof opening, "<%s accessMethod='%d'>", typeName, accessMethod) <= 0)
        return 0;
    const bool stream = accessMethod == kFileStreamAccess;
    return WriteValueXML(buf, len, elementName, typeName, valid, opening,
                         [&](char* at, int left)
                         {
                             // A builder over just the room that is left; its result tells
                             // WriteValueXML how the members went.
                             XMLDumpBuilder xml(at, left);
                             AddMemberXML(xml, fileIdentifier, "fileIdentifier");
                             AddMemberXML(xml, stream ? fileStartPosition : fileStartRecord,
                                          stream ? "fileStartPosition" : "fileStartRecord");
                             AddMemberXML(xml, stream ? requestedOctetCount : requestedRecordCount,
                                          stream ? "requestedOctetCount" : "requestedRecordCount");
                             return xml.Result();
                         });
}

// ---- AtomicWriteFile ----

void BACnetAtomicWriteFileRequest::Reset()
{
    BACnetDataTypesBase::Reset();
    file_identifier.Reset();
    file_start_position.Reset();
    file_data.Reset();
    file_start_record.Reset();
    requested_record_count.Reset();
    // Every slot is cleared, not just the counted ones, because ToXML and Assign go through the
    // whole array. Records of a longer, earlier request would otherwise turn up again.
    for (BACnetPrimitiveOctSTRING& record : file_record_data)
        record.Reset();
    // Decode uses the count as the index of the next free slot, so it must start at 0.
    file_record_data_count = 0;
}

int BACnetAtomicWriteFileRequest::GetTypeName(char* buf, int len) const
{
    return WriteTypeName(buf, len, "atomic_write_file_request");
}

bool BACnetAtomicWriteFileRequest::Assign(const BACnetAtomicWriteFileRequest* source)
{
    // A source whose count exceeds the array is refused, so the target never takes over a count
    // that Encode would have to reject.
    if (!BACnetDataTypesBase::Assign(source) || !file_identifier.Assign(&source->file_identifier) ||
        source->file_record_data_count > kMaxRecords)
        return false;
    access_method = source->access_method;
    if (!file_start_position.Assign(&source->file_start_position) || !file_data.Assign(&source->file_data) ||
        !file_start_record.Assign(&source->file_start_record) ||
        !requested_record_count.Assign(&source->requested_record_count))
        return false;
    // Slots behind the count are copied as well, which replaces any old records the target still
    // had there.
    for (uint16_t i = 0; i < kMaxRecords; ++i)
        if (!file_record_data[i].Assign(&source->file_record_data[i]))
            return false;
    // Set last, so a record that fails to copy leaves the old count in place.
    file_record_data_count = source->file_record_data_count;
    return true;
}

uint16_t BACnetAtomicWriteFileRequest::Decode(const uint8_t* data, uint16_t len)
{
    if (data == nullptr || len == 0)
        return ServiceFail("BACnetAtomicWriteFileRequest::Decode - Invalid prameters");
    Reset();
    DecodeCursor at{data, len, 0};
    if (!ReadFileAccessStart(at, file_identifier, access_method))
        return ServiceFail("BACnetAtomicWriteFileRequest::Decode - No access method");
    if (access_method == kFileStreamAccess)
    {
        if (!DecodeApplicationSequence(at, {&file_start_position, &file_data}))
            return ServiceFail("BACnetAtomicWriteFileRequest::Decode - Could not decode the stream access");
    }
    else
    {
        // Both values are needed before the records, since the second says how many of them to
        // read. A count of 0 reads none.
        if (!DecodeApplicationSequence(at, {&file_start_record, &requested_record_count}))
            return ServiceFail("BACnetAtomicWriteFileRequest::Decode - Could not decode the record access");
        for (uint32_t i = 0; i < requested_record_count.value; ++i)
        {
            // The number of records comes from the message and may be far larger than the array.
            // The test stands before the access, so with ten slots an announced eleventh record
            // fails without being stored.
            if (file_record_data_count == kMaxRecords)
                return ServiceFail("BACnetAtomicWriteFileRequest::Decode - More than ten records");
            if (!DecodeApplicationMember(at, file_record_data[file_record_data_count]))
                return ServiceFail("BACnetAtomicWriteFileRequest::Decode - Could not decode a record");
            // Raised only once the record is decoded, so after a failure the count still covers
            // complete records only.
            ++file_record_data_count;
        }
    }
    // Also catches a count that is too small: with 2 announced and 3 sent, the third record stands
    // where the closing tag belongs.
    if (!at.SkipClosing(static_cast<uint8_t>(access_method)))
        return ServiceFail("BACnetAtomicWriteFileRequest::Decode - Access method not closed");
    valid = true;
    return at.pos;
}

uint16_t BACnetAtomicWriteFileRequest::Encode(uint8_t* buf, uint16_t len)
{
    // Checked before anything is written, because the loop in the lambda uses the count as its
    // bound on the record array.
    if (file_record_data_count > kMaxRecords)
        return ServiceFail("BACnetAtomicWriteFileRequest::Encode - More than ten records");
    const uint16_t written =
        WriteFileAccess(buf, len, file_identifier, access_method,
                        [this](MemberWriter& out)
                        {
                            if (access_method == kFileStreamAccess)
                            {
                                // The signed tag is needed because a start of -1 is BACnet's way
                                // of asking to append at the end of the file.
                                ApplicationMember(out, file_start_position, kAppTagSigned);
                                ApplicationMember(out, file_data, kAppTagOctetString);
                                // Leaves just the lambda; WriteFileAccess still adds the closing
                                // tag.
                                return;
                            }
                            ApplicationMember(out, file_start_record, kAppTagSigned);
                            // Written as it stands, while the number of records sent comes from
                            // file_record_data_count. The two have to agree: with 3 requested and
                            // 2 stored, Decode would meet the closing tag where it wants the third
                            // record.
                            ApplicationMember(out, requested_record_count, kAppTagUnsigned);
                            for (uint16_t i = 0; i < file_record_data_count; ++i)
                                ApplicationMember(out, file_record_data[i], kAppTagOctetString);
                        });
    return written != 0 ? written : ServiceFail("BACnetAtomicWriteFileRequest::Encode - Could not encode");
}

int BACnetAtomicWriteFileRequest::ToXML(char* buf, uint32_t len, const char* elementName)
{
    // An access method that is neither of the two makes the request count as not valid in the
    // dump, even if valid is set.
    return WriteConstructedXML(buf, len, elementName, "atomic_write_file_request",
                               valid && IsAccessMethod(access_method),
                               [this](XMLDumpBuilder& xml)
                               {
                                   AddMemberXML(xml, file_identifier, "file_identifier");
                                   if (access_method == kFileStreamAccess)
                                   {
                                       AddMemberXML(xml, file_start_position, "file_start_position");
                                       AddMemberXML(xml, file_data, "file_data");
                                       return;
                                   }
                                   AddMemberXML(xml, file_start_record, "file_start_record");
                                   AddMemberXML(xml, requested_record_count, "requested_record_count");
                                   // All records share one element name, so in the dump only their
                                   // order tells them apart.
                                   for (BACnetPrimitiveOctSTRING& record : file_record_data)
                                       AddMemberXML(xml, record, "file_record_data");
                               });
}

} // namespace HCWBACnetAPI
