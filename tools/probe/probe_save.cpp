// mirl-probe save URL -o FILE [--encrypt --password-stdin] [--header 'Name: value']...
// Saves an HLS playlist or a progressive stream, plain or into an encrypted
// container, with progress on standard error.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/cli_error.h"
#include "cli/password_prompt.h"
#include "encrypted-media/encrypted_media_format.h"
#include "network-media/stream_save_session.h"
#include "platform/crypto/crypto.h"
#include "platform/dispatch/run_loop.h"
#include "player/media_url_credentials.h"
#include "tools/probe/probe_command.h"

namespace {

using mirl::MediaSaveTask;
using mirl::platform::dispatch::RunLoop;

struct SaveOptions {
    std::string url;
    std::filesystem::path output;
    bool encrypt = false;
    bool passwordFromStdin = false;
    MediaSaveTask::Headers headers;
};

int usage() {
    std::fprintf(stderr,
                 "usage: mirl-probe save URL -o FILE [--encrypt --password-stdin] "
                 "[--header 'Name: value']...\n");
    return 2;
}

std::optional<SaveOptions> parseOptions(const std::vector<std::string>& args) {
    SaveOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& arg = args[i];
        if (arg == "-o" && i + 1 < args.size()) {
            options.output = args[++i];
        } else if (arg == "--encrypt") {
            options.encrypt = true;
        } else if (arg == "--password-stdin") {
            options.passwordFromStdin = true;
        } else if (arg == "--header" && i + 1 < args.size()) {
            const auto& header = args[++i];
            const auto colon = header.find(':');
            if (colon == std::string::npos || colon == 0 ||
                header.find_first_of("\r\n") != std::string::npos) {
                return std::nullopt;
            }
            const auto value = header.find_first_not_of(' ', colon + 1);
            options.headers[header.substr(0, colon)] =
                value == std::string::npos ? "" : header.substr(value);
        } else if (options.url.empty() && !arg.starts_with("-")) {
            // A login in the address is answered on the server's challenge,
            // as the player answers it, never sent before it is asked for.
            options.url = mirl::MediaURLCredentials::takenOut(mirl::MediaURL{arg}).absoluteString();
        } else {
            return std::nullopt;
        }
    }
    if (options.url.empty() || options.output.empty()) return std::nullopt;
    if (options.encrypt != options.passwordFromStdin) return std::nullopt;
    return options;
}

// A container opens in the player only under its own extension.
void nameAsContainer(std::filesystem::path& output) {
    std::string extension = output.extension().string();
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == "." + std::string(mirl::EncryptedMediaFormat::fileExtension)) return;
    output = mirl::EncryptedMediaFormat::defaultEncryptedURL(output);
    std::fprintf(stderr, "mirl-probe save: an encrypted save is a container: writing %s\n",
                 output.c_str());
}

// Answers the session as the command line asked, and reports on standard
// error. The session decides, as it does for the window, whether the
// stream can be saved encrypted at all.
class ProbeSaveReports final : public mirl::StreamSaveSessionDelegate {
  public:
    ProbeSaveReports(const SaveOptions& options, std::optional<std::string>& password)
        : options_(options), password_(password) {}

    void streamSavePreparing() override {}
    std::optional<std::string> streamSaveTitle() override { return std::nullopt; }
    void chooseStreamSaveDestination(const std::string&, bool, DestinationChosen done) override {
        // The destination wipes its copy as it goes, and so does the task.
        mirl::SaveStreamDestination destination{options_.output, password_};
        if (password_) mirl::platform::crypto::wipe(*password_);
        password_.reset();
        done(destination);
    }
    void streamSaveProgressed(std::optional<double> fraction) override {
        if (fraction) {
            std::fprintf(stderr, "\rsaving %5.1f%%", *fraction * 100);
        } else {
            std::fprintf(stderr, "\rsaving…");
        }
    }
    void streamSaved(const std::filesystem::path& file) override {
        std::fprintf(stderr, "\nsaved %s\n", file.c_str());
        status = 0;
    }
    void streamSaveCancelled() override { streamSaveFailed("the save was cancelled"); }
    void streamSaveFailed(const std::string& description) override {
        std::fprintf(stderr, "\nmirl-probe save: %s\n", description.c_str());
        status = 1;
    }

    // The command's exit status, once the save has ended.
    std::optional<int> status;

  private:
    const SaveOptions& options_;
    std::optional<std::string>& password_;
};

int runSave(const std::vector<std::string>& args) {
    auto options = parseOptions(args);
    if (!options) return usage();
    if (options->encrypt) nameAsContainer(options->output);
    if (std::filesystem::exists(options->output)) {
        std::fprintf(stderr, "mirl-probe save: %s exists already\n", options->output.c_str());
        return 1;
    }
    // Read past any buffer of standard input's, into memory that is
    // wiped; the task wipes its own copy once the keys exist.
    std::optional<std::string> password;
    if (options->passwordFromStdin) {
        try {
            mirl::cli::Password line = mirl::cli::readPasswordFromStandardInput();
            if (!line.empty()) password.emplace(line.text());
        } catch (const mirl::cli::CLIError&) {
        }
        if (!password) {
            std::fprintf(stderr, "mirl-probe save: no password on standard input\n");
            return 2;
        }
    }
    ProbeSaveReports reports(*options, password);
    mirl::StreamSaveSession session(reports);
    session.begin(options->url, options->headers);
    RunLoop::runUntil([&] { return reports.status.has_value(); }, std::chrono::hours(24 * 365));
    if (password) mirl::platform::crypto::wipe(*password);
    return *reports.status;
}

const mirl::probe::Registration registration{
    "save", "save URL -o FILE [--encrypt --password-stdin] [--header 'Name: value']...", runSave};

}  // namespace
