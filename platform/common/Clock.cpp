#include "korva/platform/Clock.h"

#include <ctime>
#include <thread>

namespace korva {

std::chrono::milliseconds Clock::uptime() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch());
}

DateTime SystemClock::now() const {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void SystemClock::sleep(std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
}

ManualClock::ManualClock(DateTime start) : m_start(start) {}

void ManualClock::advance(std::chrono::milliseconds d) {
    m_elapsedMs += d.count();
}

DateTime ManualClock::now() const {
    using namespace std::chrono;
    sys_days day{year{m_start.year} / month{static_cast<unsigned>(m_start.month)} /
                 std::chrono::day{static_cast<unsigned>(m_start.day)}};
    sys_seconds t = day + hours{m_start.hour} + minutes{m_start.minute} + seconds{m_start.second} +
                    duration_cast<seconds>(milliseconds{m_elapsedMs});
    sys_days d = floor<days>(t);
    year_month_day ymd{d};
    hh_mm_ss hms{t - d};
    return {static_cast<int>(ymd.year()),
            static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())),
            static_cast<int>(hms.hours().count()),
            static_cast<int>(hms.minutes().count()),
            static_cast<int>(hms.seconds().count())};
}

std::string generalDateTime(const DateTime& t) {
    std::string date = std::to_string(t.month) + "/" + std::to_string(t.day) + "/" + std::to_string(t.year);
    if (t.hour == 0 && t.minute == 0 && t.second == 0)
        return date; // VB leaves out a midnight time
    int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    auto two = [](int v) {
        std::string s = std::to_string(v);
        return v < 10 ? "0" + s : s;
    };
    return date + " " + std::to_string(h12) + ":" + two(t.minute) + ":" + two(t.second) +
           (t.hour < 12 ? " AM" : " PM");
}

} // namespace korva
