// A clean-up that runs when its scope ends unless it was dismissed: a step that takes a
// resource pairs it with its undo, so every early exit gives the resource back.
#pragma once

#include <utility>

namespace zentravo {

template <typename F>
class ScopeExit {
  public:
    explicit ScopeExit(F undo) : undo_(std::move(undo)) {}
    ~ScopeExit() {
        if (armed_) undo_();
    }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    // The resource is kept: the undo will not run.
    void dismiss() { armed_ = false; }

  private:
    F undo_;
    bool armed_ = true;
};

}  // namespace zentravo
