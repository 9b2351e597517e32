// mirl-cli as users run it: a real child process, its standard streams and
// exit status, and the files it leaves.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pty.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "cli/cli_test_support.h"
#include "cli/mirl_cli.h"

namespace mirl::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ProcessResult;
using testing::runProcess;

// The password cli() sends unless told otherwise. Without its line break it has 21 bytes, above
// the minimum of 12 that PasswordProblems checks.
const std::string secret = "correct horse battery\n";

// A folder is listed in no fixed order, so the names are sorted for ElementsAre. Hidden files are
// included, which lets the tests notice a temporary file left behind.
std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as an empty string, not as an error; records() relies on that
// while it waits for a file that does not exist yet.
std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives a test a folder of its own and runs the tool with that folder as its working folder, so
// relative names in the arguments and default output names land there.
class CliProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test name together keep suites that run at the same time out of
        // each other's folders.
        folder_ = fs::temp_directory_path() /
                  ("mirl-cli-" + std::to_string(::getpid()) + "-" + info->name());
        // Process ids are reused, so a folder left by an ended run may already have this name.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path writeRandom(const std::string& name, std::size_t size) {
        std::string bytes(size, '\0');
        // The fixed seed gives the same bytes on every run. It also means that two files of equal
        // size have equal contents, so they cannot be told apart by their bytes.
        std::mt19937 generator(11);
        for (auto& c : bytes) c = static_cast<char>(generator());
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a child process reads it.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return folder_ / name;
    }
    // The password is written even for commands that do not read it; runProcess copes with the
    // broken pipe. Pass nullptr to give the child /dev/null, or a pointer to an empty string for a
    // pipe that ends at once.
    ProcessResult cli(const std::vector<std::string>& arguments, const std::string* input = &secret,
                      const std::function<void(pid_t, const std::string&)>& onError = {},
                      bool errorOnTerminal = false, bool withoutTerminal = false) {
        return runProcess(testing::cliPath(), arguments, input, onError, folder_.string(),
                          errorOnTerminal, withoutTerminal);
    }

    fs::path folder_;
};

TEST_F(CliProcessTest, HelpTextForEveryCaseOfTheWord) {
    // dispatch lowercases the first word before comparing, so "-H" works here although
    // parseCryptoOptions knows only "-h".
    for (const char* word : {"--help", "help", "HELP", "-H", "--Help"}) {
        const auto result = cli({word});
        EXPECT_EQ(result.status, 0) << word;
        EXPECT_EQ(result.out, std::string(helpText()) + "\n") << word;
        EXPECT_EQ(result.err, "");
    }
    // This request is found by parseCryptoOptions, after the command word, and reaches the same
    // text by throwing HelpRequested.
    EXPECT_EQ(cli({"encrypt", "-h"}).out, std::string(helpText()) + "\n");
    EXPECT_THAT(std::string(helpText()),
                HasSubstr("  --app <path>        Use a specific MirlPlay executable.\n"));
    EXPECT_THAT(std::string(helpText()),
                HasSubstr("  --separate-windows  Ask for a new app instance per target.\n"));
}

TEST_F(CliProcessTest, EncryptThenDecryptRestoresTheBytes) {
    // 2,621,440 bytes are two and a half times 1,048,576, so the progress below moves in three
    // steps, the last one shorter.
    writeRandom("movie.mp4", 2621440);
    // Progress shows on a terminal; written to a pipe or a file it would be
    // one long line of carriage returns.
    const auto encrypted = cli({"encrypt", "--password-stdin", "movie.mp4"}, &secret, {}, true);
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    EXPECT_EQ(encrypted.out, (folder_ / "movie.mp4.mirl").string() + "\n");
    // 1,048,576 of 2,621,440 is 40% and 2,097,152 is 80%. The sizes count a megabyte as 1,000,000
    // bytes, hence 1, 2.1 and 2.6 MB.
    EXPECT_EQ(encrypted.err, "\r40%  1 MB / 2.6 MB\r80%  2.1 MB / 2.6 MB\r100%  2.6 MB / 2.6 MB\n");
    // The file grows by 128 bytes in total and by 16 for each of the three steps: 2,621,616 bytes.
    // The empty file in a later test shows the 128 alone.
    EXPECT_EQ(fs::file_size(folder_ / "movie.mp4.mirl"), 128u + 2621440 + 48);
    // The length is given because the eighth byte is zero; built from the literal alone, the
    // string would stop after seven.
    EXPECT_EQ(contents(folder_ / "movie.mp4.mirl").substr(0, 8), std::string("MIRLENC\0", 8));

    const auto decrypted = cli({"decrypt", "--password-stdin", "-o", "copy.mp4", "movie.mp4.mirl"});
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    // Standard error is a pipe in this run, so no progress is expected on it.
    EXPECT_EQ(decrypted.err, "");
    EXPECT_EQ(decrypted.out, (folder_ / "copy.mp4").string() + "\n");
    EXPECT_EQ(contents(folder_ / "copy.mp4"), contents(folder_ / "movie.mp4"));

    // The default name, and the refusal to replace without --force.
    fs::rename(folder_ / "movie.mp4", folder_ / "original.mp4");
    // The rename has freed the default name, so this run can write it without --force. "recover"
    // takes the same branch as "decrypt".
    ASSERT_EQ(cli({"recover", "--password-stdin", "movie.mp4.mirl"}).status, 0);
    EXPECT_EQ(contents(folder_ / "movie.mp4"), contents(folder_ / "original.mp4"));
    const auto again = cli({"decrypt", "--password-stdin", "movie.mp4.mirl"});
    EXPECT_EQ(again.status, 1);
    EXPECT_THAT(again.err, ::testing::EndsWith("error: The output file already exists.\n"));
    EXPECT_EQ(cli({"decrypt", "--password-stdin", "--force", "movie.mp4.mirl"}).status, 0);
    // The copy, the restored file, the container and the renamed original are the whole list, so
    // the refused run left no partial file either.
    EXPECT_THAT(entries(folder_),
                ElementsAre("copy.mp4", "movie.mp4", "movie.mp4.mirl", "original.mp4"));
}

// One row per command word and option of encrypt and decrypt: each run's
// file is written where the row says, and only there.
TEST_F(CliProcessTest, EveryCryptoCommandAndOptionActs) {
    writeRandom("movie.mp4", 3000);
    const std::string original = contents(folder_ / "movie.mp4");
    struct Row {
        std::vector<std::string> arguments;
        // Relative to the test folder; the tool prints the absolute form.
        std::string written;  // what the tool prints and leaves
        bool plain;           // the written file holds the original bytes
    };
    // The order matters, as the rows share one folder. The encrypt rows make a.mirl and b.MIRL,
    // which the decrypt rows read, and both --force rows name an output that an earlier row has
    // written.
    const std::vector<Row> rows = {
        {{"encrypt", "--password-stdin", "movie.mp4"}, "movie.mp4.mirl", false},
        {{"ENCRYPT", "--password-stdin", "-o", "a.mirl", "movie.mp4"}, "a.mirl", false},
        {{"encrypt", "--password-stdin", "--output", "b.MIRL", "movie.mp4"}, "b.MIRL", false},
        {{"encrypt", "--password-stdin", "--force", "-o", "a.mirl", "movie.mp4"}, "a.mirl", false},
        {{"decrypt", "--password-stdin", "-o", "c.mp4", "a.mirl"}, "c.mp4", true},
        {{"recover", "--password-stdin", "--output", "d.mp4", "b.MIRL"}, "d.mp4", true},
        {{"decrypt", "--password-stdin", "--force", "-o", "d.mp4", "a.mirl"}, "d.mp4", true},
    };
    for (const Row& row : rows) {
        const auto result = cli(row.arguments);
        EXPECT_EQ(result.status, 0) << row.arguments[0] << " " << row.written << result.err;
        EXPECT_EQ(result.out, (folder_ / row.written).string() + "\n");
        const std::string bytes = contents(folder_ / row.written);
        if (row.plain) {
            EXPECT_EQ(bytes, original) << row.written;
        } else {
            // Encrypted bytes are not compared with a fixed result; the leading marker shows that
            // a container was written, and the decrypt rows show that it opens.
            EXPECT_EQ(bytes.substr(0, 8), std::string("MIRLENC\0", 8)) << row.written;
        }
    }
    // Without --force an existing output stays as it was.
    const auto kept = cli({"encrypt", "--password-stdin", "-o", "a.mirl", "movie.mp4"});
    EXPECT_EQ(kept.status, 1);
    EXPECT_THAT(entries(folder_),
                ElementsAre("a.mirl", "b.MIRL", "c.mp4", "d.mp4", "movie.mp4", "movie.mp4.mirl"));
}

TEST_F(CliProcessTest, RefusalsComeBeforeAnyPasswordOrFile) {
    writeRandom("movie.mp4", 1000);
    // Random bytes, longer than the 128 bytes of an empty container, so the refusal is about the
    // content and not about a file that is too short.
    writeRandom("notes.txt", 4096);
    struct Row {
        std::vector<std::string> arguments;
        std::string message;
    };
    // The "gone.mp4" row asks for a password from an empty input. Its message is about the file,
    // which shows that the file is checked first.
    const std::vector<Row> rows = {
        {{"encrypt"}, "A file path is required."},
        {{"encrypt", "--password-stdin", "gone.mp4"},
         "Input file does not exist: " + (folder_ / "gone.mp4").string()},
        {{"encrypt", "-o", "out.mp4", "movie.mp4"},
         "Encrypted output must use the .mirl extension so MirlPlay can open it: " +
             (folder_ / "out.mp4").string()},
        {{"encrypt", "-o", "out.mirl.bak", "movie.mp4"},
         "Encrypted output must use the .mirl extension so MirlPlay can open it: " +
             (folder_ / "out.mirl.bak").string()},
        {{"decrypt", "notes.txt"}, "The file is not a Mirl encrypted media file."},
        {{"encrypt", "movie.mp4", "-o"}, "-o requires a path."},
        {{"decrypt", "--output"}, "--output requires a path."},
        {{"open", "--app=/x/MirlPlay"}, "Unknown option: --app=/x/MirlPlay"},
        {{"launch", "gone.mp4"}, "Input file does not exist: " + (folder_ / "gone.mp4").string()},
    };
    for (const Row& row : rows) {
        // With /dev/null as input no password is available, so a row that reached the reading of
        // one would end with a different message.
        const auto result = cli(row.arguments, nullptr);
        EXPECT_EQ(result.status, 1) << row.arguments[0];
        EXPECT_EQ(result.err, "error: " + row.message + "\n");
        EXPECT_EQ(result.out, "");
    }
    // Neither output named in the rows was created.
    EXPECT_THAT(entries(folder_), ElementsAre("movie.mp4", "notes.txt"));
}

TEST_F(CliProcessTest, PasswordProblems) {
    writeRandom("movie.mp4", 1000);
    const std::string empty;
    // The pointer is set but the string is empty, so runProcess writes nothing and closes the
    // pipe: the tool meets the end of input before a line.
    EXPECT_EQ(cli({"encrypt", "--password-stdin", "movie.mp4"}, &empty).err,
              "error: Could not read a password.\n");
    // Eleven bytes and a line break. Were the break counted, the password would have twelve bytes
    // and pass.
    const std::string shortOne = "elevenbytes\n";
    const auto refused = cli({"encrypt", "--password-stdin", "movie.mp4"}, &shortOne);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "error: Use a password containing at least 12 UTF-8 bytes.\n");
    // An empty line is a password too (and too short).
    const std::string newline = "\n";
    EXPECT_EQ(cli({"encrypt", "--password-stdin", "movie.mp4"}, &newline).err,
              "error: Use a password containing at least 12 UTF-8 bytes.\n");
    ASSERT_EQ(cli({"encrypt", "--password-stdin", "movie.mp4"}).status, 0);
    // Seventeen bytes, long enough for the length rule, so the refusal below comes from the file
    // and not from the password's size.
    const std::string wrong = "not the right one\n";
    const auto wrongResult =
        cli({"decrypt", "--password-stdin", "-o", "x.mp4", "movie.mp4.mirl"}, &wrong);
    EXPECT_EQ(wrongResult.status, 1);
    EXPECT_EQ(wrongResult.err,
              "error: The password is incorrect or the encrypted file is damaged.\n");
    // The failed decryption left no x.mp4, neither whole nor in part.
    EXPECT_THAT(entries(folder_), ElementsAre("movie.mp4", "movie.mp4.mirl"));
}

TEST_F(CliProcessTest, FileSystemErrorsNameTheFileTheUserGave) {
    writeRandom("movie.mp4", 1000);
    const auto result = cli({"encrypt", "--password-stdin", "-o", "missing/out.mirl", "movie.mp4"});
    EXPECT_EQ(result.status, 1);
    // The system's message comes first and the path second; messageOf turns the text of a
    // system_error round this way.
    EXPECT_EQ(result.err, "error: No such file or directory: " +
                              (folder_ / "missing/out.mirl").string() + "\n");
    fs::create_directory(folder_ / "folder");
    // A folder exists, so it passes the check on the input path and is refused later, when the
    // container call uses it as a file.
    EXPECT_EQ(cli({"encrypt", "--password-stdin", "-o", "f.mirl", "folder"}).err,
              "error: Is a directory: " + (folder_ / "folder").string() + "\n");
    EXPECT_THAT(entries(folder_), ElementsAre("folder", "movie.mp4"));
}

TEST_F(CliProcessTest, EmptyInputReportsCompletionAtOnce) {
    std::ofstream(folder_ / "empty.mov").close();
    const auto result = cli({"encrypt", "--password-stdin", "empty.mov"}, &secret, {}, true);
    ASSERT_EQ(result.status, 0);
    // With nothing to encrypt there is still one report, and it reads 100% instead of dividing by
    // zero.
    EXPECT_EQ(result.err, "\r100%  Zero KB / Zero KB\n");
    // No data step, so none of the 16-byte additions: just the fixed 128 bytes.
    EXPECT_EQ(fs::file_size(folder_ / "empty.mov.mirl"), 128u);
}

// A line shorter than the one before ("4.2 MB" then "5 MB") leaves none of
// the longer one's characters standing.
TEST_F(CliProcessTest, AShorterProgressLineCoversTheLongerOne) {
    // Four steps of 1,048,576 bytes and a last one of 805,696. The percentages are cut, not
    // rounded: 4,194,304 of 5,000,000 is 83.9% and shows as 83%.
    writeRandom("clip.mp4", 5000000);
    const auto result = cli({"encrypt", "--password-stdin", "clip.mp4"}, &secret, {}, true);
    ASSERT_EQ(result.status, 0) << result.err;
    // "83%  4.2 MB / 5 MB" has 18 characters and "100%  5 MB / 5 MB" has 17, so one space follows
    // the last line to cover the final "B".
    EXPECT_EQ(result.err,
              "\r20%  1 MB / 5 MB\r41%  2.1 MB / 5 MB\r62%  3.1 MB / 5 MB"
              "\r83%  4.2 MB / 5 MB\r100%  5 MB / 5 MB \n");
}

// Under setsid, cron or a service there is no terminal to prompt on: the
// prompt never falls back to standard input, piped or not, and says how to
// give the password instead.
TEST_F(CliProcessTest, WithoutATerminalThePromptNamesPasswordStdin) {
    writeRandom("movie.mp4", 1000);
    // A real container is needed, since decrypt reads the header before it asks for the password
    // and would otherwise stop there.
    ASSERT_EQ(cli({"encrypt", "--password-stdin", "-o", "sealed.mirl", "movie.mp4"}).status, 0);
    const std::string message =
        "error: No terminal to ask for the password on. Use --password-stdin to read it from "
        "redirected or piped input.\n";
    for (const std::string command : {"encrypt", "decrypt"}) {
        const std::vector<std::string> arguments =
            command == "encrypt" ? std::vector<std::string>{"encrypt", "movie.mp4"}
                                 : std::vector<std::string>{"decrypt", "sealed.mirl"};
        // The cast gives both elements of the list one type, which a bare nullptr would not. The
        // second input is a valid password, so the refusal shows that the prompt does not quietly
        // take it.
        for (const std::string* input : {static_cast<const std::string*>(nullptr), &secret}) {
            const auto result = cli(arguments, input, {}, false, true);
            EXPECT_EQ(result.status, 1) << command;
            EXPECT_EQ(result.err, message) << command << (input ? " piped" : " /dev/null");
            EXPECT_EQ(result.out, "");
        }
    }
    EXPECT_THAT(entries(folder_), ElementsAre("movie.mp4", "sealed.mirl"));
}

// Interrupting a long encryption: the first signal wins, the process ends
// with 128 + signal and leaves neither output nor temporary file.
TEST_F(CliProcessTest, SignalsInterruptCleanly) {
    const fs::path big = folder_ / "big.mp4";
    {
        std::ofstream(big).close();
        fs::resize_file(big, 400ull << 20);  // sparse: costs no disk
    }
    struct Row {
        std::vector<int> signals;
        int status;
        std::string message;
    };
    // The last row sends two signals in a row and expects the status and message of the first. The
    // others cover the four signals the monitor watches, with 128 added: SIGHUP is 1 and gives
    // 129.
    for (const Row& row : {Row{{SIGINT}, 130, "Operation interrupted by signal 2."},
                           Row{{SIGTERM}, 143, "Operation interrupted by signal 15."},
                           Row{{SIGHUP}, 129, "Operation interrupted by signal 1."},
                           Row{{SIGQUIT}, 131, "Operation interrupted by signal 3."},
                           Row{{SIGINT, SIGTERM}, 130, "Operation interrupted by signal 2."}}) {
        bool sent = false;
        const auto result = cli(
            {"encrypt", "--password-stdin", "big.mp4"}, &secret,
            [&](pid_t child, const std::string& err) {
                // The callback runs whenever standard error grows. The first percentage shows that
                // the container call is running and so that the monitor already holds the signals;
                // the flag sends them just once.
                if (sent || err.find('%') == std::string::npos) return;
                sent = true;
                for (int signal : row.signals) ::kill(child, signal);
            },
            true);
        EXPECT_TRUE(sent);
        // runProcess reports 128 + signal for a child killed by the signal too, so the number
        // alone does not prove an orderly end. The message checked below does.
        EXPECT_EQ(result.status, row.status) << result.err;
        // The message starts a line of its own after the progress.
        EXPECT_THAT(result.err, ::testing::StartsWith("\r"));
        EXPECT_THAT(result.err, ::testing::EndsWith(" MB\nerror: " + row.message + "\n"));
        // The path is printed only after the container call returns, so an interrupted run prints
        // none.
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(entries(folder_), ElementsAre("big.mp4"));
    }
}

// A closed terminal or a kill in the middle of an encryption: the output was
// a fully reserved file as large as the input, and none of it may stay
// behind, not even under a hidden name. The kill comes once the first chunks
// are written (the first progress line); the input is large enough that the
// rest takes far longer than the kill needs to arrive, and small enough that
// its reserved output costs little on a disk that parallel suites share.
TEST_F(CliProcessTest, InterruptedLargeEncryptionLeavesNoFileAtAll) {
    // 268,435,456 bytes, so the output takes a little over 256 MiB; the space check asks for twice
    // the input.
    constexpr std::uintmax_t inputSize = 256ull << 20;
    const fs::path big = folder_ / "big.mp4";
    {
        std::ofstream(big).close();
        fs::resize_file(big, inputSize);  // sparse: reads as zeros, costs no disk
    }
    // The output reserves its whole size up front.
    if (fs::space(folder_).available < 2 * inputSize)
        GTEST_SKIP() << "needs 512 MiB free in " << folder_ << " for the reserved output";
    // The output gets a folder of its own, so whatever is found there came from the interrupted
    // run.
    fs::create_directory(folder_ / "out");
    struct Row {
        int signal;
        int status;
    };
    // SIGKILL cannot be blocked or handled, so the tool gets no chance to tidy up. For the folder
    // to be empty then, the unfinished output must have no name in it while it is being written.
    for (const Row& row : {Row{SIGHUP, 129}, Row{SIGKILL, 128 + SIGKILL}, Row{SIGQUIT, 131}}) {
        bool sent = false;
        const auto result = cli(
            {"encrypt", "--password-stdin", "-o", "out/big.mp4.mirl", "big.mp4"}, &secret,
            [&](pid_t child, const std::string& err) {
                // Waiting for the first percentage makes the signal land while the output is being
                // written, not before it is opened.
                if (sent || err.find('%') == std::string::npos) return;
                sent = true;
                ::kill(child, row.signal);
            },
            true);
        EXPECT_TRUE(sent) << row.signal;
        EXPECT_EQ(result.status, row.status) << result.err;
        // A killed process prints nothing more, so the message is expected from the other two
        // signals only.
        if (row.signal != SIGKILL) {
            EXPECT_THAT(result.err, ::testing::EndsWith("error: Operation interrupted by signal " +
                                                        std::to_string(row.signal) + ".\n"));
        }
        EXPECT_THAT(entries(folder_ / "out"), ::testing::IsEmpty()) << row.signal;
    }
    EXPECT_THAT(entries(folder_), ElementsAre("big.mp4", "out"));
}

// The hidden prompt reads from the controlling terminal.
class TerminalSession {
  public:
    explicit TerminalSession(const std::vector<std::string>& arguments, const fs::path& folder) {
        // forkpty puts the child in a new session with the new terminal as its controlling
        // terminal and its three standard streams. The test keeps the master side, where it reads
        // the screen and types.
        child_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (child_ == 0) {
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            std::vector<char*> argv{const_cast<char*>(testing::cliPath().c_str())};
            static std::string program = testing::cliPath();
            argv[0] = program.data();
            for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~TerminalSession() {
        // wait() may have closed the terminal already and then leaves -1 here, so the descriptor
        // is not closed twice.
        if (master_ >= 0) ::close(master_);
    }
    // Reads until `text` appears (or the terminal closes); returns all read.
    std::string waitFor(const std::string& text) {
        // The search covers everything read since the start, not just new output. Text that has
        // appeared before returns at once, and an empty text is found in any string, so
        // waitFor("") hands back the screen so far without reading.
        while (seen_.find(text) == std::string::npos) {
            pollfd fd{master_, POLLIN, 0};
            // The ten seconds apply to one silence, not to the whole wait: output that keeps
            // coming starts the time again.
            if (::poll(&fd, 1, 10000) <= 0) break;
            char buffer[1024];
            const ssize_t got = ::read(master_, buffer, sizeof buffer);
            // On Linux, reading the master fails once the child's side is closed, so the end of
            // the program arrives here as an error and not as an end of file.
            if (got <= 0) break;
            seen_.append(buffer, static_cast<std::size_t>(got));
        }
        return seen_;
    }
    void type(const std::string& text) {
        // The text must bring its own "\n", which acts as the Enter key; without it the terminal
        // would not hand the line to the tool.
        [[maybe_unused]] ssize_t written = ::write(master_, text.data(), text.size());
    }
    int wait() {
        // A text the tool does not print, so this reads on until the terminal closes or stays
        // silent for ten seconds. The last messages are thereby kept for a later waitFor("").
        waitFor("\x04never");
        int status = 0;
        // Zero means the child has not ended yet. One that is just finishing can also arrive here;
        // the second waitpid, which blocks, still collects its status.
        if (::waitpid(child_, &status, WNOHANG) == 0) {
            // Still waiting for input: hanging up ends it, and the test fails
            // instead of waiting for ever.
            ::close(master_);
            master_ = -1;
            ::waitpid(child_, &status, 0);
        }
        // A child ended by a signal gives -1, which equals neither 0 nor 1, the statuses the tests
        // expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    // The test's side of the terminal, or -1 once closed.
    int master_ = -1;
    pid_t child_ = -1;
    // Everything the terminal has shown in this session; it is added to and not cleared.
    std::string seen_;
};

TEST_F(CliProcessTest, TerminalPromptConfirmsAndHidesThePassword) {
    writeRandom("movie.mp4", 5000);
    {
        TerminalSession session({"encrypt", "movie.mp4"}, folder_);
        // Waiting for a prompt before typing ties each answer to its own question. The second
        // prompt writes "password" with a small letter, so the two texts cannot be mistaken for
        // each other.
        session.waitFor("Password: ");
        session.type("first password here\n");
        session.waitFor("Confirm password: ");
        session.type("second password here\n");
        EXPECT_EQ(session.wait(), 1);
        const std::string screen = session.waitFor("");
        EXPECT_THAT(screen, HasSubstr("error: Passwords do not match."));
        // A terminal echoes typed text unless told not to, so the password missing from the screen
        // shows that the echo was off.
        EXPECT_THAT(screen, ::testing::Not(HasSubstr("first password here")));
    }
    // The mismatch is found before the container call starts, so there is no output to remove.
    EXPECT_THAT(entries(folder_), ElementsAre("movie.mp4"));
    {
        TerminalSession session({"encrypt", "movie.mp4"}, folder_);
        session.waitFor("Password: ");
        session.type("same password here\n");
        session.waitFor("Confirm password: ");
        session.type("same password here\n");
        EXPECT_EQ(session.wait(), 0);
    }
    {
        // Decryption asks once; were there a second prompt, the session would get no answer and
        // wait() would not return 0.
        TerminalSession session({"decrypt", "-o", "back.mp4", "movie.mp4.mirl"}, folder_);
        session.waitFor("Password: ");
        session.type("same password here\n");
        EXPECT_EQ(session.wait(), 0);
    }
    EXPECT_EQ(contents(folder_ / "back.mp4"), contents(folder_ / "movie.mp4"));
    {
        // The output of the earlier session exists by now, but the password source is checked
        // before the container call looks at it, so the message is about the terminal.
        TerminalSession session({"encrypt", "--password-stdin", "movie.mp4"}, folder_);
        EXPECT_EQ(session.wait(), 1);
        EXPECT_THAT(session.waitFor(""), HasSubstr("error: --password-stdin requires redirected or "
                                                   "piped input. Omit it to use the hidden "
                                                   "terminal prompt."));
    }
}

// The terminal keeps at most 4,095 bytes of a line and drops the rest: a
// password that long may have been cut and is refused, while one a byte
// shorter is taken whole, so the same password later given to
// --password-stdin opens the file.
TEST_F(CliProcessTest, TerminalPromptRefusesAPasswordItMayHaveCut) {
    writeRandom("movie.mp4", 5000);
    // One size on the limit and one beyond it. The terminal passes on 4,095 bytes in both cases,
    // so the tool cannot tell them apart and refuses both.
    for (const std::size_t size : {std::size_t{4095}, std::size_t{5000}}) {
        TerminalSession session({"encrypt", "movie.mp4"}, folder_);
        session.waitFor("Password: ");
        session.type(std::string(size, 'p') + "\n");
        // The refusal follows the first prompt, with no confirmation asked: two passwords cut
        // alike would match and hide the loss.
        EXPECT_EQ(session.wait(), 1) << size;
        EXPECT_THAT(session.waitFor(""),
                    HasSubstr("error: The password is longer than the terminal prompt can read (at "
                              "most 4094 bytes). Use --password-stdin for a longer password."))
            << size;
    }
    EXPECT_THAT(entries(folder_), ElementsAre("movie.mp4"));
    // The longest password the prompt accepts, one byte under the limit.
    const std::string longest(4094, 'q');
    {
        TerminalSession session({"encrypt", "movie.mp4"}, folder_);
        session.waitFor("Password: ");
        session.type(longest + "\n");
        session.waitFor("Confirm password: ");
        session.type(longest + "\n");
        EXPECT_EQ(session.wait(), 0);
    }
    // Standard input has no such line limit, so the whole password arrives this way. If the prompt
    // had lost a byte, this decryption would fail.
    const std::string piped = longest + "\n";
    const auto opened =
        cli({"decrypt", "--password-stdin", "-o", "back.mp4", "movie.mp4.mirl"}, &piped);
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_EQ(contents(folder_ / "back.mp4"), contents(folder_ / "movie.mp4"));
}

// The open commands, against a stand-in MirlPlay beside a copy of the tool.
class CliOpenTest : public CliProcessTest {
  protected:
    void SetUp() override {
        // Must run first: it empties and creates the folder that the rest is put into.
        CliProcessTest::SetUp();
        fs::create_directories(folder_ / "bin");
        // The tool is started from this copy, so the MirlPlay it finds beside itself is the script
        // written next and not a built application.
        fs::copy_file(testing::cliPath(), tool());
        // The script appends one line per start: its arguments, each followed by "|", then "new="
        // and the value of MIRL_NEW_INSTANCE. A start with two files gives "a|b|new=", and two
        // starts give two lines.
        std::ofstream(folder_ / "bin/MirlPlay")
            << "#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\"; done >> '" << record().string()
            << "'\necho \"new=$MIRL_NEW_INSTANCE\" >> '" << record().string() << "'\n";
        // A file made by ofstream is not executable, and the script could not be started without
        // this.
        fs::permissions(folder_ / "bin/MirlPlay", fs::perms::owner_all);
        // The script does not open the files; they only have to exist to pass the tool's check on
        // its targets.
        writeRandom("a.mp4", 10);
        writeRandom("b.mp4", 10);
    }
    fs::path tool() const { return folder_ / "bin/mirl-cli"; }
    fs::path record() const { return folder_ / "record"; }
    ProcessResult run(const std::vector<std::string>& arguments) {
        return runProcess(tool().string(), arguments, nullptr, {}, folder_.string());
    }
    // The stand-in writes its arguments and then, in a second write, the
    // rest of its line: only lines with their line break are complete.
    std::vector<std::string> records(std::size_t expected) {
        // Without --wait the tool may end before the application has written its line, so the
        // record is read again until enough lines are there or the time is up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<std::string> lines;
            std::string text = contents(record());
            // Moves complete lines out of the text. A rest without a line break stays unused and
            // is read afresh in the next round.
            for (std::size_t end; (end = text.find('\n')) != std::string::npos;) {
                lines.push_back(text.substr(0, end));
                text.erase(0, end + 1);
            }
            if (lines.size() >= expected) {
                // Instances started together write in no fixed order, so the lines are sorted
                // before they are compared.
                std::sort(lines.begin(), lines.end());
                return lines;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Out of time: the empty list matches none of the expected ones, so the comparison in the
        // test fails.
        return {};
    }
};

TEST_F(CliOpenTest, StartsTheBundledApplication) {
    // No arguments at all, which dispatch handles before it looks for a command word.
    const auto result = run({});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(records(1), ElementsAre("new="));
}

TEST_F(CliOpenTest, TargetsReachTheApplicationNormalised) {
    // The path loses its "bin/.." and becomes absolute, while the address is handed on as typed
    // instead of being joined to the working folder.
    const auto result = run({"bin/../a.mp4", "https://example.com/x.m3u8"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(records(1),
                ElementsAre((folder_ / "a.mp4").string() + "|https://example.com/x.m3u8|new="));
}

TEST_F(CliOpenTest, SeparateWindowsStartOneInstancePerTarget) {
    // "-w" stands for separate windows, not for waiting, so both options are needed here.
    ASSERT_EQ(run({"play", "--wait", "-w", "a.mp4", "b.mp4"}).status, 0);
    EXPECT_THAT(records(2), ElementsAre((folder_ / "a.mp4").string() + "|new=1",
                                        (folder_ / "b.mp4").string() + "|new=1"));
}

TEST_F(CliOpenTest, LaunchOpensNoTargetAndBadAppIsRefused) {
    // The file exists, so it passes the check and is then dropped: the application starts with no
    // argument.
    ASSERT_EQ(run({"launch", "--wait", "a.mp4"}).status, 0);
    EXPECT_THAT(records(1), ElementsAre("new="));
    const auto missing = run({"open", "--app", "nowhere/MirlPlay", "a.mp4"});
    EXPECT_EQ(missing.status, 1);
    // The path given to --app is made absolute against the working folder before it is reported.
    EXPECT_EQ(missing.err, "error: MirlPlay does not exist at: " +
                               (folder_ / "nowhere/MirlPlay").string() + "\n");
    // An existing file without execute permission: it gets past the check for a missing
    // application and fails only when it is started. Shells use 126 for the same case.
    std::ofstream(folder_ / "plain").close();
    const auto unusable = run({"--app", "plain", "a.mp4"});
    EXPECT_EQ(unusable.status, 1);
    EXPECT_EQ(unusable.err, "error: Could not launch MirlPlay (status 126).\n");
}

// One row per command word and option of the open commands, through the
// real tool and a stand-in MirlPlay that writes down how it was started.
TEST_F(CliOpenTest, EveryOpenCommandAndOptionReachesTheApplication) {
    const std::string a = (folder_ / "a.mp4").string();
    const std::string b = (folder_ / "b.mp4").string();
    struct Row {
        std::vector<std::string> arguments;
        std::vector<std::string> started;  // the stand-in's lines, sorted
    };
    // Rows without a command word go to the open command as a whole. "-w" sets the variable to 1
    // even for a single target, and "--no-stdin" is accepted without changing how the application
    // starts.
    const std::vector<Row> rows = {
        {{}, {"new="}},
        {{"a.mp4"}, {a + "|new="}},
        {{"open", "a.mp4", "b.mp4"}, {a + "|" + b + "|new="}},
        {{"OPEN", "a.mp4"}, {a + "|new="}},
        {{"play", "a.mp4"}, {a + "|new="}},
        {{"launch", "a.mp4"}, {"new="}},
        {{"https://example.com/x.m3u8"}, {"https://example.com/x.m3u8|new="}},
        {{"--separate-windows", "a.mp4"}, {a + "|new=1"}},
        {{"-w", "a.mp4", "b.mp4"}, {a + "|new=1", b + "|new=1"}},
        {{"--no-stdin", "a.mp4"}, {a + "|new="}},
        {{"--app", "bin/MirlPlay", "a.mp4"}, {a + "|new="}},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message. The first row has no arguments, so its first element
        // could not be used for this.
        std::string name;
        for (const auto& argument : row.arguments) name += argument + " ";
        // The script appends, so a line from the row before would be counted for this one.
        fs::remove(record());
        const auto result = run(row.arguments);
        EXPECT_EQ(result.status, 0) << name << result.err;
        EXPECT_EQ(result.out, "") << name;
        EXPECT_EQ(records(row.started.size()), row.started) << name;
    }
    // Waiting: the application has ended by the time the tool does.
    for (const char* wait : {"--wait", "--keep-running"}) {
        // Started afresh, since the next check compares the whole file and not a number of lines.
        fs::remove(record());
        ASSERT_EQ(run({wait, "a.mp4"}).status, 0) << wait;
        // Read directly, without the repeated attempts of records(): the line must be complete
        // when the tool returns, which is what waiting means.
        EXPECT_EQ(contents(record()), a + "|new=\n") << wait;
    }
    // Another application, given with --app.
    fs::create_directories(folder_ / "other");
    // This script begins its line with "other", so the record shows which of the two applications
    // was started.
    std::ofstream(folder_ / "other/MirlPlay")
        << "#!/bin/sh\necho other \"$@\" >> '" << record().string() << "'\n";
    fs::permissions(folder_ / "other/MirlPlay", fs::perms::owner_all);
    fs::remove(record());
    ASSERT_EQ(run({"--wait", "--app", "other/MirlPlay", "a.mp4"}).status, 0);
    EXPECT_EQ(contents(record()), "other " + a + "\n");
    // Options refused before anything starts.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--stdin"},
         "Piped media playback is not supported by mirl-cli. Open a file or URL instead."},
        {{"play", "-"}, "Unknown option: -"},
        {{"--music-mode", "a.mp4"}, "--music-mode is not supported by mirl-cli."},
        {{"--app"}, "--app requires a path."},
    };
    // Cleared so that the last check means something: the file reappears only if a script runs.
    fs::remove(record());
    for (const auto& [arguments, message] : refused) {
        const auto result = run(arguments);
        EXPECT_EQ(result.status, 1) << arguments.front();
        // The messages are compared whole, so an option refused for another reason would be
        // noticed.
        EXPECT_EQ(result.err, "error: " + message + "\n");
    }
    EXPECT_FALSE(fs::exists(record()));
}

}  // namespace
}  // namespace mirl::cli
