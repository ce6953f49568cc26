/*
 * Checks how a name is resolved against a base address, with one table row per situation. A single
 * test walks the table, hands the row's base, name and reduce flag to resolveURL and compares the
 * returned text with the expected one. The label is printed on a mismatch, so a failing row can be
 * told from its neighbours.
 */
#include <gtest/gtest.h>

#include "net/Url.h"

namespace {

struct UrlCase {
    const char* label;
    const char* base;
    const char* name;
    bool reduce;
    const char* expected;
};

// "Pics/A.PNG" stays as written with an empty base and reduce off, but becomes "a.png" with reduce
// on or with the base "levels/start.html".
const UrlCase kUrlCases[] = {
    {"parent folder", "http://h/x/y/a.html", "../b.html", false, "http://h/x/b.html"},
    {"from the host's root", "http://h/x/y/a.html", "/c.png", false, "http://h/c.png"},
    {"place on the page", "http://h/x/y/a.html", "#top", false, "#top"},
    {"place on the page, reduced", "", "#Top", true, "#Top"},
    {"empty name", "http://h/x/", "", true, ""},
    {"same folder", "http://h/x/y/a.html", "b.png", true, "http://h/x/y/b.png"},
    {"two levels up", "http://h/x/y/a.html", "../../b.png", true, "http://h/b.png"},
    {"more levels up than folders", "http://h/x/a.html", "../../../b.png", true, "http://h/b.png"},
    {"base is only the host", "http://h", "b.png", true, "http://h/b.png"},
    {"base is only the host, absolute name", "http://h", "/b.png", true, "http://h/b.png"},
    {"port kept with the host", "http://h:8080/x/a.html", "/c.png", true, "http://h:8080/c.png"},
    {"name is an address", "http://h/x/a.html", "ftp://g/D.PNG", true, "ftp://g/D.PNG"},
    {"empty base, reduced", "", "Pics/A.PNG", true, "a.png"},
    {"empty base, as written", "", "Pics/A.PNG", false, "Pics/A.PNG"},
    {"base is a file name", "levels/start.html", "Pics/A.PNG", false, "a.png"},
};

TEST(ResolveUrl, NamesAgainstTheirBase) {
    for (const UrlCase& c : kUrlCases) {
        EXPECT_EQ(std::string(resolveURL(c.base, c.name, c.reduce).text()), c.expected) << c.label;
    }
}

}  // namespace
