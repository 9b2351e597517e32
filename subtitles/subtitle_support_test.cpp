/*
 * Pins the exact results of the subtitle text steps, from file extension tests and timestamps up
 * to whole cue lists, the per-refresh lookups and the resume record. Most tests walk a local table
 * of inputs and expected values, and print the input or case name on a mismatch so that the
 * failing row can be told from the others. The small steps are checked alone first, then together
 * as SubRip text is converted to WebVTT and parsed into cues. Inputs are literals held in memory,
 * so no test opens a subtitle file, and no state passes from one test to another.
 */
#include "subtitles/subtitle_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace mirl {
namespace {

using SubtitleSupport::Cue;
namespace S = SubtitleSupport;

// Runs both stages a SubRip text goes through, so the expected cues reflect the converter and the
// WebVTT block rules together. A cue can be lost in either stage.
std::vector<Cue> parseSRT(const std::string& srt) {
    return S::parseVTTContent(S::convertSRTContentToVTT(srt));
}

// The two predicates are not opposites: a path without an extension, or with an unknown one, fails
// both. "/a.srt/Film" shows that a dot in a folder name does not count, and "/a/Film.en.srt" that
// only the last dot does.
TEST(SubtitleExtensionTest, SupportedAndRefusedKinds) {
    struct Case {
        const char* path;
        bool supported;
        bool rejected;
    } cases[] = {
        {"/a/Film.srt", true, false},  {"/a/Film.SRT", true, false},
        {"Film.vtt", true, false},     {"Film.WebVTT", true, false},
        {"/a/Film.ass", false, true},  {"/a/Film.SSA", false, true},
        {"/a/Film", false, false},     {"/a/Film.srt.txt", false, false},
        {"/a.srt/Film", false, false}, {"/a/Film.en.srt", true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S::isSupportedExternalSubtitle(c.path), c.supported) << c.path;
        EXPECT_EQ(S::isRejectedAssFormat(c.path), c.rejected) << c.path;
    }
}

// Pieces between colons are weighted by 60 from the right, so "1:2:3.25" gives 3600 + 120 + 3.25 =
// 3723.25. After empty pieces are dropped, two or three must remain, each a strict decimal number;
// spaces are tolerated around the whole text but not inside it, as "00: 01" shows.
TEST(SubtitleTimestampTest, StrictTimestamps) {
    struct Case {
        const char* text;
        // An absent value means the text was refused, which is different from a timestamp of 0
        // seconds.
        std::optional<double> seconds;
    } cases[] = {
        {"00:00:01.500", 1.5},
        {"00:00:01,500", 1.5},
        {"01:02.5", 62.5},
        {"1:2:3.25", 3723.25},
        {" \t00:01 ", 1.0},
        {"00:90", 90.0},   // no range limit: minutes and seconds simply add up
        {"::00:05", 5.0},  // empty pieces are dropped
        {"5", std::nullopt},
        {"1:2:3:4", std::nullopt},
        {"00:01.5 align:start", std::nullopt},
        {"00:0x1", std::nullopt},
        {"00:inf", std::nullopt},
        {"00:nan", std::nullopt},
        {"00: 01", std::nullopt},
        {"00:01e1", 10.0},
        {"-01:00", -60.0},
        {"-00:01", 1.0},  // the sign belongs to its piece only: -0 minutes + 1 s
        {"+00:01", 1.0},
        {"00:.5", 0.5},
        {"00:1.", 1.0},
        {"00:.", std::nullopt},
        {"00:1e", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S::parseVTTTimestamp(c.text), c.seconds) << c.text;
    }
}

// The two sides are parsed independently: trailing cue settings spoil only the end, and the start
// is still reported. A line that does not split into exactly two sides at the arrow yields neither
// value.
TEST(SubtitleTimestampTest, TimingLines) {
    struct Case {
        const char* line;
        std::optional<double> start;
        std::optional<double> end;
    } cases[] = {
        {"01:02.5 --> 01:04", 62.5, 64.0},
        {"00:00:01,000 --> 00:00:02,000", 1.0, 2.0},
        {"00:01.000-->00:02.000", 1.0, 2.0},
        {"00:01.000 --> 00:02.000 align:start position:10%", 1.0, std::nullopt},
        {"00:01 --> 00:02 --> 00:03", std::nullopt, std::nullopt},
        {"00:01 -> 00:02", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const S::TimingLine line = S::parseTimestampLine(c.line);
        EXPECT_EQ(line.start, c.start) << c.line;
        EXPECT_EQ(line.end, c.end) << c.line;
    }
}

// Only the lower-case b and i tags go; upper-case ones, u and font stay as text. An override such
// as {\an8} is removed with one digit but not with two. Outer blanks are trimmed, yet the line
// feeds made from a leading or trailing \N survive, so trimming must not come after that
// replacement.
TEST(SubtitleCleaningTest, CueTextLines) {
    struct Case {
        const char* line;
        const char* cleaned;
    } cases[] = {
        {"{\\an8}<i>Hello</i> there", "Hello there"},
        {"<B>Loud</B>", "<B>Loud</B>"},
        {"one\\Ntwo", "one\ntwo"},
        {"one\\ntwo", "one\ntwo"},
        {"<u>under</u> <font color=red>red</font>", "<u>under</u> <font color=red>red</font>"},
        {"  \t padded \t ", "padded"},
        {"{\\an10}x", "{\\an10}x"},
        {"\\Nedge\\N", "\nedge\n"},
        {"<b><i>both</i></b>", "both"},
    };
    for (const Case& c : cases) EXPECT_EQ(S::sanitizeCueText(c.line), c.cleaned) << c.line;
}

TEST(SubtitleNormalisingTest, ByteOrderMarkAndLineEnds) {
    // The literal is split after the mark because a hex escape takes in every hex digit that
    // follows, and the "a" would become part of \xBF.
    EXPECT_EQ(S::normalizedSubtitleContent("\xEF\xBB\xBF"
                                           "a\r\nb\rc\n"),
              "a\nb\nc\n");
    // The first CR stands alone and the second belongs to a CRLF pair, so the result is two line
    // feeds, not one or three.
    EXPECT_EQ(S::normalizedSubtitleContent("a\r\r\nb"), "a\n\nb");
    // Only one leading mark is the decoder's; a second one is text.
    EXPECT_EQ(S::normalizedSubtitleContent("\xEF\xBB\xBF\xEF\xBB\xBFx"), "\xEF\xBB\xBFx");
}

TEST(SubtitleSRTTest, NumberedCuesWithCRLFAndByteOrderMark) {
    const std::string srt =
        "\xEF\xBB\xBF"
        "1\r\n00:00:01,500 --> 00:00:03,000\r\nHello\r\n\r\n"
        "2\r\n00:00:04,000 --> 00:00:05,250\r\nTwo\r\nlines\r\n";
    const std::string vtt = S::convertSRTContentToVTT(srt);
    EXPECT_TRUE(vtt.starts_with("WEBVTT\n\n")) << vtt;
    // Comparing whole cues also proves that the mark before the first number did not hide that
    // number, and that the second cue keeps its inner line break.
    EXPECT_EQ(S::parseVTTContent(vtt),
              (std::vector<Cue>{{1.5, 3.0, "Hello"}, {4.0, 5.25, "Two\nlines"}}));
}

// A line made only of digits opens a new cue inside a numbered one. In the first case "1984"
// therefore ends cue 1 with no text, and since "2" rather than a timing line follows it, it is
// skipped too, leaving just "Next". In the last case the cleaned line is empty and acts as a blank
// line between blocks, so "Lost" ends up in a block without timing.
TEST(SubtitleSRTTest, NumberingRules) {
    struct Case {
        const char* name;
        std::string srt;
        std::vector<Cue> cues;
    } cases[] = {
        {"a year as the only text is taken as the next cue number",
         "1\n00:00:01,000 --> 00:00:02,000\n1984\n\n2\n00:00:03,000 --> 00:00:04,000\nNext\n",
         {{3, 4, "Next"}}},
        {"an empty text drops the cue without disturbing the next",
         "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nNext\n",
         {{3, 4, "Next"}}},
        {"a timing line without a number still makes a cue, numbers there are text",
         "00:00:01,000 --> 00:00:02,000\n1984\nyear\n",
         {{1, 2, "1984\nyear"}}},
        {"a number without a timing line after it is skipped",
         "7\nstray text\n\n1\n00:00:01,000 --> 00:00:02,000\nOk\n",
         {{1, 2, "Ok"}}},
        {"the text of a numbered cue stops before the next number",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {{1, 2, "A"}, {3, 4, "B"}}},
        {"numbers of other scripts count as numbers",
         "\xEF\xBC\x91\n00:00:01,000 --> 00:00:02,000\nwide one\n",
         {{1, 2, "wide one"}}},
        {"the timing line keeps its spaces and loses its commas",
         "1\n  00:00:01,250 -->  00:00:02,750  \nSpaced\n",
         {{1.25, 2.75, "Spaced"}}},
        {"a line emptied by cleaning splits the cue there",
         "1\n00:00:01,000 --> 00:00:02,000\n<i></i>\nLost\n",
         {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSRT(c.srt), c.cues) << c.name;
}

// A block is searched for its timing line in the first two places only, so one identifier or
// header line may precede it. Blocks are split before their lines are cleaned: the line of spaces
// does not end its block but becomes an empty first text line, giving "\nword".
TEST(SubtitleVTTTest, BlockRules) {
    struct Case {
        const char* name;
        std::string vtt;
        std::vector<Cue> cues;
    } cases[] = {
        {"identifier, timing and two text lines",
         "WEBVTT\n\nintro\n00:01.000 --> 00:02.000\nLine one\nLine two\n",
         {{1, 2, "Line one\nLine two"}}},
        {"header, comment, style and region blocks carry no timing and are dropped",
         "WEBVTT - title\nKind: captions\n\nNOTE a comment\nover two lines\n\n"
         "STYLE\n::cue { color: red }\n\nREGION\nid:r1\n\n00:01.000 --> 00:02.000\nText\n",
         {{1, 2, "Text"}}},
        {"header line right before the timing line is ignored like an identifier",
         "WEBVTT\n00:01.000 --> 00:02.000\nGlued to the header\n",
         {{1, 2, "Glued to the header"}}},
        {"cue settings after the end time drop the block",
         "WEBVTT\n\n00:01.000 --> 00:02.000 align:start\nSet\n\n00:03.000 --> 00:04.000\nKept\n",
         {{3, 4, "Kept"}}},
        {"start equal to end, and a negative start, are dropped",
         "WEBVTT\n\n00:02.000 --> 00:02.000\nZero\n\n00:-01.000 --> 00:02.000\nNeg\n",
         {}},
        {"a timing line in third place is not found",
         "WEBVTT\n\nid\nmore\n00:01.000 --> 00:02.000\nText\n",
         {}},
        {"a block without text is dropped",
         "WEBVTT\n\n00:01.000 --> 00:02.000\n\n00:03.000 --> 00:04.000\nT\n",
         {{3, 4, "T"}}},
        {"three line feeds in a row still separate blocks",
         "WEBVTT\n\n\n00:01.000 --> 00:02.000\nA\n\n\n\n00:03.000 --> 00:04.000\nB",
         {{1, 2, "A"}, {3, 4, "B"}}},
        {"a line of spaces stays a text line",
         "WEBVTT\n\n00:01.000 --> 00:02.000\n   \nword\n",
         {{1, 2, "\nword"}}},
        {"an end time too large to hold is dropped",
         "WEBVTT\n\n00:01.000 --> 00:1e999\nHuge\n",
         {}},
    };
    for (const Case& c : cases) EXPECT_EQ(S::parseVTTContent(c.vtt), c.cues) << c.name;
}

// The two cues starting at 1 have ends 9 and 2, in that file order. Sorting by end as well, or
// with an unstable sort, could swap them.
TEST(SubtitleVTTTest, SortIsStableByStartOnly) {
    const std::string vtt =
        "WEBVTT\n\n00:05.000 --> 00:06.000\nlate\n\n"
        "00:01.000 --> 00:09.000\nfirst of equal starts\n\n"
        "00:01.000 --> 00:02.000\nsecond of equal starts\n\n"
        "00:03.000 --> 00:04.000\nmiddle\n";
    EXPECT_EQ(S::parseVTTContent(vtt), (std::vector<Cue>{{1, 9, "first of equal starts"},
                                                         {1, 2, "second of equal starts"},
                                                         {3, 4, "middle"},
                                                         {5, 6, "late"}}));
}

// With a delay of -2, "a" moves to -1..2 and is cut to 0..2, "b" moves to -1.5..-0.5 and is
// dropped, and "c" becomes 8..9. List order is kept, so "b" still follows "a" at 1.5 although it
// starts earlier. The values are exact in binary, which lets the cues be compared with plain
// equality.
TEST(SubtitleDelayTest, ShiftsAndClamps) {
    const std::vector<Cue> cues{{1, 4, "a"}, {0.5, 1.5, "b"}, {10, 11, "c"}};
    struct Case {
        double delay;
        std::vector<Cue> expected;
    } cases[] = {
        {0, cues},
        {-2, {{0, 2, "a"}, {8, 9, "c"}}},
        {1.5, {{2.5, 5.5, "a"}, {2, 3, "b"}, {11.5, 12.5, "c"}}},
        {-20, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(S::applyDelay(cues, c.delay), c.expected) << c.delay;
}

// At 2.5 both "a" and "b" are showing and the earlier list entry is returned. At 3 "a" has just
// ended, so "b" takes over without a gap.
TEST(SubtitleActiveCueTest, EndIsExclusiveAndFirstOverlapWins) {
    const std::vector<Cue> cues{{1, 3, "a"}, {2, 4, "b"}, {5, 6, "c"}};
    struct Case {
        double t;
        const char* text;  // nullptr: none
    } cases[] = {{0.99, nullptr}, {1, "a"}, {2.5, "a"},  {3, "b"},
                 {4, nullptr},    {5, "c"}, {6, nullptr}};
    for (const Case& c : cases) {
        const Cue* cue = S::activeCue(cues, c.t);
        if (c.text == nullptr) {
            EXPECT_EQ(cue, nullptr) << c.t;
        } else {
            // A fatal check, because the next line dereferences the pointer.
            ASSERT_NE(cue, nullptr) << c.t;
            EXPECT_EQ(cue->text, c.text) << c.t;
        }
    }
}

// With a hold of 5, "early" disappears at 2 + 5 = 7 although its own end is 9, while "last" stays
// until 15, past its end of 11. A hold of 0.1 is raised to 0.25, hence the change between 2.2 and
// 2.25. A NaN hold must not blank a caption that has just started.
TEST(SubtitleLiveCaptionTest, HoldWalk) {
    const std::vector<Cue> captions{{2, 9, "early"}, {10, 11, "last"}};
    struct Case {
        double t;
        double hold;
        const char* text;
    } cases[] = {
        {6.9, 5, "early"},
        {7, 5, nullptr},
        {10.5, 5, "last"},
        {14.9, 5, "last"},
        {15, 5, nullptr},
        {1, 5, nullptr},
        {2.2, 0.1, "early"},
        {2.25, 0.1, nullptr},
        {10.2, 0.1, "last"},
        {10.25, 0.1, nullptr},
        {2.2, std::nan(""), "early"},
    };
    for (const Case& c : cases) {
        const Cue* cue = S::activeLiveCaption(captions, c.t, c.hold);
        if (c.text == nullptr) {
            EXPECT_EQ(cue, nullptr) << c.t << " hold " << c.hold;
        } else {
            ASSERT_NE(cue, nullptr) << c.t << " hold " << c.hold;
            EXPECT_EQ(cue->text, c.text) << c.t << " hold " << c.hold;
        }
    }
    // An empty list must give null rather than touch a last element.
    EXPECT_EQ(S::activeLiveCaption({}, 1, 5), nullptr);
}

// At 4 "newer" has passed its end but would still be within a hold of 5 from its start; "older",
// whose own interval is still running, is preferred to it.
TEST(SubtitleLiveCaptionTest, LatestOverlappingCaptionWins) {
    const std::vector<Cue> captions{{1, 10, "older"}, {2, 3, "newer"}};
    ASSERT_NE(S::activeLiveCaption(captions, 2.5, 5), nullptr);
    EXPECT_EQ(S::activeLiveCaption(captions, 2.5, 5)->text, "newer");
    // Once the newer caption has ended, the older one within its hold shows.
    ASSERT_NE(S::activeLiveCaption(captions, 4, 5), nullptr);
    EXPECT_EQ(S::activeLiveCaption(captions, 4, 5)->text, "older");
}

// Whole numbers keep a ".0", and negative, NaN or infinite positions are written as 0.0, so the
// record always holds a finite number.
TEST(SubtitleResumeRecordTest, WritesShortestNumbers) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "start=0.0\n"},  {12, "start=12.0\n"},          {83.417, "start=83.417\n"},
                 {-4, "start=0.0\n"}, {std::nan(""), "start=0.0\n"}, {INFINITY, "start=0.0\n"},
                 {0.1, "start=0.1\n"}};
    for (const Case& c : cases) EXPECT_EQ(S::resumeConfigContent(c.seconds), c.text);
}

// The first line beginning with "start=" decides: "start=abc" gives nothing even though a valid
// line follows. Blanks around the line are ignored, but one after the equals sign makes the number
// invalid, and negative values are refused.
TEST(SubtitleResumeRecordTest, ReadsTheFirstStartLine) {
    struct Case {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"start=12.5\n", 12.5},       {"start=-3\n", std::nullopt},
        {"start= 3\n", std::nullopt}, {" \n\t\n ", std::nullopt},
        {"x=1\nstart=7", 7.0},        {"start=abc\nstart=4", std::nullopt},
        {"  start=2.5  \r\n", 2.5},   {"", std::nullopt},
        {"start=1e2", 100.0},         {"other\nlines", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(S::parseResumeStartSeconds(c.text), c.seconds) << c.text;
    // Writing and reading back must return the identical double, including very small and very
    // large values, so the text may not be rounded to a fixed number of decimals.
    for (const double seconds : {0.0, 12.0, 83.417, 1e-9, 1e17, 3600.123456789}) {
        EXPECT_EQ(S::parseResumeStartSeconds(S::resumeConfigContent(seconds)), seconds);
    }
}

// Two errors are equal only if kind, detail text and size all match; each inequality below varies
// just one of them.
TEST(SubtitleFileErrorTest, EqualityOnKindAndValues) {
    using Kind = SubtitleFileError::Kind;
    EXPECT_EQ(SubtitleFileError(Kind::empty), SubtitleFileError(Kind::empty));
    EXPECT_FALSE(SubtitleFileError(Kind::empty) == SubtitleFileError(Kind::noCues));
    EXPECT_FALSE(SubtitleFileError(Kind::unreadable, "a") ==
                 SubtitleFileError(Kind::unreadable, "b"));
    EXPECT_FALSE(SubtitleFileError(Kind::tooLarge, {}, 1) ==
                 SubtitleFileError(Kind::tooLarge, {}, 2));
    EXPECT_EQ(
        SubtitleFileError(Kind::unsupportedFormat, "ass").description(),
        "Subtitles of the kind \"ass\" are not supported; use a SubRip (.srt) or WebVTT (.vtt) "
        "file.");
    // Wrapping what() in a string compares the characters; two C strings would be compared by
    // address.
    EXPECT_EQ(std::string(SubtitleFileError(Kind::noCues).what()),
              "The subtitle file holds no valid cue.");
}

}  // namespace
}  // namespace mirl
