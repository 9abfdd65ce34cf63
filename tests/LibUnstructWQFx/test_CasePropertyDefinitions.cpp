/*
 * Pins the property definitions that each property group hands out: order, counts, types,
 * defaults, legal values, hidden entries and markup in descriptions. The tests reach them through
 * allGroups(), which turns the compile-time group templates into a run-time vector in enumerator
 * order, and look entries up with group() and find(). The expected figures hang together: the
 * first 18 groups hold 210 definitions, the type counts add up to the same 210, and 8 of them are
 * hidden. Adding or retyping a definition can therefore touch several tests.
 */
#include <cstddef>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "WQOWQFxCaseProperties.h"
#include "rvkVariant.h"

namespace {

// One group as plain run-time data, so that loops can treat the groups alike although each is a
// different template instantiation. The texts are copied; the definitions are only pointed to.
struct GroupView
{
    std::string name;
    std::string description;
    const WQFxPropDefList* pDefinitions;
};

// Expands to one GroupView per index I, so the casts need group enumerators that run from 0
// without gaps. A braced list is evaluated left to right, which makes element i of the result
// group number i.
template <size_t... I>
std::vector<GroupView> allGroups(std::index_sequence<I...>)
{
    return {GroupView{WQFxGroupPropDef<static_cast<WQFxPropGroup>(I)>::GroupName(),
                      WQFxGroupPropDef<static_cast<WQFxPropGroup>(I)>::GroupDescription(),
                      &WQFxGroupPropDef<static_cast<WQFxPropGroup>(I)>::Definitions()}...};
}

// Covers the three groups after the validated ones as well; loops that want only validated groups
// stop at WQFX_NUM_VALIDATED_PROPGROUPS.
std::vector<GroupView> allGroups()
{
    return allGroups(std::make_index_sequence<WQFX_NUM_PROPGROUPS>());
}

// Compares the characters of the key, not pointers, and returns null when the group has no such
// key.
const WQFxPropDef* find(const GroupView& group, const std::string& key)
{
    for (const WQFxPropDef* pDef : *group.pDefinitions)
    {
        if (key == pDef->GetName()) return pDef;
    }
    return nullptr;
}

// An unknown name gives a static group with an empty list, so find() on it returns null and a size
// check sees 0. A hit refers into the caller's vector and is valid only as long as that vector.
const GroupView& group(const std::vector<GroupView>& groups, const std::string& name)
{
    for (const GroupView& g : groups)
    {
        if (g.name == name) return g;
    }
    static const WQFxPropDefList s_empty;
    static const GroupView s_none{"", "", &s_empty};
    return s_none;
}

// Read by a static initializer of this unit, which may run before or after the library's own.
const size_t sg_nCameraDefinitionsAtLoad = WQFxGroupPropDef<WQFX_PROPGROUP_CAMERA>::Definitions().size();
const size_t sg_nPartDefinitionsAtLoad = WQFxGroupPropDef<WQFX_PROPGROUP_PART_SETTINGS>::Definitions().size();

}  // namespace

// The two sizes were read during static initialization. A list filled by a static initializer of
// the library could still be empty at that moment, so the full counts require Definitions() to
// have its list ready whenever it is called.
TEST(CasePropertyDefinitions, StaticInitializersElsewhereSeeTheWholeSchema)
{
    EXPECT_EQ(6u, sg_nCameraDefinitionsAtLoad);
    EXPECT_EQ(26u, sg_nPartDefinitionsAtLoad);
}

TEST(CasePropertyDefinitions, GroupsInOrderWithTheirCounts)
{
    // Order matters as much as size, since row i is compared with enumerator i. The test of the
    // documentation page addresses its tables by the same numbers, such as 11 for part_settings.
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"background", 3},
        {"overlay_image", 7},
        {"camera", 6},
        {"result_selection", 6},
        {"state_selection", 5},
        {"color_mapper_filled_contours_uniform", 11},
        {"color_mapper_filled_contours", 9},
        {"color_mapper_continuous", 10},
        {"overlay_color_legend", 15},
        {"scalar_settings", 6},
        {"vector_settings", 14},
        {"part_settings", 26},
        {"cutting_plane", 21},
        {"isosurface", 13},
        {"isovolume", 16},
        {"particle_trace_group", 18},
        {"mirror_settings", 14},
        {"viewer", 10},
        {"overlay_plot", 24},
        {"overlay_plot_curve", 6},
        {"set_selection", 2},
    };
    const std::vector<GroupView> groups = allGroups();
    ASSERT_EQ(expected.size(), groups.size());
    size_t nValidated = 0;
    for (size_t i = 0; i < groups.size(); ++i)
    {
        EXPECT_EQ(expected[i].first, groups[i].name);
        EXPECT_EQ(expected[i].second, groups[i].pDefinitions->size()) << groups[i].name;
        EXPECT_FALSE(groups[i].description.empty()) << groups[i].name;
        if (i < WQFX_NUM_VALIDATED_PROPGROUPS) nValidated += groups[i].pDefinitions->size();
    }
    // The sum runs from the 3 of background to the 10 of viewer. The 24, 6 and 2 of the last three
    // groups are left out.
    EXPECT_EQ(210u, nValidated);
    EXPECT_NE(std::string::npos, group(groups, "camera").description.find("<br>"));

    // The list is built once: every call hands out the same records.
    EXPECT_EQ(&WQFxGroupPropDef<WQFX_PROPGROUP_VIEWER>::Definitions(),
              &WQFxGroupPropDef<WQFX_PROPGROUP_VIEWER>::Definitions());
}

TEST(CasePropertyDefinitions, CountsPerTypeAndHiddenDefinitions)
{
    std::map<int, size_t> perType;
    std::vector<std::string> hidden;
    const std::vector<GroupView> groups = allGroups();
    for (size_t i = 0; i < WQFX_NUM_VALIDATED_PROPGROUPS; ++i)
    {
        // A fresh set for each group: a key must be unique within its group but may recur in
        // another one, as visible does.
        std::set<std::string> keys;
        for (const WQFxPropDef* pDef : *groups[i].pDefinitions)
        {
            ASSERT_NE(nullptr, pDef);
            ASSERT_NE(nullptr, pDef->GetName());
            ASSERT_NE(nullptr, pDef->GetDefaultValue());
            ASSERT_NE(nullptr, pDef->GetLegalValues());
            ASSERT_NE(nullptr, pDef->GetDescription());
            EXPECT_TRUE(keys.insert(pDef->GetName()).second) << groups[i].name << "::" << pDef->GetName();
            ++perType[pDef->GetType()];
            if (pDef->IsHidden()) hidden.push_back(groups[i].name + "::" + pDef->GetName());
        }
    }
    // The counts sum to 210, so each validated definition is accounted for. Comparing whole maps
    // also catches a type that is not listed here.
    const std::map<int, size_t> expected = {
        {rvk::Variant::INT, 37},   {rvk::Variant::UINT, 3},    {rvk::Variant::DOUBLE, 44},
        {rvk::Variant::FLOAT, 14}, {rvk::Variant::BOOL, 45},   {rvk::Variant::VEC3D, 5},
        {rvk::Variant::COLOR3F, 22}, {rvk::Variant::STRING, 30}, {rvk::Variant::ARRAY, 10},
    };
    EXPECT_EQ(expected, perType);

    // Listed by group and then by position within it, because vectors compare element by element.
    // These 8 are the difference between the 210 definitions and the 202 rows of the documentation
    // page.
    const std::vector<std::string> expectedHidden = {
        "result_selection::contour_lines_result_id",
        "overlay_color_legend::max_num_tick_marks",
        "scalar_settings::num_contour_levels",
        "part_settings::contour_lines_visible",
        "part_settings::contour_lines_type",
        "part_settings::contour_lines_color_by_scalar",
        "part_settings::contour_lines_line_width",
        "part_settings::contour_lines_single_color",
    };
    EXPECT_EQ(expectedHidden, hidden);

    // The unsigned ones are all in part_settings.
    const GroupView& parts = group(groups, "part_settings");
    // Together these make up the UINT count of 3 above. The UINT in overlay_plot_curve is not in
    // that tally, as its group lies beyond the validated ones.
    for (const char* key : {"context_geometry_index", "line_width", "point_size"})
    {
        ASSERT_NE(nullptr, find(parts, key)) << key;
        EXPECT_EQ(rvk::Variant::UINT, find(parts, key)->GetType()) << key;
    }
}

// Each entry is checked at a fixed index, so an insertion earlier in its group shows up as a wrong
// key. Defaults are text even for numbers and are compared literally: 1.0 and 0.0f must keep their
// spelling.
TEST(CasePropertyDefinitions, SampleEntriesAreExact)
{
    struct Entry
    {
        const char* group;
        size_t index;
        const char* key;
        int type;
        const char* defaultValue;
        const char* legalValues;
    };
    const Entry entries[] = {
        {"background", 0, "single_background_color", rvk::Variant::COLOR3F, "", ""},
        {"overlay_image", 3, "layout_corner", rvk::Variant::STRING, "", "top_left, bottom_left, top_right, bottom_right"},
        {"overlay_image", 6, "global_alpha", rvk::Variant::FLOAT, "", ""},
        {"camera", 3, "projection_type", rvk::Variant::STRING, "perspective", "perspective, ortho"},
        {"camera", 5, "ortho_height", rvk::Variant::DOUBLE, "", ""},
        {"result_selection", 1, "vector_result_ids", rvk::Variant::ARRAY, "", ""},
        {"state_selection", 1, "num_mode_shape_frames", rvk::Variant::INT, "0", ""},
        {"state_selection", 3, "mode_shape_interpolation_type", rvk::Variant::STRING, "", "linear, sine"},
        {"color_mapper_filled_contours_uniform", 3, "color_scheme", rvk::Variant::STRING, "normal",
         "normal, normal_inverted, black_to_white, white_to_black, green_to_brown, white_to_brown, metal_casting, "
         "thermal_1, thermal_2, thermal_3"},
        {"color_mapper_filled_contours_uniform", 4, "num_colors", rvk::Variant::INT, "10", ""},
        {"color_mapper_filled_contours", 8, "undefined_opacity", rvk::Variant::FLOAT, "1.0", ""},
        {"color_mapper_continuous", 5, "colors_at_values", rvk::Variant::ARRAY, "", ""},
        {"overlay_color_legend", 5, "marker_position", rvk::Variant::ARRAY, "", "above, below"},
        {"overlay_color_legend", 9, "numeric_format", rvk::Variant::STRING, "", "g, G, e, E, f, F"},
        {"overlay_color_legend", 13, "force_uniform_level_spacing", rvk::Variant::BOOL, "true", ""},
        {"scalar_settings", 4, "auto_range_mode", rvk::Variant::STRING, "off, all_items, visible_items", ""},
        {"vector_settings", 13, "show_on_referenced_nodes_only", rvk::Variant::BOOL, "true", ""},
        {"part_settings", 0, "context_geometry_index", rvk::Variant::UINT, "", ""},
        {"part_settings", 3, "draw_style", rvk::Variant::STRING, "surface",
         "surface, surface_mesh, surface_outline_mesh, line, point, outline, hidden_line_removed, none"},
        {"part_settings", 9, "line_width", rvk::Variant::UINT, "1", ""},
        {"part_settings", 14, "eye_lift_factor", rvk::Variant::FLOAT, "0.0f", ""},
        {"part_settings", 22, "contour_lines_type", rvk::Variant::INT, "0", ""},
        {"part_settings", 25, "contour_lines_single_color", rvk::Variant::COLOR3F, "", ""},
        {"cutting_plane", 11, "draw_style", rvk::Variant::STRING, "",
         "surface, surface_mesh, surface_outline_mesh, line, outline"},
        {"cutting_plane", 20, "show_grid_vectors", rvk::Variant::BOOL, "true", ""},
        {"isosurface", 10, "draw_style", rvk::Variant::STRING, "",
         "surface, surface_mesh, surface_outline_mesh, line, outline"},
        {"isovolume", 14, "texture_image_name", rvk::Variant::STRING, "", ""},
        {"particle_trace_group", 4, "visualization_style", rvk::Variant::STRING, "",
         "cylinders, spheres, ribbons, comets, lines"},
        {"particle_trace_group", 9, "cometh_length", rvk::Variant::DOUBLE, "", ""},
        {"particle_trace_group", 17, "trace_backward", rvk::Variant::BOOL, "true", ""},
        {"mirror_settings", 13, "reflective", rvk::Variant::BOOL, "", ""},
        {"viewer", 9, "view_title", rvk::Variant::STRING, "", ""},
        {"overlay_plot", 0, "context_overlay_plot_id", rvk::Variant::INT, "", ""},
        {"overlay_plot", 23, "marker_line_color", rvk::Variant::COLOR3F, "", ""},
        {"overlay_plot_curve", 5, "plot_data_variable_index_y", rvk::Variant::UINT, "", ""},
        {"set_selection", 0, "visible_set_ids", rvk::Variant::ARRAY, "", ""},
    };
    const std::vector<GroupView> groups = allGroups();
    for (const Entry& e : entries)
    {
        const GroupView& g = group(groups, e.group);
        // Also stops on a group name that was not found: its list is empty, so no index is below
        // the size and the access below is not reached.
        ASSERT_LT(e.index, g.pDefinitions->size()) << e.group;
        const WQFxPropDef* pDef = (*g.pDefinitions)[e.index];
        EXPECT_STREQ(e.key, pDef->GetName()) << e.group << " #" << e.index;
        EXPECT_EQ(e.type, pDef->GetType()) << e.key;
        EXPECT_STREQ(e.defaultValue, pDef->GetDefaultValue()) << e.key;
        EXPECT_STREQ(e.legalValues, pDef->GetLegalValues()) << e.key;
    }
}

TEST(CasePropertyDefinitions, KeysSharedBetweenGroupsAndDescriptionsWithMarkup)
{
    const std::vector<GroupView> groups = allGroups();
    std::map<std::string, size_t> groupsPerKey;
    for (size_t i = 0; i < WQFX_NUM_VALIDATED_PROPGROUPS; ++i)
    {
        for (const WQFxPropDef* pDef : *groups[i].pDefinitions) ++groupsPerKey[pDef->GetName()];
    }
    // Keys are unique within a group, so counting definitions counts groups. A key that has
    // disappeared gives 0, because operator[] inserts a zero count for it.
    EXPECT_EQ(6u, groupsPerKey["visible"]);
    EXPECT_EQ(6u, groupsPerKey["context_result_id"]);
    for (const char* key : {"draw_style", "opacity", "specular_intensity", "id", "description"})
    {
        EXPECT_EQ(4u, groupsPerKey[key]) << key;
    }

    // Descriptions are HTML fragments, printed as they stand.
    EXPECT_NE(nullptr, std::strstr(find(group(groups, "color_mapper_continuous"), "colors_at_values")->GetDescription(),
                                   "&lt;value,color&gt;"));
    // The bracket here is a raw character, whereas colors_at_values spells its brackets as
    // entities.
    EXPECT_NE(nullptr, std::strstr(find(group(groups, "part_settings"), "texture_image_name")->GetDescription(),
                                   "PartTexture_<"));
    EXPECT_NE(nullptr, std::strstr(find(group(groups, "isovolume"), "texture_image_name")->GetDescription(),
                                   "IsoVolTexture_<"));
    // Hidden ones and plain ones alike have a description.
    EXPECT_STRNE("", find(group(groups, "part_settings"), "contour_lines_visible")->GetDescription());
}
