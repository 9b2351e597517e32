#include "browser/web_module_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <filesystem>
#include <vector>

#include "foundation/logger.h"

// Exported by Qt's GUI library; the application sets the context the web
// engine's views share through it.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace mirl {

namespace {

WebModule* module = nullptr;
std::string error;

std::filesystem::path executableFolder() {
    std::error_code failure;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", failure);
    return failure ? std::filesystem::path() : exe.parent_path();
}

// The web engine draws through a GL context shared with the application's.
// Qt makes that context at start-up only when asked before the application
// exists, which would load the GL driver on every launch; so it is made
// here, the first time a web view is about to be needed.
void provideSharedGLContext() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (QOpenGLContext::globalShareContext()) return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    if (!context->create()) {
        Logger::log("No GL context to share with the web views", Logger::Level::warning);
        delete context;
        return;
    }
    qt_gl_set_global_share_context(context);
}

WebModule* open(const std::string& path, std::string& reason) {
    provideSharedGLContext();
    // The module's symbols stay its own: it must not take over ours.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        reason = text ? text : "cannot open " + path;
        return nullptr;
    }
    using Entry = WebModule* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "mirlWebModule"));
    if (!entry) {
        reason = path + " has no web module entry";
        dlclose(handle);
        return nullptr;
    }
    // The module is never unloaded: the web engine's threads outlive any
    // point where that would be safe.
    return entry();
}

}  // namespace

std::vector<std::string> WebModuleLoader::searchPaths() {
    const auto folder = executableFolder();
    if (folder.empty()) return {};
    return {(folder / moduleFileName).string(),
            (folder.parent_path() / "lib" / "mirl" / moduleFileName).string()};
}

WebModule* WebModuleLoader::load() {
    if (module) return module;
    std::string reasons;
    for (const auto& path : searchPaths()) {
        if (!std::filesystem::exists(path)) continue;
        if (load(path)) return module;
        reasons += (reasons.empty() ? "" : "; ") + error;
    }
    error = reasons.empty() ? std::string("the web module ") + moduleFileName + " is not installed"
                            : reasons;
    Logger::log("Cannot load the web module: " + error, Logger::Level::error);
    return nullptr;
}

WebModule* WebModuleLoader::load(const std::string& path) {
    if (module) return module;
    std::string reason;
    module = open(path, reason);
    if (module) {
        error.clear();
        Logger::log("Loaded the web module from " + path, Logger::Level::debug);
    } else {
        error = reason;
    }
    return module;
}

WebModule* WebModuleLoader::loaded() { return module; }

std::string WebModuleLoader::lastError() { return error; }

}  // namespace mirl
