#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace mirl {

// Facts about the running build: its version, identity and the build keys
// written under "<bundle identifier>.build".
class InfoDictionary {
  public:
    enum class BuildType { beta, nightly, release, debug };

    explicit InfoDictionary(std::map<std::string, std::string> dictionary);
    // The build's own values, made when the program was configured.
    static const InfoDictionary& shared();

    static std::string rawValue(BuildType type);     // "Beta"
    static std::string description(BuildType type);  // "BETA"

    // Required keys; a missing one stops the program.
    std::pair<std::string, std::string> version() const;
    std::string bundleIdentifier() const;
    std::string copyright() const;

    std::optional<std::string> buildConfiguration() const;
    BuildType buildType() const;  // nightly for a missing or unknown value
    std::optional<std::string> buildTypeIdentifier() const;  // none for release
    std::optional<std::chrono::system_clock::time_point> buildDate() const;
    std::optional<std::string> buildBranch() const;
    std::optional<std::string> buildSDK() const;
    std::optional<std::string> buildCommit() const;
    std::optional<std::string> shortCommitSHA() const;
    // The four-digit toolchain code as a dotted version: 1640 gives 16.4.
    std::optional<std::string> buildXcode() const;
    std::optional<std::string> appStoreProductID() const;
    // The maker's page for the application ("MirlWebsiteURL"): an https
    // address with a host and without user name or password, or a plain
    // http one on the loopback host (a site run for testing); none for a
    // missing, empty or any other value.
    std::optional<std::string> websiteURL() const;
    // The root of that site: its scheme, host, port when it has one, and "/".
    std::optional<std::string> websiteRootURL() const;
    // A help page below that address: its path, one "/" and the page's name,
    // without the address's query or fragment.
    std::optional<std::string> websitePageURL(const std::string& page) const;

    const std::map<std::string, std::string>& dictionary() const { return dictionary_; }
    bool isDebug() const { return false; }

    // An ISO 8601 internet date and time ("2025-06-01T12:00:00Z", offsets
    // and fractions allowed); none for anything else.
    static std::optional<std::chrono::system_clock::time_point> parseISO8601(
        const std::string& text);

  private:
    std::string required(const std::string& key) const;
    std::optional<std::string> optional(const std::string& key) const;
    std::optional<std::string> buildKey(const std::string& suffix) const;

    std::map<std::string, std::string> dictionary_;
};

}  // namespace mirl
