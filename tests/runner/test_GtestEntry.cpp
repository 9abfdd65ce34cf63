// The runner every GoogleTest entry goes through, run on a program whose tests misbehave on demand:
// each fault fails the entry, names the tests it hit, and leaves every other test run.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

// Runs the entry runner as a shell command once per table row and compares its exit status and
// printed lines with the row's expectations. A row's plants travel to the test program through the
// environment, its limits on the command line. The output comes back through one pipe, is split
// into lines and searched for each expected line.
struct EntryCase
{
    const char* name;
    // Comma-separated without spaces, since the plant program matches whole entries; an empty
    // string plants nothing.
    const char* plants;  // faults of the plant program (TOV_PLANT)
    const char* limits;  // the runner's time limits
    int status;
    std::vector<std::string> lines;  // the runner's lines the output must hold, summary last
};

// Every summary counts the plant program's 11 tests, so adding or removing one there changes each
// row: "hang,fail" gives 9 passed + 1 failed + 1 past the limit = 11.
const EntryCase kCases[] = {
    {"Clean", "", "", 0, {"gtest_entry: 11 tests: 11 passed"}},
    {"HangThenFailure",
     "hang,fail",
     "--test-seconds 5",
     1,
     {"gtest_entry: the process ran past the limit of 5 s per test: the process was killed inside Plant.Hangs",
      "gtest_entry: failed: Plant.Fails",
      "gtest_entry: ran past the limit of 5 s per test: Plant.Hangs",
      "gtest_entry: 11 tests: 9 passed, 1 failed, 1 ran past the time limit (2 processes); FAILED"}},
    {"EntryTimeRunsOut",
     "hang",
     "--test-seconds 60 --entry-seconds 5",
     1,
     {"gtest_entry: stopped at the entry's limit of 5 s: Plant.Hangs",
      "gtest_entry: not run: Plant.Fails",
      "gtest_entry: 11 tests: 0 passed, 1 stopped at the entry's time limit, 10 not run; FAILED"}},
    {"OwnResultLineThenAbort",
     "own-result-line",
     "",
     1,
     {"gtest_entry: ended the process: Plant.PrintsItsOwnResultLineAndAborts",
      "gtest_entry: 11 tests: 10 passed, 1 ended the process (2 processes); FAILED"}},
    {"AbortInSuiteSetUp",
     "suite-set-up",
     "",
     1,
     {"gtest_entry: the process ended with signal 6 in the set-up of suite PlantSuiteSetUp, before its tests",
      "gtest_entry: ended the process: PlantSuiteSetUp.First",
      "gtest_entry: ended the process: PlantSuiteSetUp.Second",
      "gtest_entry: 11 tests: 9 passed, 2 ended the process (2 processes); FAILED"}},
    {"ChildReturnsIntoGoogleTest",
     "child-returns",
     "",
     1,
     {"gtest_entry: failed: Plant.FailsInAForkedChildOnly",
      "gtest_entry: started twice in one process: Plant.FailsInAForkedChildOnly",
      "gtest_entry: a process forked in Plant.ForksAChildThatReturns went on running tests",
      "gtest_entry: 11 tests: 10 passed, 1 failed; FAILED"}},
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case's name when it
// prints the parameter.
void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

// Leaves status untouched when the pipe can't be opened, so the caller must set it beforehand.
std::string run(const std::string& command, int& status)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int result = pclose(pipe);
    // A shell ended by a signal gives -1, which no row expects.
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

class GtestEntryTest : public ::testing::TestWithParam<EntryCase>
{
};

TEST_P(GtestEntryTest, NamesEveryFault)
{
    const EntryCase& c = GetParam();
    // The plant runs in file order and knows nothing of the entry this test runs in.
    ASSERT_EQ(0, setenv("TOV_PLANT", c.plants, 1));
    ASSERT_EQ(0, setenv("TOV_ENTRY_RUNNER", TOV_GTEST_ENTRY, 1));
    ASSERT_EQ(0, setenv("TOV_ENTRY_PLANT", TOV_RUNNER_PLANT, 1));
    // Inherited shard variables would make GoogleTest run only a part of the 11 tests. The shell
    // expands the quoted paths itself, so spaces in them do no harm, while the limits stay
    // unquoted to split into separate arguments.
    const std::string command = std::string("env -u GTEST_TOTAL_SHARDS -u GTEST_SHARD_INDEX -u TEST_PREMATURE_EXIT_FILE "
                                            "TOV_TEST_SEED=0 bash \"$TOV_ENTRY_RUNNER\" ") +
                                c.limits + " \"$TOV_ENTRY_PLANT\" 2>&1";
    int status = -1;
    const std::string output = run(command, status);
    EXPECT_EQ(c.status, status) << output;
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Whole lines must match, but their order is not checked.
    for (const std::string& expected : c.lines)
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << output;
    // Nothing may follow the summary; the empty check keeps back() off an empty vector.
    EXPECT_EQ(c.lines.back(), lines.empty() ? "" : lines.back()) << output;
}

// The case names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Faults, GtestEntryTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return std::string(info.param.name); });

}  // namespace
