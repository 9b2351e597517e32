/*
 * Stands in for the player's side of both jobs: plain fields preset the answers, and accepted
 * calls leave behind a reader, a path or a count that a test compares once the job has ended.
 * Neither fake touches the disk or plays anything, so what a test reads from it is just what the
 * job asked for.
 */
#pragma once
// Players that the protect and restore jobs drive in tests and in the crash
// harness: they accept every switch unless told not to, and record it.

#include <filesystem>
#include <memory>
#include <string>

#include "encrypted-media/encrypted_media_protection_job.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_restoration_job.h"

namespace mirl::testing {

struct FakeProtectionPlayer : EncryptedMediaProtectionJob::Player {
    bool playsSource = true;
    bool openElsewhere = false;
    bool adopts = true;
    double time = 1.5;
    std::shared_ptr<EncryptedMediaReader> adoptedReader;
    std::filesystem::path adoptedURL;

    bool canAdoptCurrentMedia(const std::filesystem::path&) override { return playsSource; }
    bool isMediaOpenInAnotherPlayer(const std::filesystem::path&) override { return openElsewhere; }
    double currentTime() override { return time; }
    bool adoptCurrentMediaAsEncrypted(const std::filesystem::path&,
                                      const std::filesystem::path& encrypted,
                                      std::shared_ptr<EncryptedMediaReader> reader) override {
        // A refusal returns before either field is written, so adoptedReader stays null unless an
        // adoption was accepted.
        if (!adopts) return false;
        adoptedURL = encrypted;
        adoptedReader = std::move(reader);
        return true;
    }
};

struct FakeRestorationPlayer : EncryptedMediaRestorationJob::Player {
    std::shared_ptr<EncryptedMediaReader> reader;
    bool openElsewhere = false;
    bool stages = true;
    bool rollsBack = true;
    double time = 1.5;
    int staged = 0;
    int committed = 0;
    int rolledBack = 0;

    std::shared_ptr<EncryptedMediaReader> authenticatedReader(
        const std::filesystem::path&) override {
        return reader;
    }
    bool isMediaOpenInAnotherPlayer(const std::filesystem::path&) override { return openElsewhere; }
    double currentTime() override { return time; }
    bool stageRestoration(const std::filesystem::path&, const std::filesystem::path&) override {
        // A refused stage isn't counted, so staged is the number of switches that have to be
        // committed or rolled back.
        if (!stages) return false;
        ++staged;
        return true;
    }
    void commitRestoration() override { ++committed; }
    bool rollbackRestoration() override {
        // Counted even when the answer is false: the counter tells that a rollback was asked for,
        // not that it worked.
        ++rolledBack;
        return rollsBack;
    }
};

}  // namespace mirl::testing
