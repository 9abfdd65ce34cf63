// Numbers the file holds as text (descriptor attributes, matrix rows, case properties, data
// arrays in text mode) read back bit for bit, whatever the host's locale.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "Case.h"
#include "DecimalCommaLocale.h"
#include "File.h"
#include "ResultBlock.h"
#include "ResultValuesBlock.h"
#include "TransformationResultBlock.h"
#include "TransformationResultValuesBlock.h"
#include "WqfxTestSupport.h"
#include "tovMat4d.h"
#include "tovPropertySet.h"
#include "tovVariant.h"
#include "tovVectors.h"

using tov::Mat4d;
using tov::PropertySet;
using tov::PropertySetCollection;
using tov::PtrRef;
using tov::Str;
using tov::Variant;
using tov::Vec3d;
using tov::Vec3f;
using namespace tov::wqfx;

namespace {

const float F_INF = std::numeric_limits<float>::infinity();
const double D_INF = std::numeric_limits<double>::infinity();

// Values whose six-digit text is exact, values that need more digits, the ends of the range,
// denormals and signed zeros.
const std::vector<float> FLOATS = {
    0.1f, 1.5f, 0.5f, 100.0f, 1e-05f, 1.0000001f, 0.33333334f, 123456.789f, 1234567.0f, 1e-7f, 3.14159274f,
    16777215.0f, FLT_MIN, std::numeric_limits<float>::denorm_min(), 1e-40f, -7.5e-39f, -0.0f, 0.0f,
    -FLT_MAX, 2.9e38f, -F_INF, -1.17549421e-38f,
};

// Descriptor attributes also hold the undefined marker and +infinity; a text data array reads
// anything above 2.99e38 as undefined, so those two stay out of its table.
std::vector<float> attributeFloats()
{
    std::vector<float> values = FLOATS;
    values.push_back(FLT_MAX);
    values.push_back(F_INF);
    return values;
}

const std::vector<double> DOUBLES = {
    0.1, 1.5, 0.5, 1.0, 0.0, -0.0, 123456.789, 1234567.0, 1e-7, 0.12345678901234, 1.0 / 3.0,
    0.30000000000000004, 1.0000000000000002, 1e22, 1e300, 1e16 + 2.0, DBL_MAX, -DBL_MAX, DBL_MIN,
    std::numeric_limits<double>::denorm_min(), 1e-310, -2.5e-320, static_cast<double>(1.0000001f), -123.456,
};

// Case properties refuse what is not finite (a separate matter); the finite floats, cyclically.
float propertyFloat(size_t i)
{
    std::vector<float> finite;
    for (float f : FLOATS)
        if (std::isfinite(f)) finite.push_back(f);
    return finite[i % finite.size()];
}

std::uint32_t bits(float value)
{
    std::uint32_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

std::uint64_t bits(double value)
{
    std::uint64_t b;
    std::memcpy(&b, &value, sizeof b);
    return b;
}

std::string shown(double value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.precision(17);
    text << value;
    return text.str();
}

#define EXPECT_SAME_FLOAT(expected, actual) \
    EXPECT_EQ(bits(expected), bits(actual)) << "wrote " << shown(expected) << ", read " << shown(actual)

struct Mode
{
    const char* name;
    bool binary;
    const char* password;
};

const Mode MODES[] = {
    {"BinaryData", true, ""},
    {"TextData", false, ""},
    {"Encrypted", true, "secret"},
    {"EncryptedTextData", false, "secret"},
};

class NumbersAsTextTest : public WqfxTest, public ::testing::WithParamInterface<Mode>
{
protected:
    static const int NODE_BLOCK = 1;
    static const int ELEMENT_BLOCK = 2;
    static const int SCALARS = 3;
    static const int VECTORS = 4;
    static const int TENSORS = 5;
    static const int FIRST_RESULT = 100;
    static const int FIRST_MATRIX = 500;

    // Sixteen matrix elements for each of enough blocks to hold every double in every position.
    static std::vector<Mat4d> matrices()
    {
        std::vector<Mat4d> result;
        const size_t n = DOUBLES.size();
        for (size_t first = 0; first < n; first += 3)
        {
            Mat4d m;
            for (int e = 0; e < 16; ++e) m(e / 4, e % 4) = DOUBLES[(first + static_cast<size_t>(e)) % n];
            result.push_back(m);
        }
        return result;
    }

    // Node i at (v[i], v[i+1], v[i+2]), the table taken cyclically.
    static std::vector<float> cyclic(size_t count, size_t perItem)
    {
        std::vector<float> values;
        for (size_t i = 0; i < count; ++i)
            for (size_t k = 0; k < perItem; ++k) values.push_back(FLOATS[(i + k) % FLOATS.size()]);
        return values;
    }

    void writeFile(const std::string& archive)
    {
        FileSettings settings;
        settings.binary = GetParam().binary;
        settings.password = Str(GetParam().password);
        PtrRef<File> file(new File());
        ASSERT_TRUE(file->create(Str(archive), settings)) << log();
        PtrRef<Database> database(new Database(file.get(), Str("Numbers"), 1));

        const size_t nodeCount = FLOATS.size();
        PtrRef<NodeBlock> nodes(new NodeBlock(NODE_BLOCK, false));
        ASSERT_TRUE(nodes->setNodes(cyclic(nodeCount, 3)));
        ASSERT_TRUE(database->writeBlock(nodes.get())) << log();
        PtrRef<ElementBlock> elements(new ElementBlock(ELEMENT_BLOCK, false, false));
        elements->setNodeBlockId(NODE_BLOCK);
        ASSERT_TRUE(elements->addElements(ElementBlock::TRIANGLES, std::vector<int>{0, 1, 2}));
        ASSERT_TRUE(database->writeBlock(elements.get())) << log();

        const struct
        {
            int id;
            ResultValuesBlock::ResultValueDimension dimension;
        } valueBlocks[] = {{SCALARS, ResultValuesBlock::SCALAR1D},
                           {VECTORS, ResultValuesBlock::VECTOR3D},
                           {TENSORS, ResultValuesBlock::TENSOR6D}};
        for (const auto& kind : valueBlocks)
        {
            PtrRef<ResultValuesBlock> values(new ResultValuesBlock(kind.id, kind.dimension, false));
            ASSERT_TRUE(values->setMapToBlockId(NODE_BLOCK, Block::NODES));
            ASSERT_TRUE(values->setResultValues(cyclic(nodeCount, static_cast<size_t>(kind.dimension))));
            ASSERT_TRUE(database->writeBlock(values.get())) << log();
        }

        const std::vector<float> factors = attributeFloats();
        for (size_t i = 0; i < factors.size(); ++i)
        {
            PtrRef<ResultBlock> result(new ResultBlock(FIRST_RESULT + static_cast<int>(i), ResultBlock::SCALAR,
                                                       ResultBlock::NODE_MAPPING));
            result->setResultId(FIRST_RESULT + static_cast<int>(i));
            result->setDefaultDisplacementScaleFactor(factors[i]);
            ASSERT_TRUE(result->addResultValuesBlock(SCALARS));
            ASSERT_TRUE(database->writeBlock(result.get())) << log();
        }

        const std::vector<Mat4d> stored = matrices();
        PtrRef<TransformationResultBlock> transformation(new TransformationResultBlock(7));
        transformation->setResultId(7);
        for (size_t i = 0; i < stored.size(); ++i)
        {
            const int id = FIRST_MATRIX + static_cast<int>(i);
            PtrRef<TransformationResultValuesBlock> matrix(new TransformationResultValuesBlock(id));
            ASSERT_TRUE(matrix->setMapToBlockId(ELEMENT_BLOCK, Block::ELEMENTS));
            matrix->setMatrix(stored[i]);
            ASSERT_TRUE(database->writeBlock(matrix.get())) << log();
            ASSERT_TRUE(transformation->addTransformationResultValuesBlock(id));
        }
        ASSERT_TRUE(database->writeBlock(transformation.get())) << log();

        PtrRef<StateInfoBlock> states(new StateInfoBlock);
        for (size_t i = 0; i < factors.size(); ++i)
            ASSERT_TRUE(states->addStateInfo(static_cast<int>(i) + 1, Str(), factors[i], StateInfoBlock::TIME));
        ASSERT_TRUE(database->writeBlock(states.get())) << log();
        writeGeometry(database.get(), ELEMENT_BLOCK);

        PtrRef<Case> view(new Case(file.get(), Str("View"), 1, 1));
        PtrRef<PropertySetCollection> properties(new PropertySetCollection());
        for (size_t i = 0; i < DOUBLES.size(); ++i)
        {
            PtrRef<PropertySet> overlay(new PropertySet(Str("overlay_image")));
            overlay->setValue(Str("image_scale_width"), Variant(DOUBLES[i]));
            overlay->setValue(Str("global_alpha"), Variant(propertyFloat(i)));
            properties->addPropertySet(overlay.get());
        }
        PtrRef<PropertySet> camera(new PropertySet(Str("camera")));
        camera->setValue(Str("eye"), Variant(Vec3d(DOUBLES[7], DOUBLES[8], DOUBLES[9])));
        camera->setValue(Str("vrp"), Variant(Vec3d(DOUBLES[16], DOUBLES[19], DOUBLES[20])));
        camera->setValue(Str("vup"), Variant(Vec3d(DOUBLES[5], DOUBLES[21], DOUBLES[22])));
        properties->addPropertySet(camera.get());
        PtrRef<PropertySet> background(new PropertySet(Str("background")));
        background->setValue(Str("single_background_color"),
                             Variant(tov::Color3f(FLOATS[13], FLOATS[6], FLOATS[12])));
        properties->addPropertySet(background.get());
        ASSERT_TRUE(view->setProperties(properties.get())) << log();

        ASSERT_TRUE(file->close()) << log();
    }

    PtrRef<File> openFile(const std::string& archive)
    {
        PtrRef<File> file(new File());
        EXPECT_TRUE(file->open(Str(archive), Str(GetParam().password))) << log();
        return file;
    }

    void checkFile(File* file)
    {
        ASSERT_EQ(1u, file->databaseCount());
        Database* database = file->database(0);
        ASSERT_NE(nullptr, database);
        const std::vector<float> factors = attributeFloats();

        {
            SCOPED_TRACE("state reference values");
            PtrRef<Block> block = database->blockById(Block::STATE_INFO, 1);
            const StateInfoBlock* states = dynamic_cast<const StateInfoBlock*>(block.get());
            ASSERT_NE(nullptr, states);
            ASSERT_EQ(factors.size(), states->stateCount());
            for (size_t i = 0; i < factors.size(); ++i) EXPECT_SAME_FLOAT(factors[i], states->stateReferenceValue(i));
        }
        {
            SCOPED_TRACE("default displacement scale factors");
            for (size_t i = 0; i < factors.size(); ++i)
            {
                PtrRef<Block> block = database->blockById(Block::RESULT, FIRST_RESULT + static_cast<int>(i));
                const ResultBlock* result = dynamic_cast<const ResultBlock*>(block.get());
                ASSERT_NE(nullptr, result);
                EXPECT_SAME_FLOAT(factors[i], result->defaultDisplacementScaleFactor());
            }
        }
        {
            SCOPED_TRACE("transformation matrices");
            const std::vector<Mat4d> stored = matrices();
            for (size_t i = 0; i < stored.size(); ++i)
            {
                PtrRef<Block> block =
                    database->blockById(Block::TRANSFORMATION_RESULT_VALUES, FIRST_MATRIX + static_cast<int>(i));
                const TransformationResultValuesBlock* matrix =
                    dynamic_cast<const TransformationResultValuesBlock*>(block.get());
                ASSERT_NE(nullptr, matrix);
                const Mat4d read = matrix->matrix();
                for (int e = 0; e < 16; ++e) EXPECT_SAME_FLOAT(stored[i](e / 4, e % 4), read(e / 4, e % 4));
            }
        }
        {
            SCOPED_TRACE("node coordinates");
            PtrRef<Block> block = database->blockById(Block::NODES, NODE_BLOCK);
            const NodeBlock* nodes = dynamic_cast<const NodeBlock*>(block.get());
            ASSERT_NE(nullptr, nodes);
            const std::vector<float> expected = cyclic(FLOATS.size(), 3);
            const std::vector<Vec3f> read = nodes->nodes();
            ASSERT_EQ(expected.size(), 3 * read.size());
            for (size_t i = 0; i < read.size(); ++i)
            {
                EXPECT_SAME_FLOAT(expected[3 * i], read[i].x());
                EXPECT_SAME_FLOAT(expected[3 * i + 1], read[i].y());
                EXPECT_SAME_FLOAT(expected[3 * i + 2], read[i].z());
            }
        }
        for (int id : {SCALARS, VECTORS, TENSORS})
        {
            SCOPED_TRACE("result values block " + std::to_string(id));
            PtrRef<Block> block = database->blockById(Block::RESULT_VALUES, id);
            const ResultValuesBlock* values = dynamic_cast<const ResultValuesBlock*>(block.get());
            ASSERT_NE(nullptr, values);
            const std::vector<float> expected = cyclic(FLOATS.size(), static_cast<size_t>(values->dimension()));
            const std::vector<float> read = values->resultValues();
            ASSERT_EQ(expected.size(), read.size());
            for (size_t i = 0; i < read.size(); ++i) EXPECT_SAME_FLOAT(expected[i], read[i]);
        }
        {
            SCOPED_TRACE("case properties");
            ASSERT_EQ(1u, file->fileCaseCount());
            PropertySetCollection* properties = file->fileCase(0)->properties();
            ASSERT_NE(nullptr, properties);
            ASSERT_EQ(DOUBLES.size() + 2, properties->count());
            for (size_t i = 0; i < DOUBLES.size(); ++i)
            {
                const PropertySet* overlay = properties->propertySet(i);
                ASSERT_NE(nullptr, overlay);
                const Variant width = overlay->value(Str("image_scale_width"));
                const Variant alpha = overlay->value(Str("global_alpha"));
                ASSERT_EQ(Variant::DOUBLE, width.type()) << i;
                ASSERT_EQ(Variant::FLOAT, alpha.type()) << i;
                EXPECT_SAME_FLOAT(DOUBLES[i], width.getDouble());
                EXPECT_SAME_FLOAT(propertyFloat(i), alpha.getFloat());
            }
            const PropertySet* camera = properties->propertySet(DOUBLES.size());
            ASSERT_NE(nullptr, camera);
            const Vec3d eye = camera->value(Str("eye")).getVec3d();
            const Vec3d vrp = camera->value(Str("vrp")).getVec3d();
            const Vec3d vup = camera->value(Str("vup")).getVec3d();
            const double expected[] = {DOUBLES[7],  DOUBLES[8],  DOUBLES[9], DOUBLES[16], DOUBLES[19],
                                       DOUBLES[20], DOUBLES[5], DOUBLES[21], DOUBLES[22]};
            const double read[] = {eye.x(), eye.y(), eye.z(), vrp.x(), vrp.y(), vrp.z(), vup.x(), vup.y(), vup.z()};
            for (int k = 0; k < 9; ++k) EXPECT_SAME_FLOAT(expected[k], read[k]);
            const PropertySet* background = properties->propertySet(DOUBLES.size() + 1);
            ASSERT_NE(nullptr, background);
            const tov::Color3f color = background->value(Str("single_background_color")).getColor3f();
            EXPECT_SAME_FLOAT(FLOATS[13], color.r());
            EXPECT_SAME_FLOAT(FLOATS[6], color.g());
            EXPECT_SAME_FLOAT(FLOATS[12], color.b());
        }
    }
};

TEST_P(NumbersAsTextTest, EveryNumberReadsBackBitForBit)
{
    const std::string archive = path("numbers.wqfx");
    ASSERT_NO_FATAL_FAILURE(writeFile(archive));
    PtrRef<File> file = openFile(archive);
    checkFile(file.get());
}

// The host's decimal comma reaches neither the text written nor its reading.
TEST_P(NumbersAsTextTest, ADecimalCommaLocaleChangesNothing)
{
    const std::string archive = path("numbers.wqfx");
    {
        DecimalCommaLocale locale;
        ASSERT_DECIMAL_COMMA_LOCALE(locale);
        ASSERT_NO_FATAL_FAILURE(writeFile(archive));
        PtrRef<File> file = openFile(archive);
        checkFile(file.get());
    }
    // Read without the locale: the text is the one the "C" locale reads.
    PtrRef<File> file = openFile(archive);
    checkFile(file.get());
}

INSTANTIATE_TEST_SUITE_P(Modes, NumbersAsTextTest, ::testing::ValuesIn(MODES),
                         [](const ::testing::TestParamInfo<Mode>& info) { return std::string(info.param.name); });

}  // namespace
