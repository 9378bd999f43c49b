/*
 * Sorts a thrown value into text by rethrowing it into catch clauses; the guarded runner passes
 * what it caught through that.
 */
#include "errors.h"

#include "text.h"

namespace vellumark {

QString describe_error(const std::exception_ptr& error) {
    try {
        // Needs a non-null pointer: rethrowing an empty exception_ptr is undefined behaviour.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what()).trimmed();
        return text.isEmpty() ? QStringLiteral("unknown error") : text;
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void run_guarded(const std::function<void()>& job,
                 const std::function<void(const QString&)>& on_error) {
    try {
        job();
    } catch (...) {
        on_error(cut(describe_error(std::current_exception()), ERROR_TEXT_LIMIT));
    }
}

} // namespace vellumark
