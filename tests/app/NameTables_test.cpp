// Vocabularies of the request dialogs: the rows of each list, their texts, and the default data types.
#include "app/NameTables.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

struct Row {
    uint32_t id;
    std::string name;
    bool operator==(const Row&) const = default;
};

std::vector<Row> Walk(const NameTableRow* table)
{
    std::vector<Row> out;
    for (const NameTableRow* row = table; row->name; ++row) out.push_back({row->value, row->name});
    return out;
}

// clang-format off
const std::vector<Row> kObjectTypes = {
    {30, "access_door"}, {23, "accumulator"}, {0, "analog_input"}, {1, "analog_output"}, {2, "analog_value"},
    {18, "averaging"}, {3, "binary_input"}, {4, "binary_output"}, {5, "binary_value"}, {6, "calendar"},
    {7, "command"}, {8, "device"}, {9, "event_enrollment"}, {25, "event_log"}, {10, "file"}, {11, "group"},
    {21, "life_safety_point"}, {22, "life_safety_zone"}, {28, "load_control"}, {12, "loop"},
    {13, "multi_state_input"}, {14, "multi_state_output"}, {19, "multi_state_value"},
    {15, "notification_class"}, {16, "program"}, {24, "pulse_converter"}, {17, "schedule"},
    {29, "structured_view"}, {20, "trend_log"}, {27, "trend_log_multiple"},
};

const std::vector<Row> kProperties = {
    {175, "accepted_modes"}, {0, "acked_transitions"}, {1, "ack_required"}, {2, "action"}, {3, "action_text"},
    {4, "active_text"}, {5, "active_vt_sessions"}, {152, "active_cov_subscriptions"},
    {212, "actual_shed_level"}, {176, "adjust_value"}, {6, "alarm_value"}, {7, "alarm_values"},
    {193, "align_intervals"}, {8, "all"}, {9, "all_writes_successful"}, {10, "apdu_segment_timeout"},
    {11, "apdu_timeout"}, {12, "application_software_version"}, {13, "archive"}, {124, "attempted_samples"},
    {169, "auto_slave_discovery"}, {125, "average_value"}, {153, "backup_failure_timeout"}, {14, "bias"},
    {126, "buffer_size"}, {15, "change_of_state_count"}, {16, "change_of_state_time"},
    {17, "notification_class"}, {127, "client_cov_increment"}, {154, "configuration_files"},
    {19, "controlled_variable_reference"}, {20, "controlled_variable_units"},
    {21, "controlled_variable_value"}, {177, "count"}, {178, "count_before_change"},
    {179, "count_change_time"}, {22, "cov_increment"}, {180, "cov_period"},
    {128, "cov_resubscription_interval"}, {155, "database_revision"}, {23, "date_list"},
    {24, "daylight_savings_status"}, {25, "deadband"}, {26, "derivative_constant"},
    {27, "derivative_constant_units"}, {28, "description"}, {29, "description_of_halt"},
    {30, "device_address_binding"}, {31, "device_type"}, {156, "direct_reading"}, {226, "door_alarm_state"},
    {227, "door_extended_pulse_time"}, {228, "door_members"}, {229, "door_open_too_long_time"},
    {230, "door_pulse_time"}, {231, "door_status"}, {232, "door_unlock_delay_time"}, {213, "duty_window"},
    {32, "effective_period"}, {33, "elapsed_active_time"}, {133, "enable"}, {34, "error_limit"},
    {35, "event_enable"}, {36, "event_state"}, {130, "event_time_stamps"}, {37, "event_type"},
    {83, "event_parameters"}, {38, "exception_schedule"}, {214, "expected_shed_level"}, {39, "fault_values"},
    {40, "feedback_value"}, {41, "file_access_method"}, {42, "file_size"}, {43, "file_type"},
    {44, "firmware_revision"}, {215, "full_duty_baseline"}, {45, "high_limit"}, {46, "inactive_text "},
    {47, "in_process "}, {181, "input_reference"}, {48, "instance_of"}, {49, "integral_constant "},
    {50, "integral_constant_units "}, {195, "interval_offset "}, {173, "last_notify_record"},
    {157, "last_restore_time"}, {166, "life_safety_alarm_values"}, {52, "limit_enable"},
    {182, "limit_monitoring_interval"}, {53, "list_of_group_members"},
    {54, "list_of_object_property_references "}, {55, "list_of_session_keys"}, {56, "local_date"},
    {57, "local_time"}, {58, "location"}, {131, "log_buffer"}, {132, "log_device_object_property"},
    {133, "log_enable"}, {134, "log_interval"}, {183, "logging_object"}, {184, "logging_record"},
    {197, "logging_type"}, {59, "low_limit"}, {233, "lock_status"}, {158, "maintenance_required"},
    {60, "manipulated_variable_reference"}, {170, "manual_slave_address_binding"},
    {234, "masked_alarm_values"}, {61, "maximum_output"}, {135, "maximum_value"},
    {149, "maximum_value_timestamp"}, {62, "max_apdu_length_accepted"}, {63, "max_info_frames"},
    {64, "max_master"}, {65, "max_pres_value"}, {167, "max_segments_accepted"}, {159, "member_of"},
    {66, "minimum_off_time"}, {67, "minimum_on_time"}, {68, "minimum_output"}, {136, "minimum_value"},
    {150, "minimum_value_timestamp"}, {69, "min_pres_value"}, {160, "mode"}, {70, "model_name"},
    {71, "modification_date"}, {207, "node_subtype"}, {208, "node_type"}, {17, "notification_class"},
    {137, "notification_threshold"}, {72, "notify_type"}, {73, "number_of_APDU_retries"},
    {74, "number_of_states"}, {75, "object_identifier"}, {76, "object_list"}, {77, "object_name"},
    {78, "object_property_reference"}, {79, "object_type"}, {161, "operation_expected"}, {80, "optional"},
    {81, "out_of_service"}, {82, "output_units"}, {84, "polarity"}, {185, "prescale"}, {85, "present_value"},
    {86, "priority"}, {186, "pulse_rate"}, {87, "priority_array"}, {88, "priority_for_writing"},
    {89, "process_identifier"}, {168, "profile_name"}, {90, "program_change"}, {91, "program_location"},
    {92, "program_state"}, {93, "proportional_constant"}, {94, "proportional_constant_units"},
    {96, "protocol_object_types_supported "}, {139, "protocol_revision"}, {97, "protocol_services_supported"},
    {98, "protocol_version"}, {99, "read_only"}, {100, "reason_for_halt"}, {102, "recipient_list"},
    {140, "records_since_notification"}, {141, "record_count"}, {103, "reliability"},
    {104, "relinquish_default"}, {105, "required"}, {106, "resolution"}, {187, "scale"},
    {188, "scale_factor"}, {174, "schedule_default"}, {235, "secured_status"},
    {107, "segmentation_supported"}, {108, "setpoint"}, {109, "setpoint_reference"},
    {171, "slave_address_binding"}, {162, "setting"}, {219, "shed_duration"},
    {220, "shed_level_descriptions"}, {221, "shed_levels"}, {171, "slave_address_binding"}, {163, "silenced"},
    {142, "start_time"}, {110, "state_text"}, {111, "status_flags"}, {143, "stop_time"},
    {144, "stop_when_full"}, {210, "subordinate_annotations"}, {211, "subordinate_list"},
    {112, "system_status"}, {113, "time_delay"}, {114, "time_of_active_time_reset"},
    {115, "time_of_state_count_reset"}, {116, "time_synchronization_recipients "},
    {145, "total_record_count"}, {164, "tracking_value"}, {205, "trigger"}, {117, "units"},
    {118, "update_interval"}, {189, "update_time"}, {119, "utc_offset"}, {146, "valid_samples"},
    {190, "value_before_change"}, {191, "value_set"}, {192, "value_change_time"}, {151, "variance_value"},
    {120, "vendor_identifier"}, {121, "vendor_name"}, {122, "vt_classes_supported"}, {123, "weekly_schedule"},
    {147, "window_interval"}, {148, "window_samples"}, {165, "zone_members"},
};
// clang-format on

TEST(NameTablesTest, ObjectTypesInNameOrderWithoutGlobalGroup)
{
    EXPECT_EQ(Walk(ObjectTypeNameTable), kObjectTypes);
    for (const Row& r : kObjectTypes) EXPECT_NE(r.id, 26u);
}

TEST(NameTablesTest, PropertyRowsWithTheirDoublesGapsAndTrailingBlanks)
{
    const auto rows = Walk(PropertyNameTable);
    EXPECT_EQ(rows, kProperties);
    std::multiset<uint32_t> ids;
    for (const Row& r : rows) ids.insert(r.id);
    for (uint32_t twice : {17u, 133u, 171u}) EXPECT_EQ(ids.count(twice), 2u) << twice;
    for (uint32_t none : {18u, 51u, 95u, 101u, 129u, 138u, 172u, 194u, 196u, 198u, 199u, 200u, 201u, 202u, 203u, 204u,
                          206u, 209u, 216u, 217u, 218u, 222u, 223u, 224u, 225u})
        EXPECT_EQ(ids.count(none), 0u) << none;
    size_t blanks = 0;
    for (const Row& r : rows) blanks += r.name.back() == ' ';
    EXPECT_EQ(blanks, 8u);
}

TEST(NameTablesTest, DataTypesByPosition)
{
    const std::vector<Row> expected = {{0, "Null"}, {1, "Boolean"}, {2, "UnsignedInteger"}, {3, "SignedInteger"},
                                       {4, "Real"}, {5, "Double"}, {6, "OctetString"}, {7, "CharacterString"},
                                       {8, "BitString"}, {9, "Enumerated"}, {10, "Date"}, {11, "Time"},
                                       {12, "ObjectIdentifier"}, {16, "AbstractSyntaxType"}};
    EXPECT_EQ(Walk(ApplicationTagNameTable), expected);
}

TEST(NameTablesTest, PriorityTexts)
{
    EXPECT_STREQ(PriorityNames[0], "01 - Manual Life Safety");
    EXPECT_STREQ(PriorityNames[4], "05 - Critical Equipment Control");
    EXPECT_STREQ(PriorityNames[5], "06 - Minimum On Off");
    EXPECT_STREQ(PriorityNames[7], "08 - Manual Operator");
    EXPECT_STREQ(PriorityNames[15], "16");
    for (int p = 0; p < 16; ++p) EXPECT_EQ(std::stoi(PriorityNames[p]), p + 1);
}

TEST(NameTablesTest, DefaultDataTypes)
{
    const struct {
        uint16_t property, objectType, tag;
    } rows[] = {{85, 0, 4},  {85, 1, 4},  {85, 2, 4},  {85, 3, 9},  {85, 4, 9},  {85, 5, 9},   {85, 13, 2},
                {85, 14, 2}, {85, 19, 2}, {85, 20, 2}, {28, 0, 7},  {31, 0, 7},  {77, 0, 7},   {75, 0, 12},
                {75, 1, 2},  {77, 2, 2},  {28, 8, 2},  {0, 0, 2},   {85, 8, 2},  {999, 999, 2}};
    for (const auto& r : rows) EXPECT_EQ(DefaultDataType(r.property, r.objectType), r.tag) << r.property << "/" << r.objectType;
}

TEST(NameTablesTest, ListsShowNameAndNumberAndPreselectTheLaterDouble)
{
    ui::HeadlessBackend h;
    ui::Dialog dlg(h.GetContext(), "Read Property", {300, 200});
    auto& properties = dlg.AddControl<ui::ComboBox>(1005, ui::Rect{});
    FillListFromTable(properties, PropertyNameTable, 133u);
    EXPECT_EQ(properties.GetCount(), 214);
    EXPECT_EQ(properties.GetLBText(properties.GetCurSel()), "log_enable (133)");
    EXPECT_GE(properties.FindStringExact(-1, "present_value (85)"), 0);
    EXPECT_GE(properties.FindStringExact(-1, "inactive_text  (46)"), 0);  // the name's own blank, then the list's
    EXPECT_EQ(properties.FindStringExact(-1, "(511)"), -1);

    auto& types = dlg.AddControl<ui::ComboBox>(1006, ui::Rect{}, ui::ComboBox::Style{.sorted = true});
    FillListFromTable(types, ObjectTypeNameTable, 2u);
    EXPECT_EQ(types.GetCount(), 30);
    EXPECT_EQ(types.GetLBText(types.GetCurSel()), "analog_value (2)");

    auto& other = dlg.AddControl<ui::ComboBox>(1007, ui::Rect{});
    FillListFromTable(other, ObjectTypeNameTable, 26u);  // no row: nothing selected
    EXPECT_EQ(other.GetCurSel(), -1);
}

} // namespace
