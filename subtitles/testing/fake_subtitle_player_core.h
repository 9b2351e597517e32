/*
 * Answers the player core's queries from public fields a test sets beforehand, and stores what the
 * code under test passes to the setters for the test to read afterwards. Some calls also check
 * their thread through note(). Apart from the atomics, the fields have no locking, so a test
 * should read them once background work has settled.
 */
#pragma once
// A recording stand-in for the player core in the subtitle tests: its
// playback information is plain fields, and every call is recorded.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/main_queue.h"
#include "subtitles/subtitle_player_core.h"

namespace mirl::testing {

class FakeSubtitlePlayerCore : public SubtitlePlayerCore {
  public:
    int number = 1;
    bool active = true;
    std::optional<std::string> url;
    std::optional<std::int64_t> videoTrack = 1;
    std::vector<std::optional<std::string>> externalFilenames;
    std::string title = "Title";

    bool matching = false;
    // Keeps the order of the calls, which `matching` alone loses: true then false leaves {true,
    // false} here.
    std::vector<bool> matchingHistory;
    std::vector<MatchedFileInfo> videos;
    std::vector<MatchedFileInfo> subs;
    // Counts the publishing of videos; publishing subtitles doesn't raise it.
    int publishCount = 0;
    std::vector<std::string> loadedSubFiles;
    int quickSettingsReloads = 0;
    MatchedSubs table;
    // Set when any player call came off the main thread.
    mutable std::atomic<bool> calledOffMain{false};

    int playerNumber() const override { return number; }
    bool isActive() const override {
        note();
        return active;
    }
    std::optional<std::string> currentURL() const override {
        note();
        return url;
    }
    std::optional<std::int64_t> videoTrackID() const override { return videoTrack; }
    std::vector<std::optional<std::string>> subtitleTrackExternalFilenames() const override {
        return externalFilenames;
    }
    void setMatchingSubtitles(bool value) override {
        note();
        matching = value;
        matchingHistory.push_back(value);
    }
    void setCurrentVideosInfo(std::vector<MatchedFileInfo> value) override {
        note();
        videos = std::move(value);
        ++publishCount;
    }
    void setCurrentSubsInfo(std::vector<MatchedFileInfo> value) override {
        note();
        subs = std::move(value);
    }
    // Hands out the field itself, so what the caller changes through the reference shows up in
    // `table`.
    MatchedSubs& matchedSubs() override { return table; }
    std::string mediaTitle(bool) const override { return title; }
    void loadExternalSubFile(const std::string& file, bool) override {
        note();
        loadedSubFiles.push_back(file);
    }
    void needReloadQuickSettingsView() override { ++quickSettingsReloads; }

  private:
    // Const because the queries call it too, hence the mutable flag. The flag is sticky: a later
    // call on the main thread doesn't clear it.
    void note() const {
        if (!platform::dispatch::MainQueue::isMainThread()) calledOffMain = true;
    }
};

// A ticket gate whose current ticket a test moves by hand.
class FakeTicketGate : public FileTaskTicketGate {
  public:
    // Ticket 1 is current at the start; storing 2 makes isCurrent(1) false, as if another task had
    // taken over.
    std::atomic<std::int64_t> current{1};
    bool isCurrent(std::int64_t ticket) const override { return current.load() == ticket; }
};

}  // namespace mirl::testing
