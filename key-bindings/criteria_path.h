#pragma once

// The binding editor's choices read back from an action text, so that the
// editor opens on the command a binding holds rather than on the tree's
// first choice.

#include <memory>
#include <string>
#include <vector>

#include "key-bindings/criterion.h"

namespace mirl {

class CriteriaPath {
  public:
    // One level of the editor's row: the criterion chosen there and, for a
    // text field, the text it holds.
    struct Step {
        std::shared_ptr<Criterion> criterion;
        std::string text;
        bool operator==(const Step&) const = default;
    };

    CriteriaPath() = delete;

    // The steps from a top-level criterion down to a leaf of the tree that
    // compose `action` (numbers compared by value, so "seek 5" is found as
    // forward 5 seconds): the first in menu order, a typed value of one
    // word and without a sign preferred; empty when no choice composes it.
    // A path with more than one text field is never chosen.
    static std::vector<Step> find(const std::vector<std::shared_ptr<Criterion>>& topLevel,
                                  const std::string& action);
};

}  // namespace mirl
