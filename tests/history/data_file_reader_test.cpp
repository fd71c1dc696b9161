/*
 * Checks how saved CSV measurements are read back: time stamps, rows, and the list of problems
 * that goes with them. Most cases hand bytes straight to ParseDataFile and compare the rows kept,
 * the readable flag and the exact problems. The others go through ReadDataFile with real files, to
 * check memory use, that the file is left untouched, and how a FIFO or a missing file is answered.
 * A bad row costs only itself, and reading goes on behind it.
 */
#include "history/data_file_reader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "log/temp_folder.h"

namespace vx {
namespace {

using K = DataProblem::Kind;

// Files of the first version, without gap_s: they stay readable as they are.
const std::string kHeader =
    "time,minute,counts,cpm,cpm_low,cpm_high,cpm_dead_time_corrected,usv_h,usv_h_low,usv_h_high\n";
const std::string kRow1 =
    "2026-01-02T03:05:05+00:00,1,121,121,100.4,144.6,121.3,0.8067,0.6693,0.9640\n";
const std::string kRow2 = "2026-01-02T03:06:05+00:00,2,0,0,0,3.6889,,0,0,0.0246\n";

// The same instant is written in three zones. 12:05:05+09:00 and 23:35:05-0330 on the day before
// are both 03:05:05 UTC, so utcSeconds must agree, while LocalText keeps the clock reading of the
// file's own zone. The offset may come with a colon, without one, or as Z.
TEST(FileTime, ParsesTheWritersFormAndItsOffsets) {
    const auto utc = ParseFileTime("2026-01-02T03:05:05+00:00");
    ASSERT_TRUE(utc);
    EXPECT_EQ(utc->utcSeconds, 1767323105);
    EXPECT_EQ(utc->LocalText(), "2026-01-02 03:05:05");
    const auto tokyo = ParseFileTime("2026-01-02T12:05:05+09:00");
    ASSERT_TRUE(tokyo);
    EXPECT_EQ(tokyo->utcSeconds, utc->utcSeconds);
    EXPECT_EQ(tokyo->LocalText(), "2026-01-02 12:05:05");
    const auto west = ParseFileTime("2026-01-01T23:35:05-0330");
    ASSERT_TRUE(west);
    EXPECT_EQ(west->utcSeconds, utc->utcSeconds);
    EXPECT_EQ(ParseFileTime("2026-01-02T03:05:05Z")->utcSeconds, utc->utcSeconds);
    // Each of these breaks one rule: nothing at all, a blank in place of the T, month 13, no
    // offset, a one-digit offset hour, hour 25, and a character left over after the offset.
    for (const char* bad :
         {"", "2026-01-02 03:05:05+00:00", "2026-13-02T03:05:05+00:00", "2026-01-02T03:05:05",
          "2026-01-02T03:05:05+0:00", "2026-01-02T25:05:05+00:00", "2026-01-02T03:05:05+00:00x"})
        EXPECT_FALSE(ParseFileTime(bad)) << bad;
}

TEST(DataFile, TheGapColumnOfTheWriterIsReadWithTheRow) {
    // The stamps lie 80 s apart, a minute plus about the 20 s that the last column gives as the
    // gap. The eleventh column belongs to the known header, so it must not be reported as
    // NewerColumns.
    const DataFile f =
        ParseDataFile(std::string(kDataFileHeader) + "\n" +
                      "2026-01-02T03:05:05+00:00,1,121,121,100.4,144.6,121.1,0.8,0.67,0.96,0\n" +
                      "2026-01-02T03:06:25+00:00,2,118,118,97.7,141.3,118.1,0.78,0.65,0.94,20.4\n");
    EXPECT_TRUE(f.problems.empty());
    ASSERT_EQ(f.rows.size(), 2u);
    EXPECT_EQ(f.rows[0].gapSeconds, 0.0);
    EXPECT_DOUBLE_EQ(f.rows[1].gapSeconds, 20.4);
}

TEST(DataFile, AWholeFileGivesEveryRowAndNoProblem) {
    const DataFile f = ParseDataFile(kHeader + kRow1 + kRow2);
    EXPECT_TRUE(f.readable);
    EXPECT_TRUE(f.problems.empty());
    ASSERT_EQ(f.rows.size(), 2u);
    EXPECT_EQ(f.rows[0].minute, 1);
    EXPECT_EQ(f.rows[0].counts, 121);
    EXPECT_DOUBLE_EQ(f.rows[0].cpmLow, 100.4);
    EXPECT_DOUBLE_EQ(f.rows[0].cpmHigh, 144.6);
    EXPECT_DOUBLE_EQ(f.rows[0].usvH, 0.8067);
    EXPECT_DOUBLE_EQ(*f.rows[0].cpmDeadTimeCorrected, 121.3);
    // An empty correction is where it diverges: no value, the row still counts.
    EXPECT_FALSE(f.rows[1].cpmDeadTimeCorrected);
    EXPECT_DOUBLE_EQ(f.rows[1].cpmHigh, 3.6889);
}

// What one input must give. rows counts the good rows kept. readable tells whether the header was
// understood: a header without rows is still readable, an empty file or a foreign header is not.
struct BadCase {
    const char* name;
    std::string bytes;
    size_t rows;
    bool readable;
    std::vector<DataProblem> problems;
};

TEST(DataFile, BadInputIsReadAsFarAsItGoesAndToldWhatNot) {
    // The first 30 characters are the 25 of the time stamp and ",2,0,", so the row breaks off
    // right after its counts.
    const std::string cut = kRow2.substr(0, 30);
    const BadCase cases[] = {
        {"empty", "", 0, false, {{K::Empty, 0, 0, {}}}},
        {"header only", kHeader, 0, true, {{K::NoRows, 0, 0, {}}}},
        {"cut short in the last row", kHeader + kRow1 + cut, 1, true, {{K::CutShort, 3, 0, {}}}},
        {"cut short inside a number",
         kHeader + kRow1 + kRow2.substr(0, kRow2.size() - 4),
         1,
         true,
         {{K::CutShort, 3, 0, {}}}},
        {"a newer version's extra columns",
         "time,minute,counts,cpm,cpm_low,cpm_high,cpm_dead_time_corrected,usv_h,usv_h_low,"
         "usv_h_high,temperature,pressure\n" +
             kRow1.substr(0, kRow1.size() - 1) + ",21.5,1013\n",
         1,
         true,
         {{K::NewerColumns, 1, 2, {}}}},
        {"columns moved by an editor, CR LF and a BOM",
         "\xEF\xBB\xBFusv_h_high,usv_h_low,usv_h,cpm_dead_time_corrected,cpm_high,cpm_low,cpm,"
         "counts,minute,time\r\n0.9640,0.6693,0.8067,121.3,144.6,100.4,121,121,1,"
         "2026-01-02T03:05:05+00:00\r\n",
         1,
         true,
         {}},
        {"hand-edited rows",
         kHeader + kRow1 + "2026-01-02T03:07:05+00:00,3,12x,12,1,2,,0,0,0\n" +
             "yesterday,4,1,1,0,2,,0,0,0\n" + "1,2,3\n" + kRow2.substr(0, kRow2.size() - 1) +
             ",9\n" + "\n" + kRow2,
         2,
         true,
         {{K::BadNumber, 3, 0, "counts \"12x\""},
          {K::BadTime, 4, 0, "\"yesterday\""},
          {K::TooFewColumns, 5, 0, {}},
          {K::TooManyColumns, 6, 0, {}}}},
        {"another program's file",
         "a,b,c\n1,2,3\n",
         0,
         false,
         {{K::NotDataFile, 1, 0, "\"a,b,c\""}}},
        {"a negative count",
         kHeader + "2026-01-02T03:05:05+00:00,1,-5,1,0,2,,0,0,0\n",
         0,
         true,
         {{K::BadNumber, 2, 0, "counts \"-5\""}, {K::NoRows, 0, 0, {}}}},
        {"not a number",
         kHeader + "2026-01-02T03:05:05+00:00,1,5,nan,0,2,,0,0,0\n",
         0,
         true,
         {{K::BadNumber, 2, 0, "cpm \"nan\""}, {K::NoRows, 0, 0, {}}}},
        // An infinity would leave the plot without a scale: the row is left out and said.
        {"infinite numbers",
         kHeader + "2026-01-02T03:04:05+00:00,1,5,inf,0,2,,0,0,0\n" +
             "2026-01-02T03:04:35+00:00,1,5,5,0,2,,0,0,-infinity\n" + kRow1,
         1,
         true,
         {{K::BadNumber, 2, 0, "cpm \"inf\""}, {K::BadNumber, 3, 0, "usv_h_high \"-infinity\""}}},
        {"a line far longer than a row",
         kHeader + kRow1 + std::string(100000, ',') + "\n" + kRow2,
         2,
         true,
         {{K::LineTooLong, 3, 0, {}}}},
        {"a last line far too long and cut short",
         kHeader + kRow1 + std::string(100000, '7'),
         1,
         true,
         {{K::CutShort, 3, 0, {}}}},
        {"a header far too long",
         std::string(100000, ',') + "\n" + kRow1,
         0,
         false,
         {{K::NotDataFile, 1, 0, "\"" + std::string(40, ',') + "...\""}}},
    };
    for (const BadCase& c : cases) {
        const DataFile f = ParseDataFile(c.bytes);
        EXPECT_EQ(f.rows.size(), c.rows) << c.name;
        EXPECT_EQ(f.readable, c.readable) << c.name;
        // The whole list is compared, so an extra problem or another order fails as well.
        EXPECT_EQ(f.problems, c.problems) << c.name;
    }
}

// Reading `path` in a child whose address space may grow by `bytes` at most; its exit status.
int ReadWithinMemory(const std::string& path, size_t bytes, size_t rows, K problem) {
    // The limit is set in a child because it would otherwise stay on the test program and starve
    // the tests that follow.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // RLIMIT_AS covers what is already mapped, including what the child takes over from its
        // parent. The present size is therefore read first and the allowance added to it.
        std::ifstream status("/proc/self/status");
        size_t vmKb = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) vmKb = std::stoul(line.substr(7));
        // VmSize is given in kB, hence the factor 1024. Soft and hard limit are set alike.
        const rlimit limit{vmKb * 1024 + bytes, vmKb * 1024 + bytes};
        ::setrlimit(RLIMIT_AS, &limit);
        // The child leaves through _exit, so it neither runs the parent's exit handlers nor
        // flushes copied output buffers a second time. Exit status 1 means wrong rows or a wrong
        // first problem.
        try {
            const DataFile f = ReadDataFile(path);
            const bool told = !f.problems.empty() && f.problems[0].kind == problem;
            ::_exit(f.rows.size() == rows && told ? 0 : 1);
        } catch (...) {
            ::_exit(2);  // out of memory
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 3 stands for a child that did not exit by itself, such as one ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

TEST(DataFile, FilesOfCommasOrLineFeedsAreReadInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address space of a sanitized build is no measure";
#endif
    test::TempFolder folder;
    struct Case {
        const char* name;
        char filler;
        size_t rows;
        // The first problem expected. The commas form one overlong line, reported before the cut
        // last row; the line feeds are blank lines, so there the cut row is the first thing to
        // report.
        K problem;
    };
    // Once these took sixteen times their size: a field or a line kept for each byte.
    for (const Case& c :
         {Case{"commas", ',', 1, K::LineTooLong}, Case{"line feeds", '\n', 1, K::CutShort}}) {
        const std::string path = folder.File(std::string("gc-") + c.name + "-010203.csv");
        {
            std::ofstream out(path, std::ios::binary);
            out << kHeader << kRow1;
            // 63 blocks of 1 MiB are more than the 48 MiB allowed below, so a reader that loads
            // the whole file into memory fails here, even with no overhead per line or field.
            const std::string mib(1u << 20, c.filler);
            for (int i = 0; i < 63; ++i) out << mib;
            out << "\n2026-01-02T03:07";  // and a last row cut short
        }
        EXPECT_EQ(ReadWithinMemory(path, 48u << 20, c.rows, c.problem), 0) << c.name;
    }
}

TEST(DataFile, ManyBadRowsAreCountedNotListed) {
    std::string bytes = kHeader;
    // One field where ten are needed makes each of these a bad row.
    for (int i = 0; i < 30; ++i) bytes += "x\n";
    const DataFile f = ParseDataFile(bytes);
    ASSERT_EQ(f.problems.size(), 10u);  // eight listed, "and 22 more", no row at all
    // 30 bad rows less the 8 listed leave 22. The entry stands for many lines, so its line is 0.
    EXPECT_EQ(f.problems[8], (DataProblem{K::More, 0, 22, {}}));
    EXPECT_EQ(f.problems[9].kind, K::NoRows);
}

TEST(DataFile, ReadingLeavesTheFileAloneAndNeverWaitsOnAPipe) {
    test::TempFolder folder;
    const std::string path = folder.File("gc-a-010203.csv");
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before its size and time are taken.
    std::ofstream(path, std::ios::binary) << kHeader << kRow1;
    ::chmod(path.c_str(), 0444);
    struct stat before {};
    ::stat(path.c_str(), &before);
    const DataFile f = ReadDataFile(path);
    EXPECT_EQ(f.rows.size(), 1u);
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(after.st_size, before.st_size);
    // A rewrite with the same bytes would keep the size but move the modification time.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    const std::string fifo = folder.File("gc-b-010203.csv");
    // Nobody opens the other end. A plain blocking open for reading would wait here for a writer
    // and hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadDataFile(fifo).problems, (std::vector<DataProblem>{{K::NotPlainFile, 0, 0, {}}}));
    EXPECT_EQ(ReadDataFile(folder.File("missing.csv")).problems[0].kind, K::CannotOpen);
}

}  // namespace
}  // namespace vx
