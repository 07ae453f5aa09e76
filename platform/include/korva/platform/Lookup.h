#pragma once
// Tables of names and codes: one lookup for every {key, value} table of the platform.
#include <cstddef>
#include <type_traits>
#include <utility>

namespace korva {

// The value the table gives key, or otherwise when it has no row for it.
template <class K, class V, std::size_t N>
constexpr V lookup(const std::pair<K, V> (&table)[N], const K& key,
                   const std::type_identity_t<V>& otherwise) {
    for (const auto& [k, v] : table)
        if (k == key)
            return v;
    return otherwise;
}

} // namespace korva
