/*
 * Collects the MIME types behind the playable file extensions and hands each to xdg-mime through a
 * replaceable runner. mimeTypes yields the set that setAsDefault takes, and runProcess fits as the
 * runner that starts real processes.
 */
#include "settings/default_application_registrar.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStringList>

#include "foundation/logger.h"
#include "foundation/utility_file_types.h"

namespace mirl {

// With both flags false the result is empty; track types other than video and audio are always
// skipped.
std::set<std::string> DefaultApplicationRegistrar::mimeTypes(bool video, bool audio) {
    std::set<std::string> types;
    const QMimeDatabase database;
    for (const auto& [type, extensions] : Utility::fileExtensionsByType()) {
        if (!(type == TrackType::video && video) && !(type == TrackType::audio && audio)) continue;
        Logger::log("Playable type " + std::string(type == TrackType::video ? "video" : "audio") +
                        ": " + std::to_string(extensions.size()) + " extensions",
                    Logger::Level::verbose);
        for (const std::string& extension : extensions) {
            // Matches by name only, so no such file has to exist. One extension can belong to
            // several types, and all of them are taken.
            for (const QMimeType& mime :
                 database.mimeTypesForFileName(QString::fromStdString("file." + extension))) {
                // Leaves out the catch-all application/octet-stream, which would claim files of
                // unknown content.
                if (!mime.isDefault()) types.insert(mime.name().toStdString());
            }
        }
    }
    return types;
}

DefaultApplicationRegistrar::Result DefaultApplicationRegistrar::setAsDefault(
    const std::set<std::string>& types, const Runner& run) {
    Logger::log("Setting this app as default", Logger::Level::debug);
    Result result;
    for (const std::string& type : types) {
        Logger::log("Setting default for type: " + type, Logger::Level::verbose);
        // A failed type is counted and the loop goes on, so successes and failures add up to the
        // number of types.
        if (run("xdg-mime", {"default", desktopFileName, type})) {
            ++result.successes;
        } else {
            Logger::log("Failed for " + type + ": xdg-mime did not succeed", Logger::Level::error);
            ++result.failures;
        }
    }
    return result;
}

bool DefaultApplicationRegistrar::runProcess(const std::string& program,
                                             const std::vector<std::string>& arguments) {
    QStringList list;
    for (const std::string& argument : arguments) list << QString::fromStdString(argument);
    QProcess process;
    process.start(QString::fromStdString(program), list);
    // Gives false after 30 seconds and also when the program could not be started, so a missing
    // xdg-mime counts as a failure.
    if (!process.waitForFinished(30000)) return false;
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace mirl
