/*
 * Records which file an encrypted source is and later moves that same file aside inside a folder
 * held open, so that a swapped folder or entry is noticed before the move is handed on. capture()
 * yields the snapshot, and quarantineIfUnchanged() revalidates it, renames the entry, runs the
 * caller's step and validates again. Success yields a quarantined file sharing the held directory
 * and the recorded identity; failure after the rename goes through a rollback. The snapshot's own
 * fields do not change after construction.
 */
#include "encrypted-media/encrypted_media_anchored_source_snapshot.h"

#include <algorithm>
#include <cctype>

#include "encrypted-media/cancellation_error.h"
#include "encrypted-media/encrypted_media_anchored_quarantined_file.h"
#include "encrypted-media/encrypted_media_reader.h"
#include "encrypted-media/encrypted_media_restoration_error.h"
#include "encrypted-media/encrypted_media_source_snapshot.h"

namespace mirl {

namespace {

using Error = EncryptedMediaRestorationError;
using Case = EncryptedMediaRestorationError::Case;

// Folds the extension to lower case, so "CLIP2.MIRL" passes as well as "clip.mirl". The unsigned
// char parameter matters, since tolower is undefined for negative values.
bool hasContainerExtension(const std::filesystem::path& url) {
    std::string extension = url.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return extension == ".mirl";
}

}  // namespace

EncryptedMediaAnchoredSourceSnapshot::EncryptedMediaAnchoredSourceSnapshot(
    std::filesystem::path sourceURL, std::shared_ptr<EncryptedMediaAnchoredDirectory> directory,
    std::string sourceName, EncryptedMediaAnchoredFileIdentity identity)
    : sourceURL_(std::move(sourceURL)),
      directory_(std::move(directory)),
      sourceName_(std::move(sourceName)),
      identity_(identity) {}

std::shared_ptr<EncryptedMediaAnchoredSourceSnapshot> EncryptedMediaAnchoredSourceSnapshot::capture(
    const std::filesystem::path& url) {
    if (!url.is_absolute() || !hasContainerExtension(url)) throw Error(Case::invalidSource);
    // Purely textual: "/m/./clip.mirl" becomes "/m/clip.mirl" without following links, and folder
    // and name are then split from that form.
    const std::filesystem::path standardized = url.lexically_normal();
    const std::string name = standardized.filename().string();
    if (!EncryptedMediaAnchoredDirectory::isSafeEntryName(name)) throw Error(Case::invalidSource);
    std::shared_ptr<EncryptedMediaAnchoredDirectory> directory;
    try {
        directory = std::make_shared<EncryptedMediaAnchoredDirectory>(standardized.parent_path());
    } catch (const std::system_error&) {
        throw Error(Case::invalidSource);
    }
    // The path is compared before and after the identity is read, so an identity is not accepted
    // from a folder that was replaced at its path in between.
    if (!directory->pathStillMatches()) throw Error(Case::invalidSource);
    const auto identity = directory->regularSingleLinkIdentity(name);
    if (!identity || !directory->pathStillMatches()) throw Error(Case::invalidSource);
    // The constructor is private, which rules out std::make_shared here.
    return std::shared_ptr<EncryptedMediaAnchoredSourceSnapshot>(
        new EncryptedMediaAnchoredSourceSnapshot(standardized, std::move(directory), name,
                                                 *identity));
}

// Device and inode decide; the rest of the identity is not compared, so this tells whether the
// reader has this file, not whether the file is unchanged.
bool EncryptedMediaAnchoredSourceSnapshot::matches(const EncryptedMediaReader& reader) const {
    return reader.refersToFile(identity_.device, identity_.inode);
}

void EncryptedMediaAnchoredSourceSnapshot::validateUnchanged() const {
    if (!directory_->pathStillMatches()) throw Error(Case::sourceChanged);
    // A missing or no longer acceptable entry yields an empty optional, which differs from the
    // identity as well.
    if (directory_->regularSingleLinkIdentity(sourceName_) != identity_) {
        throw Error(Case::sourceChanged);
    }
}

std::shared_ptr<EncryptedMediaAnchoredQuarantinedFile>
EncryptedMediaAnchoredSourceSnapshot::quarantineIfUnchanged(
    const std::function<void()>& afterRename) const {
    validateUnchanged();
    const std::string quarantineName = EncryptedMediaSourceSnapshot::quarantineName();
    if (directory_->entryIdentity(quarantineName) || !directory_->pathStillMatches()) {
        throw Error(Case::sourceChanged);
    }
    directory_->renameExclusively(sourceName_, quarantineName);
    try {
        if (afterRename) afterRename();
        if (!directory_->pathStillMatches()) throw Error(Case::sourceChanged);
        if (directory_->regularSingleLinkIdentity(quarantineName) != identity_) {
            throw Error(Case::sourceChanged);
        }
    } catch (...) {
        // Kept before the rollback starts, because a rollback that fails is reported differently:
        // its error carries the quarantine path, where the source may still lie.
        const std::exception_ptr cause = std::current_exception();
        try {
            restoreRenamedSourceAfterFailedValidation(quarantineName);
        } catch (...) {
            throw Error::sourceRecoveryRequired(directory_->url(quarantineName).string());
        }
        try {
            std::rethrow_exception(cause);
        } catch (const CancellationError&) {
            throw;
        } catch (...) {
            throw Error(Case::sourceChanged);
        }
    }
    return std::make_shared<EncryptedMediaAnchoredQuarantinedFile>(
        sourceURL_, directory_, sourceName_, quarantineName, identity_);
}

void EncryptedMediaAnchoredSourceSnapshot::restoreRenamedSourceAfterFailedValidation(
    const std::string& quarantineName) const {
    // An entry that has taken the original name meanwhile must not be overwritten, so the rollback
    // gives up here.
    if (directory_->entryIdentity(sourceName_)) throw Error(Case::sourceChanged);
    const auto moved = directory_->regularSingleLinkIdentity(quarantineName);
    // Looser than validateUnchanged(): a source whose size changed while it was aside is still the
    // same file and has to go back under its name.
    if (!moved || moved->device != identity_.device || moved->inode != identity_.inode) {
        throw Error(Case::sourceChanged);
    }
    directory_->renameExclusively(quarantineName, sourceName_);
}

}  // namespace mirl
