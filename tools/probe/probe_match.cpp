// mirl-probe match VIDEO: what the folder matcher finds around VIDEO, one
// "video<TAB>subtitle" line per pair, paths relative to VIDEO's folder, in
// the order the player would load them. A summary goes to stderr.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/main_queue.h"
#include "platform/dispatch/run_loop.h"
#include "subtitles/auto_file_matcher.h"
#include "tools/probe/probe_command.h"

namespace {

namespace fs = std::filesystem;
using mirl::MatchedFileInfo;
using mirl::platform::dispatch::MainQueue;
using mirl::platform::dispatch::RunLoop;

// A player that only holds what the matcher reads and publishes.
class ProbePlayer final : public mirl::SubtitlePlayerCore {
  public:
    explicit ProbePlayer(std::string url) : url_(std::move(url)) {}

    int playerNumber() const override { return 0; }
    bool isActive() const override { return true; }
    std::optional<std::string> currentURL() const override { return url_; }
    std::optional<std::int64_t> videoTrackID() const override { return std::nullopt; }
    std::vector<std::optional<std::string>> subtitleTrackExternalFilenames() const override {
        return {};
    }
    void setMatchingSubtitles(bool) override {}
    void setCurrentVideosInfo(std::vector<MatchedFileInfo> videos) override {
        videos_ = std::move(videos);
    }
    void setCurrentSubsInfo(std::vector<MatchedFileInfo> subs) override { subs_ = std::move(subs); }
    mirl::MatchedSubs& matchedSubs() override { return table_; }
    std::string mediaTitle(bool) const override { return fs::path(url_).stem().string(); }
    void loadExternalSubFile(const std::string&, bool) override {}
    void needReloadQuickSettingsView() override {}

    const std::vector<MatchedFileInfo>& videos() const { return videos_; }
    const std::vector<MatchedFileInfo>& subs() const { return subs_; }

  private:
    std::string url_;
    std::vector<MatchedFileInfo> videos_;
    std::vector<MatchedFileInfo> subs_;
    mirl::MatchedSubs table_;
};

class OneTicket final : public mirl::FileTaskTicketGate {
  public:
    bool isCurrent(std::int64_t ticket) const override { return ticket == 1; }
};

std::string relative(const std::string& path, const fs::path& folder) {
    return fs::path(path).lexically_relative(folder).string();
}

int runMatch(const std::vector<std::string>& args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: mirl-probe match VIDEO\n");
        return 2;
    }
    std::error_code error;
    const fs::path video = fs::absolute(args[0], error).lexically_normal();
    if (error || !fs::exists(video, error)) {
        std::fprintf(stderr, "mirl-probe match: %s: no such file\n", args[0].c_str());
        return 1;
    }
    const fs::path folder = video.parent_path();
    auto player = std::make_shared<ProbePlayer>(video.string());
    mirl::AutoFileMatcher matcher(player, 1, std::make_shared<OneTicket>());
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            matcher.startMatching();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        MainQueue::wake();
    });
    RunLoop::runUntil([&] { return done.load(); }, std::chrono::hours(1));
    worker.join();
    RunLoop::runUntilIdle();
    if (failure) {
        std::fprintf(stderr, "mirl-probe match: the matching was abandoned\n");
        return 1;
    }
    std::size_t pairs = 0;
    for (const MatchedFileInfo& info : player->videos()) {
        std::vector<std::string> seen;
        for (const std::string& sub : player->matchedSubs().get(info.path).value_or(seen)) {
            if (std::find(seen.begin(), seen.end(), sub) != seen.end()) continue;
            seen.push_back(sub);
            std::printf("%s\t%s\n", relative(info.path, folder).c_str(),
                        relative(sub, folder).c_str());
            ++pairs;
        }
    }
    std::fprintf(stderr, "%zu videos, %zu subtitles, %zu pairs\n", player->videos().size(),
                 player->subs().size(), pairs);
    return 0;
}

const mirl::probe::Registration registration{"match", "match VIDEO", runMatch};

}  // namespace
