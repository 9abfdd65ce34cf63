// A writer killed at any moment: a forked child writes a signed result file through the API and
// announces each phase; the parent kills it (SIGKILL) at one of them, or a while into close, and
// checks that the target is the previous file, absent, or complete and signed, and that neither
// the target's folder nor the temporary folder keeps anything of the writer.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include <signal.h>
#include <unistd.h>

#include "Database.h"
#include "ElementBlock.h"
#include "File.h"
#include "ForkedChild.h"
#include "GeometryBlock.h"
#include "NodeBlock.h"
#include "ResultBlock.h"
#include "ResultValuesBlock.h"
#include "StateInfoBlock.h"
#include "WQOWQFxAccess.h"
#include "WqfxTestSupport.h"

using namespace tov;
using namespace tov::wqfx;

namespace {

const char BLOCK_WRITTEN = 'b', CLOSING = 'c', CLOSED = 'd', FAILED = 'x';
const int NODES = 1 << 17;  // 1.5 MB of coordinates, 0.5 MB per state
const int STATES = 4;

// The child's side: each phase is announced and waits for the parent's go-ahead.
class Announcer
{
public:
    Announcer(int out, int in) : m_out(out), m_in(in) {}
    void operator()(char phase) const
    {
        if (::write(m_out, &phase, 1) != 1) ::_exit(4);
        char go;
        if (::read(m_in, &go, 1) != 1) ::_exit(4);
    }

private:
    int m_out, m_in;
};

// Database `id` of a small model whose data barely compresses, so writing and closing take a while.
bool writeDatabase(File* file, int id, const Announcer& announce)
{
    PtrRef<Database> database = new Database(file, Str("Model"), id);
    auto noise = [id](int state, int i) {
        return static_cast<float>(std::sin(i * 12.9898 + state * 78.233 + id) * 43758.5453);
    };
    auto write = [&](const Block* block) {
        if (!database->writeBlock(block)) return false;
        announce(BLOCK_WRITTEN);
        return true;
    };

    PtrRef<NodeBlock> nodes = new NodeBlock(1, false);
    std::vector<float> xyz(3 * NODES);
    for (int i = 0; i < 3 * NODES; ++i) xyz[i] = noise(0, i);
    nodes->setNodes(xyz);
    if (!write(nodes.get())) return false;

    PtrRef<ElementBlock> elements = new ElementBlock(2, false, false);
    elements->setNodeBlockId(1);
    std::vector<int> hexahedra;
    for (int e = 0; e + 8 <= NODES; e += 8)
        for (int k = 0; k < 8; ++k) hexahedra.push_back(e + k);
    if (!elements->addElements(ElementBlock::HEXAHEDRONS, hexahedra.data(), hexahedra.size())) return false;
    if (!write(elements.get())) return false;

    PtrRef<StateInfoBlock> states = new StateInfoBlock();
    PtrRef<GeometryBlock> geometry = new GeometryBlock(1);
    PtrRef<ResultBlock> result = new ResultBlock(3, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING);
    result->setResultId(1);
    for (int s = 1; s <= STATES; ++s)
    {
        states->addStateInfo(s, Str(), 0.1f * s, StateInfoBlock::TIME);
        result->addResultValuesBlock(100 + s, s);
    }
    geometry->setElementBlocks(0, {2}, {});
    if (!write(states.get()) || !write(geometry.get())) return false;
    for (int s = 1; s <= STATES; ++s)
    {
        PtrRef<ResultValuesBlock> values = new ResultValuesBlock(100 + s, ResultValuesBlock::SCALAR1D, false);
        values->setMapToBlockId(1, Block::NODES);
        std::vector<float> v(NODES);
        for (int i = 0; i < NODES; ++i) v[i] = noise(s, i);
        values->setResultValues(v);
        if (!write(values.get())) return false;
    }
    return write(result.get());
}

// Writes database 1 into a new file, or database 2 into the existing one.
bool writeFile(const std::string& target, bool append, const Announcer& announce)
{
    PtrRef<File> file = new File();
    FileSettings settings;
    settings.compressionLevel = 1;
    settings.createDigitalSignature = true;
    if (append ? !file->openForAppend(Str(target)) : !file->create(Str(target), settings)) return false;
    if (!writeDatabase(file.get(), append ? 2 : 1, announce)) return false;
    announce(CLOSING);
    if (!file->close()) return false;
    announce(CLOSED);
    return true;
}

class FileCrashTest : public WqfxTest
{
protected:
    void SetUp() override
    {
        WqfxTest::SetUp();
        m_out = m_dir / "out";
        m_temp = m_dir / "tmp";
        std::filesystem::create_directory(m_out);
        std::filesystem::create_directory(m_temp);
        const char* saved = std::getenv("TMP");
        m_hadTmp = saved != nullptr;
        if (saved) m_savedTmp = saved;
        setenv("TMP", m_temp.c_str(), 1);
        m_target = (m_out / "model.wqfx").string();
    }

    void TearDown() override
    {
        if (m_hadTmp) setenv("TMP", m_savedTmp.c_str(), 1);
        else unsetenv("TMP");
        WqfxTest::TearDown();
    }

    struct Outcome
    {
        std::vector<char> phases;
        double closeSeconds = 0;  // from the announcement of close to its end
        bool killed = false;
    };

    // Runs the writer in a child; kills it at the killAtBlock-th block written (from 1), or
    // delay into its close (when killAtBlock is 0 and delay is not negative), else lets it end.
    Outcome runWriter(bool append, int killAtBlock, std::chrono::microseconds delay)
    {
        int toParent[2], toChild[2];
        EXPECT_EQ(::pipe(toParent), 0);
        EXPECT_EQ(::pipe(toChild), 0);
        const pid_t child = forkChild([&] {
            ::close(toParent[0]);
            ::close(toChild[1]);
            const Announcer announce(toParent[1], toChild[0]);
            if (writeFile(m_target, append, announce)) return 0;
            const char failed = FAILED;
            (void)!::write(toParent[1], &failed, 1);
            return 3;
        });
        EXPECT_NE(child, -1);
        ::close(toParent[1]);
        ::close(toChild[0]);

        Outcome outcome;
        int blocks = 0;
        auto closing = std::chrono::steady_clock::now();
        char phase;
        while (!outcome.killed && ::read(toParent[0], &phase, 1) == 1)
        {
            outcome.phases.push_back(phase);
            if (phase == BLOCK_WRITTEN && ++blocks == killAtBlock)
            {
                ::kill(child, SIGKILL);
                outcome.killed = true;
                break;
            }
            if (phase == CLOSED)
                outcome.closeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closing).count();
            const char go = 'g';
            if (phase != FAILED && ::write(toChild[1], &go, 1) != 1) break;
            if (phase == CLOSING)
            {
                closing = std::chrono::steady_clock::now();
                if (killAtBlock == 0 && delay.count() >= 0)
                {
                    std::this_thread::sleep_for(delay);
                    ::kill(child, SIGKILL);
                    outcome.killed = true;
                }
            }
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        ::close(toParent[0]);
        ::close(toChild[1]);
        if (!outcome.killed) { EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed"; }
        EXPECT_TRUE(std::find(outcome.phases.begin(), outcome.phases.end(), FAILED) == outcome.phases.end());
        return outcome;
    }

    // The target is the previous file, or complete with `databases` databases and a signature
    // that matches its entries; nothing else is left in its folder or in the temporary folder.
    void expectPreviousOrComplete(const std::string& previous, size_t databases, const std::string& when)
    {
        SCOPED_TRACE(when);
        EXPECT_TRUE(folderNames(m_temp).empty()) << "the temporary folder keeps " << *folderNames(m_temp).begin();
        const std::set<std::string> names = folderNames(m_out);
        if (previous.empty() && names.empty()) return;
        ASSERT_EQ(names, std::set<std::string>{"model.wqfx"});
        const std::string bytes = fileBytes(m_target);
        if (!previous.empty() && bytes == previous) return;

        PtrRef<File> file = new File();
        ASSERT_TRUE(file->open(Str(m_target))) << "the target is neither the previous file nor complete";
        EXPECT_EQ(file->databaseCount(), databases);
        EXPECT_TRUE(file->close());
        WQFxAccess access;
        ASSERT_TRUE(access.Open(WQString(m_target.c_str()), WQ_ZIP_READ_ONLY));
        WQString signature;
        EXPECT_TRUE(access.ReadDigitalSignature(&signature));
        EXPECT_FALSE(signature.IsBlank());
        EXPECT_TRUE(access.VerifyDigitalSignature());
        EXPECT_TRUE(access.Close());
    }

    // Kills a writer at each of its block writes and at points spread over its close.
    void killEverywhere(bool append, const std::string& previous, size_t databases)
    {
        const Outcome full = runWriter(append, 0, std::chrono::microseconds(-1));
        const int blocks = static_cast<int>(std::count(full.phases.begin(), full.phases.end(), BLOCK_WRITTEN));
        ASSERT_GT(blocks, 0);
        ASSERT_GT(full.closeSeconds, 0.0);
        expectPreviousOrComplete(previous, databases, "after a writer that was not killed");
        const std::string written = fileBytes(m_target);

        auto restore = [&]() {
            if (previous.empty()) std::filesystem::remove(m_target);
            else std::ofstream(m_target, std::ios::binary | std::ios::trunc) << previous;
        };
        for (int block : {1, blocks})
        {
            restore();
            runWriter(append, block, std::chrono::microseconds(-1));
            expectPreviousOrComplete(previous, databases, "killed at block " + std::to_string(block));
            EXPECT_EQ(fileBytes(m_target), previous) << "a kill before close changed the target";
        }
        bool sawPrevious = false;
        for (double fraction : {0.0, 0.2, 0.5, 0.8, 1.5})
        {
            restore();
            const auto delay = std::chrono::microseconds(static_cast<long>(fraction * full.closeSeconds * 1e6));
            const Outcome outcome = runWriter(append, 0, delay);
            EXPECT_TRUE(outcome.killed);
            expectPreviousOrComplete(previous, databases, "killed " + std::to_string(delay.count()) + " us into close");
            sawPrevious = sawPrevious || fileBytes(m_target) == previous;
        }
        EXPECT_TRUE(sawPrevious) << "no kill landed before the file was replaced";
        EXPECT_FALSE(written.empty());
    }

    std::filesystem::path m_out, m_temp;
    std::string m_target;

private:
    bool m_hadTmp = false;
    std::string m_savedTmp;
};

TEST_F(FileCrashTest, NewFileOverAnExistingOneIsReplacedOnlyWhenComplete)
{
    // The previous file: a valid result file of other contents.
    {
        PtrRef<File> file = new File();
        ASSERT_TRUE(file->create(Str(m_target), FileSettings()));
        ASSERT_TRUE(file->addUserTextFile(Str("notes"), Str("the previous file")));
        ASSERT_TRUE(file->close());
    }
    killEverywhere(false, fileBytes(m_target), 1);
}

TEST_F(FileCrashTest, AppendedFileIsReplacedOnlyWhenComplete)
{
    const Outcome first = runWriter(false, 0, std::chrono::microseconds(-1));
    ASSERT_FALSE(first.killed);
    killEverywhere(true, fileBytes(m_target), 2);
}

TEST_F(FileCrashTest, NewFileIsAbsentUntilComplete)
{
    const Outcome killed = runWriter(false, 2, std::chrono::microseconds(-1));
    EXPECT_TRUE(killed.killed);
    expectPreviousOrComplete(std::string(), 1, "killed at block 2");
    EXPECT_TRUE(folderNames(m_out).empty());
    EXPECT_TRUE(runWriter(false, 0, std::chrono::microseconds(0)).killed);
    expectPreviousOrComplete(std::string(), 1, "killed as close began");
}

}  // namespace
