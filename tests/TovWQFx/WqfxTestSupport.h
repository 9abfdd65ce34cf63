#pragma once

// Shared by the result-file API tests: the component is started once per test process (see
// WqfxTestEnvironment.cpp), each test gets a fresh folder, and error messages of the component
// are captured from the console destination.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>

#include "ConsoleCapture.h"
#include "Database.h"
#include "ElementBlock.h"
#include "File.h"
#include "GeometryBlock.h"
#include "NodeBlock.h"
#include "StateInfoBlock.h"
#include "tovStr.h"

// What a file object says when it is asked to write with no file open.
inline const char* const kNothingToClose =
    "Nothing to close: the last create, open or openForAppend of this file object failed, and it left no file open.";
inline const char* const kNoFileForUserText =
    "Cannot add the user text file: no file is open. Create the file or open it for appending first.";

class WqfxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char szTemplate[] = "/tmp/tovwqfx-test-XXXXXX";
        ASSERT_NE(mkdtemp(szTemplate), nullptr);
        m_dir = szTemplate;
    }

    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }
    tov::Str strPath(const std::string& name) const { return tov::Str(path(name)); }

    // Messages logged while the test runs.
    const std::string& log() const { return m_console.text(); }
    bool logged(const std::string& text) const { return m_console.text().find(text) != std::string::npos; }
    void clearLog() { m_console.clear(); }

    // The text of the logic error the call throws (empty if none); unlike failureText, what
    // the call logs stays in log().
    template <typename F>
    static std::string thrownText(F&& call)
    {
        try
        {
            call();
        }
        catch (const std::logic_error& e)
        {
            return e.what();
        }
        return std::string();
    }

    std::filesystem::path m_dir;

private:
    ConsoleCapture m_console;
};

struct WqfxCommandResult
{
    int status;
    std::string output;
};

// Runs a shell command, collecting stdout and stderr.
inline WqfxCommandResult runCommand(const std::string& command)
{
    WqfxCommandResult result{-1, std::string()};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// Pieces of the models the database and file tests write; a block refused fails the test. Written
// blocks are held by reference as a client holds them.

// Node block 1 of three nodes, and element block 2 of one triangle over them.
inline void writeNodesAndElements(tov::wqfx::Database* database)
{
    using namespace tov::wqfx;
    tov::PtrRef<NodeBlock> nodes(new NodeBlock(1, false));
    ASSERT_TRUE(nodes->setNodes(std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    ASSERT_TRUE(database->writeBlock(nodes.get()));
    tov::PtrRef<ElementBlock> elements(new ElementBlock(2, false, false));
    elements->setNodeBlockId(1);
    ASSERT_TRUE(elements->addElements(ElementBlock::TRIANGLES, std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(database->writeBlock(elements.get()));
}

// The two blocks a new database needs before its file can be closed: one state, and one geometry
// over the element block.
inline void writeStateInfo(tov::wqfx::Database* database)
{
    using namespace tov::wqfx;
    tov::PtrRef<StateInfoBlock> states(new StateInfoBlock);
    ASSERT_TRUE(states->addStateInfo(1, tov::Str(), 0.5f, StateInfoBlock::TIME));
    ASSERT_TRUE(database->writeBlock(states.get()));
}

inline void writeGeometry(tov::wqfx::Database* database, int elementBlockId = 2)
{
    using namespace tov::wqfx;
    tov::PtrRef<GeometryBlock> geometry(new GeometryBlock(1));
    ASSERT_TRUE(geometry->setElementBlocks(0, {elementBlockId}, {}));
    ASSERT_TRUE(database->writeBlock(geometry.get()));
}

// How many blocks of the type database 0 of a new file at path holds once it is read back, after
// write(database) -> void has been given the database among the blocks its file needs to close.
template <typename Write>
size_t blocksStored(const std::string& path, tov::wqfx::Block::BlockType type, Write write)
{
    using namespace tov::wqfx;
    {
        tov::PtrRef<File> file(new File);
        if (!file->create(tov::Str(path), FileSettings())) return static_cast<size_t>(-1);
        tov::PtrRef<Database> database(new Database(file.get(), tov::Str("model"), 0));
        writeNodesAndElements(database.get());
        writeStateInfo(database.get());
        writeGeometry(database.get());
        write(database.get());
        if (!file->close()) return static_cast<size_t>(-1);
    }
    tov::PtrRef<File> file(new File);
    if (!file->open(tov::Str(path)) || !file->database(0)) return static_cast<size_t>(-1);
    return file->database(0)->blockCount(type);
}

// The bytes of a file, empty when it cannot be read.
inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The names of what lies directly in a folder.
inline std::set<std::string> folderNames(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

inline std::string quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
    {
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    return quoted + "'";
}

// The entry names of an archive, as an outside tool lists them.
inline std::vector<std::string> entryNames(const std::string& archive)
{
    const WqfxCommandResult listing = runCommand("unzip -Z1 " + quote(archive));
    EXPECT_EQ(listing.status, 0) << listing.output;
    std::vector<std::string> names;
    std::istringstream lines(listing.output);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

// The text of one archive entry, read by an outside tool.
inline std::string entryText(const std::string& archive, const std::string& entry)
{
    const WqfxCommandResult content = runCommand("unzip -p " + quote(archive) + " " + quote(entry));
    EXPECT_EQ(content.status, 0) << entry;
    return content.output;
}

// The stored digest of the main document, empty when none is stored.
inline std::string storedSignature(const std::string& archive)
{
    const std::string xml = entryText(archive, "WQF.xml");
    const std::string open = "<DigitalSignature>";
    const size_t start = xml.find(open);
    if (start == std::string::npos) return std::string();
    const size_t end = xml.find("</DigitalSignature>", start);
    return end == std::string::npos ? std::string() : xml.substr(start + open.size(), end - start - open.size());
}
