#pragma once
// Keeps a counter raised for a scope, also when what runs in it throws: "a handler runs",
// "the model's change is being written to a window".

namespace korva {

class ScopedCount {
public:
    explicit ScopedCount(int& n) : m_n(n) { ++m_n; }
    ~ScopedCount() { --m_n; }
    ScopedCount(const ScopedCount&) = delete;
    ScopedCount& operator=(const ScopedCount&) = delete;

private:
    int& m_n;
};

} // namespace korva
