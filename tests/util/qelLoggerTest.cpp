/*
 * Checks the exact bytes the logger writes to std::cout and where it flushes. The LoggerOutput
 * fixture swaps the stream's buffer for a FlushRecorder, which gathers characters in pending and
 * moves them to pieces at each flush. The tests then compare pieces when the flush points matter
 * and text() when only the characters do. The startNewLine flag links the calls: while it is set,
 * the next insertion begins with a line feed and clears it.
 */
#include "qel/util/qelLogger.h"

#include <gtest/gtest.h>

#include <iostream>
#include <numeric>
#include <streambuf>
#include <string>
#include <vector>

using QVD::qelLogger;

namespace {

// Stands in for std::cout's buffer and cuts what is written into pieces at each flush.
class FlushRecorder : public std::streambuf
{
public:
    std::vector<std::string> pieces;
    std::string pending;

protected:
    // No put area is set up, so single characters arrive here one at a time. The call may also
    // carry eof, which is no character; not_eof then still returns a value that means success,
    // since eof would put the stream into a failed state.
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            pending += traits_type::to_char_type(c);
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        pending.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override
    {
        // An empty pending is recorded too, so an empty string in pieces stands for a flush with
        // nothing written since the one before.
        pieces.push_back(pending);
        pending.clear();
        return 0;
    }
};

class LoggerOutput : public ::testing::Test
{
protected:
    void SetUp() override { previous_ = std::cout.rdbuf(&recorder_); }
    // The recorder is a member and dies with the fixture, so std::cout must have its own buffer
    // back before that or later output would go to a destroyed object.
    void TearDown() override { std::cout.rdbuf(previous_); }

    // Everything written, flushed or not.
    std::string text() const
    {
        return std::accumulate(recorder_.pieces.begin(), recorder_.pieces.end(), std::string()) +
               recorder_.pending;
    }
    const std::vector<std::string>& pieces() const { return recorder_.pieces; }
    const std::string& unflushed() const { return recorder_.pending; }
    void clear()
    {
        recorder_.pieces.clear();
        recorder_.pending.clear();
    }

private:
    FlushRecorder recorder_;
    std::streambuf* previous_ = nullptr;
};

using Level = const qelLogger& (qelLogger::*)(const std::string&);

struct LevelCase
{
    Level level;
    const char* text;
};

TEST_F(LoggerOutput, EachLevelWritesItsTextThenTabTagTabMessageOnePieceAtATime)
{
    const LevelCase cases[] = {
        {&qelLogger::asert, "ASSER:"}, {&qelLogger::error, "ERROR:"}, {&qelLogger::log, "LOG:"},
        {&qelLogger::info, "INFO:"},   {&qelLogger::debug, "DEBUG:"}, {&qelLogger::verbose, "VERB:"},
        {&qelLogger::warn, "WARN:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The fixture's recorder lives through the whole loop, so pieces from the previous level
        // must be dropped first.
        clear();
        qelLogger logger;
        (logger.*c.level)("STL") << std::string("x");
        // The head text opens with the line feed of a new entry, and each later nonempty string
        // gets one blank in front, so "STL" is recorded as " STL" and "x" as " x".
        const std::vector<std::string> expected = {std::string("\n") + c.text, " \t", " STL", " \t", " x"};
        EXPECT_EQ(pieces(), expected);
        EXPECT_EQ(unflushed(), "");
    }
}

TEST_F(LoggerOutput, StlReaderFailureReportIsExact)
{
    static qelLogger logger;
    logger.error("STL") << std::string("Error encountered while importing *.stl file.");
    EXPECT_EQ(text(), "\nERROR: \t STL \t Error encountered while importing *.stl file.");
}

TEST_F(LoggerOutput, EmptyTagAddsNoBlankOfItsOwnButIsStillFlushed)
{
    qelLogger logger;
    logger.info("") << std::string("x");
    // The third piece is the empty tag: no blank and no text, only its flush.
    const std::vector<std::string> expected = {"\nINFO:", " \t", "", " \t", " x"};
    EXPECT_EQ(pieces(), expected);
}

TEST_F(LoggerOutput, TagIsCutToSixCharacters)
{
    const std::pair<const char*, const char*> cases[] = {
        {"A", "A"}, {"ABCDEF", "ABCDEF"}, {"ABCDEFG", "ABCDEF"}, {"ABCDEFGH", "ABCDEF"}};
    // A tag of six characters passes whole, while "ABCDEFG" loses its last one.
    for (const auto& [tag, written] : cases) {
        SCOPED_TRACE(tag);
        clear();
        qelLogger logger;
        logger.warn(tag) << std::string("m");
        EXPECT_EQ(text(), std::string("\nWARN: \t ") + written + " \t m");
    }
}

TEST_F(LoggerOutput, EmptyMessageAfterTheFirstPieceWritesNothingButFlushes)
{
    qelLogger logger;
    logger.debug("T") << std::string("a") << std::string() << std::string("b");
    const std::vector<std::string> expected = {"\nDEBUG:", " \t", " T", " \t", " a", "", " b"};
    EXPECT_EQ(pieces(), expected);
}

TEST_F(LoggerOutput, FreshLoggerStartsAnEntryWithALineFeed)
{
    qelLogger logger;
    logger << std::string("x");
    // No level method was called, so there is no head or tag, just the line feed and the text.
    EXPECT_EQ(pieces(), std::vector<std::string>({"\nx"}));
}

TEST_F(LoggerOutput, EmptyStringIntoFreshLoggerWritesALineFeed)
{
    qelLogger logger;
    logger << std::string();
    // The line feed depends on the flag and not on the text, so an empty string still writes it
    // here, unlike one that comes later in an entry.
    EXPECT_EQ(pieces(), std::vector<std::string>({"\n"}));
}

TEST_F(LoggerOutput, NewlineWritesALogHeadWithEmptyTag)
{
    qelLogger logger;
    // The head ends with an empty tag and an empty message, so the entry is already open. The flag
    // is clear in both the logger passed in and the returned copy, and text inserted next
    // continues this line.
    const qelLogger returned = qelLogger::newline(logger);
    const std::vector<std::string> expected = {"\nLOG:", " \t", "", " \t", ""};
    EXPECT_EQ(pieces(), expected);
    EXPECT_FALSE(returned.startNewLine);
    EXPECT_FALSE(logger.startNewLine);
}

TEST_F(LoggerOutput, EntriesAreSeparatedOnlyByTheLineFeedThatStartsTheNext)
{
    qelLogger logger;
    logger.error("STL") << std::string("first") << std::string("part");
    logger.warn("STL") << std::string("second");
    // No line feed follows the last entry, and "part" joins "first" with a single blank.
    EXPECT_EQ(text(), "\nERROR: \t STL \t first part\nWARN: \t STL \t second");
}

TEST_F(LoggerOutput, FlagStartsTrueIsClearedByInsertionAndCopiedByAssignment)
{
    qelLogger fresh;
    qelLogger used;
    EXPECT_TRUE(fresh.startNewLine);
    const qelLogger next = used << std::string("x");
    EXPECT_FALSE(used.startNewLine);
    EXPECT_FALSE(next.startNewLine);

    fresh = used;
    EXPECT_FALSE(fresh.startNewLine);
    qelLogger other;
    used = std::move(other);
    // The flag comes from the fresh logger, so the used one will start its next insertion on a new
    // line again.
    EXPECT_TRUE(used.startNewLine);
}

}  // namespace
