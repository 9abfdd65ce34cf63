/*
 * Checks that a uniform takes its type and value count from the value set last, and that a set of
 * uniforms keeps one entry per name. A uniform built from a name alone is undefined with no values
 * until a value arrives. In the set, adding goes by name while removal goes by object identity,
 * and reference counts show when the set lets go of an entry.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "rvkUniform.h"
#include "rvkUniformSet.h"

using namespace rvk;

TEST(Uniform, TypesAndValueCounts)
{
    UniformFloat nameOnly("u_a");
    EXPECT_EQ(Uniform::UNDEFINED, nameOnly.type());
    EXPECT_EQ(0, nameOnly.valueCount());
    EXPECT_STREQ("u_a", nameOnly.name());

    UniformFloat color("u_color", Color4f(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(Uniform::FLOAT_VEC4, color.type());
    EXPECT_EQ(1, color.valueCount());
    EXPECT_FLOAT_EQ(0.4f, color.floatPtr()[3]);

    Array<Vec3f> vectors(3);
    vectors.setAll(Vec3f(1, 2, 3));
    // The same uniform changes from one vec4 to three vec3 values here, and to a single float
    // further down.
    color.setArray(vectors);
    EXPECT_EQ(Uniform::FLOAT_VEC3, color.type());
    EXPECT_EQ(3, color.valueCount());
    // Index 8 is the last of 3*3 floats, the z of the third vector.
    EXPECT_FLOAT_EQ(3.0f, color.floatPtr()[8]);
    color.set(2.5f);
    EXPECT_EQ(Uniform::FLOAT, color.type());
    EXPECT_EQ(1, color.valueCount());

    UniformFloat rgb("u_rgb", Color3f(1, 0.5f, 0));
    EXPECT_EQ(Uniform::FLOAT_VEC3, rgb.type());
    UniformFloat v2("u_v2", Vector2<float>(1, 2));
    EXPECT_EQ(Uniform::FLOAT_VEC2, v2.type());
    Array<Vec4f> planes(2);
    planes.setAll(Vec4f(0, 0, 1, 0));
    v2.setArray(planes);
    EXPECT_EQ(2, v2.valueCount());

    Array<Matrix4<float>> matrices(2);
    matrices.setAll(Matrix4<float>());
    UniformMatrixf matrix("u_m");
    EXPECT_EQ(0, matrix.valueCount());
    matrix.setArray(matrices);
    EXPECT_EQ(Uniform::FLOAT_MAT4, matrix.type());
    EXPECT_EQ(2, matrix.valueCount());
    // Index 31 is the last element of the second matrix. It is 1 because a default Matrix4 is the
    // identity.
    EXPECT_FLOAT_EQ(1.0f, matrix.floatPtr()[16 + 15]);

    Array<int> ones(12);
    ones.setAll(1);
    UniformInt enabled("u_enabled");
    enabled.setArray(ones);
    EXPECT_EQ(Uniform::INT, enabled.type());
    EXPECT_EQ(12, enabled.valueCount());
}

TEST(Uniform, Preconditions)
{
    EXPECT_RVK_ASSERT(UniformInt(nullptr), "name");
    EXPECT_RVK_ASSERT(UniformInt(""), "!s.isEmpty()");
    UniformInt i("u_i", 1);
    // Each class provides only the accessor for its own value type; the other one ends in the base
    // class failure.
    EXPECT_NE(std::string::npos, failureText([&] { i.floatPtr(); }).find("Must be implemented in derived class"));
    UniformFloat f("u_f", 1.0f);
    EXPECT_NE(std::string::npos, failureText([&] { f.intPtr(); }).find("Must be implemented in derived class"));
    EXPECT_RVK_ASSERT(f.setArray(Array<float>()), "values.size() > 0");
    EXPECT_RVK_ASSERT(f.setArray(Array<Vec3f>()), "numValues > 0");
}

TEST(UniformSet, ReplacesByNameAndRemovesByIdentity)
{
    ref<UniformSet> set = new UniformSet;
    EXPECT_TRUE(set->uniform("u_color") == nullptr);
    // The cast makes the index overload the exact match, since a bare 0 is also a null pointer
    // constant.
    EXPECT_RVK_ASSERT(set->uniform(size_t(0)), "index < count()");

    ref<UniformFloat> first = new UniformFloat("u_color", 1.0f);
    ref<UniformInt> count = new UniformInt("u_count", 3);
    set->setUniform(first.p());
    set->setUniform(count.p());
    set->setUniform(first.p());
    EXPECT_EQ(2u, set->count());

    ref<UniformFloat> replacement = new UniformFloat("u_color", 2.0f);
    set->setUniform(replacement.p());
    EXPECT_EQ(2u, set->count());
    EXPECT_EQ(replacement.p(), set->uniform(size_t(0)));
    EXPECT_EQ(replacement.p(), set->uniform("u_color"));
    // Only the local ref is left, which proves that the set released the replaced uniform.
    EXPECT_EQ(1, first->refCount());

    // This object shares its name with the held replacement but is not the same object, so nothing
    // is removed.
    set->removeUniform(first.p());
    EXPECT_EQ(2u, set->count());
    set->removeUniform(replacement.p());
    EXPECT_EQ(1u, set->count());
    EXPECT_EQ(count.p(), set->uniform(size_t(0)));
    EXPECT_RVK_ASSERT(set->setUniform(nullptr), "uniform");
}
