/*
 * Holds the schema of the case properties as constant tables and turns it into one list of
 * definition records per property group. Each group is a separate instantiation of
 * WQFxGroupPropDef, and the enumerator that selects it is also the index of its row in
 * sg_aGroupRows. Definitions is the way in: its first call runs Build, which creates a record for
 * each table row, and each record's constructor adds itself to the group's list. An initializer at
 * the end asks every group for its definitions while the library loads, so later calls find the
 * lists filled.
 */
#include "WQOWQFxCaseProperties.h"

#include <cstddef>
#include <memory>
#include <utility>

#include "rvkVariant.h"

// Takes the row's values as they are: nothing is parsed, checked or converted here. A default
// stays text whatever the type, so num_colors is an INT whose default is the string "10", and the
// legal values stay one string. The group is not among the arguments; the derived template carries
// it as its parameter.
WQFxPropDef::WQFxPropDef(const char* pszName, int iType, const char* pszDefaultValue, const char* pszLegalValues,
                         const char* pszDescription, bool bHidden)
    : m_pszName(pszName),
      m_iType(iType),
      m_pszDefaultValue(pszDefaultValue),
      m_pszLegalValues(pszLegalValues),
      m_pszDescription(pszDescription),
      m_bHidden(bHidden)
{
}

namespace {

// The schema as constant data; it needs no initialisation at run time, so any static
// initializer may read it.
struct WQFxPropRow
{
    // Distinct within its table but not across the schema: visible, id and context_result_id
    // appear in several groups. A property is therefore identified by group and name together.
    const char* pszName;
    // One of the rvk::Variant type constants, held as a plain int. It says what kind of value the
    // property takes; the two texts that follow stay strings whatever it is. For ARRAY it does not
    // say what the elements are: state_ids holds ids, level_colors holds colours, and only the
    // description tells.
    int iType;
    // Written as text so that one field fits every type: "false" for a BOOL, "10" for an INT,
    // "1.0" for a DOUBLE, "normal" for a STRING. Nothing here checks that the text suits the type,
    // so that has to be right in the row itself. The arrow sizes of vector_settings give their
    // defaults in the description instead.
    const char* pszDefaultValue;
    // The permitted words in one string, separated by a comma and a space, as in "perspective,
    // ortho"; it is passed on unsplit, so a new word has to follow the same form. Apart from
    // marker_position, an ARRAY, the rows that list words are of type STRING. Letter case can
    // matter: numeric_format lists both g and G.
    const char* pszLegalValues;
    // Text for people, and partly marked up: colors_at_values writes its angle brackets as HTML
    // entities, and the camera group's text holds a break tag. A new text with angle brackets
    // should be escaped the same way.
    const char* pszDescription;
    // Only passed on to the record. A hidden row is still built, registered and counted:
    // result_selection has six rows, the last one hidden, and its list gets six records. Whoever
    // wants to leave hidden properties out has to test the flag. Eight rows set it, five of them
    // the contour-line rows of part_settings.
    bool bHidden;
};

// One group: its two texts and a view of its row table. The tables differ in length, from 2 rows
// to 26, so each is reached through a pointer and a count; that lets a single array hold all
// groups.
struct WQFxPropGroupRows
{
    // Returned unchanged by GroupName. The same word ends the name of the group's row table, which
    // makes a wrong pairing in sg_aGroupRows easy to spot.
    const char* pszName;
    const char* pszDescription;
    // Points at the first row of a static table; nothing here owns or frees it. The array's length
    // is lost in the conversion to a pointer, which is why nRows has to carry it.
    const WQFxPropRow* pRows;
    // Has to equal the length of the table behind pRows, because Build uses it as its loop bound.
    // Too large a number would read past the table, too small a one would silently leave out the
    // last rows. After adding a 27th row to part_settings, the 26 in sg_aGroupRows has to become
    // 27, or that row never gets a record.
    size_t nRows;
};

// background
const WQFxPropRow sg_aRows_background[] = {
    {"single_background_color", rvk::Variant::COLOR3F, "", "",
     "uniform background colour", false},
    {"top_background_color", rvk::Variant::COLOR3F, "", "",
     "top colour of a graded background", false},
    {"bottom_background_color", rvk::Variant::COLOR3F, "", "",
     "bottom colour of a graded background", false},
};

// overlay_image
const WQFxPropRow sg_aRows_overlay_image[] = {
    {"image_name", rvk::Variant::STRING, "", "",
     "name of the image shown", false},
    {"image_scale_width", rvk::Variant::DOUBLE, "1.0", "",
     "scale factor of the image along x", false},
    {"image_scale_height", rvk::Variant::DOUBLE, "1.0", "",
     "scale factor of the image along y", false},
    {"layout_corner", rvk::Variant::STRING, "", "top_left, bottom_left, top_right, bottom_right",
     "corner of the view the image is placed in", false},
    {"layout_direction", rvk::Variant::STRING, "", "horizontal, vertical",
     "direction, from that corner, in which the item is laid out", false},
    {"blending_mode", rvk::Variant::STRING, "", "no_blending, global_alpha, texture_alpha",
     "how the image is blended (transparency)", false},
    {"global_alpha", rvk::Variant::FLOAT, "", "",
     "overall opacity, 1.0 opaque, 0.0 fully transparent", false},
};

// camera
const WQFxPropRow sg_aRows_camera[] = {
    {"eye", rvk::Variant::VEC3D, "", "",
     "eye point", false},
    {"vrp", rvk::Variant::VEC3D, "", "",
     "view reference point", false},
    {"vup", rvk::Variant::VEC3D, "", "",
     "up vector", false},
    {"projection_type", rvk::Variant::STRING, "perspective", "perspective, ortho",
     "projection type", false},
    {"field_of_view_y_degrees", rvk::Variant::DOUBLE, "", "",
     "total field of view along y, in degrees; perspective projection only", false},
    {"ortho_height", rvk::Variant::DOUBLE, "", "",
     "height of the view volume along y; orthographic projection only", false},
};

// result_selection
const WQFxPropRow sg_aRows_result_selection[] = {
    {"fringes_result_id", rvk::Variant::INT, "", "",
     "id of the scalar result shown as fringes (filled contours)", false},
    {"vector_result_ids", rvk::Variant::ARRAY, "", "",
     "ids of the vector results shown", false},
    {"displacement_result_id", rvk::Variant::INT, "", "",
     "id of the displacement result used", false},
    {"transformation_result", rvk::Variant::BOOL, "", "",
     "whether the transformation result is used", false},
    {"visibility_result", rvk::Variant::BOOL, "", "",
     "whether the visibility result is used", false},
    {"contour_lines_result_id", rvk::Variant::INT, "", "",
     "id of the scalar result of the contour lines", true},
};

// state_selection
const WQFxPropRow sg_aRows_state_selection[] = {
    {"state_ids", rvk::Variant::ARRAY, "", "",
     "ids of the states of an animation; their order is the frame order", false},
    {"num_mode_shape_frames", rvk::Variant::INT, "0", "",
     "number of frames of a mode-shape animation (needs displacements and exactly one state id)", false},
    {"mode_shape_animation_type", rvk::Variant::STRING, "", "quarter, half, full",
     "mode-shape animation type", false},
    {"mode_shape_interpolation_type", rvk::Variant::STRING, "", "linear, sine",
     "mode-shape interpolation type", false},
    {"mode_shape_interpolate_scalars", rvk::Variant::BOOL, "", "",
     "whether scalars are interpolated in a mode-shape animation", false},
};

// color_mapper_filled_contours_uniform
const WQFxPropRow sg_aRows_color_mapper_filled_contours_uniform[] = {
    {"context_result_id", rvk::Variant::INT, "", "",
     "context: id of the scalar result the mapper applies to", false},
    {"range_min", rvk::Variant::DOUBLE, "", "",
     "lower end of the range", false},
    {"range_max", rvk::Variant::DOUBLE, "", "",
     "upper end of the range", false},
    {"color_scheme", rvk::Variant::STRING, "normal", "normal, normal_inverted, black_to_white, white_to_black, green_to_brown, white_to_brown, metal_casting, thermal_1, thermal_2, thermal_3",
     "built-in colour mapping", false},
    {"num_colors", rvk::Variant::INT, "10", "",
     "number of discrete colours (levels)", false},
    {"logarithmic_scale", rvk::Variant::BOOL, "false", "",
     "whether the scale is logarithmic", false},
    {"level_colors", rvk::Variant::ARRAY, "", "",
     "one colour for each of the num_colors levels", false},
    {"above_range_color", rvk::Variant::COLOR3F, "", "",
     "colour of values above the range", false},
    {"below_range_color", rvk::Variant::COLOR3F, "", "",
     "colour of values below the range", false},
    {"undefined_color", rvk::Variant::COLOR3F, "", "",
     "colour of undefined values", false},
    {"undefined_opacity", rvk::Variant::FLOAT, "1.0", "",
     "opacity of surface mapped with an undefined value, 1.0 opaque, 0.0 fully transparent", false},
};

// color_mapper_filled_contours
const WQFxPropRow sg_aRows_color_mapper_filled_contours[] = {
    {"context_result_id", rvk::Variant::INT, "", "",
     "context: id of the scalar result the mapper applies to", false},
    {"color_scheme", rvk::Variant::STRING, "normal", "normal, normal_inverted, black_to_white, white_to_black, green_to_brown, white_to_brown, metal_casting, thermal_1, thermal_2, thermal_3",
     "built-in colour mapping", false},
    {"logarithmic_scale", rvk::Variant::BOOL, "false", "",
     "whether the scale is logarithmic", false},
    {"level_values", rvk::Variant::ARRAY, "", "",
     "tick values of the legend: first is the range minimum, last the maximum; there is one level fewer than values", false},
    {"level_colors", rvk::Variant::ARRAY, "", "",
     "colour of each level (one fewer than level values)", false},
    {"above_range_color", rvk::Variant::COLOR3F, "", "",
     "colour of values above the range", false},
    {"below_range_color", rvk::Variant::COLOR3F, "", "",
     "colour of values below the range", false},
    {"undefined_color", rvk::Variant::COLOR3F, "", "",
     "colour of undefined values", false},
    {"undefined_opacity", rvk::Variant::FLOAT, "1.0", "",
     "opacity of surface mapped with an undefined value, 1.0 opaque, 0.0 fully transparent", false},
};

// color_mapper_continuous
const WQFxPropRow sg_aRows_color_mapper_continuous[] = {
    {"context_result_id", rvk::Variant::INT, "", "",
     "context: id of the scalar result the mapper applies to", false},
    {"range_min", rvk::Variant::DOUBLE, "", "",
     "lower end of the range", false},
    {"range_max", rvk::Variant::DOUBLE, "", "",
     "upper end of the range", false},
    {"color_scheme", rvk::Variant::STRING, "normal", "normal, normal_inverted, black_to_white, white_to_black, green_to_brown, white_to_brown, metal_casting, thermal_1, thermal_2, thermal_3",
     "built-in colour mapping", false},
    {"logarithmic_scale", rvk::Variant::BOOL, "false", "",
     "whether the scale is logarithmic", false},
    {"colors_at_values", rvk::Variant::ARRAY, "", "",
     "pairs of value and colour defining a custom gradient, each given as &lt;value,color&gt;", false},
    {"above_range_color", rvk::Variant::COLOR3F, "", "",
     "colour of values above the range", false},
    {"below_range_color", rvk::Variant::COLOR3F, "", "",
     "colour of values below the range", false},
    {"undefined_color", rvk::Variant::COLOR3F, "", "",
     "colour of undefined values", false},
    {"undefined_opacity", rvk::Variant::FLOAT, "1.0", "",
     "opacity of surface mapped with an undefined value, 1.0 opaque, 0.0 fully transparent", false},
};

// overlay_color_legend
const WQFxPropRow sg_aRows_overlay_color_legend[] = {
    {"context_result_id", rvk::Variant::INT, "", "",
     "context: id of the result whose legend this is", false},
    {"text_color", rvk::Variant::COLOR3F, "", "",
     "colour of the legend text", false},
    {"line_color", rvk::Variant::COLOR3F, "", "",
     "colour of the legend lines and tick marks", false},
    {"visibility_mode", rvk::Variant::STRING, "auto", "auto, always, never",
     "visibility mode of the legend", false},
    {"visible", rvk::Variant::BOOL, "", "",
     "whether the legend is visible (the same as visibility mode auto or never)", false},
    {"marker_position", rvk::Variant::ARRAY, "", "above, below",
     "positions of the colour markers", false},
    {"marker_colors", rvk::Variant::ARRAY, "", "",
     "colours of the colour markers", false},
    {"marker_descriptions", rvk::Variant::ARRAY, "", "",
     "descriptions of the colour markers", false},
    {"custom_legend_title", rvk::Variant::STRING, "", "",
     "legend title used when given", false},
    {"numeric_format", rvk::Variant::STRING, "", "g, G, e, E, f, F",
     "number format of the tick values", false},
    {"numeric_precision", rvk::Variant::INT, "", "",
     "digits after the decimal point for the f and e formats, maximum significant digits for g", false},
    {"user_scaling_first_degree", rvk::Variant::DOUBLE, "", "",
     "first-degree term of the tick-value scaling (shown value = constant + value times this term)", false},
    {"user_scaling_constant", rvk::Variant::DOUBLE, "", "",
     "constant term of that scaling", false},
    {"force_uniform_level_spacing", rvk::Variant::BOOL, "true", "",
     "whether all tick marks are equally spaced; otherwise they follow the levels or custom values", false},
    {"max_num_tick_marks", rvk::Variant::INT, "", "",
     "maximum number of tick marks on the legend", true},
};

// scalar_settings
const WQFxPropRow sg_aRows_scalar_settings[] = {
    {"context_result_id", rvk::Variant::INT, "", "",
     "context: id of the scalar result these settings apply to", false},
    {"filter_min", rvk::Variant::DOUBLE, "", "",
     "lowest scalar value that stays visible", false},
    {"filter_max", rvk::Variant::DOUBLE, "", "",
     "highest scalar value that stays visible", false},
    {"node_average", rvk::Variant::BOOL, "false", "",
     "whether node-averaged results are shown", false},
    {"auto_range_mode", rvk::Variant::STRING, "off, all_items, visible_items", "",
     "whether and how the scalar range is computed automatically", false},
    {"num_contour_levels", rvk::Variant::INT, "", "",
     "number of contour levels", true},
};

// vector_settings
const WQFxPropRow sg_aRows_vector_settings[] = {
    {"context_result_id", rvk::Variant::INT, "", "",
     "context: id of the vector result these settings apply to", false},
    {"scale_mode", rvk::Variant::STRING, "", "absolute, relative",
     "scaling mode of the vectors", false},
    {"scale_factor", rvk::Variant::DOUBLE, "", "",
     "scale factor", false},
    {"color_mode", rvk::Variant::STRING, "", "single, color_by_fringes",
     "colouring mode of the vectors", false},
    {"single_color", rvk::Variant::COLOR3F, "", "",
     "colour used when the colouring mode is single", false},
    {"clamp_min_length", rvk::Variant::DOUBLE, "", "",
     "shorter non-zero vectors are drawn with this length", false},
    {"clamp_max_length", rvk::Variant::DOUBLE, "", "",
     "longer vectors are drawn with this length", false},
    {"filter_min_length", rvk::Variant::DOUBLE, "", "",
     "minimum length for a vector to be drawn", false},
    {"filter_max_length", rvk::Variant::DOUBLE, "", "",
     "maximum length for a vector to be drawn", false},
    {"arrow_shaft_relative_radius", rvk::Variant::DOUBLE, "", "",
     "shaft radius as a fraction of the vector length (default 0.025)", false},
    {"arrow_head_relative_radius", rvk::Variant::DOUBLE, "", "",
     "head radius relative to the vector length (default 0.085)", false},
    {"arrow_head_relative_length", rvk::Variant::DOUBLE, "", "",
     "head length relative to the vector length (default 0.25)", false},
    {"local_coordinates", rvk::Variant::BOOL, "true", "",
     "whether vectors are in local coordinates and move with the part, or in world coordinates", false},
    {"show_on_referenced_nodes_only", rvk::Variant::BOOL, "true", "",
     "whether vectors are shown only on nodes used by the display model, or on all nodes", false},
};

// part_settings
const WQFxPropRow sg_aRows_part_settings[] = {
    {"context_geometry_index", rvk::Variant::UINT, "", "",
     "context: index of the geometry of the part", false},
    {"context_part_id", rvk::Variant::INT, "", "",
     "context: id of the part", false},
    {"visible", rvk::Variant::BOOL, "true", "",
     "whether the part is visible", false},
    {"draw_style", rvk::Variant::STRING, "surface", "surface, surface_mesh, surface_outline_mesh, line, point, outline, hidden_line_removed, none",
     "draw style of the part", false},
    {"color", rvk::Variant::COLOR3F, "", "",
     "part colour", false},
    {"opacity", rvk::Variant::FLOAT, "1.0", "",
     "part opacity, 1.0 opaque, 0.0 fully transparent", false},
    {"specular_intensity", rvk::Variant::FLOAT, "0.5", "",
     "specular intensity of the part", false},
    {"lighting", rvk::Variant::BOOL, "true", "",
     "whether the part is lit; an unlit part has one colour whatever the angle of its surface", false},
    {"smooth_shading", rvk::Variant::BOOL, "false", "",
     "smooth shading", false},
    {"line_width", rvk::Variant::UINT, "1", "",
     "line width", false},
    {"point_size", rvk::Variant::UINT, "1", "",
     "point size", false},
    {"fringes_visible", rvk::Variant::BOOL, "true", "",
     "whether the fringes chosen by result_selection are shown on the part", false},
    {"vectors_visible", rvk::Variant::BOOL, "true", "",
     "whether the vectors chosen by result_selection are shown on the part", false},
    {"displacement_visible", rvk::Variant::BOOL, "false", "",
     "whether the displacement chosen by result_selection is applied to the part", false},
    {"eye_lift_factor", rvk::Variant::FLOAT, "0.0f", "",
     "moves the part slightly towards (positive) or away from (negative) the eye", false},
    {"texture_image_name", rvk::Variant::STRING, "", "",
     "texture name; its image is stored as PartTexture_<texture_image_name>, in raw or JPEG form", false},
    {"texture_environment_mapping", rvk::Variant::BOOL, "false", "",
     "whether environment texture mapping is used", false},
    {"texture_repeat_factor", rvk::Variant::FLOAT, "4.0", "",
     "how many times the texture repeats across a face", false},
    {"texture_auto_image_scale", rvk::Variant::BOOL, "true", "",
     "whether the image is scaled to show whole on the part, or keeps its aspect (and may be cropped)", false},
    {"texture_modulate", rvk::Variant::BOOL, "false", "",
     "whether texel and part colour are multiplied, or the part colour is ignored", false},
    {"texture_filter_nearest", rvk::Variant::BOOL, "false", "",
     "whether the texture sampler uses nearest filtering (sharp texel edges, no resampling)", false},
    {"contour_lines_visible", rvk::Variant::BOOL, "false", "",
     "show contour lines", true},
    {"contour_lines_type", rvk::Variant::INT, "0", "",
     "contour line type", true},
    {"contour_lines_color_by_scalar", rvk::Variant::BOOL, "false", "",
     "colour the contour lines by the scalar", true},
    {"contour_lines_line_width", rvk::Variant::INT, "1", "",
     "contour line width", true},
    {"contour_lines_single_color", rvk::Variant::COLOR3F, "", "",
     "contour line colour", true},
};

// cutting_plane
const WQFxPropRow sg_aRows_cutting_plane[] = {
    {"visible", rvk::Variant::BOOL, "", "",
     "whether the plane and its features (vectors, grid) are visible", false},
    {"point", rvk::Variant::VEC3D, "", "",
     "a point in the plane", false},
    {"normal", rvk::Variant::VEC3D, "", "",
     "normal of the plane", false},
    {"map_scalar_result_id", rvk::Variant::INT, "", "",
     "id of the scalar result mapped onto the plane", false},
    {"map_vector_result_id", rvk::Variant::INT, "", "",
     "id of the vector result mapped onto the plane", false},
    {"vector_grid_spacing_mode", rvk::Variant::STRING, "", "absolute, relative",
     "spacing mode of the vector grid on the plane", false},
    {"vector_grid_spacing", rvk::Variant::DOUBLE, "", "",
     "spacing of that grid", false},
    {"surface_visible", rvk::Variant::BOOL, "true", "",
     "whether the surface is shown (when false, only vectors are)", false},
    {"surface_color", rvk::Variant::COLOR3F, "", "",
     "plane colour when no scalar is shown", false},
    {"clip_model", rvk::Variant::BOOL, "false", "",
     "whether the plane clips the model geometry", false},
    {"compute_from_visible_parts", rvk::Variant::BOOL, "false", "",
     "whether the plane is computed from the visible parts only", false},
    {"draw_style", rvk::Variant::STRING, "", "surface, surface_mesh, surface_outline_mesh, line, outline",
     "draw style of the plane", false},
    {"opacity", rvk::Variant::FLOAT, "1.0", "",
     "plane opacity, 1.0 opaque, 0.0 fully transparent", false},
    {"specular_intensity", rvk::Variant::FLOAT, "0.5", "",
     "specular intensity of the plane", false},
    {"use_source_part_color", rvk::Variant::BOOL, "false", "",
     "whether the plane takes the colour of the source part", false},
    {"grid_lines_visible", rvk::Variant::BOOL, "false", "",
     "whether the regular vector grid is drawn as mesh lines", false},
    {"project_vectors_on_plane", rvk::Variant::BOOL, "false", "",
     "whether vectors are projected onto the plane", false},
    {"id", rvk::Variant::INT, "", "",
     "id of the cutting plane", false},
    {"description", rvk::Variant::STRING, "", "",
     "description of the cutting plane", false},
    {"show_vectors", rvk::Variant::BOOL, "false", "",
     "whether the regular vector grid is drawn as mesh lines", false},
    {"show_grid_vectors", rvk::Variant::BOOL, "true", "",
     "whether the regular vector grid is drawn as mesh lines", false},
};

// isosurface
const WQFxPropRow sg_aRows_isosurface[] = {
    {"visible", rvk::Variant::BOOL, "", "",
     "whether the isosurface and its vectors are visible", false},
    {"iso_value", rvk::Variant::DOUBLE, "", "",
     "scalar value of the isosurface", false},
    {"iso_scalar_result_id", rvk::Variant::INT, "", "",
     "id of the scalar result the isosurface is generated from", false},
    {"map_scalar_result_id", rvk::Variant::INT, "", "",
     "id of the scalar result mapped onto the isosurface", false},
    {"map_vector_result_id", rvk::Variant::INT, "", "",
     "id of the vector result mapped onto the isosurface", false},
    {"surface_visible", rvk::Variant::BOOL, "true", "",
     "whether the surface is shown (when false, only vectors are)", false},
    {"surface_color", rvk::Variant::COLOR3F, "", "",
     "colour when no scalar is shown", false},
    {"compute_from_visible_parts", rvk::Variant::BOOL, "false", "",
     "whether it is computed from the visible parts only", false},
    {"id", rvk::Variant::INT, "", "",
     "id of the isosurface", false},
    {"description", rvk::Variant::STRING, "", "",
     "description of the isosurface", false},
    {"draw_style", rvk::Variant::STRING, "", "surface, surface_mesh, surface_outline_mesh, line, outline",
     "draw style of the isosurface", false},
    {"opacity", rvk::Variant::FLOAT, "1.0", "",
     "opacity, 1.0 opaque, 0.0 fully transparent", false},
    {"specular_intensity", rvk::Variant::FLOAT, "0.5", "",
     "specular intensity of the isosurface", false},
};

// isovolume
const WQFxPropRow sg_aRows_isovolume[] = {
    {"visible", rvk::Variant::BOOL, "", "",
     "whether the isovolume and its vectors are visible", false},
    {"min_iso_value", rvk::Variant::DOUBLE, "", "",
     "lower scalar bound of the isovolume", false},
    {"max_iso_value", rvk::Variant::DOUBLE, "", "",
     "upper scalar bound of the isovolume", false},
    {"iso_scalar_result_id", rvk::Variant::INT, "", "",
     "id of the scalar result the isovolume is generated from", false},
    {"map_scalar_result_id", rvk::Variant::INT, "", "",
     "id of the scalar result mapped onto the isovolume", false},
    {"map_vector_result_id", rvk::Variant::INT, "", "",
     "id of the vector result mapped onto the isovolume", false},
    {"volume_visible", rvk::Variant::BOOL, "true", "",
     "whether the surface is shown (when false, only vectors are)", false},
    {"volume_color", rvk::Variant::COLOR3F, "", "",
     "colour when no scalar is shown", false},
    {"compute_from_visible_parts", rvk::Variant::BOOL, "false", "",
     "whether it is computed from the visible parts only", false},
    {"id", rvk::Variant::INT, "", "",
     "id of the isovolume", false},
    {"description", rvk::Variant::STRING, "", "",
     "description of the isovolume", false},
    {"draw_style", rvk::Variant::STRING, "", "surface, surface_mesh, surface_outline_mesh, line, outline",
     "draw style of the isovolume", false},
    {"opacity", rvk::Variant::FLOAT, "1.0", "",
     "opacity, 1.0 opaque, 0.0 fully transparent", false},
    {"specular_intensity", rvk::Variant::FLOAT, "0.5", "",
     "specular intensity of the isovolume", false},
    {"texture_image_name", rvk::Variant::STRING, "", "",
     "texture name; its image is stored as IsoVolTexture_<texture_image_name>, in raw or JPEG form", false},
    {"texture_environment_mapping", rvk::Variant::BOOL, "false", "",
     "whether environment texture mapping is used", false},
};

// particle_trace_group
const WQFxPropRow sg_aRows_particle_trace_group[] = {
    {"visible", rvk::Variant::BOOL, "", "",
     "whether the traces of the group are visible", false},
    {"vector_result_id", rvk::Variant::INT, "", "",
     "id of the vector result the traces are computed on", false},
    {"map_scalar_result_id", rvk::Variant::INT, "", "",
     "id of the scalar result mapped onto the traces", false},
    {"seed_points", rvk::Variant::ARRAY, "", "",
     "seed points of the traces", false},
    {"visualization_style", rvk::Variant::STRING, "", "cylinders, spheres, ribbons, comets, lines",
     "how the traces are drawn", false},
    {"single_color", rvk::Variant::COLOR3F, "", "",
     "trace colour when no scalar is shown", false},
    {"radius_scale_mode", rvk::Variant::STRING, "", "absolute, relative",
     "scale mode of the trace radius", false},
    {"radius_scale_factor", rvk::Variant::DOUBLE, "", "",
     "scale factor of the trace radius", false},
    {"point_sampling_num_pulses", rvk::Variant::DOUBLE, "", "",
     "number of spheres or comets drawn", false},
    {"cometh_length", rvk::Variant::DOUBLE, "", "",
     "length of a comet", false},
    {"ribbon_relative_width", rvk::Variant::DOUBLE, "", "",
     "ribbon width relative to the current scaling", false},
    {"ribbon_relative_thickness", rvk::Variant::DOUBLE, "", "",
     "ribbon thickness relative to the current scaling", false},
    {"arrow_length", rvk::Variant::DOUBLE, "", "",
     "arrow length", false},
    {"id", rvk::Variant::INT, "", "",
     "id of the group", false},
    {"show_fringes", rvk::Variant::BOOL, "", "",
     "whether fringes are shown on the traces", false},
    {"description", rvk::Variant::STRING, "", "",
     "description of the group", false},
    {"trace_forward", rvk::Variant::BOOL, "true", "",
     "trace forward from the seed point", false},
    {"trace_backward", rvk::Variant::BOOL, "true", "",
     "trace backward from the seed point", false},
};

// mirror_settings
const WQFxPropRow sg_aRows_mirror_settings[] = {
    {"num_mirror_passes", rvk::Variant::INT, "", "",
     "number of rotational mirror passes", false},
    {"plane_first_a", rvk::Variant::DOUBLE, "", "",
     "first mirror plane, coefficient A of its equation", false},
    {"plane_first_b", rvk::Variant::DOUBLE, "", "",
     "first mirror plane, coefficient B of its equation", false},
    {"plane_first_c", rvk::Variant::DOUBLE, "", "",
     "first mirror plane, coefficient C of its equation", false},
    {"plane_first_d", rvk::Variant::DOUBLE, "", "",
     "first mirror plane, coefficient D of its equation", false},
    {"plane_second_a", rvk::Variant::DOUBLE, "", "",
     "second mirror plane, coefficient A of its equation", false},
    {"plane_second_b", rvk::Variant::DOUBLE, "", "",
     "second mirror plane, coefficient B of its equation", false},
    {"plane_second_c", rvk::Variant::DOUBLE, "", "",
     "second mirror plane, coefficient C of its equation", false},
    {"plane_second_d", rvk::Variant::DOUBLE, "", "",
     "second mirror plane, coefficient D of its equation", false},
    {"plane_master_a", rvk::Variant::DOUBLE, "", "",
     "master mirror plane, coefficient A of its equation", false},
    {"plane_master_b", rvk::Variant::DOUBLE, "", "",
     "master mirror plane, coefficient B of its equation", false},
    {"plane_master_c", rvk::Variant::DOUBLE, "", "",
     "master mirror plane, coefficient C of its equation", false},
    {"plane_master_d", rvk::Variant::DOUBLE, "", "",
     "master mirror plane, coefficient D of its equation", false},
    {"reflective", rvk::Variant::BOOL, "", "",
     "reflective mirroring switch", false},
};

// viewer
const WQFxPropRow sg_aRows_viewer[] = {
    {"animation_fps", rvk::Variant::DOUBLE, "", "",
     "default animation speed, frames per second", false},
    {"animation_first_frame_delay", rvk::Variant::INT, "", "",
     "delay on the first frame, milliseconds", false},
    {"animation_last_frame_delay", rvk::Variant::INT, "", "",
     "delay on the last frame, milliseconds", false},
    {"num_particle_trace_steps", rvk::Variant::INT, "", "",
     "number of steps of a particle-trace animation", false},
    {"start_animation", rvk::Variant::BOOL, "", "",
     "whether animations start when the file is opened", false},
    {"halo_color", rvk::Variant::COLOR3F, "", "",
     "colour of halos in the view (such as highlighted parts)", false},
    {"cutting_plane_anim_num_frames", rvk::Variant::INT, "", "",
     "number of frames of a cutting-plane animation", false},
    {"cutting_plane_index_to_animate", rvk::Variant::INT, "", "",
     "index of the cutting plane that is animated", false},
    {"cutting_plane_anim_per_frame_distance", rvk::Variant::DOUBLE, "", "",
     "distance the cutting plane moves from frame to frame", false},
    {"view_title", rvk::Variant::STRING, "", "",
     "custom description of the view", false},
};

// overlay_plot
const WQFxPropRow sg_aRows_overlay_plot[] = {
    {"context_overlay_plot_id", rvk::Variant::INT, "", "",
     "", false},
    {"plot_title", rvk::Variant::STRING, "", "",
     "", false},
    {"width", rvk::Variant::UINT, "", "",
     "", false},
    {"height", rvk::Variant::UINT, "", "",
     "", false},
    {"draw_background", rvk::Variant::BOOL, "", "",
     "", false},
    {"background_color", rvk::Variant::COLOR3F, "", "",
     "", false},
    {"background_opacity", rvk::Variant::FLOAT, "", "",
     "", false},
    {"draw_border", rvk::Variant::BOOL, "", "",
     "", false},
    {"border_color", rvk::Variant::COLOR3F, "", "",
     "", false},
    {"border_width", rvk::Variant::FLOAT, "", "",
     "", false},
    {"x_axis_title", rvk::Variant::STRING, "", "",
     "", false},
    {"y_axis_title", rvk::Variant::STRING, "", "",
     "", false},
    {"x_axis_range_min", rvk::Variant::DOUBLE, "", "",
     "", false},
    {"x_axis_range_max", rvk::Variant::DOUBLE, "", "",
     "", false},
    {"y_axis_range_min", rvk::Variant::DOUBLE, "", "",
     "", false},
    {"y_axis_range_max", rvk::Variant::DOUBLE, "", "",
     "", false},
    {"draw_legend", rvk::Variant::BOOL, "", "",
     "", false},
    {"text_color", rvk::Variant::COLOR3F, "", "",
     "", false},
    {"axis_color", rvk::Variant::COLOR3F, "", "",
     "", false},
    {"draw_grid_lines", rvk::Variant::BOOL, "", "",
     "", false},
    {"axis_grid_lines_color", rvk::Variant::COLOR3F, "", "",
     "", false},
    {"draw_marker_line", rvk::Variant::BOOL, "", "",
     "", false},
    {"marker_line_value", rvk::Variant::DOUBLE, "", "",
     "", false},
    {"marker_line_color", rvk::Variant::COLOR3F, "", "",
     "", false},
};

// overlay_plot_curve
const WQFxPropRow sg_aRows_overlay_plot_curve[] = {
    {"context_overlay_plot_id", rvk::Variant::INT, "", "",
     "", false},
    {"plot_title", rvk::Variant::STRING, "", "",
     "", false},
    {"color", rvk::Variant::COLOR3F, "", "",
     "", false},
    {"plot_data_index", rvk::Variant::UINT, "", "",
     "", false},
    {"plot_data_variable_index_x", rvk::Variant::UINT, "", "",
     "", false},
    {"plot_data_variable_index_y", rvk::Variant::UINT, "", "",
     "", false},
};

// set_selection
const WQFxPropRow sg_aRows_set_selection[] = {
    {"visible_set_ids", rvk::Variant::ARRAY, "", "",
     "", false},
    {"show_complement", rvk::Variant::BOOL, "", "",
     "", false},
};

// Indexed by WQFxPropGroup, so the order of the rows is the order of the enumerators: camera is
// the third row, and WQFX_PROPGROUP_CAMERA must therefore be 2. Swapping two rows would compile
// and give both groups the other's name and properties. The compiler refuses more rows than
// WQFX_NUM_PROPGROUPS; with fewer, the rest would be zeroed, with null texts and no properties.
// The counts at the row ends add up to 242 definitions.
const WQFxPropGroupRows sg_aGroupRows[WQFX_NUM_PROPGROUPS] = {
    {"background",
     "Background colours: one uniform colour, or a top and a bottom colour for a graded background.",
     sg_aRows_background, 3},
    {"overlay_image",
     "A two-dimensional image fixed in the view (a logo, for instance); a collection may hold many such sets.",
     sg_aRows_overlay_image, 7},
    {"camera",
     "The default camera used when the file is opened.<br>Only one such set is allowed.",
     sg_aRows_camera, 6},
    {"result_selection",
     "Which results (scalar fringes, vectors, displacement and others) are shown on the model; one such set.",
     sg_aRows_result_selection, 6},
    {"state_selection",
     "The animation set-up: the states of a state or transient animation in frame order, or the frame count of a mode-shape animation.",
     sg_aRows_state_selection, 5},
    {"color_mapper_filled_contours_uniform",
     "A filled-contour colour mapper with equal-sized levels spread evenly over its range.",
     sg_aRows_color_mapper_filled_contours_uniform, 11},
    {"color_mapper_filled_contours",
     "A filled-contour colour mapper with custom level spacing.",
     sg_aRows_color_mapper_filled_contours, 9},
    {"color_mapper_continuous",
     "A continuous (gradient) colour mapper over a range, from a built-in scheme or from value and colour pairs.",
     sg_aRows_color_mapper_continuous, 10},
    {"overlay_color_legend",
     "The appearance of the colour legend of one result.",
     sg_aRows_overlay_color_legend, 15},
    {"scalar_settings",
     "Filtering, node averaging and automatic range of one scalar result.",
     sg_aRows_scalar_settings, 6},
    {"vector_settings",
     "The drawing of one vector result.",
     sg_aRows_vector_settings, 14},
    {"part_settings",
     "The visual settings of one part.",
     sg_aRows_part_settings, 26},
    {"cutting_plane",
     "One cutting plane (a point and a normal) with the results mapped onto it; a collection may hold many.",
     sg_aRows_cutting_plane, 21},
    {"isosurface",
     "One isosurface (a scalar result and a value); a collection may hold many.",
     sg_aRows_isosurface, 13},
    {"isovolume",
     "One isovolume (a scalar result, a minimum and a maximum value); a collection may hold many.",
     sg_aRows_isovolume, 16},
    {"particle_trace_group",
     "A group of particle traces sharing settings: seed points and the vector result to trace; a collection may hold many.",
     sg_aRows_particle_trace_group, 18},
    {"mirror_settings",
     "The mirror settings; only one such set is allowed.",
     sg_aRows_mirror_settings, 14},
    {"viewer",
     "Default settings of the viewer that loads the file.",
     sg_aRows_viewer, 10},
    {"overlay_plot",
     "A two-dimensional plot fixed in the view.",
     sg_aRows_overlay_plot, 24},
    {"overlay_plot_curve",
     "One curve of an overlay plot.",
     sg_aRows_overlay_plot_curve, 6},
    {"set_selection",
     "Which element sets are shown.",
     sg_aRows_set_selection, 2},
};

}  // namespace

// Brings the tables and the record class together: Build fills one group, BuildAll goes through
// all of them. It has only static functions, and no state beyond the static vector inside Build.
// The two are split because Build runs from within Definitions, while BuildAll calls Definitions
// from outside.
struct WQFxCasePropertyBuilder
{
    // Runs once per group, as the initializer of the static in Definitions. It must not call
    // Definitions for the same group: entering a static's initializer again while it is still
    // running is undefined behaviour in C++. That is why it works with List, here and through
    // Register. Called a second time, it would add every record again, since nothing in it looks
    // for existing ones.
    template <WQFxPropGroup GROUP>
    static bool Build()
    {
        // The list exists before the first definition registers into it.
        WQFxGroupPropDef<GROUP>::List();

        // Owns the records until the library unloads.
        static std::vector<std::unique_ptr<const WQFxGroupPropDef<GROUP>>> s_apDefs;

        // GROUP converts to the array index, so the camera instantiation picks the row with six
        // properties. The row is read in place and stays valid while the library is loaded, as do
        // the texts handed to the records.
        const WQFxPropGroupRows& group = sg_aGroupRows[GROUP];
        // Makes room for all records at once. Without it the vector could have to grow inside
        // emplace_back, after the record was created and registered but before a unique_ptr holds
        // it; if that allocation failed, the record would be leaked while the list still named it.
        s_apDefs.reserve(group.nRows);
        // Goes in table order, so the list has the order of the rows, for camera eye, vrp, vup and
        // so on. With nRows at 0 the loop does nothing and the group's list stays empty, which
        // BuildAll reports as false.
        for (size_t i = 0; i < group.nRows; ++i)
        {
            const WQFxPropRow& row = group.pRows[i];
            // Creating the record is also what publishes it: its constructor registers the address
            // in the group's list, so no separate call is needed. The new record goes at once to a
            // unique_ptr, and the list keeps only a plain pointer. The records live on the heap
            // one by one, so their addresses hold however the vector stores its pointers.
            s_apDefs.emplace_back(new WQFxGroupPropDef<GROUP>(row.pszName, row.iType, row.pszDefaultValue,
                                                              row.pszLegalValues, row.pszDescription, row.bHidden));
        }
        // The value says nothing about the result; it exists because a static needs an initializer
        // to run code once. Whether a group got any records is tested by BuildAll from the list
        // itself.
        return true;
    }

    template <size_t... I>
    static bool BuildAll(std::index_sequence<I...>)
    {
        // The fold over the comma operator runs its terms from left to right. In each one the call
        // to Definitions stands before the && with bBuilt, so it takes place even when an earlier
        // group has failed. If group 3 were empty, bBuilt would become false there; group 4 would
        // still be built, and its term would be true && false, so the result stays false. With the
        // operands the other way round, everything after group 3 would be skipped.
        bool bBuilt = true;
        ((bBuilt = !WQFxGroupPropDef<static_cast<WQFxPropGroup>(I)>::Definitions().empty() && bBuilt), ...);
        // True when no group's list is empty. That holds for these tables, the shortest of which,
        // set_selection, has two rows; a group without its entry in sg_aGroupRows would turn it
        // false.
        return bBuilt;
    }
};

// Passes the values on to the base and then registers the object, so a record cannot be made
// without entering its group's list. The list keeps the address, so the object has to outlive its
// use through the list; Build sees to that with its static vector.
template <WQFxPropGroup GROUP>
WQFxGroupPropDef<GROUP>::WQFxGroupPropDef(const char* pszName, int iType, const char* pszDefaultValue,
                                          const char* pszLegalValues, const char* pszDescription, bool bHidden)
    : WQFxPropDef(pszName, iType, pszDefaultValue, pszLegalValues, pszDescription, bHidden)
{
    // The base is complete by now, so its fields are set before the pointer can be reached through
    // the list. Register takes a pointer to the base, which lets the lists of different groups
    // share one type and readers handle them alike.
    Register(this);
}

// Answered straight from the constant table, without Definitions: asking for a name does not cause
// a build, and it works at any moment of the start-up. The text is a literal, so the caller must
// not free it.
template <WQFxPropGroup GROUP>
const char* WQFxGroupPropDef<GROUP>::GroupName()
{
    return sg_aGroupRows[GROUP].pszName;
}

// Like GroupName, this needs no built list. The text may hold HTML, as the camera group's break
// tag shows, so it does not suit a plain-text display as it stands.
template <WQFxPropGroup GROUP>
const char* WQFxGroupPropDef<GROUP>::GroupDescription()
{
    return sg_aGroupRows[GROUP].pszDescription;
}

// The first call builds the group, later ones just return the list. C++ runs the initializer of a
// function-local static once and makes other threads wait for it, so two simultaneous first calls
// do not fill the list twice. Each GROUP has its own static, so asking for camera builds only its
// six records and leaves the other groups alone. All callers get the same list by reference, and
// it stays unchanged after the build as long as no further record is created.
template <WQFxPropGroup GROUP>
const WQFxPropDefList& WQFxGroupPropDef<GROUP>::Definitions()
{
    // Built once, on the first call: either by the load-time initializer below or by an
    // earlier static initializer elsewhere, whichever runs first.
    static const bool s_bBuilt = WQFxCasePropertyBuilder::Build<GROUP>();
    (void)s_bBuilt;
    // Handed out as const, since filling is left to Register. Callers get a reference to the
    // static itself, not a copy.
    return List();
}

// Called by the constructor with the object just made. It goes to List, not Definitions, because
// it runs in the middle of the build that Definitions has started. It does not look for a name
// already present, so a name repeated in a table would give two records.
template <WQFxPropGroup GROUP>
void WQFxGroupPropDef<GROUP>::Register(const WQFxPropDef* pDef)
{
    List().push_back(pDef);
}

// The raw list, with no build behind it: whoever calls this before Definitions gets it empty. It
// is what Build and Register need, while readers need Definitions. The static is inside the
// function so that it is created on first use; a static data member could still be uninitialised
// when another initializer asks for the definitions early.
template <WQFxPropGroup GROUP>
WQFxPropDefList& WQFxGroupPropDef<GROUP>::List()
{
    // One vector for each group, as every instantiation has its own copy of this static. It stores
    // pointers only; the records belong to the vector in Build.
    static WQFxPropDefList s_apList;
    // Returned without const because Register appends through it; Definitions adds the const for
    // its callers.
    return s_apList;
}

// The member functions are defined here and not in the header, so other sources can link to them
// only if each group is instantiated explicitly. These lines have to follow the definitions above,
// since an explicit instantiation covers only the members defined by then. A new group needs three
// things: an enumerator, the row of sg_aGroupRows at that index and a line here. Without the line,
// a use of GroupName from another source would not link.
template class WQFxGroupPropDef<WQFX_PROPGROUP_BACKGROUND>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_OVERLAY_IMAGE>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_CAMERA>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_RESULT_SELECTION>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_STATE_SELECTION>;
// This and the next two groups describe the colours of a scalar result in different ways: here an
// even range cut into num_colors levels, then custom level_values, then a gradient. Five
// level_values make four levels, and so take four level_colors.
template class WQFxGroupPropDef<WQFX_PROPGROUP_COLOR_MAPPER_FILLED_CONTOURS_UNIFORM>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_COLOR_MAPPER_FILLED_CONTOURS>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_COLOR_MAPPER_CONTINUOUS>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_OVERLAY_COLOR_LEGEND>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_SCALAR_SETTINGS>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_VECTOR_SETTINGS>;
// The group with the most rows, 26; the five contour-line rows at its end are hidden ones.
template class WQFxGroupPropDef<WQFX_PROPGROUP_PART_SETTINGS>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_CUTTING_PLANE>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_ISOSURFACE>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_ISOVOLUME>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_PARTICLE_TRACE_GROUP>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_MIRROR_SETTINGS>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_VIEWER>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_OVERLAY_PLOT>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_OVERLAY_PLOT_CURVE>;
template class WQFxGroupPropDef<WQFX_PROPGROUP_SET_SELECTION>;

namespace {

// The whole schema is built while the library loads.
const bool sg_bCasePropertiesBuilt =
    WQFxCasePropertyBuilder::BuildAll(std::make_index_sequence<WQFX_NUM_PROPGROUPS>());

}  // namespace
