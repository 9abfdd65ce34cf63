/*
 * Numbers the built-in GLSL snippets and declares the interface that maps such a number to source
 * text or to a name. Callers pass a ShaderIdent, plus the context's capabilities when they ask for
 * shaderSource(). The class declares no data members of its own, so the enum is what callers and
 * the lookup functions must agree on.
 */
#pragma once

#include "rvkObject.h"
#include "rvkString.h"

namespace rvk {

class OpenGLCapabilities;

// The renderer's built-in GLSL snippets. Programs are assembled from them, helper snippets
// first and the one with main() last; their names, guard macros and uniform, attribute and
// varying names follow one protocol.
class ShaderSourceRepository : public Object
{
public:
    // Values are implicit and run from zero, so inserting an entry renumbers those after it.
    // Anything that stores the number or indexes a table by it has to follow the same order.
    enum ShaderIdent
    {
        calcClipDistances,
        calcShadowCoord,
        src_Color,
        src_TwoSidedColor,
        src_Texture,
        src_TextureGlobalAlpha,
        src_TextureFromPointCoord,
        src_TextureMultiSample,
        src_TextureRectFromFragCoord_v33,
        src_TextureModulateGlobalAlpha,
        src_MultiTexture_SG2,
        src_MultiTexture_Fringes_SG2,
        light_PassThrough,
        light_Phong,
        light_PhongDual,
        light_SimpleHeadlight,
        light_Headlight,
        checkDiscard_ClipDistances,
        vs_Standard,
        vs_EnvironmentMapping,
        vs_FullScreenQuad,
        vs_Minimal,
        vs_MinimalTexture,
        vs_VectorDrawer,
        vs_DistanceScaledPoints,
        vs_ParticleTraceArrows,
        vs_ParticleTraceComets,
        vs_FixedPixelSize,
        vs_Standard_WorldPos,
        vs_Standard_ModeShape,
        vs_Standard_NoTexture_ModeShape,
        vs_EnvironmentMapping_ModeShape,
        vs_Minimal_ModeShape,
        vs_MinimalTexture_ModeShape,
        fs_Standard,
        fs_Shadow_v33,
        fs_Unlit,
        fs_Void,
        fs_FixedColorMagenta,
        fs_Text,
        fs_VectorDrawer,
        fs_UnlitInstancedDrawer,
        fs_CenterLitSpherePoints,
        fs_ParticleTraceArrows,
        fs_ParticleTraceComets,
        fs_GradientTopBottom,
        fs_GradientTopMiddleBottom,
        fs_HighlightStencilBlur_v33,
        fs_HighlightStencilDraw,
        fs_HighlightStencilMix_v33,
        fs_GaussianBlur,
        fs_HighlightMix,
        fs_DepthPeeling_Init,
        fs_DepthPeeling_Peel_v33,
        fs_DepthPeeling_Blend_v33,
        fs_DepthPeeling_Final_v33,
        fs_DepthPeelingFront_Init,
        fs_DepthPeelingFront_Peel_v33,
        fs_DepthPeelingFront_Blend_v33,
        fs_DepthPeelingFront_Final_v33,
        fs_TransparentWeightedAverage_Init_v33,
        fs_TransparentWeightedAverage_Final_v33,
        fs_TransparentWeightedAverage_Final_Multisample_v33,
        gs_PassThroughTriangle_v33
    };
    // Derived from the last entry: gs_PassThroughTriangle_v33 is 63, which gives 64. An entry
    // appended after it would not be counted unless this expression changes too.
    static const int SHADER_IDENT_COUNT = gs_PassThroughTriangle_v33 + 1;

    ShaderSourceRepository() {}

    // The only virtual one of the three lookups, so a subclass can substitute its own text here.
    virtual bool rawShaderSource(ShaderIdent ident, CharArray* rawSource);
    String shaderSource(ShaderIdent ident, const OpenGLCapabilities& caps);
    static const char* shaderIdentString(ShaderIdent ident);
};

}  // namespace rvk
