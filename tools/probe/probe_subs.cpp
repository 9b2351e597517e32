// mirl-probe subs FILE [--delay S]: the cues of a subtitle file, one a line
// ("start<TAB>end<TAB>text", seconds with three decimals, line breaks in the
// text shown as \n); the encoding the file was read in goes to stderr.
#include <cstdio>
#include <string>
#include <vector>

#include "subtitles/subtitle_support.h"
#include "tools/probe/probe_command.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: mirl-probe subs FILE [--delay S]\n");
    return 2;
}

std::string escapedText(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

int runSubs(const std::vector<std::string>& args) {
    std::string file;
    double delay = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--delay") {
            if (i + 1 >= args.size()) return usage();
            const auto value = mirl::SubtitleSupport::parseStrictDecimal(args[++i]);
            if (!value) {
                std::fprintf(stderr, "mirl-probe subs: the delay '%s' is not a number\n",
                             args[i].c_str());
                return 2;
            }
            delay = *value;
        } else if (file.empty()) {
            file = args[i];
        } else {
            return usage();
        }
    }
    if (file.empty()) return usage();
    try {
        const mirl::SubtitleSupport::LoadedSubtitles loaded =
            mirl::SubtitleSupport::loadSubtitleFile(file, delay);
        std::fprintf(stderr, "encoding: %s\n", loaded.encoding.c_str());
        for (const auto& cue : loaded.cues) {
            std::printf("%.3f\t%.3f\t%s\n", cue.start, cue.end, escapedText(cue.text).c_str());
        }
    } catch (const mirl::SubtitleFileError& error) {
        std::fprintf(stderr, "mirl-probe subs: %s: %s\n", file.c_str(),
                     error.description().c_str());
        return 1;
    }
    return 0;
}

const mirl::probe::Registration registration{"subs", "subs FILE [--delay S]", runSubs};

}  // namespace
