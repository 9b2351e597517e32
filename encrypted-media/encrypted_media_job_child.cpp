// The protect or restore job as a process of its own, for the harness that
// kills it at random moments: `protect SOURCE OUTPUT` or
// `restore CONTAINER OUTPUT`, or `protect-dies-before-unlink SOURCE OUTPUT`,
// which kills itself once the source is moved aside and the container
// adopted, just before the hidden source is deleted. Exits 0 when the job succeeded, 1 when it
// reported a failure, 2 on bad arguments.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "encrypted-media/encrypted_media_format.h"
#include "encrypted-media/encrypted_media_job_test_support.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "platform/dispatch/background_tasks.h"
#include "platform/dispatch/run_loop.h"

namespace {

using namespace mirl;
using platform::dispatch::RunLoop;

constexpr const char* password = "correct horse battery";
constexpr std::uint32_t fastRounds = 100000;

int runProtection(const std::string& source, const std::string& output,
                  bool diesBeforeUnlink = false) {
    auto player = std::make_shared<testing::FakeProtectionPlayer>();
    bool finished = false;
    bool failed = false;
    EncryptedMediaProtectionJob::Options options;
    options.pbkdfRounds = fastRounds;
    options.chunkSize = EncryptedMediaFormat::minimumChunkSize;
    if (diesBeforeUnlink) {
        options.faultInjection = [](EncryptedMediaProtectionJob::Step step) {
            if (step == EncryptedMediaProtectionJob::Step::unlink) ::raise(SIGKILL);
        };
    }
    EncryptedMediaProtectionJob::Events events;
    events.finished = [&](std::exception_ptr error) {
        finished = true;
        failed = error != nullptr;
    };
    auto job = EncryptedMediaProtectionJob::start(source, {output, password}, player,
                                                  std::move(events), std::move(options));
    RunLoop::runUntil([&] { return finished; }, std::chrono::minutes(2));
    return finished && !failed ? 0 : 1;
}

int runRestoration(const std::string& container, const std::string& output) {
    auto player = std::make_shared<testing::FakeRestorationPlayer>();
    player->reader = EncryptedMediaFormat::open(container, password);
    bool finished = false;
    bool failed = false;
    EncryptedMediaRestorationJob::Events events;
    events.finished = [&](std::exception_ptr error) {
        finished = true;
        failed = error != nullptr;
    };
    auto job = EncryptedMediaRestorationJob::start(container, player->reader, output, player,
                                                   std::move(events), {});
    RunLoop::runUntil([&] { return finished; }, std::chrono::minutes(2));
    return finished && !failed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    int status = 2;
    if (std::strcmp(argv[1], "protect") == 0) status = runProtection(argv[2], argv[3]);
    if (std::strcmp(argv[1], "protect-dies-before-unlink") == 0)
        status = runProtection(argv[2], argv[3], true);
    if (std::strcmp(argv[1], "restore") == 0) status = runRestoration(argv[2], argv[3]);
    // Tell the harness the job is over, so it knows a kill came too late.
    std::printf("done %d\n", status);
    std::fflush(stdout);
    platform::dispatch::BackgroundTasks::shutdown();
    return status;
}
