// Windows Installer's conditions as packages write them.
#include "tools/shared/msi/Condition.h"

#include <gtest/gtest.h>

#include <map>

using korva::msi::evaluateCondition;

TEST(MsiCondition, TableOfConditions) {
    const std::map<std::string, std::string> values{
        {"VersionNT", "601"}, {"Installed", ""}, {"NAME", "Program Files"}, {"FLAGS", "12"}, {"$Main", "3"}};
    auto value = [&](const std::string& s) {
        auto it = values.find(s);
        return it == values.end() ? std::string() : it->second;
    };
    struct Case {
        const char* text;
        std::optional<bool> result;
    };
    const Case cases[] = {
        {"", true},
        {"   ", true},
        {"VersionNT", true},
        {"Installed", false},
        {"NOT Installed", true},
        {"not installed", true}, // keywords in any case; a missing property is empty
        {"VersionNT >= 501", true},
        {"VersionNT<600", false},
        {"VersionNT = \"601\"", false}, // a number and a text are never equal
        {"VersionNT <> \"601\"", true},
        {"NOT Installed AND VersionNT >= 500 OR Installed", true},
        {"Installed OR VersionNT = 500 AND FLAGS", false}, // AND before OR
        {"NOT (Installed OR VersionNT = 601)", false},
        {"VersionNT = 601 XOR FLAGS", false},
        {"Installed IMP FLAGS = 1", true},
        {"NAME = \"program files\"", false},
        {"NAME ~= \"program files\"", true},
        {"NAME >< \"Files\"", true},
        {"NAME << \"Program\"", true},
        {"NAME >> \"Files\"", true},
        {"FLAGS >< 4", true}, // bits in common
        {"FLAGS >< 3", false},
        {"$Main = 3", true},
        {"-1 < 0", true},
        {"VersionNT >=", std::nullopt},
        {"(VersionNT", std::nullopt},
        {"NAME = \"open", std::nullopt},
        {"AND", std::nullopt},
        {"VersionNT 601", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(evaluateCondition(c.text, value), c.result);
    }
}
