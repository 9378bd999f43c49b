/*
 * Checks that run_guarded lets no exception out of a job and passes a short error text to the
 * callback instead, whatever type was thrown.
 */
#include "errors.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <stdexcept>

using namespace vellumark;

namespace {

struct GuardCase {
    const char* name;
    std::function<void()> job;
    QStringList errors;
};

class RunGuarded : public testing::TestWithParam<GuardCase> {};

TEST_P(RunGuarded, HandsOnAShortTextForWhateverIsThrown) {
    QStringList errors;
    // Collecting into a list also checks the number of calls: a job that throws nothing must leave
    // it empty.
    ASSERT_NO_THROW(run_guarded(GetParam().job, [&](const QString& e) { errors << e; }));
    EXPECT_EQ(errors, GetParam().errors);
}

// " no answer " arrives trimmed, 500 letters arrive cut to ERROR_TEXT_LIMIT, and an empty message
// or a thrown int becomes "unknown error".
INSTANTIATE_TEST_SUITE_P(
    Errors, RunGuarded,
    testing::Values(
        GuardCase{"nothing_thrown", [] {}, {}},
        GuardCase{"standard_error", [] { throw std::runtime_error(" no answer "); }, {"no answer"}},
        GuardCase{"long_text",
                  [] { throw std::runtime_error(std::string(500, 'x')); },
                  {QString(ERROR_TEXT_LIMIT, 'x')}},
        GuardCase{"empty_text", [] { throw std::runtime_error(""); }, {"unknown error"}},
        GuardCase{"not_an_exception", [] { throw 42; }, {"unknown error"}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
