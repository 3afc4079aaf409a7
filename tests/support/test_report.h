// SPDX-License-Identifier: Zlib
#pragma once

// One report (GoogleTest's XML or JSON) made of the reports of tests each run in a process
// of its own, with a failure written in for a test whose process left no report of it.

#include <string>
#include <vector>

struct TestOutcome {
    std::string suite;
    std::string name;
    bool passed = false;
    double seconds = 0;
    std::string childReport;  // the report its process wrote, or empty
    std::string failure;      // why it failed when its report does not say
};

// The format and file that a --gtest_output value asks for ("xml", "xml:path", "json:dir/"),
// the file named as GoogleTest names it; an empty format when the value asks for none.
struct ReportRequest {
    std::string format;
    std::string path;
};
ReportRequest reportRequest(const std::string& flag, const std::string& programName);

// The whole run's report in the format, tests grouped by suite in the order they ran.
std::string mergedReport(const std::string& format, const std::vector<TestOutcome>& outcomes,
                         const std::string& timestamp, double seconds);
