#include "korva/platform/Text.h"
#include "suite/core/Suite.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace korva {

void applyEnvironmentSettings(SuiteSettings& settings) {
    // The environment is host text (UTF-8); inside, texts are code page 1252.
    if (const char* url = std::getenv("KORVA_AGENCY_URL"); url && *url)
        settings.agencyWebPage = cp1252FromUtf8(url);
    // A whole number of seconds above 0; anything else keeps the default.
    if (const char* wait = std::getenv("KORVA_SCRIPT_WAIT"); wait && *wait) {
        int seconds = 0;
        const char* end = wait + std::strlen(wait);
        const auto [at, ec] = std::from_chars(wait, end, seconds);
        if (ec == std::errc() && at == end && seconds > 0)
            settings.scriptWaitSeconds = seconds;
    }
}

} // namespace korva
