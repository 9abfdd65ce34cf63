/*
 * Checks which property sets WQFxValidateCaseProperties accepts, and the exact wording and order
 * of the messages for those it refuses. A table of cases is built into collections by
 * collectionOf, validated, and the messages compared as UTF-8 text. A second part takes its input
 * from the property definitions themselves: for each validated group, checkGroup fills a set with
 * one sample value per definition and expects no message. A new definition is therefore covered
 * without a new table row, provided sampleValue can produce a value of its type.
 */
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "WQOWQFxCasePropertyValidation.h"
#include "rvkColor.h"
#include "rvkObject.h"
#include "rvkPropertySet.h"
#include "rvkString.h"
#include "rvkVariant.h"
#include "rvkVector3.h"

using rvk::PropertySet;
using rvk::PropertySetCollection;
using rvk::String;
using rvk::Variant;

namespace {

struct Prop
{
    const char* key;
    Variant value;
};

// A case holds these in a vector, not a map, so one class type can occur several times in a
// collection, as "camera" does in several rows.
struct Set
{
    const char* classType;
    std::vector<Prop> props;
};

rvk::ref<PropertySetCollection> collectionOf(const std::vector<Set>& sets)
{
    rvk::ref<PropertySetCollection> collection = new PropertySetCollection;
    for (const Set& s : sets)
    {
        // Handed over as a raw pointer and not deleted here: from addPropertySet on, the set
        // belongs to the collection.
        PropertySet* pSet = new PropertySet(s.classType);
        for (const Prop& p : s.props) pSet->setValue(p.key, p.value);
        collection->addPropertySet(pSet);
    }
    return collection;
}

// Turns messages into std::string so that they compare directly with the literals of the table.
// The text is taken up to its first NUL, and it is copied in the same statement that makes the
// UTF-8 form.
std::vector<std::string> utf8(const std::vector<String>& messages)
{
    std::vector<std::string> out;
    for (const String& m : messages) out.push_back(m.toUtf8().ptr());
    return out;
}

struct Case
{
    const char* name;
    std::vector<Set> sets;
    std::vector<std::string> messages;  // empty: valid
};

// Gives a value of array type even for a single item: array({Variant("left")}) is an array holding
// one string, not a string.
Variant array(std::vector<Variant> items) { return Variant(items); }

// The messages of a row stand in the order they must be reported: set by set as in the collection,
// and within a set by key, not by the order of setting. In the row with every fault, the first
// camera set is given vup, eye_point, projection_type and a correct field_of_view_y_degrees; the
// messages come as eye_point, projection_type, vup. Adjacent string literals are joined, so a
// message split over two lines is still one entry.
const Case sg_aCases[] = {
    {"empty collection", {}, {}},
    {"known group without keys", {{"camera", {}}}, {}},
    {"legal and free values",
     {{"camera",
       {{"projection_type", Variant("ortho")},
        {"ortho_height", Variant(2.5)},
        {"eye", Variant(rvk::Vec3d(0, 0, 1))}}},
      {"overlay_color_legend",
       {{"numeric_format", Variant("G")},
        {"marker_position", array({Variant("left")})},
        {"text_color", Variant(rvk::Color3f(1, 1, 1))}}},
      {"scalar_settings", {{"auto_range_mode", Variant("anything at all")}}},
      {"part_settings", {{"line_width", Variant(2u)}, {"contour_lines_type", Variant(1)}}},
      {"color_mapper_filled_contours_uniform",
       {{"color_scheme", Variant("thermal_3")}, {"undefined_opacity", Variant(0.5f)}}}},
     {}},
    {"near misses of a group name",
     {{"cameras", {{"eye", Variant(1)}, {"nonsense", Variant(1)}}}, {"Camera", {}}},
     {"Property group 'cameras' does not exist.", "Property group 'Camera' does not exist."}},
    {"defined but unvalidated groups",
     {{"overlay_plot", {{"width", Variant(1u)}}}, {"overlay_plot_curve", {}}, {"set_selection", {}}},
     {"Property group 'overlay_plot' does not exist.", "Property group 'overlay_plot_curve' does not exist.",
      "Property group 'set_selection' does not exist."}},
    {"illegal string values",
     {{"camera", {{"projection_type", Variant("Ortho")}}},
      {"camera", {{"projection_type", Variant(" ortho")}}},
      {"camera", {{"projection_type", Variant("")}}},
      {"overlay_color_legend", {{"numeric_format", Variant("gG")}}}},
     {"Property camera::projection_type has illegal value. Value is 'Ortho', but legal values are 'perspective, ortho'.",
      "Property camera::projection_type has illegal value. Value is ' ortho', but legal values are 'perspective, "
      "ortho'.",
      "Property camera::projection_type has illegal value. Value is '', but legal values are 'perspective, ortho'.",
      "Property overlay_color_legend::numeric_format has illegal value. Value is 'gG', but legal values are 'g, G, "
      "e, E, f, F'."}},
    {"no conversion between types",
     {{"camera", {{"ortho_height", Variant(2)}}},
      {"part_settings", {{"line_width", Variant(2)}}},
      {"viewer", {{"animation_fps", Variant(25.0f)}}},
      {"background", {{"single_background_color", Variant(rvk::Vec3d(1, 1, 1))}}},
      {"camera", {{"projection_type", array({Variant("ortho")})}}},
      {"camera", {{"vrp", Variant()}}}},
     {"Property camera::ortho_height has illegal data type. Type is 'Int' but should be 'Double'.",
      "Property part_settings::line_width has illegal data type. Type is 'Int' but should be 'Uint'.",
      "Property viewer::animation_fps has illegal data type. Type is 'Float' but should be 'Double'.",
      "Property background::single_background_color has illegal data type. Type is 'Vec3d' but should be "
      "'Color3f'.",
      "Property camera::projection_type has illegal data type. Type is 'Array' but should be 'String'.",
      "Property camera::vrp has illegal data type. Type is 'Invalid' but should be 'Vec3d'."}},
    {"undefined key",
     {{"background", {{"background_color", Variant(rvk::Color3f(1, 1, 1))}}}},
     {"Property background::background_color does not exist."}},
    {"every fault reported, in key order, and later sets still checked",
     {{"camera",
       {{"vup", Variant(true)},
        {"eye_point", Variant(1)},
        {"projection_type", Variant("fisheye")},
        {"field_of_view_y_degrees", Variant(30.0)}}},
      {"camera", {{"Eye", Variant(rvk::Vec3d(0, 0, 1))}}},
      {"unknown", {}},
      {"viewer", {{"view_title", Variant(7)}}}},
     {"Property camera::eye_point does not exist.",
      "Property camera::projection_type has illegal value. Value is 'fisheye', but legal values are 'perspective, "
      "ortho'.",
      "Property camera::vup has illegal data type. Type is 'Bool' but should be 'Vec3d'.",
      "Property camera::Eye does not exist.", "Property group 'unknown' does not exist.",
      "Property viewer::view_title has illegal data type. Type is 'Int' but should be 'String'."}},
    {"a NUL in a text, also in an array's",
     {{"overlay_image", {{"image_name", Variant(String(std::u16string(u"a\0b", 3)))}}},
      {"overlay_color_legend",
       {{"marker_position", array({Variant("left"), Variant(String(std::u16string(u"\0", 1)))})}}}},
     {"Property overlay_image::image_name has illegal value: it holds a NUL character.",
      "Property overlay_color_legend::marker_position has illegal value: it holds a NUL character."}},
    {"markers in a caller's text stay text",
     {{"camera", {{"%1x", Variant(1)}, {"projection_type", Variant("%1 %2")}}}, {"%1", {}}},
     {"Property camera::%1x does not exist.",
      "Property camera::projection_type has illegal value. Value is '%1 %2', but legal values are 'perspective, "
      "ortho'.",
      "Property group '%1' does not exist."}},
};

}  // namespace

TEST(CasePropertyValidation, TableOfCases)
{
    for (const Case& c : sg_aCases)
    {
        SCOPED_TRACE(c.name);
        rvk::ref<PropertySetCollection> collection = collectionOf(c.sets);

        // Must be new for each case, because the validation appends to the array and does not
        // empty it.
        std::vector<String> messages;
        const bool bValid = WQFxValidateCaseProperties(*collection, &messages);
        EXPECT_EQ(c.messages.empty(), bValid);
        // Compares the whole list, so a missing, additional or misplaced message fails as well as
        // a wrong word.
        EXPECT_EQ(c.messages, utf8(messages));

        // Without a message array the result is the same.
        EXPECT_EQ(bValid, WQFxValidateCaseProperties(*collection, nullptr));
    }
}

TEST(CasePropertyValidation, MessagesAreAppendedAndTheCollectionIsLeftAlone)
{
    rvk::ref<PropertySetCollection> collection =
        collectionOf({{"camera", {{"ortho_height", Variant(2)}}}, {"cameras", {}}});
    std::vector<String> messages = {String("earlier")};
    EXPECT_FALSE(WQFxValidateCaseProperties(*collection, &messages));
    // One message that was there before, plus one for the wrong type of ortho_height and one for
    // the unknown group "cameras".
    ASSERT_EQ(3u, messages.size());
    EXPECT_EQ(String("earlier"), messages[0]);

    ASSERT_EQ(2u, collection->count());
    // The refused value is still the Int 2 and has not become a Double, and the key list below
    // shows that no other key was added to the set.
    EXPECT_EQ(Variant(2), collection->propertySet(0)->value("ortho_height"));
    EXPECT_EQ(std::vector<String>{String("ortho_height")}, collection->propertySet(0)->allKeys());
}

namespace {

// Picks a value that the definition must accept. Types have to match exactly, as the table shows
// with Int against Uint and Float against Double, so each type has its own literal here.
Variant sampleValue(const WQFxPropDef& def)
{
    switch (def.GetType())
    {
        case Variant::INT: return Variant(3);
        case Variant::UINT: return Variant(3u);
        case Variant::DOUBLE: return Variant(0.5);
        case Variant::FLOAT: return Variant(0.5f);
        case Variant::BOOL: return Variant(false);
        case Variant::VEC3D: return Variant(rvk::Vec3d(1, 2, 3));
        case Variant::COLOR3F: return Variant(rvk::Color3f(0.5f, 0.5f, 0.5f));
        case Variant::ARRAY: return Variant(std::vector<Variant>{Variant(1)});
        case Variant::STRING:
        {
            // The last legal value, so that the stripping of every piece counts.
            const std::string legal = def.GetLegalValues();
            // For "perspective, ortho" the last comma is at index 11, and skipping it and the
            // blank gives index 13, "ortho". A single legal value has no comma and is used whole;
            // a definition without legal values gives an empty string.
            const size_t comma = legal.rfind(',');
            return Variant(comma == std::string::npos ? legal.c_str() : legal.c_str() + comma + 2);
        }
    }
    // Reached for a type without a case above. The value is then of type Invalid, which the
    // validation refuses, so checkGroup fails until the new type gets a sample.
    return Variant();
}

// A template because the definitions are reached through static functions of WQFxGroupPropDef,
// which is chosen by the group at compile time.
template <WQFxPropGroup GROUP>
void checkGroup()
{
    const char* pszName = WQFxGroupPropDef<GROUP>::GroupName();
    SCOPED_TRACE(pszName);

    // Every definition of the group, each with a value of its type.
    PropertySet full(pszName);
    for (const WQFxPropDef* pDef : WQFxGroupPropDef<GROUP>::Definitions()) full.setValue(pDef->GetName(), sampleValue(*pDef));
    std::vector<String> messages;
    EXPECT_TRUE(WQFxGroupPropDef<GROUP>::ValidatePropertySet(full, &messages));
    EXPECT_TRUE(messages.empty());

    rvk::ref<PropertySetCollection> collection = new PropertySetCollection;
    // The collection takes over a heap object, so it gets a copy and not the local set itself.
    collection->addPropertySet(new PropertySet(full));
    // Reuses the message array, which has to be still empty here for the count of one further down
    // to hold.
    EXPECT_TRUE(WQFxValidateCaseProperties(*collection, &messages));

    // The collection check dispatches to this group: its name is in the message.
    PropertySet wrong(pszName);
    wrong.setValue("no_such_key", Variant(1));
    // The full set stays in the collection beside the wrong one and must add no message of its
    // own.
    collection->addPropertySet(new PropertySet(wrong));
    EXPECT_FALSE(WQFxValidateCaseProperties(*collection, &messages));
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(std::string("Property ") + pszName + "::no_such_key does not exist.", messages[0].toUtf8().ptr());
}

// Calls checkGroup once per index, in rising order. An ASSERT that fails in one group leaves only
// that call, so the remaining groups are still checked.
template <size_t... I>
void checkGroups(std::index_sequence<I...>)
{
    (checkGroup<static_cast<WQFxPropGroup>(I)>(), ...);
}

}  // namespace

TEST(CasePropertyValidation, EveryGroupAcceptsAFullSetOfItsOwn)
{
    // Casts the numbers from 0 up to the count less one to groups, so the validated groups must
    // come first in the enumeration and without gaps.
    checkGroups(std::make_index_sequence<WQFX_NUM_VALIDATED_PROPGROUPS>());
}
