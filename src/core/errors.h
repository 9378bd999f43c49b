// Turning whatever a call throws into a short text, so that no error escapes a worker or a source.
#pragma once

#include <QString>

#include <exception>
#include <functional>

namespace vellumark {

// The longest error text a report shows: the limit of an attempt's detail.
inline constexpr qsizetype ERROR_TEXT_LIMIT = 120;

// The description of a thrown error: what() of a std::exception, a fixed text for anything else.
QString describe_error(const std::exception_ptr& error);

// Runs a worker's job; whatever it throws is described, cut to ERROR_TEXT_LIMIT and handed to
// on_error, so the worker still reaches its end and says so.
void run_guarded(const std::function<void()>& job,
                 const std::function<void(const QString&)>& on_error);

} // namespace vellumark
