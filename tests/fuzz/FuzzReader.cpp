/*
 * Drives the WQFx reader the way a client would, so that whatever a mutated file can reach gets
 * run, and builds the valid file such mutations can start from. A read goes from file to database
 * to block, and then separately through cases and user text files. Values read are thrown away:
 * only the calls matter, and each runs through guarded, where a refusal ends just that group of
 * calls and any other exception aborts. Counts come from the input, so loops over them carry a
 * fixed cap as well. startOnce has to run before either of the other two functions.
 */
#include "FuzzReader.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Case.h"
#include "Database.h"
#include "ElementBlock.h"
#include "File.h"
#include "GeometryBlock.h"
#include "GeometryInfoBlock.h"
#include "NodeBlock.h"
#include "ResultBlock.h"
#include "ResultValuesBlock.h"
#include "StateInfoBlock.h"
#include "TransformationResultBlock.h"
#include "TransformationResultValuesBlock.h"
#include "WQFxComponent.h"
#include "rvkConsole.h"
#include "tovCoreComponent.h"
#include "tovImage.h"
#include "tovMat4d.h"

using namespace tov;
using namespace tov::wqfx;

namespace fuzz {

namespace {

// Drops the oracle's answer on purpose: a refusal skips the rest of this one lambda and the caller
// goes on with its next step. How calls are grouped into lambdas therefore decides how much a
// single refusal hides.
template <typename F>
void guarded(F&& call)
{
    underOracle("the reader", std::forward<F>(call));
}

// Picks the getters by the block's runtime type, not by the kind it was looked up under. The first
// cast that succeeds wins, and a block matching none of them gets only the validity check.
void readBlock(Block* block)
{
    // Guarded apart from the getters, so they still run on a block that failed this check.
    guarded([&] { block->checkValidity(); });
    if (NodeBlock* b = dynamic_cast<NodeBlock*>(block))
    {
        guarded([&] { b->nodes(); b->nodeIds(); b->nodeCount(); });
    }
    else if (ElementBlock* b = dynamic_cast<ElementBlock*>(block))
    {
        guarded([&] {
            // The cap bounds the work when a damaged file claims a huge count: with 1,000,000
            // groups, only 0 to 63 are read.
            for (size_t g = 0; g < b->elementGroupCount() && g < 64; g++)
            {
                std::vector<int> nodes, ids, more;
                b->elementGroupType(g);
                b->elementGroup(g, &nodes, &ids);
                b->elementIndices(g, &more);
                b->polyhedronsElementNodeCounts(g, &more);
                b->polyhedronsFaceCounts(g, &more);
                b->polyhedronsFaceNodeCounts(g, &more);
                b->polyhedronsLocalNodes(g, &more);
            }
        });
    }
    else if (GeometryBlock* b = dynamic_cast<GeometryBlock*>(block))
    {
        guarded([&] {
            // Both caps together allow at most 64 * 64 = 4096 pairs per block.
            for (size_t s = 0; s < b->stateCount() && s < 64; s++)
                for (size_t g = 0; g < b->geometryCountPerState() && g < 64; g++)
                {
                    b->partCount(g, s);
                    b->elementBlockIds(g, s);
                }
        });
    }
    else if (GeometryInfoBlock* b = dynamic_cast<GeometryInfoBlock*>(block))
    {
        guarded([&] {
            for (size_t g = 0; g < b->geometryCountPerState() && g < 64; g++)
                for (size_t p = 0; p < b->partCount(g) && p < 64; p++)
                {
                    b->partId(g, p);
                    b->partName(g, p);
                }
        });
    }
    else if (ResultBlock* b = dynamic_cast<ResultBlock*>(block))
    {
        guarded([&] {
            b->name();
            b->type();
            b->mapping();
            for (size_t s = 0; s < b->stateCount() && s < 64; s++)
            {
                b->stateId(s);
                b->resultValuesBlocks(s);
            }
        });
    }
    else if (ResultValuesBlock* b = dynamic_cast<ResultValuesBlock*>(block))
    {
        guarded([&] { b->dimension(); b->resultValues(); b->mapToItemIds(); b->mapToBlockId(); });
    }
    else if (TransformationResultValuesBlock* b = dynamic_cast<TransformationResultValuesBlock*>(block))
    {
        // The matrix has its own guard, so a refusal there does not keep the block mapping below
        // from being read.
        guarded([&] { b->matrix(); });
        guarded([&] {
            Block::BlockType type = Block::ELEMENTS;
            b->mapToBlockId(&type);
        });
    }
    else if (TransformationResultBlock* b = dynamic_cast<TransformationResultBlock*>(block))
    {
        guarded([&] {
            b->name();
            for (size_t s = 0; s < b->stateCount() && s < 64; s++) b->transformationResultValuesBlocks(s);
        });
    }
    else if (StateInfoBlock* b = dynamic_cast<StateInfoBlock*>(block))
    {
        guarded([&] {
            for (size_t s = 0; s < b->stateCount() && s < 64; s++)
            {
                b->stateId(s);
                b->stateName(s);
                b->stateReferenceValue(s);
                b->stateReferenceValueType(s);
            }
            // Shares the guard with the states above, so a refusal in a state getter skips the
            // groups too.
            for (size_t g = 0; g < b->groupCount() && g < 64; g++) b->groupStateIds(g);
        });
    }
}

}  // namespace

// Later calls return early because the static reference keeps the instance for the rest of the
// process.
void startOnce()
{
    static PtrRef<Instance> s_instance;
    if (s_instance.get()) return;
    // Set before the core starts, so that console output from the start-up itself is dropped as
    // well.
    rvk::Console::setWriter([](const char*, size_t) {});
    s_instance = CoreComponent::initialize();
    WQFxComponent::initialize(s_instance.get());
}

void readWholeFile(const std::string& path)
{
    PtrRef<File> file(new File);
    guarded([&] {
        // The second attempt happens only when the first answers false. A failed assertion in the
        // first leaves the whole lambda, and only the close below still runs.
        if (!file->open(Str(path))) file->open(Str(path), Str(SEED_PASSWORD));
        for (size_t d = 0; d < file->databaseCount() && d < 16; d++)
        {
            Database* database = file->database(d);
            if (!database) continue;
            // Relies on the kinds being consecutive enum values from NODES to STATE_INFO; a kind
            // added outside that range would not be visited.
            for (int kind = Block::NODES; kind <= Block::STATE_INFO; kind++)
            {
                const Block::BlockType type = static_cast<Block::BlockType>(kind);
                const size_t count = database->blockCount(type);
                for (size_t i = 0; i < count && i < 32; i++)
                {
                    PtrRef<Block> block = database->blockByIndex(type, i);
                    if (block.get()) readBlock(block.get());
                }
            }
        }
        for (size_t c = 0; c < file->fileCaseCount() && c < 16; c++)
        {
            Case* fileCase = file->fileCase(c);
            if (!fileCase) continue;
            // A nested guard, so a refusal in one case does not end the loop over the other cases
            // or skip the user text files.
            guarded([&] {
                fileCase->name();
                fileCase->description();
                // New images the caller takes over.
                PtrRef<Image> snapshot(const_cast<Image*>(fileCase->snapshot()));
                fileCase->properties();
                for (size_t i = 0; i < fileCase->imageCount() && i < 16; i++)
                    PtrRef<Image> image(const_cast<Image*>(fileCase->image(i)));
            });
        }
        for (size_t u = 0; u < file->userTextFileCount() && u < 16; u++)
        {
            file->userTextFileName(u);
            file->userTextFileContent(u);
        }
    });
    // Outside the guard above, so the file is closed even after a refusal cut the reading short.
    guarded([&] { file->close(); });
}

// Runs without the oracle, so exceptions go to the caller. Blocks refer to one another by number,
// and those numbers must stay in step when one is changed.
void writeSeedFile(const std::string& path, bool binary, const std::string& password)
{
    std::remove(path.c_str());
    FileSettings settings;
    settings.binary = binary;
    // readWholeFile can open an encrypted seed only if this equals SEED_PASSWORD.
    settings.password = Str(password.c_str());
    PtrRef<File> file(new File);
    if (!file->create(Str(path), settings)) return;
    {
        PtrRef<Database> database(new Database(file.get(), Str("Model"), 1));
        PtrRef<NodeBlock> nodes(new NodeBlock(1, true));
        // Twelve floats make four nodes of three coordinates, matched by four ids.
        nodes->setNodes({0, 0, 0, 1, 0, 0, 0, 1, 0, 0.5f, 0.5f, 1.5f}, {10, 11, 12, 13});
        database->writeBlock(nodes.get());
        PtrRef<ElementBlock> elements(new ElementBlock(2, true, false));
        elements->setNodeBlockId(1);
        // Nodes are given as positions 0 to 3, not as the ids 10 to 13; a tetrahedron takes four
        // of them, the triangle below three.
        elements->addElements(ElementBlock::TETRAHEDRONS, std::vector<int>{0, 1, 2, 3}, std::vector<int>{7});
        elements->addElements(ElementBlock::TRIANGLES, std::vector<int>{0, 1, 2}, std::vector<int>{8});
        database->writeBlock(elements.get());
        PtrRef<StateInfoBlock> states(new StateInfoBlock);
        states->addStateInfo(1, Str("Step 1"), 0.5f, StateInfoBlock::TIME);
        database->writeBlock(states.get());
        PtrRef<GeometryInfoBlock> info(new GeometryInfoBlock(1));
        info->addPartInfo(0, 1, Str("Part"));
        database->writeBlock(info.get());
        PtrRef<GeometryBlock> geometry(new GeometryBlock(1));
        // The 2 is the element block written above.
        geometry->addElementBlock(0, 2, 1);
        database->writeBlock(geometry.get());
        PtrRef<ResultValuesBlock> values(new ResultValuesBlock(5, ResultValuesBlock::VECTOR3D, false));
        values->setMapToBlockId(1, Block::NODES);
        // Three components for each of the four nodes, hence 12 values.
        values->setResultValues({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        database->writeBlock(values.get());
        PtrRef<ResultBlock> result(new ResultBlock(6, ResultBlock::VECTOR, ResultBlock::NODE_MAPPING));
        result->setResultId(1);
        result->addResultValuesBlock(5, 1);
        database->writeBlock(result.get());
        PtrRef<TransformationResultValuesBlock> motion(new TransformationResultValuesBlock(7));
        motion->setMapToBlockId(2, Block::ELEMENTS);
        // The identity except for 0.5 as the fourth value, so the motion is not a trivial one.
        motion->setMatrix(Mat4d(1, 0, 0, 0.5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
        database->writeBlock(motion.get());
        PtrRef<TransformationResultBlock> motions(new TransformationResultBlock(8));
        motions->setResultId(2);
        motions->addTransformationResultValuesBlock(7, 1);
        database->writeBlock(motions.get());
    }
    {
        PtrRef<Case> fileCase(new Case(file.get(), Str("View"), 1, 1));
        fileCase->setDescription(Str("seed"));
        PtrRef<Image> snapshot(new Image);
        // 8 * 8 pixels of 3 bytes make 192 bytes. setFromRgb is given no length, so the buffer and
        // the size passed to it must agree.
        const std::vector<unsigned char> rgb(8 * 8 * 3, 128);
        snapshot->setFromRgb(rgb.data(), 8, 8);
        fileCase->setSnapshot(snapshot.get());
    }
    file->addUserTextFile(Str("notes"), Str("seed text"));
    file->close();
}

}  // namespace fuzz
