// SPDX-License-Identifier: Zlib
#include "test_report.h"

#include <cstdio>
#include <filesystem>
#include <map>

namespace {

// Builds one document out of many by cutting and joining text, without an XML or JSON parser.
// mergedReport has suitesOf group the outcomes, and for each outcome caseOf cuts the test's entry
// out of childReport or builds one in its place. xmlReport or jsonReport then writes the frame and
// the totals around the finished entries. The searches match exact quotes and spaces, so they
// depend on the layout GoogleTest writes. In these steps a format other than "json" is handled as
// XML.
std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    return text;
}

// Fit for attribute values in either kind of quotes.
std::string xmlEscaped(const std::string& text) {
    std::string escaped;
    for (const char character : text) {
        switch (character) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            case '\n':
                // A parser turns a raw line feed in an attribute value into a space, so it is
                // written as a character reference to keep the lines of a message apart.
                escaped += "&#x0A;";
                break;
            default:
                // XML 1.0 allows no other control characters.
                if (static_cast<unsigned char>(character) >= 0x20 || character == '\t') {
                    escaped += character;
                }
        }
    }
    return escaped;
}

// A CDATA section ends at the first "]]>", so that sequence cannot stand inside one. Each
// occurrence closes the section, follows as escaped text and opens a new section: "a]]>b" gives a
// section holding a, the escaped marker, then a section holding b.
std::string cdata(const std::string& text) {
    std::string wrapped = "<![CDATA[";
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("]]>", start)) != std::string::npos; start = end + 3) {
        wrapped += text.substr(start, end - start) + "]]>]]&gt;<![CDATA[";
    }
    return wrapped + text.substr(start) + "]]>";
}

std::string jsonEscaped(const std::string& text) {
    std::string escaped;
    for (const char character : text) {
        // Where char is signed, the bytes of non-ASCII UTF-8 text are negative and would pass for
        // control characters in the comparison with 0x20.
        const auto code = static_cast<unsigned char>(character);
        if (character == '"' || character == '\\') {
            escaped += std::string("\\") + character;
        } else if (character == '\n') {
            escaped += "\\n";
        } else if (code < 0x20) {
            char unicode[8];
            std::snprintf(unicode, sizeof unicode, "\\u%04x", code);
            escaped += unicode;
        } else {
            escaped += character;
        }
    }
    return escaped;
}

// What lies between the end of the opening tag of the first <testsuite> and its closing tag:
// the test's <testcase> element. GoogleTest escapes '>' in attribute values.
std::string xmlTestCases(const std::string& report) {
    // The space after the name keeps the search from stopping at the enclosing testsuites element,
    // which comes first.
    const std::size_t suite = report.find("<testsuite ");
    const std::size_t open = report.find('>', suite);
    const std::size_t close = report.find("</testsuite>", open);
    // A search that starts at npos finds nothing, so a missing piece carries through to the later
    // positions and one check after all three searches is enough.
    if (suite == std::string::npos || open == std::string::npos || close == std::string::npos) {
        return "";
    }
    return report.substr(open + 1, close - open - 1);
}

// The objects inside the first "testsuite" array, found by matching brackets outside strings.
std::string jsonTestCases(const std::string& report) {
    // The quote right after the name keeps this from matching the outer "testsuites" key.
    const std::string key = "\"testsuite\": [";
    const std::size_t start = report.find(key);
    if (start == std::string::npos) {
        return "";
    }
    // The key already took in the array's opening bracket, so the scan starts one level deep and
    // ends when the depth returns to 0.
    int depth = 1;
    bool inString = false;
    for (std::size_t at = start + key.size(); at < report.size(); ++at) {
        const char character = report[at];
        if (inString) {
            if (character == '\\') {
                // Steps over the escaped character, so that \" does not end the string.
                ++at;
            } else if (character == '"') {
                inString = false;
            }
        } else if (character == '"') {
            inString = true;
        } else if (character == '[' || character == '{') {
            // Both kinds of bracket share one counter, which is enough as long as the report is
            // well formed.
            ++depth;
        } else if ((character == ']' || character == '}') && --depth == 0) {
            std::string inner = report.substr(start + key.size(), at - start - key.size());
            // The surrounding blanks go because jsonReport puts its own commas, line breaks and
            // indentation between entries. An array of nothing but blanks gives an empty string.
            const std::size_t first = inner.find_first_not_of(" \n");
            const std::size_t last = inner.find_last_not_of(" \n");
            return first == std::string::npos ? "" : inner.substr(first, last - first + 1);
        }
    }
    return "";
}

// Looks for the marker of a failure in the entry's text: the array's key in JSON, the element's
// start in XML.
bool reportsFailure(const std::string& format, const std::string& cases) {
    return cases.find(format == "json" ? "\"failures\": [" : "<failure") != std::string::npos;
}

// The two formats spell the result differently, upper case in JSON and lower case in XML.
bool reportsSkip(const std::string& format, const std::string& cases) {
    return cases.find(format == "json" ? "\"result\": \"SKIPPED\"" : "result=\"skipped\"") !=
           std::string::npos;
}

// Ends with a line break, which xmlReport looks for before it adds one. The failure text goes in
// twice, escaped as the message attribute and as CDATA in the element's body.
std::string xmlCase(const TestOutcome& outcome) {
    std::string element = "    <testcase name=\"" + xmlEscaped(outcome.name) +
                          "\" status=\"run\" result=\"completed\" time=\"" +
                          secondsText(outcome.seconds) + "\" classname=\"" +
                          xmlEscaped(outcome.suite) + "\"";
    if (outcome.passed) {
        return element + " />\n";
    }
    return element + ">\n      <failure message=\"" + xmlEscaped(outcome.failure) +
           "\" type=\"\">" + cdata(outcome.failure) + "</failure>\n    </testcase>\n";
}

// Ends without a comma or line break, since jsonReport separates the entries. The "failures" array
// is left out for a passed test.
std::string jsonCase(const TestOutcome& outcome) {
    std::string object = "{\n          \"name\": \"" + jsonEscaped(outcome.name) +
                         "\",\n          \"status\": \"RUN\",\n          \"result\": "
                         "\"COMPLETED\",\n          \"time\": \"" +
                         secondsText(outcome.seconds) + "s\",\n          \"classname\": \"" +
                         jsonEscaped(outcome.suite) + "\"";
    if (!outcome.passed) {
        object += ",\n          \"failures\": [\n            {\n              \"failure\": \"" +
                  jsonEscaped(outcome.failure) +
                  "\",\n              \"type\": \"\"\n            }\n"
                  "          ]";
    }
    return object + "\n        }";
}

// The test's own entry from its report; one written here when the report is missing, or
// says nothing of a failure its process ended with.
std::string caseOf(const std::string& format, const TestOutcome& outcome) {
    std::string cases =
        format == "json" ? jsonTestCases(outcome.childReport) : xmlTestCases(outcome.childReport);
    // A report without a failure is kept only for a test that passed. If the process crashed after
    // writing a clean report, its entry is dropped for a built one, so that the entry agrees with
    // the failure counted in suitesOf.
    if (!cases.empty() && (outcome.passed || reportsFailure(format, cases))) {
        return cases;
    }
    TestOutcome written = outcome;
    // A test that passed but has no entry gets this text too, but xmlCase and jsonCase use it only
    // when passed is false.
    if (written.failure.empty()) {
        written.failure = "its process failed and left no report of why";
    }
    return format == "json" ? jsonCase(written) : xmlCase(written);
}

// The entries of one suite, already in the report's format, with the totals its opening part
// needs.
struct Suite {
    std::string name;
    std::vector<std::string> cases;
    int failures = 0;
    int skipped = 0;
    double seconds = 0;
};

// Suites stand in the order in which their first test appears, even when tests of different suites
// alternate: outcomes of A, B, A give A with two cases, then B with one.
std::vector<Suite> suitesOf(const std::string& format, const std::vector<TestOutcome>& outcomes) {
    std::vector<Suite> suites;
    // Maps a suite's name to its position in suites. A position stays valid when push_back moves
    // the elements, where a pointer would not.
    std::map<std::string, std::size_t> index;
    for (const TestOutcome& outcome : outcomes) {
        if (index.count(outcome.suite) == 0) {
            index[outcome.suite] = suites.size();
            suites.push_back({outcome.suite, {}, 0, 0, 0});
        }
        Suite& suite = suites[index[outcome.suite]];
        std::string entry = caseOf(format, outcome);
        // Failures are counted from the outcome, but skips from the entry's text, as TestOutcome
        // has no field for them.
        suite.failures += outcome.passed ? 0 : 1;
        suite.skipped += reportsSkip(format, entry) ? 1 : 0;
        suite.seconds += outcome.seconds;
        // The entry is moved from here, so reportsSkip has to read it before this.
        suite.cases.push_back(std::move(entry));
    }
    return suites;
}

std::string xmlReport(const std::vector<Suite>& suites, int tests, int failures,
                      const std::string& timestamp, double seconds) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites tests=\"" +
                       std::to_string(tests) + "\" failures=\"" + std::to_string(failures) +
                       "\" disabled=\"0\" errors=\"0\" time=\"" + secondsText(seconds) +
                       "\" timestamp=\"" + timestamp + "\" name=\"AllTests\">\n";
    for (const Suite& suite : suites) {
        text += "  <testsuite name=\"" + xmlEscaped(suite.name) + "\" tests=\"" +
                std::to_string(suite.cases.size()) + "\" failures=\"" +
                std::to_string(suite.failures) + "\" disabled=\"0\" skipped=\"" +
                std::to_string(suite.skipped) + "\" errors=\"0\" time=\"" +
                secondsText(suite.seconds) + "\">\n";
        for (const std::string& entry : suite.cases) {
            // An entry cut from a report can end in the indentation of the closing tag, and then
            // needs a line break. The test for empty comes first because back() needs at least one
            // character.
            text += entry.empty() || entry.back() == '\n' ? entry : entry + "\n";
        }
        text += "  </testsuite>\n";
    }
    return text + "</testsuites>\n";
}

std::string jsonReport(const std::vector<Suite>& suites, int tests, int failures,
                       const std::string& timestamp, double seconds) {
    std::string text = "{\n  \"tests\": " + std::to_string(tests) +
                       ",\n  \"failures\": " + std::to_string(failures) +
                       ",\n  \"disabled\": 0,\n  \"errors\": 0,\n  \"timestamp\": \"" + timestamp +
                       "\",\n  \"time\": \"" + secondsText(seconds) +
                       "s\",\n  \"name\": \"AllTests\",\n  \"testsuites\": [";
    for (std::size_t i = 0; i < suites.size(); ++i) {
        const Suite& suite = suites[i];
        // The comma goes before every suite but the first, as JSON allows none after the last.
        text += std::string(i == 0 ? "" : ",") + "\n    {\n      \"name\": \"" +
                jsonEscaped(suite.name) +
                "\",\n      \"tests\": " + std::to_string(suite.cases.size()) +
                ",\n      \"failures\": " + std::to_string(suite.failures) +
                ",\n      \"disabled\": 0,\n      \"errors\": 0,"
                "\n      \"time\": \"" +
                secondsText(suite.seconds) + "s\",\n      \"testsuite\": [\n        ";
        for (std::size_t j = 0; j < suite.cases.size(); ++j) {
            text += (j == 0 ? "" : ",\n        ") + suite.cases[j];
        }
        text += "\n      ]\n    }";
    }
    return text + "\n  ]\n}\n";
}

}  // namespace

// Splits at the first colon, so later colons stay in the path. With the program /build/unit, "xml"
// gives test_detail.xml, "json:out/" gives out/unit.json and "xml:a.xml" gives a.xml.
ReportRequest reportRequest(const std::string& flag, const std::string& programName) {
    if (flag.empty()) {
        return {};
    }
    const std::size_t colon = flag.find(':');
    // Without a colon, substr(0, npos) takes the whole flag as the format.
    ReportRequest request{flag.substr(0, colon),
                          colon == std::string::npos ? "" : flag.substr(colon + 1)};
    if (request.path.empty()) {
        request.path = "test_detail." + request.format;
    } else if (request.path.back() == '/') {
        request.path +=
            std::filesystem::path(programName).filename().string() + "." + request.format;
    }
    return request;
}

std::string mergedReport(const std::string& format, const std::vector<TestOutcome>& outcomes,
                         const std::string& timestamp, double seconds) {
    const std::vector<Suite> suites = suitesOf(format, outcomes);
    // The total is summed from the suites, so the head of the report agrees with the numbers below
    // it.
    int failures = 0;
    for (const Suite& suite : suites) {
        failures += suite.failures;
    }
    const int tests = static_cast<int>(outcomes.size());
    return format == "json" ? jsonReport(suites, tests, failures, timestamp, seconds)
                            : xmlReport(suites, tests, failures, timestamp, seconds);
}
