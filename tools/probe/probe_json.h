/*
 * Turns strings and doubles into JSON value text that callers join into objects by hand, with
 * quotes supplied here and commas and braces by the caller.
 */
#pragma once
// JSON text helpers for the probe's output lines.
#include <cmath>
#include <cstdio>
#include <string>

namespace mirl::probe {

inline std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // Unsigned, so that UTF-8 bytes from 0x80 up don't turn negative and pass the control
    // character test below; they are copied unchanged.
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    return out + "\"";
}

// A number, or null when it is not finite.
inline std::string jsonNumber(double value) {
    if (!std::isfinite(value)) return "null";
    char buf[32];
    // Six significant digits, not six decimals: 3723.456 is printed as 3723.46.
    std::snprintf(buf, sizeof buf, "%.6g", value);
    return buf;
}

}  // namespace mirl::probe
