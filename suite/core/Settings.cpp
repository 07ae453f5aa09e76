#include "korva/platform/Automation.h"
#include "korva/platform/Text.h"
#include "suite/core/Suite.h"

#include <cstdlib>

namespace korva {

void applyEnvironmentSettings(SuiteSettings& settings) {
    // The environment is host text (UTF-8); inside, texts are code page 1252.
    if (const char* url = std::getenv("KORVA_AGENCY_URL"); url && *url)
        settings.agencyWebPage = cp1252FromUtf8(url);
    if (const auto seconds = scriptWaitSetting())
        settings.scriptWaitSeconds = *seconds;
}

} // namespace korva
