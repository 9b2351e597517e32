#pragma once
#include <string>

namespace mirl {

// Refresh rates for the log: at most three fraction digits, cut toward zero,
// the locale's decimal separator, followed by " Hz" ("59.94 Hz", "0 Hz").
class RateFormatter {
  public:
    static const RateFormatter& shared();
    // A formatter with an explicit decimal separator.
    explicit RateFormatter(char decimalSeparator) : decimalSeparator_(decimalSeparator) {}

    std::string string(double rate) const;

  private:
    char decimalSeparator_;
};

}  // namespace mirl
