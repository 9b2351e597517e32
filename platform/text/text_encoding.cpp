/*
 * Converts whole strings between a named encoding and UTF-8 through iconv, and names the likely
 * charset of raw bytes through uchardet. Decoding and encoding settle the name UTF-8 by validation
 * alone and pass other names to convert, which opens a new Converter for the call, so no iconv
 * state is shared between calls. A failure comes back as an absent result, without the part
 * converted so far.
 */
#include "platform/text/text_encoding.h"

#include <iconv.h>
#include <strings.h>
#include <uchardet/uchardet.h>

#include <cerrno>
#include <memory>

#include "platform/text/unicode_text.h"

namespace mirl::platform::text {

namespace {

// Owns one iconv descriptor. Copying is deleted because two owners would close the same descriptor
// twice.
class Converter {
  public:
    Converter(const std::string& to, const std::string& from)
        : handle_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (valid()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // iconv_open reports failure as -1 cast to iconv_t, so a comparison with null would miss it.
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    std::optional<std::string> run(std::string_view input) {
        // A first guess: 4 input bytes get 24 bytes of room. The 16 keeps the size above zero for
        // empty input, so doubling it later has an effect.
        std::string out(input.size() * 2 + 16, '\0');
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t written = 0;
        // The final call with no input flushes the shift state of stateful
        // encodings (ISO-2022 and the like).
        bool flushing = false;
        while (true) {
            // Worked out anew in each round from the count written, since resize may have moved
            // the buffer.
            char* outPointer = out.data() + written;
            std::size_t outLeft = out.size() - written;
            std::size_t result = flushing ? iconv(handle_, nullptr, nullptr, &outPointer, &outLeft)
                                          : iconv(handle_, &in, &inLeft, &outPointer, &outLeft);
            written = static_cast<std::size_t>(outPointer - out.data());
            if (result != static_cast<std::size_t>(-1)) {
                if (flushing) break;
                flushing = true;
                continue;
            }
            if (errno != E2BIG) {
                // EILSEQ (invalid or unrepresentable) or EINVAL (truncated).
                return std::nullopt;
            }
            // E2BIG means only that the output is full. iconv has already moved `in` and `inLeft`
            // past what it converted, so the next round carries on from there.
            out.resize(out.size() * 2);
        }
        out.resize(written);
        return out;
    }

  private:
    iconv_t handle_;
};

bool isUtf8Name(std::string_view name) {
    // The size is tested first because a string_view need not end in a null byte.
    return name.size() == 5 && strncasecmp(name.data(), "UTF-8", 5) == 0;
}

std::optional<std::string> convert(std::string_view input, std::string_view from,
                                   std::string_view to) {
    Converter converter{std::string(to), std::string(from)};
    if (!converter.valid()) {
        return std::nullopt;
    }
    return converter.run(input);
}

}  // namespace

bool isKnownEncoding(std::string_view encodingName) {
    if (encodingName.empty()) {
        return false;
    }
    Converter converter{"UTF-8", std::string(encodingName)};
    return converter.valid();
}

std::optional<std::string> decodeToUtf8(std::string_view bytes, std::string_view encodingName) {
    if (isUtf8Name(encodingName)) {
        if (!isValidUtf8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    if (encodingName.empty()) {
        return std::nullopt;
    }
    return convert(bytes, encodingName, "UTF-8");
}

std::optional<std::string> encodeFromUtf8(std::string_view utf8, std::string_view encodingName) {
    if (!isValidUtf8(utf8) || encodingName.empty()) {
        return std::nullopt;
    }
    if (isUtf8Name(encodingName)) {
        return std::string(utf8);
    }
    return convert(utf8, "UTF-8", encodingName);
}

std::optional<std::string> detectEncoding(std::string_view bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    std::unique_ptr<std::remove_pointer_t<uchardet_t>, decltype(&uchardet_delete)> detector(
        uchardet_new(), &uchardet_delete);
    if (!detector || uchardet_handle_data(detector.get(), bytes.data(), bytes.size()) != 0) {
        return std::nullopt;
    }
    // Tells the detector that no more data follows; the charset is asked for only after that.
    uchardet_data_end(detector.get());
    const char* charset = uchardet_get_charset(detector.get());
    if (charset == nullptr || *charset == '\0') {
        return std::nullopt;
    }
    // Copied because the detector owns the name and is deleted on return.
    return std::string(charset);
}

}  // namespace mirl::platform::text
