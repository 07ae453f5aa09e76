#pragma once
// Wall clock and pauses. Tests use ManualClock, whose pauses advance time instantly.
#include <chrono>
#include <string>

namespace korva {

struct DateTime {
    int year = 2026, month = 12, day = 30, hour = 3, minute = 27, second = 40;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;
    virtual void sleep(std::chrono::milliseconds d) = 0;
    // Time since a fixed start that never goes back, for intervals shorter than a second.
    virtual std::chrono::milliseconds uptime() const;
};

class SystemClock : public Clock {
public:
    DateTime now() const override;
    void sleep(std::chrono::milliseconds d) override;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(DateTime start = {});
    DateTime now() const override;
    void sleep(std::chrono::milliseconds d) override { advance(d); }
    std::chrono::milliseconds uptime() const override { return std::chrono::milliseconds(m_elapsedMs); }
    void advance(std::chrono::milliseconds d);
    long long elapsedMs() const { return m_elapsedMs; }

private:
    DateTime m_start;
    long long m_elapsedMs = 0;
};

// The system's general date and time form for the US locale: "12/30/2026 3:27:40 AM".
std::string generalDateTime(const DateTime& t);

} // namespace korva
