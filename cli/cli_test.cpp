/*
 * Tests the command-line tool without starting the player: error texts and exit statuses, the
 * parsing of crypto and open options, the launcher's argument list, and progress output. Parsers
 * are run through a helper that turns a thrown error into text, and printed output goes to
 * temporary streams that are read back and closed. The open tests work inside a folder of their
 * own, because relative paths depend on the current one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cli/cli_error.h"
#include "cli/crypto_commands.h"
#include "cli/mirl_cli.h"
#include "cli/open_command.h"
#include "cli/progress_printer.h"

namespace mirl::cli {
namespace {

namespace fs = std::filesystem;
using Case = CLIError::Case;

// Reduces an outcome to one string, so a single comparison tells an error, a help request and
// success apart. An exception of another type passes through and fails the test.
template <typename F>
std::string errorText(F&& body) {
    try {
        body();
    } catch (const CLIError& error) {
        return error.errorDescription();
    } catch (const HelpRequested&) {
        return "<help>";
    }
    return "<no error>";
}

// Everything written to a temporary stream, which is then closed.
std::string drained(std::FILE* sink) {
    // A stream just written to must be repositioned before it is read; this also brings reading
    // back to the first byte.
    std::rewind(sink);
    std::string text;
    char buffer[512];
    // Reads up to 512 bytes a turn until none are left, and appends by count, so the buffer needs
    // no terminator.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, sink)) > 0;)
        text.append(buffer, got);
    // Closing also deletes a std::tmpfile file, so the caller must not use the sink again.
    std::fclose(sink);
    return text;
}

TEST(CLIErrorTest, Texts) {
    EXPECT_EQ(CLIError::invalidArguments("x").errorDescription(), "x");
    EXPECT_EQ(CLIError::inputDoesNotExist("/a").errorDescription(),
              "Input file does not exist: /a");
    EXPECT_EQ(CLIError::encryptedOutputRequiresMirlExtension("/a.mp4").errorDescription(),
              "Encrypted output must use the .mirl extension so MirlPlay can open it: /a.mp4");
    EXPECT_EQ(CLIError::applicationLaunchFailed(127).errorDescription(),
              "Could not launch MirlPlay (status 127).");
    EXPECT_EQ(CLIError::operationInterrupted(15).errorDescription(),
              "Operation interrupted by signal 15.");
    EXPECT_EQ(CLIError(Case::missingInput).errorDescription(), "A file path is required.");
    EXPECT_EQ(CLIError(Case::passwordUnavailable).errorDescription(), "Could not read a password.");
    EXPECT_EQ(CLIError(Case::passwordStandardInputIsTerminal).errorDescription(),
              "--password-stdin requires redirected or piped input. Omit it to use the hidden "
              "terminal prompt.");
    EXPECT_EQ(CLIError(Case::passwordsDoNotMatch).errorDescription(), "Passwords do not match.");
    EXPECT_EQ(CLIError(Case::unsupportedStdinPlayback).errorDescription(),
              "Piped media playback is not supported by mirl-cli. Open a file or URL instead.");
    EXPECT_EQ(CLIError(Case::passwordTerminalUnavailable).errorDescription(),
              "No terminal to ask for the password on. Use --password-stdin to read it from "
              "redirected or piped input.");
    EXPECT_EQ(CLIError::passwordTooLongForTerminal(4094).errorDescription(),
              "The password is longer than the terminal prompt can read (at most 4094 bytes). "
              "Use --password-stdin for a longer password.");
}

TEST(CLIErrorTest, FailPrintsOneLineAndPicksTheStatus) {
    std::FILE* sink = std::tmpfile();
    // An interruption gives 128 plus the signal number: 128 + 2 = 130 and 128 + 15 = 143. The
    // error without a signal gives 1.
    EXPECT_EQ(fail(CLIError::operationInterrupted(2), sink), 130);
    EXPECT_EQ(fail(CLIError::operationInterrupted(15), sink), 143);
    EXPECT_EQ(fail(CLIError(Case::missingInput), sink), 1);
    EXPECT_EQ(drained(sink),
              "error: Operation interrupted by signal 2.\n"
              "error: Operation interrupted by signal 15.\n"
              "error: A file path is required.\n");
}

TEST(CryptoOptionsTest, Parsing) {
    // Options may stand on either side of the input. "-o" and "--output" set the same field and
    // the later one wins, so "y" replaces "x".
    const auto options =
        parseCryptoOptions({"--force", "-o", "x", "in", "--output", "y", "--password-stdin"});
    EXPECT_EQ(options.inputPath, "in");
    EXPECT_EQ(options.outputPath, "y");
    EXPECT_TRUE(options.force);
    EXPECT_TRUE(options.passwordFromStandardInput);
    EXPECT_EQ(errorText([] { parseCryptoOptions({"in", "-o"}); }), "-o requires a path.");
    EXPECT_EQ(errorText([] { parseCryptoOptions({"--output"}); }), "--output requires a path.");
    EXPECT_EQ(errorText([] {
                  parseCryptoOptions({"a", "b"});
              }),
              "Encrypt/decrypt accepts exactly one input file.");
    // A lone dash is not taken as a name for standard input.
    EXPECT_EQ(errorText([] { parseCryptoOptions({"-"}); }), "Unknown option: -");
    EXPECT_EQ(errorText([] { parseCryptoOptions({"--Force"}); }), "Unknown option: --Force");
    // Arguments are taken from left to right and the first stop wins: "b" is refused before "-h"
    // is reached, while in the last case "--help" ends parsing before "b" and "c" count as extra
    // inputs.
    EXPECT_EQ(errorText([] {
                  parseCryptoOptions({"a", "b", "-h"});
              }),
              "Encrypt/decrypt accepts exactly one input file.");
    EXPECT_EQ(errorText([] { parseCryptoOptions({"-x", "--help"}); }), "Unknown option: -x");
    EXPECT_EQ(errorText([] { parseCryptoOptions({"a", "--help", "b", "c"}); }), "<help>");
}

class OpenOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        folder_ = fs::temp_directory_path() / ("mirl-cli-open-" + std::to_string(::getpid()));
        fs::create_directories(folder_ / "clips");
        std::FILE* file = std::fopen((folder_ / "a.mp4").c_str(), "w");
        std::fclose(file);
        // The current folder belongs to the whole process, so it is remembered here and put back
        // in TearDown.
        saved_ = fs::current_path();
        fs::current_path(folder_);
    }
    void TearDown() override {
        // Leave the folder before deleting it; otherwise the process would be left in a folder
        // that no longer exists.
        fs::current_path(saved_);
        fs::remove_all(folder_);
    }
    fs::path folder_;
    fs::path saved_;
};

TEST_F(OpenOptionsTest, TargetsAreNormalised) {
    // Local paths become absolute and lose their "..", addresses with a scheme pass unchanged, a
    // folder is accepted like a file, and "--no-stdin" adds no target.
    const auto options = parseOpenOptions({"clips/../a.mp4", "https://example.com/v?x=1",
                                           "mirl://weblink?url=x", "--no-stdin", "clips"});
    EXPECT_EQ(options.targets,
              (std::vector<std::string>{(folder_ / "a.mp4").string(), "https://example.com/v?x=1",
                                        "mirl://weblink?url=x", (folder_ / "clips").string()}));
    EXPECT_EQ(errorText([] { parseOpenOptions({"missing file.mp4"}); }),
              "Input file does not exist: " + (folder_ / "missing file.mp4").string());
    const char* home = std::getenv("HOME");
    // Stops the test when HOME is unset, since building a path from a null pointer is undefined.
    ASSERT_NE(home, nullptr);
    // "." vanishes and "y/.." cancels out, leaving "x/z" under the home folder.
    EXPECT_EQ(normalizedFileURL("~/x/./y/../z"), fs::path(home).lexically_normal() / "x/z");
    EXPECT_EQ(normalizedFileURL("/a/b/"), "/a/b");
}

TEST_F(OpenOptionsTest, OptionsAndRefusals) {
    // No "MirlPlay" exists in the test folder, so parsing only makes the path absolute;
    // openProcessArguments is what refuses a missing one.
    const auto options = parseOpenOptions({"--app", "MirlPlay", "--keep-running", "-w"});
    EXPECT_EQ(options.appPath, (folder_ / "MirlPlay").string());
    EXPECT_TRUE(options.wait);
    EXPECT_TRUE(options.separateWindows);
    // The path must be the next argument; the joined "--app=" form is an unknown option.
    EXPECT_EQ(errorText([] { parseOpenOptions({"--app"}); }), "--app requires a path.");
    EXPECT_EQ(errorText([] { parseOpenOptions({"--app=/x/MirlPlay"}); }),
              "Unknown option: --app=/x/MirlPlay");
    EXPECT_EQ(errorText([] { parseOpenOptions({"--stdin"}); }),
              "Piped media playback is not supported by mirl-cli. Open a file or URL instead.");
    EXPECT_EQ(errorText([] { parseOpenOptions({"--music-mode"}); }),
              "--music-mode is not supported by mirl-cli.");
    EXPECT_EQ(errorText([] { parseOpenOptions({"-"}); }), "Unknown option: -");
    EXPECT_EQ(errorText([] { parseOpenOptions({"--HELP"}); }), "Unknown option: --HELP");
    EXPECT_EQ(errorText([] { parseOpenOptions({"--wait", "-h"}); }), "<help>");
}

TEST_F(OpenOptionsTest, LauncherArguments) {
    OpenOptions options;
    // An empty media file is enough here, because the path only has to exist.
    options.appPath = (folder_ / "a.mp4").string();
    options.wait = true;
    options.separateWindows = true;
    // The flags come first, then "-a" with its path, then the targets in the order given.
    EXPECT_EQ(openProcessArguments(options, {"t1", "t2"}),
              (std::vector<std::string>{"-W", "-n", "-a", options.appPath.value(), "t1", "t2"}));
    options.appPath = (folder_ / "nothing").string();
    EXPECT_EQ(errorText([&] { openProcessArguments(options, {}); }),
              "MirlPlay does not exist at: " + (folder_ / "nothing").string());
}

TEST(ProgressPrinterTest, PrintsEveryTwoPointsAndAlwaysAtTheEnd) {
    std::FILE* sink = std::tmpfile();
    {
        // The inner block destroys the printer before drained() closes the stream it writes to.
        ProgressPrinter printer(sink, true);
        // After 1 is printed, 2 is only one point on and is skipped, and so is 51 after 50. 100 is
        // one point after 99 but is printed as the end.
        for (std::uint64_t percent : {0, 1, 2, 3, 50, 51, 99, 100}) printer.update({percent, 100});
    }
    EXPECT_EQ(drained(sink),
              "\r1%  1 byte / 100 bytes\r3%  3 bytes / 100 bytes\r50%  50 bytes / 100 bytes"
              "\r99%  99 bytes / 100 bytes\r100%  100 bytes / 100 bytes\n");
}

// Work that stops part way leaves its line ended for the message after it;
// off a terminal nothing is printed at all.
TEST(ProgressPrinterTest, AnUnfinishedLineIsEndedAndNothingShowsOffATerminal) {
    std::FILE* sink = std::tmpfile();
    { ProgressPrinter(sink, true).update({47, 100}); }
    // The newline comes from destroying the printer at 47%. In the test above, which reached 100%,
    // there is still just one.
    EXPECT_EQ(drained(sink), "\r47%  47 bytes / 100 bytes\n");
    std::FILE* hidden = std::tmpfile();
    {
        ProgressPrinter printer(hidden, false);
        // Even the final 100 prints nothing when the printer was made with false.
        for (std::uint64_t percent : {10, 47, 100}) printer.update({percent, 100});
    }
    EXPECT_EQ(drained(hidden), "");
}

TEST(ProgressPrinterTest, ByteCountsCarryUnits) {
    EXPECT_EQ(ProgressPrinter::formattedByteCount(0), "Zero KB");
    EXPECT_EQ(ProgressPrinter::formattedByteCount(999), "999 bytes");
    EXPECT_EQ(ProgressPrinter::formattedByteCount(1000), "1 KB");
    // Units are powers of 1000 and are chosen after rounding: 999499 rounds down to 999 KB, but
    // 999999 would round to 1000 KB and so becomes 1 MB.
    EXPECT_EQ(ProgressPrinter::formattedByteCount(999499), "999 KB");
    EXPECT_EQ(ProgressPrinter::formattedByteCount(999999), "1 MB");
    // 2.62144 MB keeps one decimal, while 1.0737 GB below keeps two.
    EXPECT_EQ(ProgressPrinter::formattedByteCount(2621440), "2.6 MB");
    EXPECT_EQ(ProgressPrinter::formattedByteCount(1073741824), "1.07 GB");
    // The largest unsigned value is about 18.4 EB; the result shows the count capped at the
    // largest signed 64-bit value, about 9.22 EB.
    EXPECT_EQ(ProgressPrinter::formattedByteCount(~0ull), "9.22 EB");
}

}  // namespace
}  // namespace mirl::cli
