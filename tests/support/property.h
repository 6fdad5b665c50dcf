#pragma once

// Generated sequences (RapidCheck) run as one GoogleTest each. CI runs a bounded
// number of them; VELMORA_SEQUENCES=N runs N instead, for a soak. RC_PARAMS still
// gives the seed and any failure to reproduce.

#include <gtest/gtest.h>

#include <rapidcheck.h>
#include <rapidcheck/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

namespace testenv {

inline int sequenceCount(int ciRuns)
{
    if (const char* soak = std::getenv("VELMORA_SEQUENCES")) {
        const int n = std::atoi(soak);
        if (n > 0)
            return n;
    }
    return ciRuns;
}

// Checks the property `testable` over sequenceCount(ciRuns) generated cases, and
// fails the running test with RapidCheck's shrunk counterexample.
template <typename Testable>
void checkSequences(int ciRuns, Testable&& testable)
{
    using namespace rc::detail;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    TestMetadata metadata;
    metadata.id = std::string(info->test_suite_name()) + "/" + info->name();
    metadata.description = info->name();
    TestParams params = configuration().testParams;
    params.maxSuccess = sequenceCount(ciRuns);
    const auto result = checkTestable(std::forward<Testable>(testable), metadata, params);
    if (!result.template is<SuccessResult>()) {
        std::ostringstream message;
        printResultMessage(result, message);
        FAIL() << message.str();
    }
}

} // namespace testenv
