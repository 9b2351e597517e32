#include "cli/password.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "cli/cli_error.h"
#include "cli/password_prompt.h"

namespace mirl::cli {
namespace {

// The block a password lives in is the only copy: moving it on (out of the
// prompt, into the command) hands that block over, and growing past it
// leaves the content intact.
TEST(PasswordTest, MovesHandOverTheOneCopy) {
    Password password;
    password.append("correct horse");
    const char* storage = password.text().data();
    Password moved = std::move(password);
    EXPECT_EQ(moved.text().data(), storage);
    EXPECT_EQ(moved.text(), "correct horse");
    EXPECT_TRUE(password.empty());  // NOLINT(bugprone-use-after-move)

    const std::string longer(5000, 'p');
    moved.append(longer);
    EXPECT_EQ(moved.text(), "correct horse" + longer);
    moved.removeLast();
    EXPECT_EQ(moved.text().size(), 13 + longer.size() - 1);
    moved.wipe();
    EXPECT_TRUE(moved.empty());
}

// Standard input: one line, its terminator dropped, whatever its length, and
// nothing after it taken from a shared input.
TEST(PasswordTest, StandardInputGivesOneLine) {
    struct Row {
        std::string input;
        std::string password;
    };
    const std::string lengthy(10000, 'x');
    for (const Row& row :
         {Row{"secret line\nrest", "secret line"}, Row{"dos\r\n", "dos"}, Row{"\n", ""},
          Row{"no newline", "no newline"}, Row{lengthy + "\n", lengthy}}) {
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        ASSERT_EQ(::write(pipe[1], row.input.data(), row.input.size()),
                  static_cast<ssize_t>(row.input.size()));
        ::close(pipe[1]);
        EXPECT_EQ(readPasswordFromStandardInput(pipe[0]).text(), row.password);
        if (row.input.ends_with("rest")) {
            char rest[8] = {};
            EXPECT_EQ(::read(pipe[0], rest, sizeof rest), 4);
        }
        ::close(pipe[0]);
    }
    int empty[2];
    ASSERT_EQ(::pipe(empty), 0);
    ::close(empty[1]);
    EXPECT_THROW(readPasswordFromStandardInput(empty[0]), CLIError);
    ::close(empty[0]);
}

}  // namespace
}  // namespace mirl::cli
