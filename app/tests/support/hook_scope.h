// A test seam replaced for a scope: Set is a setter that installs a hook and returns the one it
// replaced (platform::SetSleepHandler, window_link::SetLink, ...). The old hook is put back when
// the scope ends.
#pragma once

#include <utility>

namespace testsupport {

template <typename Setter> struct SetterHook;
template <typename Hook> struct SetterHook<Hook (*)(Hook)> { using Type = Hook; };

template <auto Set> class HookScope {
public:
    using Hook = typename SetterHook<decltype(Set)>::Type;

    explicit HookScope(Hook New) : Previous(Set(std::move(New))) {}
    ~HookScope() { Set(std::move(Previous)); }
    HookScope(const HookScope &) = delete;
    HookScope &operator=(const HookScope &) = delete;

    // The hook that was there before, for a hook that hands on what it does not handle.
    const Hook &previous() const { return Previous; }

private:
    Hook Previous;
};

} // namespace testsupport
