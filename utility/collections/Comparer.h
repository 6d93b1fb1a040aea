#pragma once
// An equality comparer: a hash and an equality test that agree, held as one value so a container
// or an extension can take "a comparer" the way it takes a key selector. The default is the type's
// own std::hash and operator==.
#include <cstddef>
#include <functional>

namespace RAZoro::Orbit::Tools {

template <class T, class Hash = std::hash<T>, class Eq = std::equal_to<T>>
struct EqualityComparer {
    using value_type = T;
    using hasher = Hash;
    using key_equal = Eq;
    Hash hash{};
    Eq equal{};
};

// A comparer built from two callables: MakeComparer<T>(hashFn, equalFn).
template <class T, class Hash, class Eq>
EqualityComparer<T, Hash, Eq> MakeComparer(Hash hash, Eq equal) {
    return {std::move(hash), std::move(equal)};
}

}  // namespace RAZoro::Orbit::Tools
