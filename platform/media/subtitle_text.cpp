/*
 * Skips the leading fields of an ASS event by counting commas, then copies the rest character by
 * character, dropping override tags and turning escapes into plain characters.
 */
#include "platform/media/subtitle_text.h"

namespace mirl::platform::media {

std::string plainTextFromASS(const std::string& event) {
    // FFmpeg's decoders emit "ReadOrder,Layer,Style,Name,MarginL,MarginR,
    // MarginV,Effect,Text"; a full "Dialogue:" line has one field more.
    std::string body = event;
    // Only this many commas are skipped, so commas in the text survive: "0,0,Default,,0,0,0,,Hi,
    // {\i1}you" gives "Hi, you".
    int fields = body.rfind("Dialogue:", 0) == 0 ? 9 : 8;
    size_t pos = 0;
    for (int i = 0; i < fields && pos != std::string::npos; ++i) {
        pos = body.find(',', pos);
        if (pos != std::string::npos) ++pos;
    }
    // With too few commas there is no field list to skip, so the whole event is taken as text.
    if (pos == std::string::npos) pos = 0;
    std::string text;
    bool inTag = false;
    for (size_t i = pos; i < body.size(); ++i) {
        const char c = body[i];
        if (inTag) {
            if (c == '}') inTag = false;
            continue;
        }
        if (c == '{') {
            inTag = true;
            continue;
        }
        if (c == '\\' && i + 1 < body.size() && (body[i + 1] == 'N' || body[i + 1] == 'n')) {
            text.push_back('\n');
            // Steps over the letter of the escape, which would otherwise be copied too.
            ++i;
            continue;
        }
        if (c == '\\' && i + 1 < body.size() && body[i + 1] == 'h') {
            text.push_back(' ');
            ++i;
            continue;
        }
        if (c == '\r') continue;
        text.push_back(c);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace mirl::platform::media
