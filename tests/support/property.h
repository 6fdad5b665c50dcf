#pragma once

// Generated sequences (RapidCheck) run as one GoogleTest each. CI runs a bounded
// number of them; VELMORA_SEQUENCES=N runs N instead, for a soak. RC_PARAMS still
// gives the seed and any failure to reproduce. This RapidCheck shrinks without end
// (it knows no max_shrinks) and each shrink runs a whole sequence again, so a
// failure is shrunk by at most max_shrinks=N of RC_PARAMS further runs (100 when
// not given), and never past half the time ctest gives the test
// (VELMORA_TEST_TIMEOUT, which velmora_test sets): the smallest failing sequence
// found by then is the one reported. The first failure's own message is kept and
// reported too: a failure that depends on timing may pass when shrinking runs it
// again, and its message would otherwise be lost.

#include <gtest/gtest.h>

#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/GenerationFailure.h>
#include <rapidcheck/detail/Results.h>
#include <rapidcheck/detail/TestListenerAdapter.h>

#include <chrono>
#include <cstdlib>
#include <exception>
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

// The runs a failure may be shrunk by: max_shrinks=N in RC_PARAMS, else 100.
inline int shrinkRuns()
{
    if (const char* params = std::getenv("RC_PARAMS")) {
        const std::string all(params);
        const std::string key = "max_shrinks=";
        for (std::size_t at = all.find(key); at != std::string::npos; at = all.find(key, at + 1))
            if (at == 0 || all[at - 1] == ' ')
                return std::atoi(all.c_str() + at + key.size());
    }
    return 100;
}

// Checks the property `testable` over sequenceCount(ciRuns) generated cases, and
// fails the running test with RapidCheck's shrunk counterexample.
template <typename Testable>
void checkSequences(int ciRuns, Testable&& testable)
{
    using namespace rc::detail;
    using Clock = std::chrono::steady_clock;
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    TestMetadata metadata;
    metadata.id = std::string(info->test_suite_name()) + "/" + info->name();
    metadata.description = info->name();
    TestParams params = configuration().testParams;
    params.maxSuccess = sequenceCount(ciRuns);
    const Clock::time_point start = Clock::now();
    Clock::duration shrinkTime = Clock::duration::max();
    if (const char* timeout = std::getenv("VELMORA_TEST_TIMEOUT"); timeout && std::atoi(timeout) > 0)
        shrinkTime = std::chrono::seconds(std::atoi(timeout)) / 2;
    const int maxShrinks = shrinkRuns();
    bool failed = false;
    bool spent = false;
    int shrinks = 0;
    int runs = 0;
    int firstRun = 0;
    std::string firstFailure; // the message of the first case that failed, as it was
    // Once the budget is spent every further shrink passes untried, so RapidCheck stops
    // at the smallest failure it has found.
    const auto bounded = [&] {
        if (failed && (spent || ++shrinks > maxShrinks || Clock::now() - start > shrinkTime)) {
            spent = true;
            return;
        }
        ++runs;
        const auto keep = [&](const std::string& message) {
            if (firstRun == 0) {
                firstRun = runs;
                firstFailure = message;
            }
        };
        // Sorted as RapidCheck sorts them: a value that could not be generated discards
        // the case, it is no failure; the messages are worded as RapidCheck words them,
        // so the first failure is told apart from the reported one only when it differs.
        try {
            testable();
        } catch (const CaseResult& result) {
            if (result.type == CaseResult::Type::Failure) {
                keep(result.description);
                failed = true;
            }
            throw;
        } catch (const rc::GenerationFailure&) {
            throw;
        } catch (const std::exception& error) {
            keep(std::string("Exception thrown with message:\n") + error.what());
            failed = true;
            throw;
        } catch (const std::string& thrown) {
            keep(thrown);
            failed = true;
            throw;
        } catch (...) {
            keep("Unknown object thrown");
            failed = true;
            throw;
        }
    };
    auto result = checkTestable(bounded, metadata, params);
    if (spent && result.template is<FailureResult>()) {
        // RapidCheck describes the failure by running it once more, which the spent
        // budget passed untried: it is run again from the path shrinking found.
        spent = false;
        failed = false;
        TestListenerAdapter quiet;
        result = checkProperty(toProperty(testable), metadata, params, quiet,
                               {{metadata.id, result.template get<FailureResult>().reproduce}});
    }
    // A case that failed fails the test, whether or not running it again (to shrink or
    // describe it) failed too.
    if (!result.template is<SuccessResult>() || firstRun != 0) {
        std::ostringstream message;
        const auto* reported = result.template is<FailureResult>() ? &result.template get<FailureResult>() : nullptr;
        if (firstRun != 0 && (!reported || reported->description != firstFailure))
            message << "First failure, in run " << firstRun << ":\n" << firstFailure << "\n\n";
        if (result.template is<SuccessResult>())
            message << "It passed when run again: it depends on timing or on what ran before.\n";
        else
            printResultMessage(result, message);
        FAIL() << message.str();
    }
}

} // namespace testenv
